#pragma once

#include <QDateTime>

#include <functional>

/// The local wall time that the clocks and stopwatches read. Their rules run
/// on wall time on purpose (a running stopwatch or custom clock keeps going
/// while the lesson is closed), so they cannot use the monotonic Clock; tests
/// install their own source with ManualWallClock and never sleep.
/// GUI thread only.
namespace WallClock {

/// The current local date-time (QDateTime::currentDateTime unless replaced).
QDateTime now();

/// Replaces the time source; an empty function restores the real clock.
void setSource(std::function<QDateTime()> source);

} // namespace WallClock

/// Test helper: while it lives, WallClock::now() returns its value.
class ManualWallClock
{
public:
    explicit ManualWallClock(const QDateTime &start);
    ~ManualWallClock();
    ManualWallClock(const ManualWallClock &) = delete;
    ManualWallClock &operator=(const ManualWallClock &) = delete;

    void advance(qint64 ms) { m_now = m_now.addMSecs(ms); }
    void set(const QDateTime &now) { m_now = now; }
    QDateTime now() const { return m_now; }

private:
    QDateTime m_now;
};
