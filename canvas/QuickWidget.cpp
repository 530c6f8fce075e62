/*
 * Timer events reach the base class through timerEvent(), which notes their time; renderNow()
 * sends a made-up event for the running update timer down the same path, so a frame forced early
 * also restarts the throttle window.
 */
#include "canvas/QuickWidget.h"

#include "app/Clock.h"
#include "ui/ImageProvider.h"

#include <QAbstractEventDispatcher>
#include <QQmlEngine>
#include <QThread>
#include <QTimerEvent>

namespace {

constexpr int kThrottleMs = 12;
// QQuickWidget starts this timer whenever the scene asks for a frame.
constexpr int kUpdateTimerMs = 5;

} // namespace

QuickWidget::QuickWidget(QWidget *parent)
    : QQuickWidget(parent)
{
    addImageProvider();
}

QuickWidget::QuickWidget(const QUrl &source, QWidget *parent)
    : QQuickWidget(parent)
{
    // The provider must exist before the scene loads its first image.
    addImageProvider();
    setSource(source);
}

void QuickWidget::addImageProvider()
{
    if (!engine()->imageProvider(QStringLiteral("PixmapProvider")))
        engine()->addImageProvider(QStringLiteral("PixmapProvider"), new ImageProvider);
}

void QuickWidget::timerEvent(QTimerEvent *event)
{
    // Taken before the base class renders, so the throttle counts from the start of a frame: after
    // one that took 10 ms, 2 ms of the window remain.
    m_lastTimerEventTime = Clock::nowMs();
    QQuickWidget::timerEvent(event);
}

void QuickWidget::renderNow(bool throttled)
{
    if (throttled && Clock::nowMs() - m_lastTimerEventTime < kThrottleMs)
        return;
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(thread());
    if (!dispatcher)
        return;
    const QList<QAbstractEventDispatcher::TimerInfo> timers = dispatcher->registeredTimers(this);
    for (const QAbstractEventDispatcher::TimerInfo &timer : timers) {
        // The base class keeps its timer's id private, so the timer is recognised by its interval.
        if (timer.interval == kUpdateTimerMs) {
            QTimerEvent event(timer.timerId);
            timerEvent(&event);
            return;
        }
    }
}
