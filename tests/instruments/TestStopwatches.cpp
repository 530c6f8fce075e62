// The digital and analog stopwatch under an injected wall clock and a
// counting alarm: count-down, alarm, reset, the wheels, saving a running
// stopwatch, the display format, widths and the analog face's ring.

#include "app/WallClock.h"
#include "instruments/AlarmPlayer.h"
#include "instruments/AnalogStopwatch.h"
#include "instruments/AnalogStopwatchTool.h"
#include "instruments/Stopwatch.h"
#include "instruments/StopwatchCount.h"
#include "instruments/StopwatchDisplay.h"
#include "instruments/StopwatchPanel.h"
#include "ui/Dialog.h"

#include <QImage>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QQuickItem>
#include <QScreen>
#include <QToolButton>
#include <QtTest>

namespace {

// Tests the digital and the analog stopwatch on a clock moved by hand. The usual path is to set up
// a count by mode, wheels or load, start it, advance the clock and call timerTick, because a
// running stopwatch follows the clock only on a tick. A tick works out the time, updates the text
// or the ring, and stops a count-down that has run below zero, with the alarm if it is on. The
// drawing tests need no clock: they compare what a widget painted with a reference picture or a
// full repaint.
const QDateTime kStart(QDate(2026, 3, 10), QTime(9, 0, 0));

/// Counts the alarms played while it lives; nothing is heard.
struct AlarmCounter
{
    // The hook holds a pointer to this object, so the destructor has to clear it; a later alarm
    // would otherwise count into a dead object. A counter must not be copied for the same reason.
    AlarmCounter() { AlarmPlayer::setPlayHook([this] { ++plays; }); }
    ~AlarmCounter() { AlarmPlayer::setPlayHook({}); }
    int plays = 0;
};

void turnWheels(QQuickItem *wheels, int minutes, int seconds)
{
    // When the wheels did not load, this returns before the null item is used. It leaves only this
    // helper; the calling test goes on, already marked as failed.
    QVERIFY2(wheels, "the count-down wheels did not load");
    StopwatchPanel::setWheels(wheels, minutes, seconds);
}

} // namespace

class TestStopwatches : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setDialogSlideSuppressed(true); }
    void countDownRunsOutWithOneAlarm();
    void wheelsAtZeroRunOutAtTheFirstTick();
    void turningTheWheelsChangesARunningCountDown();
    void runningStopwatchRunsOnWhileClosed();
    void displayFormat_data();
    void displayFormat();
    void loadedHourShowsSixtyMinutes();
    void badEntryTakesDefaults();
    void widthsChangeOnce();
    void analogNewFaceHasNoRing();
    void analogRingFollowsTheCount();
    void analogRingSizes_data();
    void analogRingSizes();
    void displayDrawsLikeText();
    void displayRepaintsOnlyForNewText();
    void analogEntryHasNoDisplay();
    void analogPartialRepaintsMatchAFullPaint_data();
    void analogPartialRepaintsMatchAFullPaint();
};

void TestStopwatches::countDownRunsOutWithOneAlarm()
{
    ManualWallClock wall(kStart);
    AlarmCounter alarms;
    Stopwatch stopwatch;
    stopwatch.countDownMode();
    turnWheels(stopwatch.tumblerItem(), 0, 5);
    stopwatch.alarmSoundBtn->setChecked(true);
    stopwatch.configDone();
    QCOMPARE(stopwatch.displayText(), QStringLiteral("00:05.00"));

    stopwatch.startBtn->click();
    QCOMPARE(stopwatch.startBtn->text(), QStringLiteral("Stop"));
    wall.advance(5000);
    stopwatch.timerTick();
    QCOMPARE(stopwatch.displayText(), QStringLiteral("00:00.00"));
    QVERIFY(stopwatch.isRunning()); // exactly zero: the next tick stops
    // A count-down stops only below zero, so it takes these further 10 ms; the time left is then
    // -10 ms and is shown as zero.
    wall.advance(10);
    stopwatch.timerTick();
    QCOMPARE(stopwatch.displayText(), QStringLiteral("00:00.00"));
    QVERIFY(!stopwatch.isRunning());
    QCOMPARE(stopwatch.startBtn->text(), QStringLiteral("Start"));
    QCOMPARE(alarms.plays, 1);

    // Start again: it stops at once and sounds again.
    stopwatch.startBtn->click();
    // The time already run is kept through stop and start, so the count is below zero again at the
    // first tick.
    wall.advance(10);
    stopwatch.timerTick();
    QVERIFY(!stopwatch.isRunning());
    QCOMPARE(alarms.plays, 2);

    stopwatch.resetBtn->click();
    // Reset goes back to the 5 s set on the wheels, not to the 15 minutes of a new count-down.
    QCOMPARE(stopwatch.displayText(), QStringLiteral("00:05.00"));

    // Without the alarm a count-down runs out silently.
    stopwatch.alarmSoundBtn->setChecked(false);
    stopwatch.startBtn->click();
    wall.advance(6000);
    stopwatch.timerTick();
    QCOMPARE(alarms.plays, 2);
}

void TestStopwatches::wheelsAtZeroRunOutAtTheFirstTick()
{
    ManualWallClock wall(kStart);
    AlarmCounter alarms;
    Stopwatch stopwatch;
    stopwatch.countDownMode();
    turnWheels(stopwatch.tumblerItem(), 0, 0);
    stopwatch.configDone();
    QCOMPARE(stopwatch.displayText(), QStringLiteral("00:00.00"));
    stopwatch.startOrStop();
    wall.advance(10);
    stopwatch.timerTick();
    QVERIFY(!stopwatch.isRunning());
    QCOMPARE(alarms.plays, 0); // the alarm is off
}

void TestStopwatches::turningTheWheelsChangesARunningCountDown()
{
    ManualWallClock wall(kStart);
    Stopwatch stopwatch;
    stopwatch.countDownMode(); // 15:00, panel open
    stopwatch.startOrStop();
    wall.advance(2000);
    stopwatch.timerTick();
    QCOMPARE(stopwatch.displayText(), QStringLiteral("14:58.00"));
    turnWheels(stopwatch.tumblerItem(), 1, 0);
    QCOMPARE(stopwatch.displayText(), QStringLiteral("14:58.00")); // the display waits for the tick
    // The wheels change where the count starts from and not the time already run: 60000 - 2010 =
    // 57990 ms.
    wall.advance(10);
    stopwatch.timerTick();
    QCOMPARE(stopwatch.displayText(), QStringLiteral("00:57.99"));
}

void TestStopwatches::runningStopwatchRunsOnWhileClosed()
{
    ManualWallClock wall(kStart);
    QJsonObject entry;
    QString shownAtSave;
    {
        Stopwatch stopwatch;
        stopwatch.startOrStop();
        wall.advance(12340);
        stopwatch.timerTick();
        shownAtSave = stopwatch.displayText();
        stopwatch.save(entry);
    }
    QCOMPARE(shownAtSave, QStringLiteral("00:12.34"));
    QCOMPARE(entry.value(QStringLiteral("running")).toBool(), true);
    QCOMPARE(entry.value(QStringLiteral("display")).toString(), shownAtSave);
    QCOMPARE(entry.value(QStringLiteral("start")).toString(), QStringLiteral("2026-03-10T09:00:00"));

    wall.advance(5 * 60 * 1000);
    Stopwatch reopened;
    reopened.load(entry);
    QVERIFY(reopened.isRunning());
    QCOMPARE(reopened.startBtn->text(), QStringLiteral("Stop"));
    QCOMPARE(reopened.displayText(), shownAtSave); // until the first tick
    reopened.timerTick();
    const qint64 shown = reopened.count().elapsed(wall.now(), true);
    // The start is saved in whole seconds, so up to one second may be lost. kStart falls on a
    // whole second, so here the sum is exact, 312340 ms, and the display below can be compared to
    // the hundredth.
    QVERIFY(qAbs(shown - (12340 + 5 * 60 * 1000)) <= 1000);
    QCOMPARE(reopened.displayText(), QStringLiteral("05:12.34"));
}

void TestStopwatches::displayFormat_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "00:00.00";
    QTest::newRow("hundredths truncate") << qint64(1239) << "00:01.23";
    // An exact hour keeps its 60 minutes, as a count-down from 01:00:00 has to show its start. In
    // the rows below whole hours are dropped, so 3601000 ms shows 1 s and 90061000 ms shows 1 min
    // 1 s.
    QTest::newRow("one hour") << qint64(3600000) << "60:00.00";
    QTest::newRow("past an hour") << qint64(3601000) << "00:01.00";
    QTest::newRow("a day and more") << qint64(25 * 3600000LL + 61000) << "01:01.00";
    QTest::newRow("negative span") << qint64(-5000) << "00:00.00";
}

void TestStopwatches::displayFormat()
{
    QFETCH(qint64, ms);
    // The separator before the hundredths is the caller's choice: a point for the digital display,
    // a colon for the analog face.
    QTEST(StopwatchCount::format(ms, QLatin1Char('.')), "text");
}

void TestStopwatches::loadedHourShowsSixtyMinutes()
{
    ManualWallClock wall(kStart);
    Stopwatch stopwatch;
    stopwatch.load(QJsonObject{{"countDown", true}, {"countFrom", "01:00:00"}, {"display", "42:00.00"}});
    // Loading shows the saved text as it is, though the entry holds no time already run; reset
    // works the text out again from countFrom.
    QCOMPARE(stopwatch.displayText(), QStringLiteral("42:00.00"));
    stopwatch.reset();
    QCOMPARE(stopwatch.displayText(), QStringLiteral("60:00.00"));

    // The wall clock set back: the span is negative and shows as zero.
    Stopwatch up;
    up.startOrStop();
    wall.advance(-60000);
    up.timerTick();
    QCOMPARE(up.displayText(), QStringLiteral("00:00.00"));
}

void TestStopwatches::badEntryTakesDefaults()
{
    ManualWallClock wall(kStart);
    Stopwatch stopwatch;
    // The other values have the wrong type: a number for start, text for accumulated, a bool for
    // countFrom. Only running is taken, and with no countDown the stopwatch counts up from zero.
    stopwatch.load(QJsonObject{{"running", true}, {"start", 12}, {"accumulated", "x"}, {"countFrom", false}});
    // Running without a readable start counts from the moment of loading.
    QVERIFY(stopwatch.isRunning());
    wall.advance(1000);
    stopwatch.timerTick();
    QCOMPARE(stopwatch.displayText(), QStringLiteral("00:01.00"));
}

void TestStopwatches::widthsChangeOnce()
{
    QWidget window;
    window.resize(1600, 900);
    Stopwatch stopwatch(&window);
    QCOMPARE(stopwatch.width(), 379);
    QCOMPARE(stopwatch.minimumWidth(), 309);
    QVERIFY(!stopwatch.countDownConfig->isVisibleTo(&stopwatch));
    stopwatch.countDownMode();
    // The panel adds 283 px to both the width and the minimum: 379 + 283 = 662 and 309 + 283 =
    // 592. A second call in the same mode must not add them again.
    QCOMPARE(stopwatch.width(), 662);
    QCOMPARE(stopwatch.minimumWidth(), 592);
    stopwatch.countDownMode();
    QCOMPARE(stopwatch.width(), 662);
    stopwatch.countUpMode();
    QCOMPARE(stopwatch.width(), 379);
    stopwatch.countUpMode();
    QCOMPARE(stopwatch.width(), 379);
    QCOMPARE(stopwatch.minimumWidth(), 309);
}

void TestStopwatches::analogNewFaceHasNoRing()
{
    ManualWallClock wall(kStart);
    QWidget window;
    window.resize(1600, 900);
    AnalogStopwatchTool tool(&window);
    QCOMPARE(tool.width(), 302);
    QCOMPARE(tool.minimumWidth(), 302);
    QCOMPARE(tool.analogStopwatch->text(), QStringLiteral("15:00:00"));
    QCOMPARE(tool.analogStopwatch->geometryFor(QRect(0, 0, 194, 194)).spanSixteenths, 0);
    QVERIFY(tool.count().countDown);
}

void TestStopwatches::analogRingFollowsTheCount()
{
    ManualWallClock wall(kStart);
    AlarmCounter alarms;
    AnalogStopwatchTool tool;
    AnalogStopwatch *face = tool.analogStopwatch;
    // Probes the middle of the ring at three and at nine o'clock.
    auto ringAt = [face](bool rightSide) {
        // A stand-alone copy of the face, painted straight into an image.
        AnalogStopwatch copy;
        copy.resize(194, 194);
        copy.setText(face->text());
        copy.setTotal(face->total());
        copy.setCurrent(face->current());
        const QRect arc = copy.geometryFor(copy.rect()).arcSquare;
        const QPoint p(rightSide ? arc.right() - 2 : arc.left() + 2, arc.center().y());
        QImage image(copy.size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        // Empty flags leave out the window background and the children, so that pixels without
        // paint stay transparent.
        copy.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        return QColor(image.pixel(p)) == QColor("#00A7C9");
    };
    const bool right = true;
    const bool left = false;

    tool.alarmSoundBtn->setChecked(true);
    tool.startOrStop();
    wall.advance(450000);
    tool.timerTick();
    QCOMPARE(face->text(), QStringLiteral("07:30:00"));
    // Half of the 900000 ms has run: 180 degrees * 16 = 2880, negative because Qt counts arcs
    // counter-clockwise and the ring grows clockwise. It therefore covers three o'clock and not
    // yet nine.
    QCOMPARE(face->geometryFor(face->rect()).spanSixteenths, -2880);
    QVERIFY(ringAt(right));
    QVERIFY(!ringAt(left));

    // 450000 + 450010 is 10 ms past the 15 minutes; at exactly zero the count would still be
    // running.
    wall.advance(450010);
    tool.timerTick();
    QVERIFY(!tool.isRunning());
    QCOMPARE(tool.startBtn->text(), QStringLiteral("Start"));
    QCOMPARE(face->text(), QStringLiteral("00:00:00"));
    QCOMPARE(face->geometryFor(face->rect()).spanSixteenths, -5760);
    QVERIFY(ringAt(right));
    QVERIFY(ringAt(left));
    QCOMPARE(alarms.plays, 1);

    // A count-down start of 0 draws no ring at all.
    tool.load(QJsonObject{{"countDown", true}, {"countFrom", "00:00:00"}});
    // With a total of 0 there is no share of time to work out; the span has to be 0, not the full
    // circle of a finished count.
    QCOMPARE(face->total(), 0);
    QCOMPARE(face->geometryFor(face->rect()).spanSixteenths, 0);
    QVERIFY(!ringAt(right));
    QVERIFY(!ringAt(left));
}

void TestStopwatches::analogRingSizes_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("ring");
    QTest::addColumn<int>("points");
    QTest::newRow("194") << 194 << 20 << 17;
    // The sizes do not simply follow the side: in proportion to the first row, a side of 12 would
    // give a ring of about 1 and a side of 4000 one of about 412, but 2 and 100 are expected.
    QTest::newRow("tiny") << 12 << 2 << 4;
    QTest::newRow("huge") << 4000 << 100 << 72;
}

void TestStopwatches::analogRingSizes()
{
    QFETCH(int, side);
    AnalogStopwatch face;
    const AnalogStopwatch::Geometry g = face.geometryFor(QRect(0, 0, side, side));
    QTEST(g.ring, "ring");
    QTEST(g.pointSize, "points");
}

void TestStopwatches::analogEntryHasNoDisplay()
{
    ManualWallClock wall(kStart);
    AnalogStopwatchTool tool;
    tool.startOrStop();
    wall.advance(60000);
    QJsonObject entry;
    tool.save(entry);
    // The analog stopwatch saves no text, so a loaded one has to work its face out from the count:
    // 15 min less the 60000 ms put in below gives 14:00:00.
    QVERIFY(!entry.contains(QStringLiteral("display")));
    QCOMPARE(entry.value(QStringLiteral("countFrom")).toString(), QStringLiteral("00:15:00"));
    QCOMPARE(entry.value(QStringLiteral("running")).toBool(), true);

    // Reopened stopped, the face shows the loaded state at once.
    entry.insert(QStringLiteral("running"), false);
    entry.insert(QStringLiteral("accumulated"), 60000);
    AnalogStopwatchTool reopened;
    reopened.load(entry);
    QCOMPARE(reopened.analogStopwatch->text(), QStringLiteral("14:00:00"));
}

// main can stand ahead of the remaining test bodies because QTest finds the slots through the
// class's meta-object; they run in the order in which the class declares them.
QTEST_MAIN(TestStopwatches)

namespace {

/// The bounds of the pixels that are not transparent.
QRect inkBounds(const QImage &image)
{
    // Joining a rectangle to a null one gives that rectangle, so the first pixel needs no case of
    // its own; a blank picture returns the null rectangle.
    QRect ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 64)
                ink |= QRect(x, y, 1, 1);
        }
    }
    return ink;
}

// Watches a widget's paint events without stopping them: the filter returns false, so the widget
// still paints itself. lastRect keeps only the latest event's rectangle, in the widget's own
// coordinates.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    QRect lastRect;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            lastRect = static_cast<QPaintEvent *>(event)->rect();
        }
        return false;
    }
};

} // namespace

void TestStopwatches::displayDrawsLikeText()
{
    // Given the time display at the stopwatch's first size and at a large one
    for (int points : {50, 120}) {
        StopwatchDisplay display(QStringLiteral("12:34.56"));
        display.setPointSize(points);
        display.resize(points * 9, points * 2);
        QImage shown(display.size(), QImage::Format_ARGB32_Premultiplied);
        shown.fill(Qt::transparent);
        display.render(&shown, QPoint(), QRegion(), QWidget::RenderFlags());

        // Then its ink sits where white centred text in that font puts it.
        QImage expected(display.size(), QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::transparent);
        // The widget's resolution, as a label on the widget would have drawn.
        expected.setDotsPerMeterX(qRound(display.logicalDpiX() / 0.0254));
        // Dots per metre from dots per inch: 96 / 0.0254 rounds to 3780. Another resolution would
        // turn the same point size into glyphs of another pixel size.
        expected.setDotsPerMeterY(qRound(display.logicalDpiY() / 0.0254));
        {
            QPainter painter(&expected);
            painter.setFont(display.font());
            painter.setPen(Qt::white);
            painter.drawText(expected.rect(), Qt::AlignCenter, display.text());
        }
        if (qEnvironmentVariableIsSet("KL_SAVE_DISPLAY")) {
            shown.save(QStringLiteral("/tmp/display_%1.png").arg(points));
            expected.save(QStringLiteral("/tmp/text_%1.png").arg(points));
        }
        const QRect got = inkBounds(shown);
        const QRect want = inkBounds(expected);
        QVERIFY2(!want.isEmpty(), "reference text drew nothing");
        // Glyphs are placed on whole pixels one by one: a pixel or so per edge.
        const int slack = 2;
        QVERIFY2(qAbs(got.left() - want.left()) <= slack && qAbs(got.right() - want.right()) <= slack
                     && qAbs(got.top() - want.top()) <= slack && qAbs(got.bottom() - want.bottom()) <= slack,
                 qPrintable(QStringLiteral("%1 pt: ink %2,%3 %4x%5, text %6,%7 %8x%9")
                                .arg(points).arg(got.x()).arg(got.y()).arg(got.width()).arg(got.height())
                                .arg(want.x()).arg(want.y()).arg(want.width()).arg(want.height())));
    }
}

void TestStopwatches::displayRepaintsOnlyForNewText()
{
    // Given a shown stopwatch, time display watched for paints
    Stopwatch stopwatch;
    stopwatch.show();
    QVERIFY(QTest::qWaitForWindowExposed(&stopwatch));
    auto *display = stopwatch.findChild<StopwatchDisplay *>(QStringLiteral("timeLbl"));
    QVERIFY(display);
    PaintCounter counter;
    display->installEventFilter(&counter);
    // Lets the paints from showing the window run before the count starts; they would otherwise be
    // taken for repaints of the unchanged text.
    QCoreApplication::processEvents();
    counter.paints = 0;

    // When the same text is set again, nothing repaints
    display->setText(display->text());
    QCoreApplication::processEvents();
    QCOMPARE(counter.paints, 0);

    // When a new text of the same shape is set, only the display's own rectangle repaints
    display->setText(QStringLiteral("00:00.01"));
    QTRY_VERIFY(counter.paints > 0);
    QCOMPARE(counter.lastRect, display->rect());
}

void TestStopwatches::analogPartialRepaintsMatchAFullPaint_data()
{
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("step");
    // In degrees of the ring the steps are 360 * 700 / 60000 = 4.2 here, then 54 and 0.72 in the
    // rows below.
    QTest::newRow("small steps: the ring's band") << qint64(60000) << qint64(700);
    QTest::newRow("large steps: the whole disc") << qint64(60000) << qint64(9000);
    QTest::newRow("a step every tick") << qint64(5000) << qint64(10);
}

void TestStopwatches::analogPartialRepaintsMatchAFullPaint()
{
    // Each new state repaints only what changed; on screen the face must end
    // as a full paint of the same state draws it.
    QFETCH(qint64, total);
    QFETCH(qint64, step);
    AnalogStopwatch face;
    face.resize(300, 194); // wider than high: the disc is centred
    face.showState(StopwatchCount::format(total, QLatin1Char(':')), total, total);
    face.show();
    QVERIFY(QTest::qWaitForWindowExposed(&face));
    QCoreApplication::processEvents();
    // The screen holds what the partial repaints have added up to, while grab paints the whole
    // face anew; a difference marks pixels that a step left stale. Both become RGB32, so that
    // format and alpha do not matter.
    auto compare = [&face] {
        const QImage shown =
            face.screen()->grabWindow(face.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage full = face.grab().toImage().convertToFormat(QImage::Format_RGB32);
        if (shown != full && shown.size() == full.size()) {
            QRect differing;
            for (int y = 0; y < full.height(); ++y) {
                for (int x = 0; x < full.width(); ++x) {
                    if (shown.pixel(x, y) != full.pixel(x, y))
                        differing |= QRect(x, y, 1, 1);
                }
            }
            qWarning() << "stale pixels within" << differing;
        }
        return shown == full;
    };
    qint64 left = total;
    // Events are processed after each state, so that it is painted by itself instead of being
    // merged with the next. With 60000 and 9000 the states are 60000, 51000, 42000 and 33000;
    // 24000 is 4 / 10 of the total and ends the loop.
    for (; left > total * 4 / 10; left -= step) {
        face.showState(StopwatchCount::format(left, QLatin1Char(':')), total, left);
        QCoreApplication::processEvents();
    }
    QVERIFY(compare());
    // Run out, then a new count: the ring goes from full to none at once.
    face.showState(StopwatchCount::format(0, QLatin1Char(':')), total, 0);
    QCoreApplication::processEvents();
    QVERIFY(compare());
    // Back to the full time: the whole ring has to be erased, though the new state draws none of
    // it.
    face.showState(StopwatchCount::format(total, QLatin1Char(':')), total, total);
    QCoreApplication::processEvents();
    QVERIFY(compare());
}

#include "TestStopwatches.moc"
