#pragma once

#include "canvas/GestureRecognizer.h"
#include "document/Instrument.h"
#include "ui/MixedInputWidgetBase.h"

#include <QBasicTimer>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QVector>
#include <QWidget>

class OverlayGeometry;
class QPainter;

/// The spotlight: the whole lesson window goes black except a round hole
/// through which one part of the board stays visible. One finger moves the
/// hole (its rim stops at the window's edges), two fingers resize it (never
/// below a radius of 40); spreading it wider than 7/8 of the window's height
/// or width closes the spotlight. Holding a finger still closes it too: 190
/// ms after the press the hole starts to grow, every 20 ms by 2 % of the gap
/// to half the smaller side, and 2000 ms later the spotlight closes; lifting
/// the finger first puts the radius back. The window's close button is drawn
/// again in the top-right 32 x 32 square, where a tap asks the host to close
/// the lesson (requestClose).
///
/// Page-bound instrument "spotlight". It always covers its parent's
/// rectangle and follows the parent's resizes, keeping the hole inside; the
/// saved "width" and "height" are written but not applied. Overlay pixels
/// throughout. Timing reads Clock::nowMs() through the recognizer; the
/// growth ticks are the overlay's own timer events. GUI thread only.
class SpotlightOverlay : public MixedInputWidgetBase<QWidget>, public Instrument
{
    Q_OBJECT

public:
    static constexpr int closeSquare = 32;
    static constexpr double minRadius = 40;
    static constexpr double startRadius = 100;
    static constexpr int holdDurationMs = 2000;
    static constexpr int growTickMs = 20;

    explicit SpotlightOverlay(QWidget *parent = nullptr);
    ~SpotlightOverlay() override;

    bool isPageBound() const override { return true; }
    void save(QJsonObject &json) override;
    void load(const QJsonObject &json) override;
    QString typeName() const override { return QStringLiteral("spotlight"); }

    QPoint holeCenter() const { return m_holeCenter; }
    double radius() const { return m_radius; }
    double restRadius() const { return m_restRadius; }
    /// The square the hole is inscribed in.
    QRect holeRect() const;
    GestureRecognizer &recognizer() { return m_recognizer; }
    /// Id of the growth timer while a hold runs, else 0.
    int growTimerId() const { return m_growTimer.timerId(); }

signals:
    /// A pinch beyond the size limit or a completed hold; it closes right after.
    void closed();
    /// A tap in the close square.
    void requestClose();

public slots:
    void tapGesture(TouchState *state, GestureState gstate);
    void panGesture(TouchState *state, GestureState gstate);
    void pinchGesture(const QVector<TouchState *> &shapeTouches, GestureState gstate, double scaleDelta,
                      double angleDelta);
    void holdStart(QPointF position);
    void holdCancel();
    void holdGesture(TouchState *state, GestureState gstate);

protected:
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void pointerPressEvent(PointerEvent *event) override;
    void pointerMoveEvent(PointerEvent *event) override;
    void pointerReleaseEvent(PointerEvent *event) override;

private:
    QRect closeRect() const;
    /// Holds the hole's centre at least a radius away from every edge.
    void keepInside();
    /// What differs between the hole at `fromCentre` with `fromRadius` and now.
    QRegion changedArea(QPoint fromCentre, double fromRadius) const;
    /// Repaints what differs from the hole as it was.
    void holeChanged(QPoint fromCentre, double fromRadius);
    void closeOnce();
    void paintRim(QPainter *painter, const QRect &hole);

    GestureRecognizer m_recognizer{nullptr};
    QPoint m_holeCenter;
    double m_radius = startRadius;
    double m_restRadius = startRadius;
    QBasicTimer m_growTimer;
    OverlayGeometry *m_geometry = nullptr;
    bool m_closed = false;
    // The rim stroked once for a hole of m_rimSize, and the size painted last.
    QImage m_rim;
    QSize m_rimSize;
    QSize m_lastRimSize;
};
