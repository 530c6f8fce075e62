#pragma once

#include <QtGlobal>

#include <functional>

/// The one clock that every timing rule of the program reads (double tap,
/// hold, echo suppression, notification life, shake, ...).
///
/// In the program it is a monotonic millisecond counter. Tests install their
/// own time source with ManualClock so that timing rules are exact and no test
/// sleeps. GUI thread only.
namespace Clock {

/// Milliseconds on a monotonic scale (not wall time).
qint64 nowMs();

/// Replaces the time source; an empty function restores the real clock.
void setSource(std::function<qint64()> source);

} // namespace Clock

/// Test helper: while it lives, Clock::nowMs() returns its value.
class ManualClock
{
public:
    explicit ManualClock(qint64 startMs = 1000000);
    ~ManualClock();
    ManualClock(const ManualClock &) = delete;
    ManualClock &operator=(const ManualClock &) = delete;

    void advance(qint64 ms) { m_now += ms; }
    void set(qint64 ms) { m_now = ms; }
    qint64 now() const { return m_now; }

private:
    qint64 m_now;
};
