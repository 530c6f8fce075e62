#pragma once

#include <QColor>
#include <QObject>
#include <QPoint>
#include <QString>

class QWidget;

/// One name of a draw on the randomizer overlay: an animatable ball.
/// Positions are overlay pixels (the centre). Every change repaints the
/// widget it was made for. A copy is a new QObject without parent holding
/// the same values. GUI thread only.
class RandomizerBall : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QPoint position READ position WRITE setPosition)
    Q_PROPERTY(QColor color READ color WRITE setColor)
    Q_PROPERTY(int radius READ radius WRITE setRadius)

public:
    explicit RandomizerBall(QWidget *widget = nullptr);
    RandomizerBall(const RandomizerBall &other);
    RandomizerBall &operator=(const RandomizerBall &other);

    QWidget *widget() const { return m_widget; }
    QString name() const { return m_name; }
    void setName(const QString &name);
    int sortKey() const { return m_sortKey; }
    void setSortKey(int key) { m_sortKey = key; }
    QPoint position() const { return m_position; }
    void setPosition(const QPoint &position);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    int radius() const { return m_radius; }
    void setRadius(int radius);

private:
    void repaint();

    QWidget *m_widget = nullptr;
    QString m_name;
    int m_sortKey = 0;
    QPoint m_position;
    QColor m_color;
    int m_radius = 60;
};
