#include "instruments/AnalogStopwatch.h"

#include "instruments/StopwatchDisplay.h"
#include "ui/Utilities.h"

#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace {

const double kStopwatchPi = std::atan(1.0) * 4;

/// The point on a circle of `radius` around `centre` at `sixteenths` of a
/// degree counter-clockwise from twelve o'clock (Qt's arc convention from 90°).
QPointF arcPoint(const QPointF &centre, qreal radius, int sixteenths)
{
    const double a = (90.0 + sixteenths / 16.0) * kStopwatchPi / 180.0;
    return centre + QPointF(std::cos(a) * radius, -std::sin(a) * radius);
}

} // namespace

AnalogStopwatch::AnalogStopwatch(QWidget *parent)
    : QWidget(parent)
{
    setAutoFillBackground(false);
    m_display = new StopwatchDisplay(QString(), this, QStringLiteral("Lato Semibold"));
    m_display->setAttribute(Qt::WA_TransparentForMouseEvents);
    placeText();
}

void AnalogStopwatch::setText(const QString &text)
{
    m_text = text;
    m_display->setText(text);
    placeText();
}

void AnalogStopwatch::showState(const QString &text, qint64 total, qint64 current)
{
    const int oldSpan = spanFor(m_current, m_total);
    const bool hadRing = m_total > 0;
    m_total = total;
    m_current = current;
    const int newSpan = spanFor(m_current, m_total);
    // The text repaints only its own rectangle, over the cached face.
    setText(text);
    if (newSpan != oldSpan || (total > 0) != hadRing)
        update(ringChange(oldSpan, newSpan));
}

QRect AnalogStopwatch::ringChange(int fromSpan, int toSpan) const
{
    const Geometry g = geometryFor(rect());
    const QRect whole = g.square.adjusted(-1, -1, 1, 1); // antialiased edge
    // A small step of a running count: only the band of the ring between the
    // two ends changes (the square cap reaches half the ring's width beyond).
    const int low = qMin(fromSpan, toSpan);
    const int high = qMax(fromSpan, toSpan);
    if (high - low > 16 * 30 || g.arcSquare.width() <= 0)
        return whole;
    const QPointF centre = QRectF(g.arcSquare).center();
    const qreal radius = g.arcSquare.width() / 2.0;
    // Sampled every 5 degrees and at both ends (zero-sized QRectFs do not unite).
    QPointF topLeft = arcPoint(centre, radius, low);
    QPointF bottomRight = topLeft;
    auto include = [&](int sixteenths) {
        const QPointF p = arcPoint(centre, radius, sixteenths);
        topLeft = QPointF(qMin(topLeft.x(), p.x()), qMin(topLeft.y(), p.y()));
        bottomRight = QPointF(qMax(bottomRight.x(), p.x()), qMax(bottomRight.y(), p.y()));
    };
    for (int s = low; s < high; s += 16 * 5)
        include(s);
    include(high);
    const QRectF band(topLeft, bottomRight);
    const qreal reach = g.ring * 0.75 + 3;
    return band.adjusted(-reach, -reach, reach, reach).toAlignedRect() & whole;
}

AnalogStopwatch::Geometry AnalogStopwatch::geometryFor(const QRect &rect) const
{
    Geometry g;
    g.square = centeredSquare(rect);
    g.ring = limitToRange(g.square.width() * 20 / 194, 2, 100);
    const int half = g.ring / 2;
    g.arcSquare = g.square.adjusted(half, half, -half, -half);
    g.spanSixteenths = spanFor(m_current, m_total);
    g.pointSize = limitToRange(g.arcSquare.width() * 20 / 194, 4, 72);
    return g;
}

void AnalogStopwatch::resizeEvent(QResizeEvent *)
{
    placeText();
}

void AnalogStopwatch::placeText()
{
    const Geometry g = geometryFor(rect());
    m_display->setPointSize(g.pointSize);
    // As wide as the widget (a long text is not cut), as high as the text:
    // a new count repaints that strip only.
    const int h = m_display->sizeHint().height();
    const QRect strip(0, (height() - h) / 2, width(), h);
    if (m_display->geometry() != strip)
        m_display->setGeometry(strip);
}

void AnalogStopwatch::paintFace(const Geometry &g)
{
    const qreal ratio = devicePixelRatioF();
    const int span = m_total > 0 ? g.spanSixteenths : 0;
    if (m_face.size() == g.square.size() * ratio && m_face.devicePixelRatio() == ratio && span == m_faceSpan)
        return;
    m_face = QPixmap(g.square.size() * ratio);
    m_face.setDevicePixelRatio(ratio);
    m_face.fill(Qt::transparent);
    m_faceSpan = span;
    QPainter face(&m_face);
    face.setRenderHint(QPainter::Antialiasing);
    face.setPen(Qt::NoPen);
    face.setBrush(QColor(QStringLiteral("#383838")));
    face.drawEllipse(QRect(QPoint(0, 0), g.square.size()));
    if (span != 0) {
        face.setBrush(QColor(QStringLiteral("#00A7C9")));
        face.drawPolygon(ringOutline(QRectF(g.arcSquare.translated(-g.square.topLeft())), g.ring, span),
                         Qt::WindingFill);
    }
}

QPolygonF AnalogStopwatch::ringOutline(const QRectF &arcSquare, int ring, int span)
{
    // The band a pen of width `ring` with square caps draws along the arc, as
    // a polygon with its corners on a fixed grid of whole degrees from
    // twelve o'clock: as the ring grows, only the pixels at its moving end
    // change, so a repaint of that end alone matches a full paint.
    const QPointF c = arcSquare.center();
    const qreal radius = arcSquare.width() / 2;
    const qreal outer = radius + ring / 2.0;
    const qreal inner = radius - ring / 2.0;
    const qreal cap = ring / 2.0;
    const double from = 90.0;
    const double to = 90.0 + span / 16.0;
    const double direction = span < 0 ? -1.0 : 1.0;
    auto at = [&c](double degrees, qreal r, qreal along) {
        // `along` moves on the tangent, counter-clockwise when positive
        const double a = degrees * kStopwatchPi / 180.0;
        return c + QPointF(std::cos(a) * r - std::sin(a) * along, -std::sin(a) * r - std::cos(a) * along);
    };
    QVector<double> angles{from};
    for (int k = 1; k * 1.0 < qAbs(to - from); ++k)
        angles.append(from + direction * k);
    angles.append(to);
    QPolygonF outline;
    outline.reserve(angles.size() * 2);
    for (int i = 0; i < angles.size(); ++i) {
        const qreal along = i == 0 ? -direction * cap : i == angles.size() - 1 ? direction * cap : 0;
        outline.append(at(angles.at(i), outer, along));
    }
    for (int i = angles.size() - 1; i >= 0; --i) {
        const qreal along = i == 0 ? -direction * cap : i == angles.size() - 1 ? direction * cap : 0;
        outline.append(at(angles.at(i), inner, along));
    }
    return outline;
}

void AnalogStopwatch::paintEvent(QPaintEvent *event)
{
    const Geometry g = geometryFor(rect());
    if (g.square.isEmpty())
        return;
    // Disc and ring are drawn into a pixmap when the ring's span or the size
    // changes; a paint copies the dirty part of it.
    paintFace(g);
    const QRect dirty = event->rect() & g.square;
    if (dirty.isEmpty())
        return;
    QPainter painter(this);
    const qreal ratio = m_face.devicePixelRatio();
    const QRect source = dirty.translated(-g.square.topLeft());
    painter.drawPixmap(dirty, m_face,
                       QRectF(source.x() * ratio, source.y() * ratio, source.width() * ratio,
                              source.height() * ratio));
}
