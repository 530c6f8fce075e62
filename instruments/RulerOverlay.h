#pragma once

#include "canvas/GestureRecognizer.h"
#include "document/Instrument.h"
#include "ui/MixedInputWidgetBase.h"

#include <QLine>
#include <QPointF>
#include <QRegion>
#include <QTransform>
#include <QVector>
#include <QWidget>

class EventTarget;
class OverlayGeometry;
class QTouchEvent;

/// The ruler: a measuring band laid across the lesson window, two long
/// parallel lines 100 px apart with ticks every 8 px growing inwards from
/// both (15, 5, 10, 5 px, repeating). One finger slides it, two turn it about
/// its centre; it carries no numbers (the ticks are screen pixels). Its lines
/// reach beyond both sides of the window by w |sin angle| so that a turned
/// band still crosses it.
///
/// A lesson-wide instrument "ruler" (isPageBound is false) that the host
/// keeps in the list of the page that was current when it opened; it never
/// closes itself and stays shown across page changes. It covers its parent's
/// rectangle, follows the parent's resizes and takes every input of the
/// window while shown (taps, swipes and holds do nothing). The saved "width"
/// and "height" are written but not applied. Overlay pixels; the angle is in
/// degrees, clockwise, not normalised. GUI thread only.
class RulerOverlay : public MixedInputWidgetBase<QWidget>, public Instrument
{
    Q_OBJECT

public:
    static constexpr double tickSpacing = 8;
    static constexpr int longTick = 15;
    static constexpr int mediumTick = 10;
    static constexpr int shortTick = 5;
    static constexpr int bandWidth = 100;

    explicit RulerOverlay(QWidget *parent = nullptr);
    ~RulerOverlay() override;

    void save(QJsonObject &json) override;
    void load(const QJsonObject &json) override;
    QString typeName() const override { return QStringLiteral("ruler"); }

    QPointF rulerCenter() const { return m_rulerCenter; }
    double angle() const { return m_angle; }
    void setRulerCenter(const QPointF &centre);
    void setAngle(double degrees);
    GestureRecognizer &recognizer() { return m_recognizer; }

    /// Whether `point` (overlay pixels) lies on the band: turned back by the
    /// angle about the centre, its y is strictly within 50 px of the centre's.
    bool isOnBand(const QPointF &point) const;
    /// Whether every point of the touch event lies on the band.
    bool allPointsOnBand(const QTouchEvent *event) const;
    /// The innermost visible widget under `point` among the parent's other
    /// children (topmost first), when it takes synthesized events; else null.
    EventTarget *targetUnder(const QPointF &point) const;

public slots:
    void panGesture(TouchState *state, GestureState gstate);
    void pinchGesture(const QVector<TouchState *> &shapeTouches, GestureState gstate, double scaleDelta,
                      double angleDelta);

protected:
    void paintEvent(QPaintEvent *event) override;
    void pointerPressEvent(PointerEvent *event) override;
    void pointerMoveEvent(PointerEvent *event) override;
    void pointerReleaseEvent(PointerEvent *event) override;

private:
    /// How far the lines reach beyond each side: w |sin angle|.
    double extension() const;
    /// Turns the band's frame by the angle about the centre.
    QTransform turn() const;
    /// What the band covers on the overlay.
    QRegion bandRegion() const;
    void bandMoved(const QRegion &before);

    GestureRecognizer m_recognizer{nullptr};
    QPointF m_rulerCenter;
    double m_angle = 60;
    OverlayGeometry *m_geometry = nullptr;
    // Pieces of a pass-through of touches off the band to the board: not
    // used by the input path, which keeps every event.
    bool m_passThrough = false;
    EventTarget *m_eventTarget = nullptr;
    // Reused between paints so that a drag step allocates nothing.
    QVector<QLine> m_lines;
};
