#include "app/Clock.h"

#include <QElapsedTimer>

namespace {

std::function<qint64()> &source()
{
    static std::function<qint64()> s;
    return s;
}

qint64 realNow()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    // Offset so that "0" never looks like "never happened" to callers.
    return timer.elapsed() + 1000000;
}

} // namespace

qint64 Clock::nowMs()
{
    const auto &s = source();
    return s ? s() : realNow();
}

void Clock::setSource(std::function<qint64()> s)
{
    source() = std::move(s);
}

ManualClock::ManualClock(qint64 startMs)
    : m_now(startMs)
{
    Clock::setSource([this] { return m_now; });
}

ManualClock::~ManualClock()
{
    Clock::setSource({});
}
