#include "instruments/SpotlightOverlay.h"

#include "instruments/OverlayGeometry.h"
#include "ui/IconSet.h"
#include "ui/PointerEvent.h"

#include <QJsonObject>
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

void SpotlightOverlay::holeChanged(const QRect &before)
{
    const int margin = kRimWidth + 1;
    update((QRegion(before.adjusted(-margin, -margin, margin, margin))
            + QRegion(holeRect().adjusted(-margin, -margin, margin, margin))
            + QRegion(closeRect()))
           & rect());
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

    QPen rim(Qt::black, kRimWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    painter.setPen(rim);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(hole);

    drawIcon(&painter, windowsCloseIcon, QRectF(closeRect()), Qt::transparent);
}

void SpotlightOverlay::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_growTimer.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    const QRect before = holeRect();
    const int half = std::min(width(), height()) / 2;
    m_radius += 2.0 * (half - m_restRadius) / 100.0;
    // A hold that started larger than half the side shrinks the hole; it
    // never turns inside out.
    m_radius = std::max(0.0, m_radius);
    holeChanged(before);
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
    const QRect before = holeRect();
    m_holeCenter += (state->pos - state->lastPos).toPoint();
    keepInside();
    holeChanged(before);
}

void SpotlightOverlay::pinchGesture(const QVector<TouchState *> &, GestureState, double scaleDelta, double)
{
    const QRect before = holeRect();
    m_radius = std::max(minRadius, m_radius * scaleDelta);
    m_restRadius = m_radius;
    holeChanged(before);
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
    const QRect before = holeRect();
    m_radius = m_restRadius;
    m_growTimer.stop();
    holeChanged(before);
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
