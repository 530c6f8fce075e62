// The spotlight over a 1920 x 1080 board, driven by fingers of a touch
// device on an injected clock; its growth ticks are sent as timer events.

#include "instruments/SpotlightOverlay.h"
#include "ui/IconSet.h"

#include "OverlayInput.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTimerEvent>
#include <QtTest>

namespace {

/// A shown board with a spotlight over its whole rectangle, as the host makes it.
struct Board
{
    // The window is shown last, so that the spotlight, already its child, is shown with it; the
    // isVisible and repaint checks depend on that.
    Board()
    {
        window.resize(1920, 1080);
        spotlight = new SpotlightOverlay(&window);
        spotlight->setGeometry(window.rect());
        window.show();
    }
    QWidget window;
    SpotlightOverlay *spotlight;
};

/// Sends `ticks` growth timer events while the growth runs.
void grow(SpotlightOverlay *spotlight, int ticks)
{
    // The id is read afresh for each tick, as a tick may end the growth; an id of 0 means that no
    // growth runs.
    for (int i = 0; i < ticks && spotlight->growTimerId(); ++i) {
        QTimerEvent tick(spotlight->growTimerId());
        QCoreApplication::sendEvent(spotlight, &tick);
    }
}

/// Moves the clock by `ms` in 10 ms steps as the event loop would: the
/// recognizer's hold timer runs each step, the growth timer every 20 ms.
void advance(OverlayInput &input, SpotlightOverlay *spotlight, int ms)
{
    // Whole steps only: a rest below 10 ms is dropped. The parity restarts with each call, so
    // growth ticks fall on the 2nd, 4th and so on step of this call. A call of 10 ms sends none,
    // and one of 190 ms ends on a step without one.
    for (int step = 0; step < ms / 10; ++step) {
        input.clock.advance(10);
        if (spotlight->recognizer().isHoldTimerActive())
            spotlight->recognizer().holdTimerTick();
        if (step % 2 == 1)
            grow(spotlight, 1);
    }
}

} // namespace

class TestSpotlightOverlay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initIcons(); }
    void newSpotlightHasItsHoleAtTheCentre();
    void pinchResizesWithinItsLimits_data();
    void pinchResizesWithinItsLimits();
    void panStopsWithTheRimOnTheEdge_data();
    void panStopsWithTheRimOnTheEdge();
    void holdGrowsTheHoleAndCloses();
    void holdShrinksAHoleLargerThanHalfTheSide();
    void tapAsksToCloseOnlyInTheCloseSquare();
    void loadedEntriesOpenWithAHoleInside_data();
    void loadedEntriesOpenWithAHoleInside();
    void eachStepRepaintsAllThatChanged();
    void movedRimLooksAsStrokedAfresh();
};

void TestSpotlightOverlay::newSpotlightHasItsHoleAtTheCentre()
{
    Board board;
    QCOMPARE(board.spotlight->holeCenter(), QPoint(959, 539));
    QCOMPARE(board.spotlight->radius(), 100.0);
    QCOMPARE(board.spotlight->recognizer().holdDuration(), 2000);
    const QImage image = paintedOverWhite(board.spotlight);
    QVERIFY(isWhite(image, 959, 539));
    // The probes keep 10 px inside and 6 px outside the radius of 100, which leaves the rim itself
    // out.
    QVERIFY(isWhite(image, 959, 539 - 90));
    QVERIFY(isBlack(image, 959 + 106, 539));
    QVERIFY(isBlack(image, 10, 1070));
    QVERIFY(isBlack(image, 1880, 10));
}

void TestSpotlightOverlay::pinchResizesWithinItsLimits_data()
{
    QTest::addColumn<double>("spreadTo"); // distance of the fingers, from 100
    QTest::addColumn<double>("radius");
    QTest::addColumn<bool>("closes");
    // The radius follows the ratio of the distances: 100 * 50 / 100 = 50 in the row below, while
    // 100 * 5 / 100 = 5 would be too small and is held at 40.
    QTest::newRow("pinched small stops at 40") << 5.0 << 40.0 << false;
    QTest::newRow("halved") << 50.0 << 50.0 << false;
    // 1080 * 7 / 8 = 945: a diameter of 940 stays, 960 closes (the width
    // allows 1680).
    QTest::newRow("diameter 940 stays") << 470.0 << 470.0 << false;
    QTest::newRow("diameter above 7/8 of the height closes") << 480.0 << 480.0 << true;
}

void TestSpotlightOverlay::pinchResizesWithinItsLimits()
{
    QFETCH(double, spreadTo);
    QFETCH(double, radius);
    QFETCH(bool, closes);
    Board board;
    OverlayInput input(board.spotlight, true);
    QSignalSpy closed(board.spotlight, &SpotlightOverlay::closed);
    using P = OverlayInput::Point;
    input.touches(QEvent::TouchBegin, {P{1, Qt::TouchPointPressed, {900, 539}}});
    input.touches(QEvent::TouchUpdate, {P{1, Qt::TouchPointStationary, {900, 539}}, P{2, Qt::TouchPointPressed, {1000, 539}}});
    input.touches(QEvent::TouchUpdate,
                  {P{1, Qt::TouchPointStationary, {900, 539}}, P{2, Qt::TouchPointMoved, {900 + spreadTo, 539}}});
    // The recognizer measures the fingers in single precision.
    QVERIFY2(qAbs(board.spotlight->radius() - radius) < 1e-3, qPrintable(QString::number(board.spotlight->radius())));
    // A pinch sets the rest radius too, unlike a hold, whose growth is taken back on release.
    QCOMPARE(board.spotlight->restRadius(), board.spotlight->radius());
    QCOMPARE(closed.count(), closes ? 1 : 0);
    QCOMPARE(board.spotlight->isVisible(), !closes);
    input.touches(QEvent::TouchEnd, {P{1, Qt::TouchPointReleased, {900, 539}}, P{2, Qt::TouchPointReleased, {900 + spreadTo, 539}}});
    // The limit is tested during the update, so the spotlight has closed before the fingers lift;
    // lifting them must not send closed a second time.
    QCOMPARE(closed.count(), closes ? 1 : 0);
}

void TestSpotlightOverlay::panStopsWithTheRimOnTheEdge_data()
{
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<QPoint>("centre");
    // The press is on the hole's centre, so `to` is where the centre would go without a limit. The
    // rim stops at the outermost pixel: 0 + 100 on the left, 1919 - 100 = 1819 on the right, 1079
    // - 100 = 979 at the bottom.
    QTest::newRow("left") << QPointF(-600, 539) << QPoint(100, 539);
    QTest::newRow("right") << QPointF(2600, 539) << QPoint(1819, 539);
    QTest::newRow("top") << QPointF(959, -400) << QPoint(959, 100);
    QTest::newRow("bottom") << QPointF(959, 1800) << QPoint(959, 979);
    QTest::newRow("free") << QPointF(759, 439) << QPoint(759, 439);
}

void TestSpotlightOverlay::panStopsWithTheRimOnTheEdge()
{
    QFETCH(QPointF, to);
    QFETCH(QPoint, centre);
    Board board;
    OverlayInput input(board.spotlight, true);
    input.press(QPointF(959, 539));
    input.move(to);
    input.release(to);
    QCOMPARE(board.spotlight->holeCenter(), centre);
    QCOMPARE(board.spotlight->radius(), 100.0);
}

void TestSpotlightOverlay::holdGrowsTheHoleAndCloses()
{
    Board board;
    OverlayInput input(board.spotlight, true);
    QSignalSpy closed(board.spotlight, &SpotlightOverlay::closed);

    // Lifted before the hold completes: the radius comes back.
    input.press(QPointF(300, 300));
    // The growth begins between 180 and 190 ms of holding. The single step of the second call
    // sends no growth tick, so the radius is still 100 when the five ticks are sent: 100 + 5 * 8.8
    // = 144.
    advance(input, board.spotlight, 180);
    QCOMPARE(board.spotlight->growTimerId(), 0);
    advance(input, board.spotlight, 10);
    QVERIFY(board.spotlight->growTimerId() != 0);
    grow(board.spotlight, 5); // 2 % of (540 - 100) each
    QVERIFY(qAbs(board.spotlight->radius() - 144.0) < 1e-9);
    input.release(QPointF(300, 300));
    QCOMPARE(board.spotlight->radius(), 100.0);
    QCOMPARE(board.spotlight->growTimerId(), 0);
    QCOMPARE(closed.count(), 0);

    // Held on: 2000 ms after the growth began the spotlight closes.
    input.press(QPointF(300, 300));
    advance(input, board.spotlight, 190);
    // These 199 steps send 99 growth ticks. At 2 % each, 50 are enough for the way from 100 to
    // 540, so the radius is past 500 while the close is still 10 ms off.
    advance(input, board.spotlight, 1990);
    QCOMPARE(closed.count(), 0);
    QVERIFY(board.spotlight->radius() > 500);
    advance(input, board.spotlight, 10);
    QCOMPARE(closed.count(), 1);
    QVERIFY(!board.spotlight->isVisible());
    QCOMPARE(board.spotlight->growTimerId(), 0);
}

void TestSpotlightOverlay::holdShrinksAHoleLargerThanHalfTheSide()
{
    Board board;
    board.spotlight->load(QJsonObject{{"x", 959}, {"y", 539}, {"radius", 600}});
    OverlayInput input(board.spotlight, true);
    input.press(QPointF(959, 539));
    advance(input, board.spotlight, 190);
    QVERIFY(board.spotlight->growTimerId() != 0);
    grow(board.spotlight, 1);
    // The radius heads for half the height from either side: 2 % of (540 - 600) is -1.2 a tick.
    QVERIFY(qAbs(board.spotlight->radius() - 598.8) < 1e-9);
    input.release(QPointF(959, 539));
    // Back to the loaded 600 and not to a new spotlight's 100: load sets the rest radius as well.
    QCOMPARE(board.spotlight->radius(), 600.0);
}

void TestSpotlightOverlay::tapAsksToCloseOnlyInTheCloseSquare()
{
    Board board;
    OverlayInput input(board.spotlight, true);
    QSignalSpy requests(board.spotlight, &SpotlightOverlay::requestClose);
    QSignalSpy closed(board.spotlight, &SpotlightOverlay::closed);
    // In the top right corner. Holding for 100 ms is well short of the 190 ms at which the hole
    // grows, so this is still a tap.
    input.press(QPointF(1914, 5));
    advance(input, board.spotlight, 100);
    input.release(QPointF(1914, 5));
    QCOMPARE(requests.count(), 1);
    input.press(QPointF(500, 500));
    input.release(QPointF(500, 500));
    input.press(QPointF(1880, 40));
    input.release(QPointF(1880, 40));
    // The second tap is in the dark far from the corner, the third near the corner but outside the
    // square; neither adds a request.
    QCOMPARE(requests.count(), 1);
    // A tap in the square only asks: the overlay does not close by itself, so its host has to
    // answer requestClose.
    QCOMPARE(closed.count(), 0);
    QCOMPARE(board.spotlight->holeCenter(), QPoint(959, 539));
    QCOMPARE(board.spotlight->radius(), 100.0);
}

void TestSpotlightOverlay::loadedEntriesOpenWithAHoleInside_data()
{
    QTest::addColumn<QJsonObject>("entry");
    QTest::addColumn<QPoint>("centre");
    QTest::addColumn<double>("radius");
    // Missing x and y count as 0 and the radius as its minimum of 40; the centre is then pushed in
    // until the rim fits, to (40, 40).
    QTest::newRow("empty entry") << QJsonObject{} << QPoint(40, 40) << 40.0;
    QTest::newRow("no radius") << QJsonObject{{"x", 700}, {"y", 500}} << QPoint(700, 500) << 40.0;
    QTest::newRow("radius as text") << QJsonObject{{"x", 700}, {"y", 500}, {"radius", "big"}} << QPoint(700, 500) << 40.0;
    // The saved size does not scale the hole: halving 3000 would give 1500, but the centre is only
    // moved in to 1919 - 200 = 1719 and 1079 - 200 = 879.
    QTest::newRow("saved on a larger board") << QJsonObject{{"width", 3840}, {"height", 2160}, {"x", 3000}, {"y", 2000},
                                                            {"radius", 200}}
                                             << QPoint(1719, 879) << 200.0;
    QTest::newRow("whole entry") << QJsonObject{{"width", 1920}, {"height", 1080}, {"x", 400}, {"y", 300},
                                                {"radius", 250.5}}
                                 << QPoint(400, 300) << 250.5;
}

void TestSpotlightOverlay::loadedEntriesOpenWithAHoleInside()
{
    QFETCH(QJsonObject, entry);
    QFETCH(QPoint, centre);
    QFETCH(double, radius);
    Board board;
    board.spotlight->load(entry);
    QCOMPARE(board.spotlight->geometry(), board.window.rect());
    QCOMPARE(board.spotlight->holeCenter(), centre);
    QCOMPARE(board.spotlight->radius(), radius);
    const QImage image = paintedOverWhite(board.spotlight);
    QVERIFY(isWhite(image, centre.x(), centre.y()));

    // A later pan (which cancels the hold that never started) keeps the radius.
    OverlayInput input(board.spotlight, true);
    input.drag(QPointF(centre), QPointF(centre) + QPointF(30, 0));
    QCOMPARE(board.spotlight->radius(), radius);

    QJsonObject saved;
    board.spotlight->save(saved);
    QCOMPARE(saved.value("width").toInt(), 1920);
    QCOMPARE(saved.value("radius").toDouble(), radius);
    // Compared with the live centre and not with centre + 30, because in the row from the larger
    // board the rim is already at the right edge and the pan moves nothing.
    QCOMPARE(saved.value("x").toInt(), board.spotlight->holeCenter().x());
}

void TestSpotlightOverlay::eachStepRepaintsAllThatChanged()
{
    Board board;
    OverlayInput input(board.spotlight, true);
    QImage before = paintedOverWhite(board.spotlight);
    // Measures each step against the picture the last one left. A pixel that changed outside the
    // repainted region would keep its old look on the screen.
    auto check = [&](const char *name, const std::function<void()> &step) {
        const QRegion repainted = repaintedBy(board.spotlight, step);
        const QImage after = paintedOverWhite(board.spotlight);
        const QString fault = changesOutside(before, after, repainted);
        QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(name), fault)));
        before = after;
    };
    using P = OverlayInput::Point;
    check("pan", [&] {
        input.press(QPointF(959, 539));
        input.move(QPointF(1100, 600));
        input.release(QPointF(1100, 600));
    });
    check("pinch larger", [&] {
        input.touches(QEvent::TouchBegin, {P{1, Qt::TouchPointPressed, {900, 539}}});
        input.touches(QEvent::TouchUpdate,
                      {P{1, Qt::TouchPointStationary, {900, 539}}, P{2, Qt::TouchPointPressed, {1000, 539}}});
        input.touches(QEvent::TouchUpdate,
                      {P{1, Qt::TouchPointStationary, {900, 539}}, P{2, Qt::TouchPointMoved, {1150, 539}}});
        input.touches(QEvent::TouchEnd,
                      {P{1, Qt::TouchPointReleased, {900, 539}}, P{2, Qt::TouchPointReleased, {1150, 539}}});
    });
    input.press(QPointF(500, 500));
    // Runs outside check, so it must not change the picture: the 19 steps end with the growth
    // timer started and no tick sent yet.
    advance(input, board.spotlight, 190);
    // The pinch left the radius at 250, so three ticks of 2 % of (540 - 250) = 5.8 make it 267.4.
    // Lifting then has to repaint the larger old rim too.
    check("growth ticks", [&] { grow(board.spotlight, 3); });
    check("lifted: back to the rest radius", [&] { input.release(QPointF(500, 500)); });
}

void TestSpotlightOverlay::movedRimLooksAsStrokedAfresh()
{
    // The first paint of a size strokes the rim; later ones copy it.
    Board moved;
    moved.spotlight->load(QJsonObject{{"x", 700}, {"y", 500}, {"radius", 333.3}});
    const QImage stroked = paintedOverWhite(moved.spotlight);
    QCOMPARE(paintedOverWhite(moved.spotlight), stroked);
    OverlayInput input(moved.spotlight, true);
    input.drag(QPointF(700, 500), QPointF(811, 457));
    const QPoint centre = moved.spotlight->holeCenter();
    // Without a real move the comparison below would prove nothing about a rim copied to another
    // place.
    QVERIFY(centre != QPoint(700, 500));
    const QImage copied = paintedOverWhite(moved.spotlight);

    Board fresh;
    fresh.spotlight->load(QJsonObject{{"x", centre.x()}, {"y", centre.y()}, {"radius", 333.3}});
    QCOMPARE(copied, paintedOverWhite(fresh.spotlight));
}

QTEST_MAIN(TestSpotlightOverlay)
#include "TestSpotlightOverlay.moc"
