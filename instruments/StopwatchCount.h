#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QTime>

/// The count rules that the digital and the analog stopwatch share: a run
/// from a wall-clock start plus the time of earlier runs, counting up or down
/// from a start time, and the entry keys they save. Times are milliseconds;
/// "now" is always handed in (WallClock::now() in the instruments).
class StopwatchCount
{
public:
    /// Result of one tick.
    struct Tick
    {
        qint64 shownMs = 0; ///< the time to show, never negative
        bool ranOut = false; ///< a count-down fell below zero
    };

    /// Milliseconds counted: earlier runs plus the current run (when running).
    qint64 elapsed(const QDateTime &now, bool running) const;
    /// The tick rule: elapsed time counting up, what is left counting down;
    /// below zero a count-down runs out and shows 0.
    Tick tick(const QDateTime &now, bool running) const;

    void start(const QDateTime &now) { startTime = now; }
    void stop(const QDateTime &now);
    void reset() { accumulated = 0; }
    /// What a reset shows: the count-down start, or 0 counting up.
    qint64 resetMs() const { return countDown ? countFromMs() : 0; }
    qint64 countFromMs() const;

    /// "mm:ss" then `separator` and the hundredths: minutes within the hour,
    /// exactly one hour as "60:00", a negative span as 0. Spans of 24 hours and
    /// more keep counting (only minutes within the hour are shown).
    static QString format(qint64 ms, QChar separator);

    /// Writes "start", "accumulated", "countDown", "countFrom" and "running".
    void save(QJsonObject &json, bool running) const;
    /// Reads them back (missing or wrong types give the defaults); returns
    /// "running".
    bool load(const QJsonObject &json);

    QDateTime startTime;
    qint64 accumulated = 0;
    bool countDown = false;
    QTime countFrom = QTime(0, 15, 0);
};
