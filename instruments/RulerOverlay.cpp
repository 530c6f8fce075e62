/*
 * Draws a movable, turnable band of ticks over the parent widget. Pointer events go to the
 * recognizer, whose pan and pinch signals come back to slots that call setRulerCenter() and
 * setAngle(). Painting, the repaint region and the band test are worked out from the centre and
 * the angle, so each setter takes the old region before it changes its value and hands it to
 * bandMoved().
 */
#include "instruments/RulerOverlay.h"

#include "instruments/OverlayGeometry.h"
#include "ui/EventTarget.h"
#include "ui/PointerEvent.h"

#include <QJsonObject>
#include <QPaintEvent>
#include <QPainter>
#include <QTouchEvent>
#include <QTransform>

#include <cmath>

namespace {

/// Positions beyond this many pixels are far off any board; stored values
/// are held inside it so that painting stays in the int range.
constexpr double kMaxRulerCoordinate = 1.0e6;

double readNumber(const QJsonObject &json, const char *key)
{
    const double value = json.value(QLatin1String(key)).toDouble();
    return std::isfinite(value) ? qBound(-kMaxRulerCoordinate, value, kMaxRulerCoordinate) : 0.0;
}

} // namespace

RulerOverlay::RulerOverlay(QWidget *parent)
    : MixedInputWidgetBase<QWidget>(parent)
{
    if (parent) {
        const QPoint centre = parent->rect().center();
        // A sixth lower than the middle: a centre at y 300 puts the ruler at 350.
        m_rulerCenter = QPointF(centre.x(), centre.y() * 7.0 / 6.0);
    }
    connect(&m_recognizer, &GestureRecognizer::panGesture, this, &RulerOverlay::panGesture);
    connect(&m_recognizer, &GestureRecognizer::pinchGesture, this, &RulerOverlay::pinchGesture);
    m_geometry = new OverlayGeometry(this);
}

RulerOverlay::~RulerOverlay() = default;

void RulerOverlay::setRulerCenter(const QPointF &centre)
{
    const QRegion before = bandRegion();
    m_rulerCenter = centre;
    bandMoved(before);
}

void RulerOverlay::setAngle(double degrees)
{
    const QRegion before = bandRegion();
    m_angle = degrees;
    bandMoved(before);
}

double RulerOverlay::extension() const
{
    const double pi = 4.0 * std::atan(1.0);
    // A window 1000 px wide at 60 degrees gives about 866 px; a level band gives 0.
    return m_angle == 0.0 ? 0.0 : width() * std::abs(std::sin(m_angle * pi / 180.0));
}

QTransform RulerOverlay::turn() const
{
    QTransform transform;
    // QTransform applies the last call first: the centre moves to the origin, the turn happens
    // there, and the centre moves back.
    transform.translate(m_rulerCenter.x(), m_rulerCenter.y());
    transform.rotate(m_angle);
    transform.translate(-m_rulerCenter.x(), -m_rulerCenter.y());
    return transform;
}

QRegion RulerOverlay::bandRegion() const
{
    // The band with its lines' antialiased edges and caps, turned, as the
    // bounding boxes of short pieces: a few rectangles that hug the band
    // (an exact polygon region has a rectangle per pixel row, and painting
    // and flushing that many costs more than the area saved).
    const double ext = extension();
    const double margin = 3;
    const double pieceLength = 128;
    const double top = m_rulerCenter.y() - bandWidth / 2 - margin;
    const double height = bandWidth + 2 * margin;
    const QTransform transform = turn();
    const QRect area = rect();
    QRegion region;
    // At width 1000 and angle 0, x runs from -3 in steps of 128 up to 893, so eight pieces cover
    // the band.
    for (double x = -ext - margin; x < width() + ext + margin; x += pieceLength) {
        // toAlignedRect() rounds outwards, so no partly covered pixel is lost; pieces wholly
        // outside the overlay come out empty and are dropped.
        const QRect piece = transform.mapRect(QRectF(x, top, pieceLength, height)).toAlignedRect() & area;
        if (!piece.isEmpty())
            region += piece;
    }
    return region;
}

void RulerOverlay::bandMoved(const QRegion &before)
{
    // The board below repaints only where the band was and is.
    update(before + bandRegion());
}

void RulerOverlay::save(QJsonObject &json)
{
    json.insert(QStringLiteral("x"), m_rulerCenter.x());
    json.insert(QStringLiteral("y"), m_rulerCenter.y());
    json.insert(QStringLiteral("width"), width());
    json.insert(QStringLiteral("height"), height());
    json.insert(QStringLiteral("angle"), m_angle);
}

void RulerOverlay::load(const QJsonObject &json)
{
    m_rulerCenter = QPointF(readNumber(json, "x"), readNumber(json, "y"));
    // An entry without an angle loads as a level ruler, not at the initial 60 degrees.
    m_angle = readNumber(json, "angle");
    // Cover this window, not the board the lesson was saved on.
    m_geometry->follow();
}

void RulerOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setTransform(turn());

    const int w = width();
    const double top = m_rulerCenter.y() - bandWidth / 2;
    const double bottom = m_rulerCenter.y() + bandWidth / 2;
    const double ext = extension();

    m_lines.clear();
    m_lines.append(QLine(int(-ext), int(top), int(w + ext), int(top)));
    m_lines.append(QLine(int(-ext), int(bottom), int(w + ext), int(bottom)));
    int n = 0;
    // At angle 0 the ticks at x = 8, 16, 24, 32 and 40 are 15, 5, 10, 5 and 15 px long.
    for (double x = tickSpacing - ext; x < w + ext; x += tickSpacing, ++n) {
        const int phase = n % 4;
        const int length = phase == 0 ? longTick : phase == 2 ? mediumTick : shortTick;
        m_lines.append(QLine(int(x), int(top), int(x), int(top + length)));
        m_lines.append(QLine(int(x), int(bottom), int(x), int(bottom - length)));
    }
    painter.drawLines(m_lines);
}

void RulerOverlay::pointerPressEvent(PointerEvent *event)
{
    m_recognizer.processPointerEvent(event);
}

void RulerOverlay::pointerMoveEvent(PointerEvent *event)
{
    m_recognizer.processPointerEvent(event);
}

void RulerOverlay::pointerReleaseEvent(PointerEvent *event)
{
    m_recognizer.processPointerEvent(event);
}

void RulerOverlay::panGesture(TouchState *state, GestureState)
{
    setRulerCenter(m_rulerCenter + (state->pos - state->lastPos));
}

void RulerOverlay::pinchGesture(const QVector<TouchState *> &, GestureState, double, double angleDelta)
{
    // The scale change is ignored, as the band has a fixed width; the angle simply adds up and may
    // pass 360.
    setAngle(m_angle + angleDelta);
}

bool RulerOverlay::isOnBand(const QPointF &point) const
{
    QTransform back;
    // The inverse of turn(): same centre, negated angle. With the centre at (500, 350) and 90
    // degrees, the point (560, 350) comes back at y = 290, outside 300 to 400, so it is off the
    // band.
    back.translate(m_rulerCenter.x(), m_rulerCenter.y());
    back.rotate(-m_angle);
    back.translate(-m_rulerCenter.x(), -m_rulerCenter.y());
    const double y = back.map(point).y();
    return y > m_rulerCenter.y() - bandWidth / 2 && y < m_rulerCenter.y() + bandWidth / 2;
}

bool RulerOverlay::allPointsOnBand(const QTouchEvent *event) const
{
    for (const QTouchEvent::TouchPoint &point : event->touchPoints()) {
        if (!isOnBand(point.pos()))
            return false;
    }
    return true;
}

EventTarget *RulerOverlay::targetUnder(const QPointF &point) const
{
    QWidget *parent = parentWidget();
    if (!parent)
        return nullptr;
    QPoint at = mapToParent(point.toPoint());
    QWidget *found = nullptr;
    QWidget *container = parent;
    for (;;) {
        QWidget *hit = nullptr;
        const QObjectList &children = container->children();
        // The last child is the topmost in Qt's stacking order, so the search runs backwards.
        for (auto it = children.crbegin(); it != children.crend(); ++it) {
            auto *child = qobject_cast<QWidget *>(*it);
            // The overlay must skip itself: it covers the parent and would otherwise be the hit.
            if (!child || child == this || child->isHidden() || !child->geometry().contains(at))
                continue;
            hit = child;
            break;
        }
        if (!hit)
            break;
        found = hit;
        // Each level down needs the point in that widget's own coordinates, because child geometry
        // is relative to its parent.
        at = hit->mapFromParent(at);
        container = hit;
    }
    // Null when nothing was hit or the innermost widget is no EventTarget; its ancestors are not
    // tried.
    return dynamic_cast<EventTarget *>(found);
}
