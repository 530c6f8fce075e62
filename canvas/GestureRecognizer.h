#pragma once

#include "document/ShapePtr.h"
#include "canvas/TouchState.h"

#include <QBasicTimer>
#include <QMap>
#include <QObject>
#include <QPointF>
#include <QVector>

class Canvas;
class PointerEvent;

/// Turns the pointer events of one surface into gestures: tap, double tap,
/// hold (start, progress in percent, cancel), pan, swipe and two-finger pinch
/// (scale and rotation together), plus a notice when all contacts ended.
///
/// Contacts are grouped by the shape they first touched, so several fingers
/// work on several shapes at once: one finger on a shape pans it, two on the
/// same shape pinch it, a finger on another shape pans that one. With a canvas
/// it also decides which shape a new contact belongs to and routes the input
/// of shapes that handle touch themselves (PointerEventTarget) to them.
///
/// Time rules read Clock::nowMs(). Positions are widget pixels (after any
/// contact transform). The canvas is not owned. GUI thread only.
class GestureRecognizer : public QObject
{
    Q_OBJECT

public:
    static constexpr double moveThreshold = 12.0; ///< px before a contact pans or pinches
    static constexpr double swipeDistance = 30.0; ///< px a swipe must exceed
    static constexpr qint64 swipeTime = 300;      ///< ms within which a swipe must end
    static constexpr qint64 doubleTapTime = 500;  ///< ms between the starts of two taps
    static constexpr int holdDelay = 190;         ///< ms from the press to holdStart
    static constexpr int defaultHoldDuration = 420; ///< ms from holdStart to the hold, unless set
    static constexpr int holdTick = 10;           ///< ms between holdProgress reports
    /// Bounds of one pinch scale step, so that a contact pair that (nearly)
    /// meets cannot blow a shape up or collapse it.
    static constexpr double minScaleStep = 0.1;
    static constexpr double maxScaleStep = 10.0;

    /// canvas: the canvas whose shapes the contacts act on, or null (start
    /// screen, overlays): then every contact belongs to no shape.
    explicit GestureRecognizer(Canvas *canvas);
    ~GestureRecognizer() override;

    /// One recognition step; always true.
    bool processPointerEvent(PointerEvent *event);

    /// Time in ms from holdStart to holdGesture (defaultHoldDuration unless
    /// set); a hold already running keeps its end.
    void setHoldDuration(int ms) { m_holdDuration = ms; }
    int holdDuration() const { return m_holdDuration; }

    /// Every contact on oldShape takes newShape; the tap memory of oldShape is forgotten.
    void replaceShape(ShapePtr oldShape, ShapePtr newShape);

    /// One expiry of the hold timer; timerEvent calls it, tests may too. Each
    /// step is checked against the clock, so an early call does nothing.
    void holdTimerTick();

    /// Live contacts by id.
    const QMap<int, TouchState *> &touches() const { return m_touches; }
    bool isHoldTimerActive() const { return m_holdTimer.isActive(); }

signals:
    void tapGesture(TouchState *state, GestureState gestureState);
    void doubleTapGesture(TouchState *state, GestureState gestureState);
    void holdGesture(TouchState *state, GestureState gestureState);
    void panGesture(TouchState *state, GestureState gestureState);
    void swipeGesture(TouchState *state, GestureState gestureState);
    void pinchGesture(QVector<TouchState *> states, GestureState gestureState, double scaleDelta,
                      double angleDelta);
    void allTouchesEnded();
    void holdStart(QPointF position);
    void holdCancel();
    void holdProgress(double percentage);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void cancelHold();
    ShapePtr shapeForNewContact(QPointF pos) const;
    void route(PointerEvent *event, TouchState *state);
    void pinch(const QVector<TouchState *> &group, GestureState phase);
    void clearTouches();

    Canvas *m_canvas;
    QMap<int, TouchState *> m_touches;
    bool m_holdStarted = false;
    QPointF m_pressPos;
    qint64 m_pressTime = 0;
    bool m_holdRecognized = false;
    QBasicTimer m_holdTimer;
    bool m_holdCancelled = false;
    qint64 m_holdStartTime = 0;
    qint64 m_holdEndTime = 0;
    int m_holdDuration = defaultHoldDuration;
    ShapePtr m_lastTapShape;
    qint64 m_lastTapTime = 0;
};
