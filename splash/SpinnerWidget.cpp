#include "splash/SpinnerWidget.h"

#include <QPainter>
#include <QTimerEvent>

#include <cmath>

namespace {

constexpr int dotCount = 12;
const QColor dotColor(0x00, 0xa7, 0xc9);

} // namespace

SpinnerWidget::SpinnerWidget(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_timer.start(frameMs, this);
}

QSize SpinnerWidget::sizeHint() const
{
    return {edge, edge};
}

void SpinnerWidget::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    m_frame = (m_frame + 1) % frameCount;
    update();
}

void SpinnerWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double side = std::min(width(), height());
    const double ringRadius = side * 0.36;
    const double dotRadius = side * 0.055;
    painter.translate(width() / 2.0, height() / 2.0);

    // The head turns continuously; each dot fades by how far it trails the head.
    const double head = 2.0 * M_PI * m_frame / frameCount;
    for (int i = 0; i < dotCount; ++i) {
        const double angle = 2.0 * M_PI * i / dotCount;
        double behind = std::fmod(head - angle + 4.0 * M_PI, 2.0 * M_PI) / (2.0 * M_PI);
        QColor color = dotColor;
        color.setAlphaF(0.15 + 0.85 * (1.0 - behind));
        painter.setBrush(color);
        const QPointF centre(ringRadius * std::sin(angle), -ringRadius * std::cos(angle));
        painter.drawEllipse(centre, dotRadius, dotRadius);
    }
}
