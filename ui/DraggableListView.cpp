/*
 * Turns a sideways drag into scrolling: a move shifts the horizontal bar by the distance since the
 * previous event, and QListView still handles the event afterwards.
 */
#include "ui/DraggableListView.h"

#include <QMouseEvent>
#include <QScrollBar>

DraggableListView::DraggableListView(QWidget *parent)
    : QListView(parent)
{
}

void DraggableListView::mousePressEvent(QMouseEvent *event)
{
    m_lastDragPos = event->pos();
    QListView::mousePressEvent(event);
}

void DraggableListView::mouseReleaseEvent(QMouseEvent *event)
{
    m_lastDragPos = QPoint();
    QListView::mouseReleaseEvent(event);
}

void DraggableListView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_lastDragPos.isNull()) {
        // Old minus new: moving from x 200 to x 180 adds 20 to the bar.
        const int dx = m_lastDragPos.x() - event->pos().x();
        m_lastDragPos = event->pos();
        QScrollBar *bar = horizontalScrollBar();
        bar->setValue(bar->value() + dx);
    }
    QListView::mouseMoveEvent(event);
}
