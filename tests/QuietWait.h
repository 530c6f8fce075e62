#pragma once

// The one fixed wait the tests allow: "nothing more arrives".
//
// A test waits on the event it expects (QTRY_*, QSignalSpy::wait, a process's
// output line). Only where its verdict is that nothing else follows (no second
// signal, no further request, no dialog) does it watch for a short, named time
// through these helpers, so that every such wait shows in one search
// (`grep -rn expectQuietFor tests`) and its cost stays small. A quiet wait can
// only miss a late fault, never fail a sound program on a slow machine: it ends
// early, with false, as soon as something arrives.
//
//     QVERIFY(granted.wait(10000));
//     QVERIFY(expectQuietFor(granted));                  // no second grant
//     QVERIFY(expectQuietFor([&] { return calls == 1; })); // no second callback

#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QtGlobal>

#include <functional>

namespace QuietWait {

/// Long enough for a queued signal, a posted event or a loopback answer that
/// is already under way to come through; short enough to cost little.
constexpr int kQuietMs = 50;

/// No quiet wait is longer: a test that needs more waits on an event instead.
constexpr int kLongestQuietMs = 300;

/// Runs the event loop for `ms` milliseconds (at most kLongestQuietMs) and
/// returns true when `holds` was true all along; false at once when it turns
/// false.
inline bool holdsFor(int ms, const std::function<bool()> &holds)
{
    Q_ASSERT_X(ms <= kLongestQuietMs, "expectQuietFor", "a quiet wait longer than kLongestQuietMs");
    const QDeadlineTimer deadline(qMin(ms, kLongestQuietMs));
    while (holds()) {
        if (deadline.hasExpired())
            return true;
        // The only fixed wait of the tests, and it ends as soon as something arrives.
        QTest::qWait(int(qBound<qint64>(1, deadline.remainingTime(), 5))); // the watched time itself
    }
    return false;
}

} // namespace QuietWait

/// A timer the test starts beside the program's own. Timers fire in the order
/// their times run out, so a mark tells which came first without reading the
/// clock. Look at what happened at the moment the mark passes (`atMark`), or
/// at the mark at the moment the other thing happens: after a stalled event
/// loop both may come in one pass, in their order, before the test looks.
///
///     TimeMark early(90);          // started before the program's 100 ms timer
///     bool waited = false;
///     connect(&dialog, &QDialog::accepted, [&] { waited = early.passed(); });
///     emit box->returnPressed();
///     QVERIFY(accepted.wait(30000));
///     QVERIFY(waited);             // the dialog waited its time
class TimeMark
{
public:
    explicit TimeMark(int ms, std::function<void()> atMark = {})
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this, atMark = std::move(atMark)] {
            m_passed = true;
            if (atMark)
                atMark();
        });
        m_timer.start(ms);
    }
    bool passed() const { return m_passed; }
    /// Runs events until the mark has passed (30 s at most: a hang).
    bool wait() { return QTest::qWaitFor([this] { return m_passed; }, 30000); }

private:
    QTimer m_timer;
    bool m_passed = false;
};

/// Lets every timer of at most `ms` milliseconds that is already running fire:
/// returns once a mark started now with that time (and the slack Qt allows a
/// coarse timer) has passed, which comes after them. For a delay of the
/// program the test knows ("the save comes 100 ms after Return"), not a guess.
inline bool waitPastTimersOf(int ms)
{
    return TimeMark(ms + ms / 20 + 1).wait();
}

/// True when `spy` records no further signal for `ms` milliseconds.
inline bool expectQuietFor(const QSignalSpy &spy, int ms = QuietWait::kQuietMs)
{
    const int seen = spy.count();
    return QuietWait::holdsFor(ms, [&spy, seen] { return spy.count() == seen; });
}

/// True when `holds` stays true for `ms` milliseconds of running events.
inline bool expectQuietFor(const std::function<bool()> &holds, int ms = QuietWait::kQuietMs)
{
    return QuietWait::holdsFor(ms, holds);
}
