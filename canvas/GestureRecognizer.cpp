/*
 * Keeps one TouchState per contact id and takes each event contact by contact: a new contact is
 * bound to a shape, then either routed to a shape that handles touch itself or measured against
 * the distance and time rules for pan, pinch, swipe and tap. Contacts on the same shape share a
 * gesture phase. The hold timer runs beside this from the press on, and a completed hold
 * suppresses the tap. The map owns the TouchState objects and release deletes them, so receivers
 * must not keep the pointers.
 */
#include "canvas/GestureRecognizer.h"

#include "app/Clock.h"
#include "canvas/Canvas.h"
#include "document/HandleDrag.h"
#include "document/Shape.h"
#include "ui/PointerEvent.h"
#include "ui/PointerEventTarget.h"

#include <QLineF>
#include <QTimerEvent>
#include <QTouchEvent>

#include <cmath>
#include <memory>

GestureRecognizer::GestureRecognizer(Canvas *canvas)
    : m_canvas(canvas)
{
}

GestureRecognizer::~GestureRecognizer()
{
    qDeleteAll(m_touches);
}

// Emits at most once per press, because only a PointerPress clears the flag. The signal also comes
// before any holdStart and after a completed hold, so receivers must accept it in both cases.
void GestureRecognizer::cancelHold()
{
    m_holdTimer.stop();
    if (!m_holdCancelled) {
        m_holdCancelled = true;
        emit holdCancel();
    }
}

void GestureRecognizer::clearTouches()
{
    qDeleteAll(m_touches);
    m_touches.clear();
}

ShapePtr GestureRecognizer::shapeForNewContact(QPointF pos) const
{
    if (!m_canvas)
        return nullptr;
    QList<ShapePtr> &selection = m_canvas->selectedShapes();
    if (selection.size() == 1 && selection.first()) {
        // Only the existence of a handle matters here, so the drag object is dropped at once. A
        // handle of the sole selected shape wins over whatever shape shapeAt would find at that
        // point.
        std::unique_ptr<HandleDrag> handle(selection.first()->handleAt(pos));
        if (handle)
            return selection.first();
    }
    return m_canvas->cloneInfiniteShape(m_canvas->shapeAt(pos, true));
}

void GestureRecognizer::route(PointerEvent *event, TouchState *state)
{
    // Sticky: later events of this contact come here even when handlesTouchAt no longer holds at
    // its position.
    state->routed = true;
    if (m_canvas && !m_canvas->isSelected(state->shape.get())) {
        m_canvas->selectShape(state->shape, true);
        m_canvas->updateShape(state->shape);
    }
    state->distance += QLineF(state->lastPos, state->pos).length();
    if (state->distance >= moveThreshold)
        cancelHold();

    auto *target = dynamic_cast<PointerEventTarget *>(state->shape.get());
    if (!target)
        return;
    if (QTouchEvent *touch = event->touchEvent()) {
        // Give the shape scene positions equal to the widget positions.
        QList<QTouchEvent::TouchPoint> points = touch->touchPoints();
        for (QTouchEvent::TouchPoint &point : points) {
            // Rounded to whole pixels: pos (110.4, 40) and scenePos (100, 30) give (10, 10).
            const QPoint offset = (point.pos() - point.scenePos()).toPoint();
            point = translateTouchPointScene(point, offset);
        }
        touch->setTouchPoints(points);
        PointerEvent routed(touch);
        target->pointerEvent(&routed);
    } else {
        target->pointerEvent(event);
    }
}

// Needs at least two contacts and uses the two with the lowest ids. Scale and angle are steps
// since the last positions, not totals, and each moved contact gives its own step: a pair 100 px
// apart whose ends both move out by 10 px yields 110/100, then 120/110, together 1.2.
void GestureRecognizer::pinch(const QVector<TouchState *> &group, GestureState phase)
{
    const TouchState *a = group.at(0);
    const TouchState *b = group.at(1);
    const float sx = float(a->startPos.x() - b->startPos.x());
    const float sy = float(a->startPos.y() - b->startPos.y());
    const float lx = float(a->lastPos.x() - b->lastPos.x());
    const float ly = float(a->lastPos.y() - b->lastPos.y());
    const float nx = float(a->pos.x() - b->pos.x());
    const float ny = float(a->pos.y() - b->pos.y());

    const float lastLength = std::hypot(lx, ly);
    const float newLength = std::hypot(nx, ny);
    // Contacts that met give no scale at all: skip the step rather than hand
    // an infinite or NaN factor to the shape (it would end up in the lesson).
    if (!(lastLength > 0.0f) || !std::isfinite(lastLength) || !std::isfinite(newLength))
        return;
    // Going from 20 px to 300 px gives 15, cut to 10; a new length of 0 gives 0, raised to 0.1.
    const double scaleDelta = qBound(minScaleStep, double(newLength / lastLength), maxScaleStep);

    const float s = std::atan2(sy, sx);
    // The start angle cancels out, leaving new minus last angle. The difference is not normalised:
    // from 179 to -179 degrees it is -358, the same turn as +2.
    const float angle = (std::atan2(ny, nx) - s) - (std::atan2(ly, lx) - s);
    const double pi = 4.0 * std::atan(1.0);
    const double angleDelta = 180.0 * double(angle) / pi;
    emit pinchGesture(group, phase, scaleDelta, angleDelta);
}

bool GestureRecognizer::processPointerEvent(PointerEvent *event)
{
    const qint64 now = Clock::nowMs();
    QList<PointerEvent::ContactPoint *> &contacts = event->contactPoints();

    if (event->eventType() == PointerPress) {
        m_holdStarted = false;
        m_holdCancelled = false;
        m_holdTimer.start(holdDelay, this);
        m_pressTime = now;
        m_holdRecognized = false;
        if (!contacts.isEmpty())
            m_pressPos = contacts.first()->pos();
    }

    if (contacts.size() > 1)
        cancelHold();

    for (PointerEvent::ContactPoint *contact : contacts) {
        const int id = contact->id();
        const QPointF pos = contact->pos();
        int state = contact->state();

        // A contact without a record starts as a new one whatever its reported state, so the
        // release of an unknown id gives no tap.
        if (state != Qt::TouchPointPressed && !m_touches.contains(id))
            state = Qt::TouchPointPressed;

        if (state == Qt::TouchPointPressed) {
            auto *touch = new TouchState;
            touch->id = id;
            touch->shape = shapeForNewContact(pos);
            touch->startPos = touch->lastPos = touch->pos = pos;
            touch->startTime = now;
            // A repeated press of a known id would otherwise leak the record that insert
            // overwrites.
            delete m_touches.value(id);
            m_touches.insert(id, touch);
        }

        TouchState *touch = m_touches.value(id);
        touch->pos = pos;

        // Includes the contact itself, so it is never empty; contacts on no shape form one group
        // too.
        QVector<TouchState *> group;
        for (TouchState *other : qAsConst(m_touches)) {
            if (other->shape == touch->shape)
                group.append(other);
        }
        GestureState groupState = GestureNone;
        for (TouchState *member : qAsConst(group)) {
            member->shapeTouchCount = qMax(member->shapeTouchCount, int(group.size()));
            // A finger that joins a running gesture continues its phase instead of starting anew;
            // this relies on the GestureState values ascending.
            groupState = qMax(groupState, member->gestureState);
        }

        if (touch->routed || (touch->shape && touch->shape->handlesTouchAt(pos))) {
            route(event, touch);
            continue;
        }

        const bool released = state == Qt::TouchPointReleased;
        if (state == Qt::TouchPointMoved || released) {
            // Path length, not displacement: 7 px out and 7 px back make 14 and pass the threshold
            // of 12. It never shrinks, so a contact once past stays past.
            touch->distance += QLineF(touch->lastPos, touch->pos).length();
            if (touch->distance >= moveThreshold) {
                cancelHold();
                GestureState phase = groupState;
                if (phase == GestureNone)
                    phase = GestureStarted;
                else if (phase == GestureStarted)
                    phase = GestureUpdated;
                // A contact that first passes the threshold on its release reports GestureFinished
                // without a GestureStarted.
                if (released)
                    phase = GestureFinished;
                for (TouchState *member : qAsConst(group))
                    member->gestureState = phase;

                if (touch->shapeTouchCount < 2) {
                    const bool swipe = m_canvas && m_canvas->selectionLasso()
                                       && now - touch->startTime < swipeTime
                                       && touch->distance > swipeDistance && released;
                    // A release reports a finished pan in both branches; a swipe only adds its own
                    // signal after it.
                    if (swipe) {
                        touch->gestureState = GestureFinished;
                        emit panGesture(touch, GestureFinished);
                        emit swipeGesture(touch, GestureFinished);
                    } else {
                        emit panGesture(touch, phase);
                    }
                } else if (group.size() > 1) {
                    pinch(group, phase);
                }
            }
            // Advanced only after the signals, so that receivers and pinch can take pos minus
            // lastPos as the step.
            touch->lastPos = touch->pos;
        }

        if (released) {
            if (touch->shapeTouchCount < 2 && touch->distance < moveThreshold
                && !m_holdRecognized) {
                cancelHold();
                if (m_lastTapShape == touch->shape
                    && touch->startTime - m_lastTapTime < doubleTapTime) {
                    emit doubleTapGesture(touch, GestureFinished);
                    // Forgetting the pair keeps a third quick tap single: starts at 1000, 1300 and
                    // 1600 ms give tap, double tap, tap.
                    m_lastTapTime = 0;
                    m_lastTapShape = nullptr;
                } else {
                    emit tapGesture(touch, GestureFinished);
                    m_lastTapTime = touch->startTime;
                    m_lastTapShape = touch->shape;
                }
            }
            // When one of two fingers lifts, the other drops from a count of 2 to 1 and can pan,
            // beginning with GestureStarted.
            for (TouchState *member : qAsConst(group)) {
                member->gestureState = GestureNone;
                --member->shapeTouchCount;
            }
            m_touches.remove(id);
            delete touch;
        }
    }

    if (event->eventType() == PointerRelease || event->eventType() == PointerOther) {
        cancelHold();
        // Routed contacts skip the removal in the loop, so their records go here, before receivers
        // hear that all touches ended.
        clearTouches();
        emit allTouchesEnded();
    }
    return true;
}

void GestureRecognizer::replaceShape(ShapePtr oldShape, ShapePtr newShape)
{
    // The gesture phase and distance stay, so a running drag carries on with the new shape.
    for (TouchState *touch : qAsConst(m_touches)) {
        if (touch->shape == oldShape)
            touch->shape = newShape;
    }
    if (m_lastTapShape == oldShape) {
        m_lastTapTime = 0;
        m_lastTapShape = nullptr;
    }
}

void GestureRecognizer::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_holdTimer.timerId())
        holdTimerTick();
    else
        QObject::timerEvent(event);
}

// With the default duration, a press at 0 gives holdStart at 190 ms, 50 percent at 400 and the
// hold at 610.
void GestureRecognizer::holdTimerTick()
{
    if (!m_holdTimer.isActive())
        return;
    const qint64 now = Clock::nowMs();
    if (!m_holdStarted) {
        if (now - m_pressTime < holdDelay)
            return;
        m_holdStarted = true;
        m_holdTimer.start(holdTick, this);
        m_holdStartTime = now;
        m_holdEndTime = now + m_holdDuration;
        emit holdStart(m_pressPos);
        return;
    }
    const qint64 elapsed = now - m_holdStartTime;
    const qint64 duration = m_holdEndTime - m_holdStartTime;
    // A duration of 0 fails this test and completes at once, so the division never meets a zero.
    if (elapsed < duration) {
        emit holdProgress(100.0 * double(elapsed) / double(duration));
        return;
    }
    m_holdTimer.stop();
    // Set before the signals; the release that follows then gives no tap.
    m_holdRecognized = true;
    emit holdProgress(100.0);
    if (!m_touches.isEmpty())
        emit holdGesture(m_touches.first(), GestureFinished);
}
