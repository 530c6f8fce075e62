#include "app/WallClock.h"

namespace {

std::function<QDateTime()> &source()
{
    static std::function<QDateTime()> s;
    return s;
}

} // namespace

QDateTime WallClock::now()
{
    const auto &s = source();
    return s ? s() : QDateTime::currentDateTime();
}

void WallClock::setSource(std::function<QDateTime()> s)
{
    source() = std::move(s);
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
