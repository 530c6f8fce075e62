#include "instruments/AnalogStopwatch.h"

#include "ui/Utilities.h"

#include <QPainter>

AnalogStopwatch::AnalogStopwatch(QWidget *parent)
    : QWidget(parent)
{
    setAutoFillBackground(false);
}

void AnalogStopwatch::showState(const QString &text, qint64 total, qint64 current)
{
    const bool changed = text != m_text || spanFor(current, total) != spanFor(m_current, m_total)
                         || (total > 0) != (m_total > 0);
    m_text = text;
    m_total = total;
    m_current = current;
    // The face draws nothing outside its disc: a wide widget repaints only that.
    if (changed)
        update(centeredSquare(rect()).adjusted(-1, -1, 1, 1)); // antialiased edge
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

void AnalogStopwatch::paintEvent(QPaintEvent *)
{
    const Geometry g = geometryFor(rect());
    const qreal ratio = devicePixelRatioF();
    if (m_disc.size() != g.square.size() * ratio || m_disc.devicePixelRatio() != ratio) {
        m_disc = QPixmap(g.square.size() * ratio);
        m_disc.setDevicePixelRatio(ratio);
        m_disc.fill(Qt::transparent);
        QPainter disc(&m_disc);
        disc.setRenderHint(QPainter::Antialiasing);
        disc.setPen(Qt::NoPen);
        disc.setBrush(QColor(QStringLiteral("#383838")));
        disc.drawEllipse(QRect(QPoint(0, 0), g.square.size()));
    }
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    painter.drawPixmap(g.square.topLeft(), m_disc);

    if (m_total > 0 && g.spanSixteenths != 0) {
        QPen ring(QColor(QStringLiteral("#00A7C9")), g.ring, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
        painter.setPen(ring);
        painter.setBrush(Qt::NoBrush);
        painter.drawArc(g.arcSquare, 1440, g.spanSixteenths);
    }

    QFont font(QStringLiteral("Lato Semibold"), g.pointSize, QFont::Normal, false);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, m_text);
}
