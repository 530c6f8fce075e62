#pragma once

#include <QColor>
#include <QModelIndex>
#include <QWidget>

class ColorListView;
class QFrame;

/// A twelve-colour swatch picker with a bar beneath that shows the current
/// colour (the first swatch until another is set or clicked). A click on a
/// swatch makes its colour current and emits colorChanged, also when it was
/// current already; setCurrentColor emits nothing. GUI thread.
class ColorListPicker : public QWidget
{
    Q_OBJECT

public:
    explicit ColorListPicker(QWidget *parent = nullptr);

    QColor currentColor() const { return m_color; }
    void setCurrentColor(const QColor &color);
    ColorListView *listView() const { return m_listView; }

signals:
    void colorChanged(QColor color);

public slots:
    void colorClicked(const QModelIndex &index);

private:
    ColorListView *m_listView;
    QFrame *m_bar;
    QColor m_color;
};
