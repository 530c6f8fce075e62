/*
 * Keeps the time of the last touch and uses it, with an event's source, to pick out mouse events
 * that merely echo a touch.
 */
#include "ui/TouchTimestamp.h"

#include "app/Clock.h"

#include <QMouseEvent>

qint64 lastTouchTimestamp = 0;

void noteTouchNow()
{
    lastTouchTimestamp = Clock::nowMs();
}

bool wasTouchedRecently()
{
    // After a touch at 1000 ms this holds through 1332 ms.
    return lastTouchTimestamp != 0 && Clock::nowMs() - lastTouchTimestamp < touchEchoMs;
}

bool shouldIgnoreMouseEvent(const QMouseEvent *event)
{
    return event->source() != Qt::MouseEventNotSynthesized || wasTouchedRecently();
}
