#pragma once

// Input as the window system hands it over: queued for the event loop, so
// that only a pass over events that takes user input delivers it.

#include <QPoint>
#include <QWidget>
#include <QWindow>

#include <qpa/qwindowsysteminterface.h>

/// Queues a left click at `pos` (widget pixels) of `widget`, whose window
/// must be exposed.
inline void postClick(QWidget *widget, QPoint pos)
{
    QWidget *top = widget->window();
    QWindow *window = top->windowHandle();
    const QPointF local = widget->mapTo(top, pos);
    const QPointF global = widget->mapToGlobal(pos);
    QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
        window, local, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress);
    QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
        window, local, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease);
}
