/*
 * Gives touch and mouse events one common form. A constructor wraps each touch point, or the
 * single mouse position, in a contact point object; the type, target and ignore() go back to the
 * Qt event. The contact points belong to the PointerEvent and die with it, while the Qt event is
 * only pointed to. Whoever needs positions for longer takes them through copyContactPoints(). The
 * two free functions at the end shift Qt touch points by an offset.
 */
#include "ui/PointerEvent.h"

#include <QMouseEvent>
#include <QWidget>

void PointerEvent::ContactPoint::setMatrix(const QMatrix &matrix)
{
    // Only stored here: positions are mapped each time they are read, so a second call replaces
    // the first matrix instead of adding to it.
    m_matrix = matrix;
    m_transformed = true;
}

QPointF PointerEvent::ContactPoint::mapped(const QPointF &point) const
{
    return m_transformed ? m_matrix.map(point) : point;
}

PointerEvent::TouchContactPoint::TouchContactPoint(const QTouchEvent::TouchPoint &point)
    : m_point(point)
{
}

int PointerEvent::TouchContactPoint::id() const { return m_point.id(); }
// The mouse version uses the same Qt::TouchPointState values, so handlers can compare states
// without knowing the kind of input.
int PointerEvent::TouchContactPoint::state() const { return int(m_point.state()); }
QPointF PointerEvent::TouchContactPoint::pos() const { return mapped(m_point.pos()); }
QPointF PointerEvent::TouchContactPoint::lastPos() const { return mapped(m_point.lastPos()); }
QPointF PointerEvent::TouchContactPoint::startPos() const { return mapped(m_point.startPos()); }
// Screen positions bypass the matrix, which applies to widget positions only.
QPointF PointerEvent::TouchContactPoint::screenPos() const { return m_point.screenPos(); }
QPointF PointerEvent::TouchContactPoint::lastScreenPos() const { return m_point.lastScreenPos(); }
QPointF PointerEvent::TouchContactPoint::startScreenPos() const { return m_point.startScreenPos(); }
QSizeF PointerEvent::TouchContactPoint::size() const { return m_point.ellipseDiameters(); }

PointerEvent::MouseContactPoint::MouseContactPoint(const QMouseEvent *event,
                                                   const MouseHistory &history, bool moved)
    : m_pos(QPointF(event->pos()))
    , m_screenPos(event->screenPos())
    , m_history(history)
{
    // A mouse event carries no touch state, so it is derived from the event type. For a move,
    // `moved` decides: MixedInputWidgetBase passes false while the pointer is still on the press
    // position and true from its first step away, even if it comes back.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        m_state = Qt::TouchPointPressed;
        break;
    case QEvent::MouseButtonRelease:
        m_state = Qt::TouchPointReleased;
        break;
    default:
        m_state = moved ? Qt::TouchPointMoved : Qt::TouchPointStationary;
        break;
    }
}

int PointerEvent::MouseContactPoint::id() const { return MouseId; }
int PointerEvent::MouseContactPoint::state() const { return m_state; }
QPointF PointerEvent::MouseContactPoint::pos() const { return mapped(m_pos); }
// MixedInputWidgetBase updates the history after a move has been handled, so this is the position
// before the current event. After a press at x = 10 and moves to 15 and 18, the second move
// reports pos 18, lastPos 15 and startPos 10.
QPointF PointerEvent::MouseContactPoint::lastPos() const { return mapped(m_history.lastPos); }
QPointF PointerEvent::MouseContactPoint::startPos() const { return mapped(m_history.startPos); }
QPointF PointerEvent::MouseContactPoint::screenPos() const { return m_screenPos; }
QPointF PointerEvent::MouseContactPoint::lastScreenPos() const { return m_history.lastScreenPos; }
QPointF PointerEvent::MouseContactPoint::startScreenPos() const { return m_history.startScreenPos; }

// Values are read through the source's getters, so widget positions are stored already mapped; a
// matrix set on the source later does not reach the copy.
PointerEvent::ContactPointCopy::ContactPointCopy(const ContactPoint &source)
    : m_id(source.id())
    , m_state(source.state())
    , m_pos(source.pos())
    , m_lastPos(source.lastPos())
    , m_startPos(source.startPos())
    , m_screenPos(source.screenPos())
    , m_lastScreenPos(source.lastScreenPos())
    , m_startScreenPos(source.startScreenPos())
{
}

PointerEvent::PointerEvent(QTouchEvent *event)
    : m_touchEvent(event)
    , m_touchPoints(event->touchPoints())
{
    // qAsConst keeps the loop from detaching the list, whose data is shared with the event's own.
    for (const QTouchEvent::TouchPoint &point : qAsConst(m_touchPoints))
        m_contactPoints.append(new TouchContactPoint(point));
}

PointerEvent::PointerEvent(QMouseEvent *event, const MouseHistory &history, bool moved)
    : m_mouseEvent(event)
{
    m_contactPoints.append(new MouseContactPoint(event, history, moved));
}

PointerEvent::~PointerEvent()
{
    // Pointers to contact points taken from this event are invalid from here on.
    qDeleteAll(m_contactPoints);
}

PointerEventType PointerEvent::eventType() const
{
    const QEvent *event = sourceEvent();
    if (!event)
        return PointerOther;
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::MouseButtonPress:
        return PointerPress;
    case QEvent::TouchUpdate:
    case QEvent::MouseMove:
        return PointerMove;
    case QEvent::TouchEnd:
    case QEvent::MouseButtonRelease:
        return PointerRelease;
    // A TouchCancel ends here, although MixedInputWidgetBase hands it to pointerReleaseEvent(); a
    // release handler that looks at the type gets PointerOther for it.
    default:
        return PointerOther;
    }
}

QEvent *PointerEvent::sourceEvent() const
{
    if (m_touchEvent)
        return m_touchEvent;
    return m_mouseEvent;
}

QObject *PointerEvent::target() const
{
    if (m_touchEvent)
        return m_touchEvent->target();
    if (m_mouseEvent)
        return QWidget::mouseGrabber();
    return nullptr;
}

void PointerEvent::ignore()
{
    // Acts on the Qt event itself, so the effect remains after this wrapper is gone.
    if (m_touchEvent)
        m_touchEvent->ignore();
    else if (m_mouseEvent)
        m_mouseEvent->ignore();
}

// The copies hold plain values and stay usable after the event is destroyed.
QList<PointerEvent::ContactPointCopy> PointerEvent::copyContactPoints() const
{
    QList<ContactPointCopy> copies;
    for (const ContactPoint *point : m_contactPoints)
        copies.append(ContactPointCopy(*point));
    return copies;
}

// Works on its own copy, so the caller's point keeps its values. Current, last and start positions
// all move by the same offset, which preserves the distances between them: pos 30 and start 10
// shifted by 5 become 35 and 15, still 20 apart.
QTouchEvent::TouchPoint translateTouchPoint(QTouchEvent::TouchPoint point, QPoint offset)
{
    const QPointF d(offset);
    point.setPos(point.pos() + d);
    point.setLastPos(point.lastPos() + d);
    point.setStartPos(point.startPos() + d);
    point.setScenePos(point.scenePos() + d);
    point.setLastScenePos(point.lastScenePos() + d);
    point.setStartScenePos(point.startScenePos() + d);
    point.setScreenPos(point.screenPos() + d);
    point.setLastScreenPos(point.lastScreenPos() + d);
    point.setStartScreenPos(point.startScreenPos() + d);
    return point;
}

// Shifts the scene positions alone; widget and screen positions come back as they were.
QTouchEvent::TouchPoint translateTouchPointScene(QTouchEvent::TouchPoint point, QPoint offset)
{
    const QPointF d(offset);
    point.setStartScenePos(point.startScenePos() + d);
    point.setScenePos(point.scenePos() + d);
    point.setLastScenePos(point.lastScenePos() + d);
    return point;
}
