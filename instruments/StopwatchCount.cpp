/*
 * Turns wall-clock moments into the milliseconds a stopwatch shows, and those into text; the state
 * goes to and from JSON. The count is the time of finished runs plus, while running, the span
 * since startTime, so a tick changes no state. Whether it runs is not kept here: the caller passes
 * it in and gets it back from load().
 */
#include "instruments/StopwatchCount.h"

#include "app/WallClock.h"

#include <QJsonValue>

namespace {

constexpr qint64 kHourMs = 3600000;

} // namespace

qint64 StopwatchCount::elapsed(const QDateTime &now, bool running) const
{
    qint64 run = 0;
    if (running && startTime.isValid())
        run = startTime.msecsTo(now);
    return accumulated + run;
}

StopwatchCount::Tick StopwatchCount::tick(const QDateTime &now, bool running) const
{
    Tick result;
    const qint64 counted = elapsed(now, running);
    if (!countDown) {
        result.shownMs = qMax<qint64>(0, counted);
        return result;
    }
    // Exactly zero is still a time to show: from 15:00 (900000 ms), 900000 counted shows 0 without
    // running out, while 900010 leaves -10 and sets ranOut.
    const qint64 left = countFromMs() - counted;
    if (left < 0) {
        result.ranOut = true;
        result.shownMs = 0;
    } else {
        result.shownMs = left;
    }
    return result;
}

// Call once per start(): startTime stays set, so a second call would add the same span again.
void StopwatchCount::stop(const QDateTime &now)
{
    if (startTime.isValid())
        accumulated += startTime.msecsTo(now);
}

qint64 StopwatchCount::countFromMs() const
{
    return countFrom.isValid() ? countFrom.msecsSinceStartOfDay() : 0;
}

QString StopwatchCount::format(qint64 ms, QChar separator)
{
    if (ms < 0)
        ms = 0;
    int minutes = int((ms / 60000) % 60);
    const int seconds = int((ms / 1000) % 60);
    const int hundredths = int((ms % 1000) / 10);
    // The % 60 above turns 3600000 ms into 0 minutes, so the full hour is set by hand.
    if (ms == kHourMs)
        minutes = 60;
    return QStringLiteral("%1:%2%3%4")
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'))
        .arg(separator)
        .arg(hundredths, 2, 10, QLatin1Char('0'));
}

void StopwatchCount::save(QJsonObject &json, bool running) const
{
    json.insert(QStringLiteral("start"), WallClock::toStored(startTime));
    json.insert(QStringLiteral("accumulated"), double(accumulated));
    json.insert(QStringLiteral("countDown"), countDown);
    json.insert(QStringLiteral("countFrom"), countFrom.toString(QStringLiteral("HH:mm:ss")));
    json.insert(QStringLiteral("running"), running);
}

bool StopwatchCount::load(const QJsonObject &json)
{
    accumulated = qint64(json.value(QStringLiteral("accumulated")).toDouble(0));
    countDown = json.value(QStringLiteral("countDown")).toBool(false);
    // A missing or unreadable text gives an invalid time, not 15 minutes; countFromMs() then
    // returns 0.
    countFrom = QTime::fromString(json.value(QStringLiteral("countFrom")).toString(), Qt::ISODate);
    startTime = WallClock::withFixedOffset(
        QDateTime::fromString(json.value(QStringLiteral("start")).toString(), Qt::ISODate));
    return json.value(QStringLiteral("running")).toBool(false);
}
