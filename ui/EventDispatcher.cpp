/*
 * Replays a touch sequence as left-button mouse events on one target widget. The first touch point
 * is mapped from the origin widget through screen coordinates into the target, then delivered as a
 * press, move or release. Two releases close in time and place add a double click; the record of
 * the last release is shared by all dispatchers, and resetLastRelease() clears it.
 */
#include "ui/EventDispatcher.h"

#include "app/Clock.h"
#include "ui/EventTarget.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QLineF>
#include <QMouseEvent>
#include <QTextEdit>
#include <QTouchEvent>
#include <QWidget>

namespace {

// The last release any dispatcher delivered, in the coordinates of the widget
// that received it; time 0 means none that a later release may pair with.
qint64 lastReleaseTime = 0;
QPoint lastReleasePos;

} // namespace

EventDispatcher::EventDispatcher(QWidget *target, QWidget *origin)
    : QObject(origin)
    , m_target(target)
    , m_origin(origin)
{
}

void EventDispatcher::resetLastRelease()
{
    lastReleaseTime = 0;
    lastReleasePos = QPoint();
}

void EventDispatcher::deliver(QEvent *event)
{
    if (auto *target = dynamic_cast<EventTarget *>(m_target))
        target->deliverEvent(event);
    else
        QCoreApplication::sendEvent(m_target, event);
}

void EventDispatcher::dispatch(QTouchEvent *event)
{
    // An event without touch points must stop here, since first() below needs one.
    if (!event || event->touchPoints().isEmpty() || !m_target || !m_origin)
        return;

    const QTouchEvent::TouchPoint &point = event->touchPoints().first();
    const QPoint global = m_origin->mapToGlobal(point.pos().toPoint());

    QWidget *focus = nullptr;
    // A text edit handles mouse input on its viewport, so the target is switched for good. Later
    // events no longer match this cast, and only the first one sets the focus.
    if (auto *textEdit = qobject_cast<QTextEdit *>(m_target)) {
        m_target = textEdit->viewport();
        focus = m_target;
    } else if (qobject_cast<QLineEdit *>(m_target)) {
        focus = m_target;
    }

    const QPoint local = m_target->mapFromGlobal(global);

    QEvent::Type type;
    Qt::MouseButtons buttons;
    switch (event->type()) {
    case QEvent::TouchBegin:
        type = QEvent::MouseButtonPress;
        buttons = Qt::LeftButton;
        break;
    case QEvent::TouchUpdate:
        type = QEvent::MouseMove;
        buttons = Qt::LeftButton;
        break;
    // Whatever is neither begin nor update, a cancelled touch included, ends as a release so that
    // the target's button does not stay down.
    default:
        type = QEvent::MouseButtonRelease;
        buttons = Qt::NoButton;
        break;
    }

    QMouseEvent mouse(type, QPointF(local), QPointF(global), QPointF(global), Qt::LeftButton,
                      buttons, Qt::NoModifier, Qt::MouseEventSynthesizedByApplication);
    deliver(&mouse);

    if (type == QEvent::MouseButtonRelease) {
        const qint64 now = Clock::nowMs();
        const bool paired = lastReleaseTime != 0 && now - lastReleaseTime < doubleClickMs
                            && QLineF(QPointF(local), QPointF(lastReleasePos)).length()
                                   <= doubleClickDistance;
        if (paired) {
            QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(local), QPointF(global),
                            QPointF(global), Qt::LeftButton, Qt::NoButton, Qt::NoModifier,
                            Qt::MouseEventSynthesizedByApplication);
            // The double click follows the second release instead of replacing the second press.
            deliver(&dbl);
            // Clearing the time keeps a third quick tap from pairing with the second; it starts a
            // new pair.
            lastReleaseTime = 0;
        } else {
            lastReleaseTime = now;
            lastReleasePos = local;
        }
    }

    // Focus moves only after the target has handled the mouse event.
    if (focus)
        focus->setFocus();
}
