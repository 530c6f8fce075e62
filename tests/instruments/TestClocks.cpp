// The digital clock's time rules under an injected wall clock, its widths and
// label sizes, and the analog face's measures and hands.

#include "app/WallClock.h"
#include "instruments/AnalogClock.h"
#include "instruments/AnalogClockTool.h"
#include "instruments/DigitalClock.h"
#include "instruments/StopwatchCount.h"
#include "instruments/StopwatchDisplay.h"
#include "ui/Dialog.h"

#include <QImage>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QQuickItem>
#include <QQuickWidget>
#include <QToolButton>
#include <QtTest>

namespace {

// A whole second, so shown times compare exactly; a test that needs a fraction adds it itself.
const QDateTime kNine(QDate(2026, 3, 10), QTime(9, 0, 0));

/// Opens the wheels, turns them to h:m and presses Done.
void setWheels(DigitalClock &clock, int h, int m)
{
    // The order matters: the wheels must be open before they can be turned, and Done must come
    // last because it takes the time they show. A failed check returns from this helper only, so
    // the calling test still runs on.
    clock.customizeTime();
    QQuickItem *wheels = clock.tumblerItem();
    QVERIFY2(wheels, "the time wheels did not load");
    QVariant ignored;
    // A function written in QML takes and returns QVariant, and invokeMethod matches the signature
    // exactly, so the numbers are wrapped and the unused result still needs a place to go.
    QVERIFY(QMetaObject::invokeMethod(wheels, "setTumbler", Q_RETURN_ARG(QVariant, ignored), Q_ARG(QVariant, h),
                                      Q_ARG(QVariant, m)));
    clock.setCustomTime();
}

// Returns the entry by value, so it can outlive the clock it came from and be loaded into another
// one.
QJsonObject saved(DigitalClock &clock)
{
    QJsonObject entry;
    clock.save(entry);
    return entry;
}

} // namespace

// Qt Test runs the private slots in declared order, initTestCase first; a slot ending in _data
// supplies the rows for the slot of the same name. As the class sits in a .cpp file, its moc
// output has to be included at the end.
class TestClocks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setDialogSlideSuppressed(true); }
    void doneSetsTheWheelTime();
    void speedChangesCountFromThePresent();
    void slowDownAtNormalSpeedStartsNothing();
    void resetKeepsTheSpeed();
    void customTimeRunsOnWhileClosed();
    void longCustomTimeSurvivesARoundTrip();
    void badEntriesTakeDefaults_data();
    void badEntriesTakeDefaults();
    void widthsFollowTheMode();
    void labelSizesFollowTheDialog();
    void faceMeasures_data();
    void faceMeasures();
    void wideFaceIsCentred();
    void handAnglesAndPixels();
    void analogToolKeepsItsGeometry();
    void realClockKeepsTheStoredForm();
};

void TestClocks::doneSetsTheWheelTime()
{
    // The clock is never handed this wall clock, so it must be declared first: it is then in force
    // when the clock is built, and is destroyed after it.
    ManualWallClock wall(kNine);
    DigitalClock clock;
    setWheels(clock, 7, 30);
    QCOMPARE(clock.shownText(), QStringLiteral("07:30:00"));
    QVERIFY(!clock.isSettingCustomTime());
    QVERIFY(clock.analogClock->usesCustomTime());
    QCOMPARE(clock.analogClock->time(), QTime(7, 30, 0));
    wall.advance(1000);
    // No event loop runs here, so the clock's timer cannot fire; the test moves the wall and then
    // ticks by hand.
    clock.timerTick();
    QCOMPARE(clock.shownText(), QStringLiteral("07:30:01"));
}

void TestClocks::speedChangesCountFromThePresent()
{
    // Starting 400 ms into a second shows that the fraction does not push the shown time on:
    // 09:00:00.400 still reads 09:00:00.
    ManualWallClock wall(kNine.addMSecs(400));
    DigitalClock clock;
    clock.speedUp();
    QVERIFY(clock.isCustomTime());
    clock.timerTick();
    QCOMPARE(clock.shownText(), QStringLiteral("09:00:00")); // no jump
    // The interval is 1000 ms divided by the speed, 200 at speed 5 and 100 at speed 10, so the
    // shown seconds advance by one per tick.
    QCOMPARE(clock.timerInterval(), 200);
    wall.advance(1000);
    clock.timerTick();
    QCOMPARE(clock.shownText(), QStringLiteral("09:00:05"));

    // The time run so far has to be banked before the speed changes. The first wall second gave 5
    // s and the next gives 10 s, hence 09:00:15; applying speed 10 to both seconds would show
    // 09:00:20.
    clock.speedUp();
    QCOMPARE(clock.speedMultiplier(), 10);
    QCOMPARE(clock.timerInterval(), 100);
    wall.advance(1000);
    clock.timerTick();
    QCOMPARE(clock.shownText(), QStringLiteral("09:00:15"));

    // Speed 10 is the top step: a further call leaves speed, interval and shown time as they are.
    clock.speedUp();
    QCOMPARE(clock.speedMultiplier(), 10);
    QCOMPARE(clock.timerInterval(), 100);
    clock.timerTick();
    QCOMPARE(clock.shownText(), QStringLiteral("09:00:15"));
}

void TestClocks::slowDownAtNormalSpeedStartsNothing()
{
    ManualWallClock wall(kNine);
    DigitalClock clock;
    clock.slowDown();
    QVERIFY(!clock.isCustomTime());
    QCOMPARE(clock.timerInterval(), 1000);
    // toString gives an empty string for a missing key too, so this holds whether save leaves the
    // start out or writes it empty.
    QCOMPARE(saved(clock).value(QStringLiteral("customTimeStart")).toString(), QString());
}

void TestClocks::resetKeepsTheSpeed()
{
    ManualWallClock wall(kNine);
    DigitalClock clock;
    clock.speedUp();
    clock.speedUp();
    // A minute at speed 10 takes the custom time to 09:10:00, so the 09:01:00 expected after the
    // reset can only be the wall's time.
    wall.advance(60000);
    clock.resetTime();
    QVERIFY(!clock.isCustomTime());
    QVERIFY(!clock.analogClock->usesCustomTime());
    QCOMPARE(clock.shownText(), QStringLiteral("09:01:00"));
    // Still the interval of speed 10, although the clock shows real time again.
    QCOMPARE(clock.timerInterval(), 100);

    // A custom time set afterwards runs at that speed.
    setWheels(clock, 8, 0);
    wall.advance(1000);
    clock.timerTick();
    QCOMPARE(clock.shownText(), QStringLiteral("08:00:10"));
}

void TestClocks::customTimeRunsOnWhileClosed()
{
    ManualWallClock wall(kNine);
    QJsonObject entry;
    {
        // The inner scope destroys this clock before the wall moves on, so the entry alone carries
        // the custom time across the gap.
        DigitalClock clock;
        setWheels(clock, 10, 0);
        entry = saved(clock);
    }
    QCOMPARE(entry.value(QStringLiteral("customTime")).toBool(), true);
    wall.advance(2 * 3600 * 1000);
    DigitalClock reopened;
    reopened.load(entry);
    // The two hours that passed between save and load are added to the 10:00 that was set, and the
    // text is right before any tick.
    QCOMPARE(reopened.shownText(), QStringLiteral("12:00:00"));
    QVERIFY(reopened.analogClock->usesCustomTime());
}

void TestClocks::longCustomTimeSurvivesARoundTrip()
{
    // 30 days at speed 10 are 300 days ahead: far beyond 32 bits of ms.
    ManualWallClock wall(kNine);
    DigitalClock clock;
    clock.speedUp();
    clock.speedUp();
    // The qint64 keeps the product from overflowing: 30 days are 2,592,000,000 ms, more than a
    // 32-bit int can hold.
    wall.advance(qint64(30) * 24 * 3600 * 1000);
    const QDateTime shown = clock.customDateTime();
    QCOMPARE(shown, kNine.addDays(300));
    const QJsonObject entry = saved(clock);

    DigitalClock reopened;
    reopened.load(entry);
    // The wall has not moved since the save, so both clocks must give the same instant, with no
    // tolerance.
    QCOMPARE(reopened.customDateTime(), shown);
    QCOMPARE(reopened.speedMultiplier(), 10);
    QCOMPARE(reopened.timerInterval(), 100);

    // An offset written by older files (a small integer) reads unchanged.
    QJsonObject old = entry;
    old.insert(QStringLiteral("accumulated"), -5000);
    // At speed 1 the elapsed wall time counts once, which lets the expected value be a plain sum:
    // stored start, minus 5 s, plus the time from that start to now.
    old.insert(QStringLiteral("speedMultiplier"), 1);
    DigitalClock older;
    older.load(old);
    QCOMPARE(older.customDateTime(), QDateTime::fromString(entry.value("customTimeStart").toString(), Qt::ISODate)
                                         .addMSecs(-5000)
                                         .addMSecs(QDateTime::fromString(entry.value("customTimeStart").toString(),
                                                                         Qt::ISODate)
                                                       .msecsTo(wall.now())));
}

void TestClocks::badEntriesTakeDefaults_data()
{
    QTest::addColumn<QJsonObject>("entry");
    QTest::addColumn<QString>("shown");
    const QJsonObject custom{{"digital", true}, {"customTime", true},
                             {"customTimeStart", "2026-03-10T08:00:00"}, {"accumulated", 0}};
    // Speed 0 or 7 must fall back to 1. From 08:00 the hour to 09:00 then counts once and gives
    // 09:00:00; speed 0 would stay at 08:00:00 and speed 7 would show 15:00:00.
    QJsonObject zero = custom;
    zero.insert("speedMultiplier", 0);
    QJsonObject seven = custom;
    seven.insert("speedMultiplier", 7);
    QTest::newRow("speed 0") << zero << "09:00:00";
    QTest::newRow("speed missing") << custom << "09:00:00";
    QTest::newRow("speed 7") << seven << "09:00:00";
    QJsonObject noStart = custom;
    noStart.remove("customTimeStart");
    // An offset of one hour with no start to count from is dropped; added to the wall time it
    // would show 10:00:00.
    noStart.insert("accumulated", 3600000);
    QTest::newRow("custom without start: real time") << noStart << "09:00:00";
    // Values of the wrong JSON type must act like absent ones, leaving real time at speed 1.
    QTest::newRow("wrong types") << QJsonObject{{"digital", "yes"}, {"customTime", 3}, {"speedMultiplier", "x"}}
                                 << "09:00:00";
}

void TestClocks::badEntriesTakeDefaults()
{
    QFETCH(QJsonObject, entry);
    QFETCH(QString, shown);
    ManualWallClock wall(kNine);
    DigitalClock clock;
    clock.load(entry);
    // Checked for the whole table, since no row holds a speed that may be kept.
    QCOMPARE(clock.speedMultiplier(), 1);
    QCOMPARE(clock.timerInterval(), 1000);
    clock.timerTick();
    QCOMPARE(clock.shownText(), shown);
}

void TestClocks::widthsFollowTheMode()
{
    QWidget window;
    window.resize(1600, 900);
    DigitalClock clock(&window);
    QCOMPARE(clock.width(), 570);
    QCOMPARE(clock.minimumWidth(), 570);
    QStringList visible;
    for (QToolButton *button : clock.findChildren<QToolButton *>()) {
        // The window is never shown, so isVisible would be false throughout; isVisibleTo tells
        // whether the button would appear once the clock does.
        if (button->isVisibleTo(&clock))
            visible << button->objectName();
    }
    // Sorting keeps the comparison independent of the order in which the buttons were created.
    visible.sort();
    QCOMPARE(visible, (QStringList{"customBtn", "resetBtn"}));
    QVERIFY(!clock.analogClock->isVisibleTo(&clock));

    clock.customizeTime();
    // The wheels add 240 to the width: 570 + 240 = 810.
    QCOMPARE(clock.width(), 810);
    QVERIFY(clock.qml->isVisibleTo(&clock));
    QVERIFY(clock.doneBtn->isVisibleTo(&clock));
    clock.customizeTime(); // already open: no second widening
    QCOMPARE(clock.width(), 810);
    // Saved with the wheels still open, so loading this entry has to open them again and widen the
    // new clock as well.
    const QJsonObject entry = saved(clock);
    QCOMPARE(entry.value(QStringLiteral("settingCustomTime")).toBool(), true);

    DigitalClock reopened(&window);
    reopened.load(entry);
    QVERIFY(reopened.qml->isVisibleTo(&reopened));
    QCOMPARE(reopened.width(), 810);

    DigitalClock analog(&window);
    analog.load(QJsonObject{{"digital", false}, {"width", 750}, {"height", 212}});
    QVERIFY(!analog.isDigital());
    // The analog face is square and takes its side from the stored height: 212, not the stored
    // width of 750.
    QCOMPARE(analog.width(), 212);
    QVERIFY(analog.analogClock->isVisibleTo(&analog));
    QVERIFY(!analog.hoursLbl->isVisibleTo(&analog));
}

void TestClocks::labelSizesFollowTheDialog()
{
    QWidget window;
    window.resize(1600, 900);
    DigitalClock clock(&window);
    window.show();
    clock.show();
    // The digital clock has a minimum width of 570, which would stop the resize to 420.
    clock.setMinimumSize(0, 0);
    clock.resize(420, 183);
    // The label sizes follow once the resize has been processed, so this waits for the first one;
    // the others can then be read directly.
    QTRY_COMPARE(clock.hoursLbl->pointSize(), 80);
    QCOMPARE(clock.minutesLbl->pointSize(), 80);
    QCOMPARE(clock.secondsLbl->pointSize(), 40);
    // QFont::family returns the requested name, so this passes even where the font is not
    // installed.
    QCOMPARE(clock.secondsLbl->font().family(), QStringLiteral("Lato Light"));
    // Twice the size in both directions doubles the type, and the seconds stay at half the size of
    // hours and minutes.
    clock.resize(840, 366);
    QTRY_COMPARE(clock.hoursLbl->pointSize(), 160);
    QCOMPARE(clock.minutesLbl->pointSize(), 160);
    QCOMPARE(clock.secondsLbl->pointSize(), 80);
}

void TestClocks::faceMeasures_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("numberRadius");
    QTest::addColumn<int>("hand");
    QTest::addColumn<int>("secondHand");
    QTest::addColumn<int>("hourLength");
    QTest::addColumn<int>("minuteLength");
    QTest::addColumn<int>("dot");
    QTest::newRow("350") << 350 << 17 << 150 << 3 << 2 << 97 << 131 << 6;
    // Fractions are cut, not rounded: 212 / 20 = 10.6 gives 10 points, 212 * 3 / 7 = 90.9 gives
    // 90, and 212 * 3 / 8 = 79.5 gives 79.
    QTest::newRow("212") << 212 << 10 << 90 << 2 << 1 << 58 << 79 << 4;
    // A large face does not scale everything: a twentieth of 2000 would be 100 points, but the
    // type stays at 72.
    QTest::newRow("2000") << 2000 << 72 << 857 << 7 << 4 << 555 << 750 << 14;
    QTest::newRow("100") << 100 << 5 << 42 << 1 << 1 << 27 << 37 << 2;
}

void TestClocks::faceMeasures()
{
    QFETCH(int, side);
    const AnalogClock::Geometry g = AnalogClock::geometryFor(QSize(side, side));
    QCOMPARE(g.disc, QRect(0, 0, side, side));
    // QTEST compares with the named column of the current row, so only the side has to be fetched.
    QTEST(g.numberPointSize, "points");
    QTEST(int(g.numberRadius), "numberRadius");
    QTEST(g.handWidth, "hand");
    QTEST(g.secondHandWidth, "secondHand");
    QTEST(g.hourHandLength, "hourLength");
    QTEST(g.minuteHandLength, "minuteLength");
    QTEST(g.dotRadius, "dot");
}

void TestClocks::wideFaceIsCentred()
{
    const AnalogClock::Geometry g = AnalogClock::geometryFor(QSize(500, 350));
    // The disc takes the shorter side and is centred: (500 - 350) / 2 = 75. The hands are measured
    // from the disc, so they equal those of the 350 row.
    QCOMPARE(g.disc, QRect(75, 0, 350, 350));
    QCOMPARE(g.hourHandLength, 97);
    QCOMPARE(g.minuteHandLength, 131);

    AnalogClock face;
    face.resize(500, 350);
    QImage image(face.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Empty render flags leave out the window background, which the default flags would paint; the
    // pixels beside the disc can then stay transparent.
    face.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    QCOMPARE(QColor(image.pixel(250, 340)), QColor("#383838")); // bottom of the disc
    QCOMPARE(qAlpha(image.pixel(20, 175)), 0); // beside it
}

void TestClocks::handAnglesAndPixels()
{
    double hour = 0;
    double minute = 0;
    double second = 0;
    AnalogClock::handAngles(QTime(15, 45, 30), hour, minute, second);
    // The hour angle is not wrapped at 360: 15 * 30 + 45 * 0.5 = 472.5, and the seconds do not
    // count. The minute hand does move with them: 45 * 6 + 30 * 0.1 = 273.
    QCOMPARE(hour, 472.5);
    QCOMPARE(minute, 273.0);
    QCOMPARE(second, 180.0);

    // At 03:00:30 the hour hand points right, the minute hand 3 degrees past
    // twelve, the second hand down.
    AnalogClock face;
    face.resize(350, 350);
    face.setUsesCustomTime(true);
    face.setTime(QTime(3, 0, 30));
    QImage image(face.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    face.render(&image);
    const QPoint c(175, 175);
    QCOMPARE(QColor(image.pixel(c + QPoint(60, 0))), QColor(Qt::white)); // hour hand
    // At 3 degrees past twelve, 100 px up, the hand lies 100 * tan(3) = 5.2 px to the right, hence
    // the 5.
    QCOMPARE(QColor(image.pixel(c + QPoint(5, -100))), QColor(Qt::white)); // minute hand
    QCOMPARE(QColor(image.pixel(c + QPoint(0, 100))), QColor("#00A7C9")); // second hand
    QCOMPARE(QColor(image.pixel(c + QPoint(-60, 0))), QColor("#383838")); // nothing at 9
}

void TestClocks::analogToolKeepsItsGeometry()
{
    QWidget window;
    window.resize(1600, 900);
    AnalogClockTool tool(&window);
    QCOMPARE(tool.typeName(), QStringLiteral("analogClock"));
    QCOMPARE(tool.size(), QSize(350, 350));
    QVERIFY(!tool.clock->usesCustomTime());
    tool.load(QJsonObject{{"type", "analogClock"}, {"x", 10}, {"y", 20}, {"width", 400}, {"height", 380}});
    QJsonObject entry;
    tool.save(entry);
    // The whole object is compared, so an additional key would fail: the type that was loaded is
    // not written back, and 400 x 380 is not forced square.
    QCOMPARE(entry, (QJsonObject{{"x", 10}, {"y", 20}, {"width", 400}, {"height", 380}}));
}

// The macro needs only the class declaration, so a test may be defined below it.
QTEST_MAIN(TestClocks)
void TestClocks::realClockKeepsTheStoredForm()
{
    // The real clock's values carry a cached offset; it must be the local one.
    const QDateTime now = WallClock::now();
    const QDateTime local = QDateTime::currentDateTime();
    QCOMPARE(now.offsetFromUtc(), local.offsetFromUtc());
    QVERIFY(qAbs(now.msecsTo(local)) < 2000);

    // Files keep local ISO date-times without an offset, read back to the same instant.
    DigitalClock clock;
    // Changing the speed starts a custom time; without one there would be no stored start to read.
    clock.speedUp();
    clock.speedUp();
    const QString clockStart = saved(clock).value(QStringLiteral("customTimeStart")).toString();
    StopwatchCount count;
    count.start(WallClock::now());
    QJsonObject entry;
    count.save(entry, true);
    const QString stopwatchStart = entry.value(QStringLiteral("start")).toString();
    for (const QString &stored : {clockStart, stopwatchStart}) {
        // A form such as 2026-03-10T09:00:00 has 19 characters, leaving no room for milliseconds
        // or an offset.
        QCOMPARE(stored.size(), 19);
        const QDateTime read = QDateTime::fromString(stored, Qt::ISODate);
        QCOMPARE(read.timeSpec(), Qt::LocalTime);
        // Cutting the milliseconds can cost almost a second; the rest of the limit allows for the
        // running time of the test.
        QVERIFY(qAbs(read.msecsTo(now)) < 2000);
        const QDateTime fixed = WallClock::withFixedOffset(read);
        // QDateTime compares instants, so this holds although the two values carry different time
        // specs.
        QCOMPARE(fixed, read);
        QCOMPARE(WallClock::toStored(fixed), stored);
    }
    // At speed 10 the stored anchor's lost milliseconds would count ten times.
    DigitalClock reopened;
    reopened.load(saved(clock));
    // At speed 10 the limit of 200 ms covers only 20 ms of real time between the two readings,
    // while a lost 999 ms in the anchor would show as almost 10 s.
    QVERIFY(qAbs(reopened.customDateTime().msecsTo(clock.customDateTime())) < 200);
}

#include "TestClocks.moc"
