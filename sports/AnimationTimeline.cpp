#include "sports/AnimationTimeline.h"

#include "ui/WidgetRoles.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

AnimationTimeline::AnimationTimeline(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("timeline"));
    setMinimumHeight(60);
    WidgetRoles::setFollowsOwnDrags(this);
}

void AnimationTimeline::setCurrentTime(double time)
{
    if (time == m_currentTime) // a NaN is never equal
        return;
    m_currentTime = time;
    emit currentTimeChanged();
    update();
}

void AnimationTimeline::showTime(double time)
{
    m_currentTime = time;
    update();
}

void AnimationTimeline::setFrames(const AnimationFrames *frames)
{
    m_frames = frames;
    update();
}

void AnimationTimeline::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::HighQualityAntialiasing);
    const int w = width();
    const int h = height();
    const int band = 16;
    const QRect strip(0, 0, w, h - band);
    painter.fillRect(strip, m_backgroundColor);
    painter.setPen(QPen(m_tickColor, m_borderWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    const int inset = m_borderWidth / 2;
    painter.drawRect(strip.adjusted(inset, inset, -inset, -inset));

    const double span = double(w) / kPixelsPerUnit;
    const double start = m_currentTime - span / 2;
    const double end = m_currentTime + span / 2;
    for (double k = std::ceil(start); k < end; k += 1) {
        const bool key = m_frames && m_frames->contains(k);
        painter.setPen(QPen(key ? QColor(Qt::yellow) : m_tickColor, m_tickWidth));
        const int x = int((k - start) * kPixelsPerUnit);
        painter.drawLine(x, 0, x, h - band);
    }
    painter.setPen(QPen(m_cursorColor, m_cursorWidth));
    painter.drawLine(w / 2, 0, w / 2, h - band);

    QFont font(QStringLiteral("Lato Semibold"));
    font.setPointSize(16 * 3 / 5);
    font.setWeight(50);
    painter.setFont(font);
    painter.setPen(Qt::white);
    for (double k = std::ceil(start); k < end; k += 1) {
        const int x = int((k - start) * kPixelsPerUnit);
        painter.drawText(QRect(x - 200, h - band, 400, band), Qt::AlignHCenter | Qt::AlignVCenter,
                         QString::number(int(k)));
    }
}

void AnimationTimeline::mousePressEvent(QMouseEvent *event)
{
    m_dragStartTime = m_currentTime;
    m_pressPos = event->pos();
    emit startedDragging();
}

void AnimationTimeline::mouseMoveEvent(QMouseEvent *event)
{
    const double t = m_dragStartTime - double(event->pos().x() - m_pressPos.x()) / kPixelsPerUnit;
    setCurrentTime(qMax(0.0, t));
}

void AnimationTimeline::mouseReleaseEvent(QMouseEvent *)
{
    emit stoppedDragging();
}
