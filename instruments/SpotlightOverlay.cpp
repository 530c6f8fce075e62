#include "instruments/SpotlightOverlay.h"

#include "instruments/OverlayGeometry.h"
#include "ui/IconSet.h"
#include "ui/PointerEvent.h"

#include <QJsonObject>
#include <QLineF>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QRegion>
#include <QTimerEvent>

#include <cmath>

namespace {

/// A radius beyond any board: a stored value is held below it so that the
/// hole's square stays in the int range.
constexpr double kMaxStoredRadius = 1.0e5;
constexpr int kMaxStoredCoordinate = 1000000;
/// Width of the rim that smooths the clipped edge, px.
constexpr int kRimWidth = 3;

} // namespace

SpotlightOverlay::SpotlightOverlay(QWidget *parent)
    : MixedInputWidgetBase<QWidget>(parent)
{
    if (parent)
        m_holeCenter = parent->rect().center();
    m_recognizer.setHoldDuration(holdDurationMs);
    connect(&m_recognizer, &GestureRecognizer::tapGesture, this, &SpotlightOverlay::tapGesture);
    connect(&m_recognizer, &GestureRecognizer::panGesture, this, &SpotlightOverlay::panGesture);
    connect(&m_recognizer, &GestureRecognizer::pinchGesture, this, &SpotlightOverlay::pinchGesture);
    connect(&m_recognizer, &GestureRecognizer::holdStart, this, &SpotlightOverlay::holdStart);
    connect(&m_recognizer, &GestureRecognizer::holdCancel, this, &SpotlightOverlay::holdCancel);
    connect(&m_recognizer, &GestureRecognizer::holdGesture, this, &SpotlightOverlay::holdGesture);
    m_geometry = new OverlayGeometry(this, [this] { keepInside(); });
}

SpotlightOverlay::~SpotlightOverlay() = default;

QRect SpotlightOverlay::holeRect() const
{
    return QRect(int(m_holeCenter.x() - m_radius), int(m_holeCenter.y() - m_radius), int(2 * m_radius),
                 int(2 * m_radius));
}

QRect SpotlightOverlay::closeRect() const
{
    return QRect(width() - closeSquare, 0, closeSquare, closeSquare);
}

void SpotlightOverlay::save(QJsonObject &json)
{
    json.insert(QStringLiteral("width"), width());
    json.insert(QStringLiteral("height"), height());
    json.insert(QStringLiteral("x"), m_holeCenter.x());
    json.insert(QStringLiteral("y"), m_holeCenter.y());
    json.insert(QStringLiteral("radius"), m_radius);
}

void SpotlightOverlay::load(const QJsonObject &json)
{
    auto coordinate = [&json](const char *key) {
        const double value = json.value(QLatin1String(key)).toDouble();
        return std::isfinite(value) ? int(qBound(-double(kMaxStoredCoordinate), value, double(kMaxStoredCoordinate)))
                                    : 0;
    };
    m_holeCenter = QPoint(coordinate("x"), coordinate("y"));
    // An entry without a radius would black out the whole board: the hole
    // opens at least as large as a pinch may make it.
    const double radius = json.value(QStringLiteral("radius")).toDouble();
    m_radius = std::isfinite(radius) ? qBound(minRadius, radius, kMaxStoredRadius) : minRadius;
    // A cancelled hold returns here, not to the radius of a new spotlight.
    m_restRadius = m_radius;
    // Cover this window, not the board the lesson was saved on; the hole
    // stays inside it as a pan keeps it.
    m_geometry->follow();
    keepInside();
}

void SpotlightOverlay::keepInside()
{
    const double r = m_radius;
    const QRect area = rect();
    int x = m_holeCenter.x();
    int y = m_holeCenter.y();
    if (r > x)
        x = int(r);
    if (r > y)
        y = int(r);
    if (x > area.right() - r)
        x = int(area.right() - r);
    if (y > area.bottom() - r)
        y = int(area.bottom() - r);
    m_holeCenter = QPoint(x, y);
}

namespace {

/// A few rectangles that cover the ring of radii [inner, outer] about
/// `centre`: the bounding boxes of its sectors.
QRegion ringCover(QPointF centre, double inner, double outer)
{
    const double pi = 4.0 * std::atan(1.0);
    const int sectors = qBound(8, int(outer / 16), 64);
    const double step = 2 * pi / sectors;
    // How far an arc bulges beyond the chord between its ends.
    const double bulge = outer * (1 - std::cos(step / 2)) + 1;
    QRegion region;
    for (int k = 0; k < sectors; ++k) {
        QRectF box;
        for (double angle : {k * step, (k + 0.5) * step, (k + 1) * step}) {
            const QPointF direction(std::cos(angle), std::sin(angle));
            const QRectF points = QRectF(centre + direction * inner, centre + direction * outer).normalized();
            box = box.isNull() ? points : box.united(points);
        }
        region += box.adjusted(-bulge, -bulge, bulge, bulge).toAlignedRect();
    }
    return region;
}

} // namespace

QRegion SpotlightOverlay::changedArea(QPoint fromCentre, double fromRadius) const
{
    // A pixel changes only when it is inside one hole and outside the other
    // (or under a rim): it then lies within the distance d of the centres
    // inside the one hole's rim. Cover those two rings, or, when they are
    // wide, the squares of both holes.
    const double d = QLineF(fromCentre, m_holeCenter).length();
    const double margin = kRimWidth + 2;
    QRegion area;
    auto cover = [&area, margin](QPoint centre, double radius, double otherRadius, double d) {
        const double inner = otherRadius - d - margin;
        const double outer = radius + margin;
        if (inner > outer)
            return; // this hole lies inside the other one
        if (inner < outer / 2) {
            area += QRectF(centre.x() - outer, centre.y() - outer, 2 * outer, 2 * outer).toAlignedRect();
            return;
        }
        area += ringCover(QPointF(centre), inner, outer);
    };
    cover(fromCentre, fromRadius, m_radius, d);
    cover(m_holeCenter, m_radius, fromRadius, d);
    return area & rect();
}

void SpotlightOverlay::holeChanged(QPoint fromCentre, double fromRadius)
{
    update(changedArea(fromCentre, fromRadius));
}

void SpotlightOverlay::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect hole = holeRect();
    const QRect dirty = event->rect();
    if (!hole.intersects(dirty)) {
        painter.fillRect(dirty, Qt::black);
    } else {
        painter.setClipRegion(QRegion(rect()) - QRegion(hole, QRegion::Ellipse));
        painter.fillRect(rect(), Qt::black);
        painter.setClipping(false);
    }

    paintRim(&painter, hole);

    drawIcon(&painter, windowsCloseIcon, QRectF(closeRect()), Qt::transparent);
}

namespace {

/// Strokes the rim of the hole inscribed in `hole`, as painted by `painter`.
void strokeRim(QPainter *painter, const QRect &hole)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(Qt::black, kRimWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->setBrush(Qt::NoBrush);
    painter->drawEllipse(hole);
}

/// Room around the hole's square for the rim's outer half and its antialiasing.
constexpr int kRimPad = kRimWidth;
/// Holes up to this diameter keep their stroked rim as a picture (23 MB at most).
constexpr int kMaxCachedRimDiameter = 2400;

} // namespace

void SpotlightOverlay::paintRim(QPainter *painter, const QRect &hole)
{
    // Stroking a large antialiased ellipse costs more than the rest of a
    // drag step; while the hole only moves its rim keeps its pixels, so the
    // rim is stroked once into a picture and copied (the second paint of a
    // size makes the picture; a growing hole is stroked at each size).
    const QSize size = hole.size();
    const bool cacheable = size.width() <= kMaxCachedRimDiameter && size.height() <= kMaxCachedRimDiameter;
    if (cacheable && m_rimSize != size && m_lastRimSize == size) {
        m_rim = QImage(size + QSize(2 * kRimPad, 2 * kRimPad), QImage::Format_ARGB32_Premultiplied);
        m_rim.fill(Qt::transparent);
        QPainter rim(&m_rim);
        strokeRim(&rim, QRect(QPoint(kRimPad, kRimPad), size));
        m_rimSize = size;
    }
    m_lastRimSize = size;
    if (cacheable && m_rimSize == size) {
        painter->drawImage(hole.topLeft() - QPoint(kRimPad, kRimPad), m_rim);
        return;
    }
    strokeRim(painter, hole);
}

void SpotlightOverlay::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_growTimer.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    const QPoint fromCentre = m_holeCenter;
    const double fromRadius = m_radius;
    const int half = std::min(width(), height()) / 2;
    m_radius += 2.0 * (half - m_restRadius) / 100.0;
    // A hold that started larger than half the side shrinks the hole; it
    // never turns inside out.
    m_radius = std::max(0.0, m_radius);
    holeChanged(fromCentre, fromRadius);
}

void SpotlightOverlay::pointerPressEvent(PointerEvent *event)
{
    m_recognizer.processPointerEvent(event);
}

void SpotlightOverlay::pointerMoveEvent(PointerEvent *event)
{
    m_recognizer.processPointerEvent(event);
}

void SpotlightOverlay::pointerReleaseEvent(PointerEvent *event)
{
    m_recognizer.processPointerEvent(event);
}

void SpotlightOverlay::tapGesture(TouchState *state, GestureState)
{
    if (closeRect().contains(state->pos.toPoint()))
        emit requestClose();
}

void SpotlightOverlay::panGesture(TouchState *state, GestureState)
{
    const QPoint fromCentre = m_holeCenter;
    m_holeCenter += (state->pos - state->lastPos).toPoint();
    keepInside();
    holeChanged(fromCentre, m_radius);
}

void SpotlightOverlay::pinchGesture(const QVector<TouchState *> &, GestureState, double scaleDelta, double)
{
    const double fromRadius = m_radius;
    m_radius = std::max(minRadius, m_radius * scaleDelta);
    m_restRadius = m_radius;
    holeChanged(m_holeCenter, fromRadius);
    if (2 * m_radius > double((height() * 7) / 8) || 2 * m_radius > double((width() * 7) / 8))
        closeOnce();
}

void SpotlightOverlay::holdStart(QPointF)
{
    m_restRadius = m_radius;
    m_growTimer.start(growTickMs, this);
}

void SpotlightOverlay::holdCancel()
{
    // Every press ends in a cancel; only a hold that grew has a radius to restore.
    if (!m_growTimer.isActive())
        return;
    const double fromRadius = m_radius;
    m_radius = m_restRadius;
    m_growTimer.stop();
    holeChanged(m_holeCenter, fromRadius);
}

void SpotlightOverlay::holdGesture(TouchState *, GestureState)
{
    m_growTimer.stop();
    closeOnce();
}

void SpotlightOverlay::closeOnce()
{
    // Two moving fingers pinch twice in one event: the host hears of the
    // close once.
    if (m_closed)
        return;
    m_closed = true;
    emit closed();
    close();
}
