#pragma once

#include <QtGlobal>

class QMouseEvent;

/// System-wide touch bookkeeping that keeps a finger from acting twice: the
/// time (Clock::nowMs(), milliseconds) of the last touch event any touch
/// surface saw, 0 until the first touch. Written by every handler of touch
/// events at the start of their handling. GUI thread only, no lock.
extern qint64 lastTouchTimestamp;

/// How long after a touch a mouse event is taken as its echo, in milliseconds.
constexpr qint64 touchEchoMs = 333;

/// Sets lastTouchTimestamp to the current time.
void noteTouchNow();

/// True when a touch was seen less than touchEchoMs ago.
bool wasTouchedRecently();

/// True when the event was synthesized (by the system, by Qt or by the
/// application) or arrived within touchEchoMs of a touch. Handlers that accept
/// the application's own synthesized events test for
/// Qt::MouseEventSynthesizedByApplication first.
bool shouldIgnoreMouseEvent(const QMouseEvent *event);
