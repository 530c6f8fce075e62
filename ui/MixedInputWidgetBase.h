#pragma once

#include "app/Clock.h"
#include "ui/PointerEvent.h"
#include "ui/PointerEventListener.h"
#include "ui/TouchTimestamp.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPoint>
#include <QTouchEvent>
#include <QWidget>

/// Base of every touch-capable surface (instantiated for QWidget,
/// QOpenGLWidget and QDialog). Turns touch events and real mouse events into
/// PointerEvents and hands them to three virtual pointer handlers, so a
/// subclass writes its press, move and release logic once for both kinds of
/// input. Mouse events synthesized from a touch, and mouse events arriving
/// within touchEchoMs of a touch, are dropped so a finger never acts twice.
/// Positions are widget pixels. GUI thread only.
template <typename Base>
class MixedInputWidgetBase : public Base
{
public:
    explicit MixedInputWidgetBase(QWidget *parent = nullptr)
        : Base(parent)
    {
        this->setAttribute(Qt::WA_AcceptTouchEvents);
    }

    /// Sets the receiver (not owned) of pointer events the subclass leaves alone.
    void setPointerEventListener(PointerEventListener *listener) { m_listener = listener; }
    PointerEventListener *pointerEventListener() const { return m_listener; }

    /// Clock::nowMs() of the last WindowActivate of this widget, 0 before any.
    qint64 activationTime() const { return m_activationTime; }

protected:
    bool event(QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::WindowActivate:
            m_activationTime = Clock::nowMs();
            return Base::event(event);
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
            touchEvent(static_cast<QTouchEvent *>(event));
            return true;
        default:
            return Base::event(event);
        }
    }

    virtual void touchEvent(QTouchEvent *event)
    {
        noteTouchNow();
        PointerEvent pointerEvent(event);
        switch (event->type()) {
        case QEvent::TouchBegin:
            pointerPressEvent(&pointerEvent);
            break;
        case QEvent::TouchUpdate:
            pointerMoveEvent(&pointerEvent);
            break;
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
            pointerReleaseEvent(&pointerEvent);
            break;
        default:
            break;
        }
    }

    virtual void pointerPressEvent(PointerEvent *event)
    {
        if (m_listener)
            m_listener->pointerEvent(event);
    }

    virtual void pointerMoveEvent(PointerEvent *event)
    {
        if (m_listener)
            m_listener->pointerEvent(event);
    }

    virtual void pointerReleaseEvent(PointerEvent *event)
    {
        if (m_listener)
            m_listener->pointerEvent(event);
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        if (shouldIgnoreMouseEvent(event)) {
            event->ignore();
            return;
        }
        m_movedSincePress = false;
        m_pressGlobalPos = event->globalPos();
        m_history.startPos = m_history.lastPos = QPointF(event->pos());
        m_history.startScreenPos = m_history.lastScreenPos = event->screenPos();
        PointerEvent pointerEvent(event, m_history, false);
        pointerPressEvent(&pointerEvent);
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (shouldIgnoreMouseEvent(event)) {
            event->ignore();
            return;
        }
        if (event->globalPos() != m_pressGlobalPos)
            m_movedSincePress = true;
        {
            PointerEvent pointerEvent(event, m_history, m_movedSincePress);
            pointerMoveEvent(&pointerEvent);
        }
        m_history.lastPos = QPointF(event->pos());
        m_history.lastScreenPos = event->screenPos();
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (shouldIgnoreMouseEvent(event)) {
            event->ignore();
            return;
        }
        PointerEvent pointerEvent(event, m_history, m_movedSincePress);
        pointerReleaseEvent(&pointerEvent);
    }

private:
    qint64 m_activationTime = 0;
    bool m_movedSincePress = false;
    QPoint m_pressGlobalPos;
    MouseHistory m_history;
    PointerEventListener *m_listener = nullptr;
};
