/*
 * Reads wall time from a replaceable source function or, while none is set, from the system clock
 * with a cached UTC offset. ManualWallClock installs a source that reads its own member, so its
 * destructor has to clear the source again.
 */
#include "app/WallClock.h"

#include <limits>

namespace {

std::function<QDateTime()> &wallClockSource()
{
    static std::function<QDateTime()> s;
    return s;
}

} // namespace

QDateTime WallClock::now()
{
    const auto &s = wallClockSource();
    if (s)
        return s();
    // No real minute equals the lowest value, so the first call looks the offset up.
    static qint64 offsetMinute = std::numeric_limits<qint64>::min();
    static int offsetSeconds = 0;
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    // Rounds down before 1970 too: -1 gives -60000 / 60000 = -1, where plain division gives 0.
    const qint64 minute = ms >= 0 ? ms / 60000 : (ms - 59999) / 60000;
    if (minute != offsetMinute) {
        offsetMinute = minute;
        offsetSeconds = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).offsetFromUtc();
    }
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, offsetSeconds);
}

QDateTime WallClock::withFixedOffset(const QDateTime &time)
{
    if (!time.isValid() || time.timeSpec() != Qt::LocalTime)
        return time;
    return time.toOffsetFromUtc(time.offsetFromUtc());
}

QString WallClock::toStored(const QDateTime &time)
{
    return time.isValid() ? time.toLocalTime().toString(Qt::ISODate) : QString();
}

void WallClock::setSource(std::function<QDateTime()> s)
{
    wallClockSource() = std::move(s);
}

ManualWallClock::ManualWallClock(const QDateTime &start)
    : m_now(start)
{
    WallClock::setSource([this] { return m_now; });
}

ManualWallClock::~ManualWallClock()
{
    WallClock::setSource({});
}
