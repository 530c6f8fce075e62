#pragma once

#include <QDateTime>

#include <functional>

/// The local wall time that the clocks and stopwatches read. Their rules run
/// on wall time on purpose (a running stopwatch or custom clock keeps going
/// while the lesson is closed), so they cannot use the monotonic Clock; tests
/// install their own source with ManualWallClock and never sleep.
/// GUI thread only.
namespace WallClock {

/// The current local date-time (the real clock unless replaced). The real
/// clock's value carries the local offset from UTC as a fixed offset, looked
/// up again at each new minute (offsets change only on whole minutes): a
/// Qt::LocalTime value would consult the time-zone database on every
/// conversion, several times per tick of a stopwatch running 100 times a second.
QDateTime now();

/// `time` with the same instant and a fixed offset from UTC: cheap to compare
/// and to compute with, as now()'s values are. Other specs pass unchanged.
QDateTime withFixedOffset(const QDateTime &time);

/// `time` as stored in lesson files: ISO 8601 local date-time without an
/// offset (empty when invalid), whatever the value's spec.
QString toStored(const QDateTime &time);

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
