// How an unlocked map takes the touches it captured: one finger pans after
// 5 px, two fingers pass through to the map item (held events first), three
// fingers tilt, a changed finger count drops events; the wheel and the double
// tap zoom. Runs offscreen against a stand-in map item (StandInMapItem.h).
#include "shapes/structured/Map.h"

#include "tests/TestFolders.h"
#include "tests/shapes/structured/MapScene.h"
#include "tests/shapes/structured/StandInMapItem.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>

class TestMapRouting : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void capturesTouches_data();
    void capturesTouches();
    void onePanAfterFivePixels();
    void heldEventsReplayedInOrderWhenSecondFingerComes();
    void twoFingersThenOneKeepsPanning();
    void threeFingersTilt();
    void changedFingerCountDropsEvents();
    void releaseAfterPassThroughCopiesZoom();
    void heldEventsAreCapped();
    void sameEventTwiceCountsOnce();
    void wheelMovesOneThirtySixthPerNotch();
    void doubleTapAtMaximumWraps();
    void withoutRootNothingHappens();
    void capturedFingersReachTheMapThroughTheCanvas();
};

namespace {

// An unlocked map with its frame at (200, 250) and a size of 400 x 300. The canvas point (300,
// 300) is thus (100, 50) for the map item.
struct Fixture
{
    MapScene scene;
    TouchFeed feed;
    // Built from the address of scene.canvas, so scene has to stay declared above it.
    std::shared_ptr<Map> map = std::make_shared<Map>(&scene.canvas);
    StandInMapItem *item = nullptr;

    Fixture()
    {
        map->setCenter(QPointF(400, 400));
        map->setSize(QSizeF(400, 300));
        scene.page->addShape(map);
        // Called for its effect: it makes the QML root, and without that there is no map item to
        // fetch on the next line.
        map->quickItem();
        item = qobject_cast<StandInMapItem *>(map->mapItem());
        // A new map is locked, so a single toggle unlocks it.
        map->toggleInteractionLock();
    }

    void send(QEvent::Type type, const QList<Finger> &fingers)
    {
        // The wrapper is built on the address of this event, so the event has to live until the
        // call is over.
        QTouchEvent e = feed.event(type, fingers);
        PointerEvent pe(&e);
        // A failed check is recorded but leaves only this helper; the calling test runs on and may
        // then report further failures that follow from the first.
        QVERIFY(map->pointerEvent(&pe));
    }
};

} // namespace

void TestMapRouting::initTestCase()
{
    qmlRegisterType<StandInMapItem>("KlTest", 1, 0, "StandInMap");
    Map::setViewerUrl(QUrl::fromLocalFile(TestFolders::source(QStringLiteral("fixtures/StandInMapViewer.qml"))));
}

void TestMapRouting::capturesTouches_data()
{
    QTest::addColumn<bool>("unlocked");
    QTest::addColumn<double>("angle");
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<bool>("captured");
    // The frame is 200..600 x 250..550; the buttons lie above its left end.
    QTest::newRow("locked: the shape's") << false << 0.0 << QPointF(400, 400) << false;
    QTest::newRow("unlocked: the map's") << true << 0.0 << QPointF(400, 400) << true;
    QTest::newRow("unlocked: provider button") << true << 0.0 << QPointF(216, 231) << false;
    // The first button's centre is at x = 216 and the buttons are 35 apart, so the fourth is at
    // 216 + 105 = 321. At y = 231 it lies above the frame, whose top is at 250.
    QTest::newRow("unlocked: capture button") << true << 0.0 << QPointF(216 + 3 * 35, 231) << false;
    QTest::newRow("unlocked: capture stack right of the frame") << true << 0.0 << QPointF(640, 300) << false;
    // The point is 240 below the centre. Turned back by 90 degrees, that offset becomes 240 to the
    // right, which is (640, 400) on the upright map: 40 past the right edge at 600, in the same
    // strip as the row before.
    QTest::newRow("unlocked, turned 90: right of the frame turned back") << true << 90.0 << QPointF(400, 640) << false;
    QTest::newRow("unlocked, turned 90: inside") << true << 90.0 << QPointF(400, 400) << true;
}

void TestMapRouting::capturesTouches()
{
    QFETCH(bool, unlocked);
    QFETCH(double, angle);
    QFETCH(QPointF, point);
    QFETCH(bool, captured);
    Fixture f;
    // The fixture has already unlocked the map, so this second toggle locks it again.
    if (!unlocked)
        f.map->toggleInteractionLock();
    f.map->setAngle(angle);
    QCOMPARE(f.map->isInteractionLocked(), !unlocked);
    QCOMPARE(f.map->handlesTouchAt(point), captured);
}

void TestMapRouting::onePanAfterFivePixels()
{
    Fixture f;
    QVERIFY(f.item);
    f.send(QEvent::TouchBegin, {{1, Qt::TouchPointPressed, {300, 300}}});
    // The offset (3, 4) from the press is exactly 5 long, so the limit must be exceeded, not just
    // reached.
    f.send(QEvent::TouchUpdate, {{1, Qt::TouchPointMoved, {303, 304}}}); // 5 px: still held
    QVERIFY(f.item->pans.isEmpty());
    QCOMPARE(f.map->gestureMode(), -1);
    f.send(QEvent::TouchUpdate, {{1, Qt::TouchPointMoved, {310, 301}}});
    QCOMPARE(f.map->gestureMode(), 1);
    // The pan is counted from the previous event, not from the press: the finger went from (303,
    // 304) to (310, 301), which is (7, -3), and the map is panned by the opposite. The first 5 px
    // are not made up for.
    QCOMPARE(f.item->pans, QVector<QPoint>({QPoint(-7, 3)}));
    f.send(QEvent::TouchUpdate, {{1, Qt::TouchPointMoved, {330, 291}}});
    // From (310, 301) to (330, 291) the finger moved (20, -10), again with both signs turned
    // round.
    QCOMPARE(f.item->pans.last(), QPoint(-20, 10));
    f.send(QEvent::TouchEnd, {{1, Qt::TouchPointReleased, {330, 291}}});
    // A pan passes nothing to the map item and leaves the shape in place.
    QVERIFY(f.item->received.isEmpty());
    QCOMPARE(f.map->center(), QPointF(400, 400));
}

void TestMapRouting::heldEventsReplayedInOrderWhenSecondFingerComes()
{
    Fixture f;
    f.send(QEvent::TouchBegin, {{1, Qt::TouchPointPressed, {300, 300}}});
    f.send(QEvent::TouchUpdate, {{1, Qt::TouchPointMoved, {301, 300}}});
    f.send(QEvent::TouchUpdate, {{1, Qt::TouchPointMoved, {302, 301}}});
    // The press and both moves are kept: the last point is only about 2.2 px from the press, too
    // little to decide for a pan.
    QCOMPARE(f.map->heldEventCount(), 3);
    QVERIFY(f.item->received.isEmpty());
    // A further finger in a running sequence comes as an update, not as a second TouchBegin. The
    // replay must therefore supply the original press, or the map item would get moves without a
    // beginning.
    f.send(QEvent::TouchUpdate, {{1, Qt::TouchPointStationary, {302, 301}}, {2, Qt::TouchPointPressed, {450, 400}}});
    QVERIFY(f.map->passesThrough());
    QVERIFY(f.map->eventsReplayed());
    QCOMPARE(f.map->gestureMode(), 2);
    // The three held events, then the current one, in the map item's
    // coordinates (its root lies at 200, 250).
    QCOMPARE(f.item->received.size(), 4);
    QCOMPARE(f.item->received.at(0).type, QEvent::TouchBegin);
    // The canvas point (300, 300) less the root's position (200, 250). Each replayed event keeps
    // the point it was recorded with, not the finger's present one.
    QCOMPARE(f.item->received.at(0).positions, QList<QPointF>({QPointF(100, 50)}));
    QCOMPARE(f.item->received.at(1).positions, QList<QPointF>({QPointF(101, 50)}));
    QCOMPARE(f.item->received.at(2).positions, QList<QPointF>({QPointF(102, 51)}));
    QCOMPARE(f.item->received.at(3).positions, QList<QPointF>({QPointF(102, 51), QPointF(250, 150)}));
    // Later events pass straight through, without a second replay.
    f.send(QEvent::TouchUpdate, {{1, Qt::TouchPointMoved, {290, 300}}, {2, Qt::TouchPointMoved, {470, 400}}});
    QCOMPARE(f.item->received.size(), 5);
    QVERIFY(f.item->pans.isEmpty());
}

void TestMapRouting::twoFingersThenOneKeepsPanning()
{
    Fixture f;
    f.send(QEvent::TouchBegin, {{1, Qt::TouchPointPressed, {300, 300}}});
    // 20 px are well past the limit, so the sequence is decided for panning before the second
    // finger arrives.
    f.send(QEvent::TouchUpdate, {{1, Qt::TouchPointMoved, {320, 300}}});
    QCOMPARE(f.item->pans.size(), 1);
    f.send(QEvent::TouchUpdate, {{1, Qt::TouchPointMoved, {330, 300}}, {2, Qt::TouchPointPressed, {450, 400}}});
    f.send(QEvent::TouchUpdate, {{1, Qt::TouchPointMoved, {340, 310}}, {2, Qt::TouchPointMoved, {460, 420}}});
    // The lifted finger is still listed in its release event, so this one counts as two fingers
    // and is dropped like the two before it.
    f.send(QEvent::TouchUpdate, {{1, Qt::TouchPointMoved, {345, 310}}, {2, Qt::TouchPointReleased, {460, 420}}});
    // Neither panned nor passed on while two fingers were down.
    QCOMPARE(f.item->pans.size(), 1);
    QVERIFY(f.item->received.isEmpty());
    f.send(QEvent::TouchUpdate, {{1, Qt::TouchPointMoved, {355, 305}}});
    QCOMPARE(f.item->pans.size(), 2);
    // Counted from the last two-finger event, (345, 310) to (355, 305). Counting from the last pan
    // at (320, 300) would give (-35, -5), and the map would jump when the second finger leaves.
    QCOMPARE(f.item->pans.last(), QPoint(-10, 5));
}

void TestMapRouting::threeFingersTilt()
{
    Fixture f;
    // Three fingers from the start: decided for tilt, nothing passes through.
    f.send(QEvent::TouchBegin, {{1, Qt::TouchPointPressed, {300, 300}},
                                {2, Qt::TouchPointPressed, {350, 300}},
                                {3, Qt::TouchPointPressed, {400, 300}}});
    QVERIFY(!f.map->passesThrough());
    f.send(QEvent::TouchUpdate, {{1, Qt::TouchPointMoved, {300, 303}},
                                 {2, Qt::TouchPointMoved, {350, 303}},
                                 {3, Qt::TouchPointMoved, {400, 303}}});
    // Three pixels down are not enough to start the tilt.
    QCOMPARE(f.item->tilt, 0.0);
    f.send(QEvent::TouchUpdate, {{1, Qt::TouchPointMoved, {300, 353}},
                                 {2, Qt::TouchPointMoved, {350, 353}},
                                 {3, Qt::TouchPointMoved, {400, 353}}});
    QCOMPARE(f.map->gestureMode(), 3);
    // The 50 px from y = 303 to 353 give 5, a tenth for each pixel. The first 3 px are left out;
    // counted from the press the result would be 5.3.
    QCOMPARE(f.item->tilt, 5.0);
    QVERIFY(f.item->pans.isEmpty());
    QVERIFY(f.item->received.isEmpty());
}

void TestMapRouting::changedFingerCountDropsEvents()
{
    Fixture f;
    f.send(QEvent::TouchBegin, {{1, Qt::TouchPointPressed, {300, 300}},
                                {2, Qt::TouchPointPressed, {350, 300}},
                                {3, Qt::TouchPointPressed, {400, 300}}});
    f.send(QEvent::TouchUpdate, {{1, Qt::TouchPointMoved, {300, 320}},
                                 {2, Qt::TouchPointMoved, {350, 320}},
                                 {3, Qt::TouchPointMoved, {400, 320}}});
    QCOMPARE(f.map->gestureMode(), 3);
    // Read after the tilt has begun and compared with itself later, so this test does not depend
    // on how far 20 px tilt the map.
    const double tilt = f.item->tilt;
    // First two fingers, then one, each moving far enough to matter. Neither may start a
    // pass-through or a pan, and the mode stays at 3.
    f.send(QEvent::TouchUpdate, {{1, Qt::TouchPointMoved, {300, 340}}, {2, Qt::TouchPointMoved, {350, 340}}});
    f.send(QEvent::TouchUpdate, {{1, Qt::TouchPointMoved, {320, 360}}});
    QCOMPARE(f.item->tilt, tilt);
    QVERIFY(f.item->pans.isEmpty());
    QVERIFY(f.item->received.isEmpty());
    QCOMPARE(f.map->gestureMode(), 3);
}

void TestMapRouting::releaseAfterPassThroughCopiesZoom()
{
    Fixture f;
    QQuickItem *root = f.map->mapRoot();
    f.send(QEvent::TouchBegin, {{1, Qt::TouchPointPressed, {300, 300}}, {2, Qt::TouchPointPressed, {400, 300}}});
    QVERIFY(f.map->passesThrough());
    // Qt Location's pinch zoomed the map item.
    f.item->setZoomLevel(7.5);
    // While the fingers are down the map item and the root differ: the item has 7.5 and the root
    // still 0. The release brings them together again.
    QCOMPARE(root->property("zoomLevel").toDouble(), 0.0);
    f.send(QEvent::TouchEnd, {{1, Qt::TouchPointReleased, {300, 300}}, {2, Qt::TouchPointReleased, {400, 300}}});
    QCOMPARE(root->property("zoomLevel").toDouble(), 7.5);
}

void TestMapRouting::heldEventsAreCapped()
{
    Fixture f;
    f.send(QEvent::TouchBegin, {{1, Qt::TouchPointPressed, {300, 300}}});
    // The finger trembles without leaving the 5 px limit: at i = 99 it is at 300 + 0.5 + 0.99 =
    // 301.49. So no pan is decided, and the press and all 100 moves are offered for holding.
    for (int i = 0; i < 100; ++i)
        f.send(QEvent::TouchUpdate, {{1, Qt::TouchPointMoved, {300 + (i % 2) * 0.5 + i * 0.01, 300}}});
    QCOMPARE(f.map->heldEventCount(), Map::maxHeldEvents);
    f.send(QEvent::TouchUpdate, {{1, Qt::TouchPointStationary, {301.49, 300}}, {2, Qt::TouchPointPressed, {400, 300}}});
    // The press that began the sequence and the latest moves are replayed.
    QCOMPARE(f.item->received.size(), Map::maxHeldEvents + 1);
    QCOMPARE(f.item->received.first().type, QEvent::TouchBegin);
    // The last held event is the move with i = 99, at 301.49 on the canvas and 101.49 in the item,
    // whose left edge is at 200. When the store is full the older moves give way, not the press or
    // the newest move.
    QCOMPARE(f.item->received.at(Map::maxHeldEvents - 1).positions.first().x(), 300 + 0.5 + 99 * 0.01 - 200);
}

void TestMapRouting::sameEventTwiceCountsOnce()
{
    // The canvas hands an event over once for each contact the map captured.
    Fixture f;
    // Two fingers from the start pass through at once, so this event is already the first one
    // received.
    f.send(QEvent::TouchBegin, {{1, Qt::TouchPointPressed, {300, 300}}, {2, Qt::TouchPointPressed, {400, 300}}});
    QTouchEvent e = f.feed.event(QEvent::TouchUpdate, {{1, Qt::TouchPointMoved, {290, 300}},
                                                      {2, Qt::TouchPointMoved, {410, 300}}});
    for (int i = 0; i < 2; ++i) {
        // A new wrapper around the same event each time, so the map cannot tell a repeat by the
        // wrapper. The repeat is still accepted, but must not be passed on.
        PointerEvent pe(&e);
        QVERIFY(f.map->pointerEvent(&pe));
    }
    // The begin and one update; a repeat passed on would make it three.
    QCOMPARE(f.item->received.size(), 2);
}

void TestMapRouting::wheelMovesOneThirtySixthPerNotch()
{
    Fixture f;
    QQuickItem *root = f.map->mapRoot();
    root->setProperty("zoomLevel", 10.0);
    f.map->wheel(120);
    // One notch is 120 and moves a 36th of the range from 2 to 20, which is 0.5: from 10 to 10.5.
    QCOMPARE(root->property("zoomLevel").toDouble(), 10.0 + 18.0 / 36);
    f.map->wheel(-240);
    // Two notches back take 1 off 10.5 and leave 9.5.
    QCOMPARE(root->property("zoomLevel").toDouble(), 10.0 - 18.0 / 36);
    f.map->wheel(120 * 1000);
    // A thousand notches would add 500; the zoom stops at 20, and at 2 in the other direction.
    QCOMPARE(root->property("zoomLevel").toDouble(), 20.0);
    f.map->wheel(-120 * 1000);
    QCOMPARE(root->property("zoomLevel").toDouble(), 2.0);
}

void TestMapRouting::doubleTapAtMaximumWraps()
{
    Fixture f;
    QQuickItem *root = f.map->mapRoot();
    // Half a step below the maximum, to show that the wrap depends on the result: 19.5 + 1 = 20.5
    // is past 20, so the zoom goes to 2 and does not stop at 20.
    root->setProperty("zoomLevel", 19.5);
    f.map->doubleTapped(QPointF(400, 400));
    QCOMPARE(root->property("zoomLevel").toDouble(), 20.5 > 20 ? 2.0 : 20.5);
    root->setProperty("zoomLevel", 20.0);
    f.map->doubleTapped(QPointF(400, 400));
    QCOMPARE(root->property("zoomLevel").toDouble(), 2.0);
    f.map->doubleTapped(QPointF(400, 400));
    // From the minimum a double tap is again a plain step of one.
    QCOMPARE(root->property("zoomLevel").toDouble(), 3.0);
}

void TestMapRouting::withoutRootNothingHappens()
{
    Map map(nullptr);
    // The gesture recogniser finds the routing target by a cast.
    QCOMPARE(qobject_cast<PointerEventTarget *>(&map), static_cast<PointerEventTarget *>(&map));
    QVERIFY(map.qt_metacast("PointerEventTarget"));
    // Unlocked, so that the refusal below is due to the missing root and not to the lock.
    map.toggleInteractionLock();
    TouchFeed feed;
    QTouchEvent e = feed.event(QEvent::TouchBegin, {{1, Qt::TouchPointPressed, {10, 10}}});
    PointerEvent pe(&e);
    QVERIFY(!map.pointerEvent(&pe));
    // The wheel, the double tap and the type change have no root to write to; they must return
    // quietly and must not make one.
    map.wheel(120);
    map.doubleTapped(QPointF());
    map.toggleMapType();
    QVERIFY(!map.mapRoot());
    QVERIFY(!map.quickItem());
}

void TestMapRouting::capturedFingersReachTheMapThroughTheCanvas()
{
    Fixture f;
    // Starts with nothing selected, so the selection found at the end comes from these touches.
    f.scene.canvas.deselectAll();
    // Hands the event to the canvas and not to the map, so the canvas has to find out that the map
    // captures the contact.
    auto deliver = [&f](QEvent::Type type, const QList<Finger> &fingers) {
        QTouchEvent e = f.feed.event(type, fingers);
        f.scene.canvas.deliverEvent(&e);
    };
    deliver(QEvent::TouchBegin, {{1, Qt::TouchPointPressed, {300, 300}}});
    // Two events reach the item here, the held press and this update. The move and the release add
    // one each, which makes the four counted below.
    deliver(QEvent::TouchUpdate, {{1, Qt::TouchPointStationary, {300, 300}}, {2, Qt::TouchPointPressed, {450, 400}}});
    deliver(QEvent::TouchUpdate, {{1, Qt::TouchPointMoved, {290, 300}}, {2, Qt::TouchPointMoved, {470, 400}}});
    deliver(QEvent::TouchEnd, {{1, Qt::TouchPointReleased, {290, 300}}, {2, Qt::TouchPointReleased, {470, 400}}});
    // The held press, then each event once, although two contacts were captured.
    QCOMPARE(f.item->received.size(), 4);
    QCOMPARE(f.item->received.last().type, QEvent::TouchEnd);
    // The map stays where it was, selected.
    QCOMPARE(f.map->center(), QPointF(400, 400));
    QVERIFY(f.scene.canvas.isSelected(f.map.get()));
}

QTEST_MAIN(TestMapRouting)
#include "TestMapRouting.moc"
