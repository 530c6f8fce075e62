/*
 * Each paint records its own time through tick(), draws the resulting rate and asks for the next
 * repaint, so painting itself drives the counting.
 */
#include "canvas/FrameCounter.h"

#include "app/Clock.h"

#include <QFont>
#include <QPainter>

FrameCounter::FrameCounter(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setFlag(ItemHasContents, true);
}

void FrameCounter::tick()
{
    const qint64 now = Clock::nowMs();
    m_frameTimes.append(now);
    // A frame exactly 1000 ms old still counts; the time just appended stays in the list.
    while (!m_frameTimes.isEmpty() && m_frameTimes.first() < now - 1000)
        m_frameTimes.removeFirst();
    const int count = m_frameTimes.size();
    // Integer average that damps jumps: 60 frames after a count of 57 give 117 / 2 = 58.
    m_framesPerSecond = (m_previousCount + count) / 2;
    m_previousCount = count;
}

void FrameCounter::paint(QPainter *painter)
{
    tick();
    const QRect r(0, 0, int(width()), int(height()));
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(Qt::yellow);
    painter->drawRect(r);
    QFont font(QStringLiteral("Lato Semibold"));
    font.setPointSize(12);
    painter->setFont(font);
    painter->setPen(Qt::black);
    painter->drawText(r, Qt::AlignCenter, QString::number(m_framesPerSecond));
    // Repaint with the next frame, so that every frame the scene renders counts.
    update();
}
