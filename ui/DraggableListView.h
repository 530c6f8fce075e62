#pragma once

#include <QListView>
#include <QPoint>

/// A horizontal strip of items that scrolls sideways while the mouse (or a
/// finger, through the dialog's event dispatcher) drags over it. Dialogs do
/// not start a window drag over it (Dialog::canDragAt). GUI thread only.
class DraggableListView : public QListView
{
    Q_OBJECT

public:
    explicit DraggableListView(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    /// Position of the last press or move in viewport pixels; (0, 0) while no
    /// button is down.
    QPoint m_lastDragPos;
};
