// The ruler over a 1920 x 1080 board: where it lies, what it draws (pixel
// probes on an upright ruler) and what touches do to it.

#include "instruments/RulerOverlay.h"

#include "OverlayInput.h"

#include <QJsonObject>
#include <QTransform>
#include <QtTest>

namespace {

// Checks a ruler overlay by its state and by its painted picture. Board holds a window and a ruler
// that fills it, and each test builds its own, so no state passes between tests. Angles, centres
// and loaded entries are set directly, while slides and turns arrive as touch events through
// OverlayInput. The result is then read from the getters or by probing an image of the ruler
// painted over white. The tick helpers rely on isInked being false outside the picture, which ends
// their loops.
struct Board
{
    Board()
    {
        window.resize(1920, 1080);
        ruler = new RulerOverlay(&window);
        ruler->setGeometry(window.rect());
    }
    QWidget window;
    RulerOverlay *ruler;
};

// Grey below 250 of 255 counts as ink, so a very faintly tinted pixel still passes as white. The
// bounds test comes first because a pixel outside the picture cannot be read.
bool isInked(const QImage &image, int x, int y)
{
    return image.rect().contains(x, y) && qGray(image.pixel(x, y)) < 250;
}

/// Inked pixels of the whole picture.
int inkedCount(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            count += qGray(line[x]) < 250 ? 1 : 0;
    }
    return count;
}

/// Length of the tick in column x that grows down from the line at `top`:
/// the inked rows below the line's own two rows.
int tickLengthBelow(const QImage &image, int x, int top)
{
    // For top = 489 the line fills rows 488 and 489, so counting starts at row 490.
    int length = 0;
    while (isInked(image, x, top + 1 + length))
        ++length;
    return length;
}

int tickLengthAbove(const QImage &image, int x, int bottom)
{
    int length = 0;
    while (isInked(image, x, bottom - 2 - length))
        ++length;
    return length;
}

} // namespace

class TestRulerOverlay : public QObject
{
    Q_OBJECT

private slots:
    void newRulerIsTurnedAboutItsCentre();
    void uprightRulerDrawsItsLinesAndTicks();
    void turnedBandReachesAsFarEitherWay_data();
    void turnedBandReachesAsFarEitherWay();
    void spreadTurnsOnlyAndPanSlides();
    void tapDoesNothing();
    void bandTestAboutTheTurnedCentre_data();
    void bandTestAboutTheTurnedCentre();
    void loadedEntryCoversTheWindow();
    void eachStepRepaintsAllThatChanged();
};

void TestRulerOverlay::newRulerIsTurnedAboutItsCentre()
{
    Board board;
    QCOMPARE(board.ruler->angle(), 60.0);
    // QRect::center rounds down on whole pixels, (0 + 1919) / 2 = 959, hence 959 and 539 rather
    // than 960 and 540.
    QCOMPARE(board.ruler->rulerCenter().x(), 959.0);
    QCOMPARE(board.ruler->rulerCenter().y(), 539.0 * 7.0 / 6.0);
    QVERIFY(qAbs(board.ruler->rulerCenter().y() - 628.8333) < 1e-3);
    QVERIFY(!board.ruler->isPageBound());
    QCOMPARE(board.ruler->typeName(), QStringLiteral("ruler"));
}

void TestRulerOverlay::uprightRulerDrawsItsLinesAndTicks()
{
    Board board;
    board.ruler->setAngle(0);
    // Puts the lines on whole rows: 50 px either way of 539 gives 489 and 589. The starting centre
    // at 628.8333 would put them between rows.
    board.ruler->setRulerCenter(QPointF(959, 539));
    const QImage image = paintedOverWhite(board.ruler);
    const int top = 489;
    const int bottom = 589;
    // The lines run over the whole width, 100 px apart, and nowhere else.
    for (int x : {0, 1, 500, 1918, 1919}) {
        QVERIFY2(isInked(image, x, top), qPrintable(QString::number(x)));
        QVERIFY2(isInked(image, x, bottom), qPrintable(QString::number(x)));
    }
    // Column 3 lies before the first tick at x = 8, so only the lines could ink it; three rows off
    // on either side has to be white.
    QVERIFY(!isInked(image, 3, top - 3));
    QVERIFY(!isInked(image, 3, top + 3));
    QVERIFY(!isInked(image, 3, bottom - 3));
    QVERIFY(!isInked(image, 3, bottom + 3));
    QVERIFY(!isInked(image, 500, 539));

    // No tick before x = 8; then 15, 5, 10, 5 every 8 px, from both lines.
    QCOMPARE(tickLengthBelow(image, 4, top), 0);
    QCOMPARE(tickLengthBelow(image, 12, top), 0);
    QList<int> below;
    QList<int> above;
    for (int x = 8; x < 8 + 3 * 32; x += 8) {
        below << tickLengthBelow(image, x, top);
        above << tickLengthAbove(image, x, bottom);
    }
    const QList<int> pattern{15, 5, 10, 5, 15, 5, 10, 5, 15, 5, 10, 5};
    QCOMPARE(below, pattern);
    QCOMPARE(above, pattern);
}

void TestRulerOverlay::turnedBandReachesAsFarEitherWay_data()
{
    QTest::addColumn<double>("angle");
    QTest::addColumn<double>("sameAs");
    // The band leaning the other way. The two rows below are the direction of 60 itself, a full
    // turn off: 420 - 360 and -300 + 360.
    QTest::newRow("-60 as +60") << -60.0 << 60.0;
    QTest::newRow("420 as 60") << 420.0 << 60.0;
    QTest::newRow("-300 as 60") << -300.0 << 60.0;
}

void TestRulerOverlay::turnedBandReachesAsFarEitherWay()
{
    QFETCH(double, angle);
    QFETCH(double, sameAs);
    Board board;
    board.ruler->setAngle(sameAs);
    const QImage reference = paintedOverWhite(board.ruler);
    board.ruler->setAngle(angle);
    const QImage turned = paintedOverWhite(board.ruler);
    const int expected = inkedCount(reference);
    // Guards the comparison below, since two empty pictures would agree as well.
    QVERIFY2(expected > 3000, qPrintable(QString::number(expected)));
    // Not a mirror image pixel for pixel (the centre is not the window's
    // middle), but as long: a band cut short loses most of its ticks.
    QVERIFY2(qAbs(inkedCount(turned) - expected) < expected / 20,
             qPrintable(QStringLiteral("%1 vs %2").arg(inkedCount(turned)).arg(expected)));
    // Both lines cross the whole window: they reach its top and bottom rows.
    int topRow = 0;
    int bottomRow = 0;
    for (int x = 0; x < turned.width(); ++x) {
        topRow += isInked(turned, x, 0) ? 1 : 0;
        bottomRow += isInked(turned, x, turned.height() - 1) ? 1 : 0;
    }
    QVERIFY(topRow >= 2);
    QVERIFY(bottomRow >= 2);
}

void TestRulerOverlay::spreadTurnsOnlyAndPanSlides()
{
    Board board;
    OverlayInput input(board.ruler, true);
    const QPointF centre = board.ruler->rulerCenter();
    using P = OverlayInput::Point;
    // Two fingers 200 px apart spread to 400 px, then turn by 90 degrees.
    input.touches(QEvent::TouchBegin, {P{1, Qt::TouchPointPressed, {1000, 500}}});
    input.touches(QEvent::TouchUpdate, {P{1, Qt::TouchPointStationary, {1000, 500}}, P{2, Qt::TouchPointPressed, {800, 500}}});
    // The second finger moves out along the same row, so the distance doubles while the direction
    // stays, and the angle has to stay at 60.
    input.touches(QEvent::TouchUpdate, {P{1, Qt::TouchPointStationary, {1000, 500}}, P{2, Qt::TouchPointMoved, {600, 500}}});
    QCOMPARE(board.ruler->angle(), 60.0);
    input.touches(QEvent::TouchUpdate, {P{1, Qt::TouchPointStationary, {1000, 500}}, P{2, Qt::TouchPointMoved, {1000, 100}}});
    input.touches(QEvent::TouchEnd, {P{1, Qt::TouchPointReleased, {1000, 500}}, P{2, Qt::TouchPointReleased, {1000, 100}}});
    // The direction from the second finger to the first turned from 0 to 90
    // degrees (clockwise on the screen).
    QVERIFY2(qAbs(board.ruler->angle() - 150.0) < 1e-3, qPrintable(QString::number(board.ruler->angle())));
    QCOMPARE(board.ruler->rulerCenter(), centre);

    // One finger slides the band by its movement, unrounded.
    input.press(QPointF(100.25, 100));
    input.move(QPointF(130.5, 110.75));
    input.move(QPointF(-2000, 110.75));
    input.release(QPointF(-2000, 110.75));
    // Both moves count in full from the press point: -2000 - 100.25 = -2100.25 and 110.75 - 100 =
    // 10.75. The centre ends at x = -1141.25, as the window's edge does not stop the band.
    QCOMPARE(board.ruler->rulerCenter(), centre + QPointF(-2100.25, 10.75));
    QVERIFY(qAbs(board.ruler->angle() - 150.0) < 1e-3);
}

void TestRulerOverlay::tapDoesNothing()
{
    Board board;
    for (bool touch : {true, false}) {
        OverlayInput input(board.ruler, touch);
        input.press(QPointF(959, 628));
        // A shift of 3 px across and 2 px down still has to count as a tap, not as the start of a
        // slide.
        input.move(QPointF(962, 630));
        input.release(QPointF(962, 630));
        QCOMPARE(board.ruler->angle(), 60.0);
        QCOMPARE(board.ruler->rulerCenter(), QPointF(959, 539.0 * 7 / 6));
    }
}

void TestRulerOverlay::bandTestAboutTheTurnedCentre_data()
{
    QTest::addColumn<double>("angle");
    QTest::addColumn<QPointF>("alongAcross"); // in the band's own frame
    QTest::addColumn<bool>("onBand");
    QTest::newRow("centre") << 60.0 << QPointF(0, 0) << true;
    QTest::newRow("49.9 below") << 60.0 << QPointF(0, 49.9) << true;
    // The band has no end along its length: this point falls at about (252, -695), above the
    // window, and still counts as on it.
    QTest::newRow("49.9 above, far along") << 60.0 << QPointF(-1500, -49.9) << true;
    QTest::newRow("50.1 below") << 60.0 << QPointF(0, 50.1) << false;
    QTest::newRow("50.1 above") << 60.0 << QPointF(300, -50.1) << false;
    // The edge itself is outside. The turned rows keep 0.1 px away from it, so that rounding in
    // the rotation cannot decide the result.
    QTest::newRow("upright: 50 below is outside") << 0.0 << QPointF(10, 50) << false;
    QTest::newRow("upright: 50 above is outside") << 0.0 << QPointF(10, -50) << false;
    QTest::newRow("upright: 49 above") << 0.0 << QPointF(10, -49) << true;
}

void TestRulerOverlay::bandTestAboutTheTurnedCentre()
{
    QFETCH(double, angle);
    QFETCH(QPointF, alongAcross);
    QFETCH(bool, onBand);
    Board board;
    board.ruler->setAngle(angle);
    const QPointF c = board.ruler->rulerCenter();
    QTransform turn;
    // Translate is written first but applies last: a point is turned about the origin and then
    // moved to the ruler's centre. At 60 degrees (0, 49.9) becomes (-43.2, 24.95) and lands at
    // about (915.8, 653.8).
    turn.translate(c.x(), c.y());
    turn.rotate(angle);
    const QPointF point = turn.map(alongAcross);
    QCOMPARE(board.ruler->isOnBand(point), onBand);

    QList<QTouchEvent::TouchPoint> points;
    // The first finger is on the centre and so on the band, which leaves the answer to the probe
    // alone. A check for one finger instead of all would fail the rows off the band.
    QTouchEvent::TouchPoint inside(1);
    inside.setPos(c);
    QTouchEvent::TouchPoint probe(2);
    probe.setPos(point);
    points << inside << probe;
    QTouchEvent event(QEvent::TouchBegin, OverlayInput::device(), Qt::NoModifier, Qt::TouchPointPressed, points);
    QCOMPARE(board.ruler->allPointsOnBand(&event), onBand);
}

void TestRulerOverlay::loadedEntryCoversTheWindow()
{
    Board board;
    // The saved size of 800 x 600 is not taken over, x and y are the band's centre and not a
    // corner, and 420 degrees is kept instead of being reduced to 60.
    board.ruler->load(QJsonObject{{"x", 300.5}, {"y", 200.25}, {"width", 800}, {"height", 600}, {"angle", 420}});
    QCOMPARE(board.ruler->geometry(), board.window.rect());
    QCOMPARE(board.ruler->rulerCenter(), QPointF(300.5, 200.25));
    QCOMPARE(board.ruler->angle(), 420.0);
    QJsonObject saved;
    board.ruler->save(saved);
    QCOMPARE(saved, (QJsonObject{{"x", 300.5}, {"y", 200.25}, {"width", 1920}, {"height", 1080}, {"angle", 420.0}}));

    // Values that are missing or of the wrong type become 0; nothing is kept from the entry loaded
    // before.
    board.ruler->load(QJsonObject{{"angle", "steep"}});
    QCOMPARE(board.ruler->rulerCenter(), QPointF(0, 0));
    QCOMPARE(board.ruler->angle(), 0.0);
    QCOMPARE(board.ruler->geometry(), board.window.rect());
}

void TestRulerOverlay::eachStepRepaintsAllThatChanged()
{
    Board board;
    board.window.show();
    board.ruler->show();
    OverlayInput input(board.ruler, true);
    QImage before = paintedOverWhite(board.ruler);
    // Runs one step and compares the pictures before and after it: a pixel that changed outside
    // the repainted region would stay stale on the screen. The new picture is kept, so the next
    // step starts from where this one ended.
    auto check = [&](const char *name, const std::function<void()> &step) {
        const QRegion repainted = repaintedBy(board.ruler, step);
        const QImage after = paintedOverWhite(board.ruler);
        const QString fault = changesOutside(before, after, repainted);
        QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(name), fault)));
        before = after;
    };
    check("slide", [&] {
        input.press(QPointF(959, 628));
        input.move(QPointF(1059.5, 700.25));
        input.release(QPointF(1059.5, 700.25));
    });
    check("turn to 95 degrees", [&] { board.ruler->setAngle(95); });
    check("upright", [&] { board.ruler->setAngle(0); });
    check("slide upright", [&] { board.ruler->setRulerCenter(QPointF(300.5, 900.75)); });
    check("turn to -30", [&] { board.ruler->setAngle(-30); });
}

QTEST_MAIN(TestRulerOverlay)
#include "TestRulerOverlay.moc"
