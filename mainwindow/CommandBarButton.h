#pragma once

#include <QString>
#include <QWidget>

class QSvgRenderer;

/// The square touch button of the board interface, named by its command id,
/// which also names its icon (":/icons/svg/<name>.svg"). Shapes return lists
/// of them as context buttons; the buttons are owned by their Qt parent.
/// A press released inside the button emits clicked.
class CommandBarButton : public QWidget
{
    Q_OBJECT

public:
    explicit CommandBarButton(const QString &name, QWidget *parent = nullptr);

    QString name() const { return m_name; }
    QString iconPath() const { return m_iconPath; }
    /// Loads the SVG icon drawn by the button.
    void setIcon(const QString &svgPath);
    int buttonSize() const { return m_buttonSize; }
    QSize sizeHint() const override;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_name;
    QString m_iconPath;
    int m_buttonSize = 60;
    QSvgRenderer *m_iconRenderer = nullptr;
    bool m_pressed = false;
};
