/*
 * Checks how a QML scene and the canvas work together: when a frame is rendered on demand, how
 * property writes on a proxy reach the shape behind it, and how frames are counted and shown. The
 * timing tests put a manual clock in place first, so time moves only when they step it and limits
 * can be met to the millisecond. The proxy tests clear the canvas's modified flag before writing,
 * then read the result from the shape and the flag. Frames are counted through the scene window's
 * afterRendering signal.
 */
#include "app/Clock.h"
#include "canvas/Canvas.h"
#include "canvas/FrameCounter.h"
#include "canvas/QuickWidget.h"
#include "document/AnimatedShape.h"
#include "document/Page.h"
#include "tests/canvas/ProbeShape.h"

#include <QAbstractEventDispatcher>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

class TestQmlLayerItems : public QObject
{
    Q_OBJECT

private slots:
    void renderNowIsThrottledFor12Ms();
    void renderNowWithoutPendingUpdateDoesNothing();
    void boundsMovesTheCentreAndOnlyShrinks_data();
    void boundsMovesTheCentreAndOnlyShrinks();
    void angleTurnsAndRepaints();
    void frameCounterAveragesTwoSeconds();
    void frameCounterToggle();
};

namespace {

// Tells a waiting scene update by its trace in the event dispatcher: a timer of 5 ms registered
// for the widget. If that interval changes in the widget, this must change with it, or it will
// report nothing pending.
bool updatePending(QuickWidget &widget)
{
    const auto timers = QAbstractEventDispatcher::instance()->registeredTimers(&widget);
    return std::any_of(timers.cbegin(), timers.cend(), [](const auto &timer) { return timer.interval == 5; });
}

} // namespace

void TestQmlLayerItems::renderNowIsThrottledFor12Ms()
{
    ManualClock clock;
    QuickWidget widget(QUrl(QStringLiteral("qrc:/Root.qml")));
    widget.resize(200, 200);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    QSignalSpy frames(widget.quickWindow(), &QQuickWindow::afterRendering);
    QTRY_VERIFY(frames.count() > 0);
    // The updates caused by showing the widget have to drain first, or they would be mistaken for
    // the one made below.
    QTRY_VERIFY(!updatePending(widget));
    const qint64 lastTimer = widget.lastTimerEventTime();
    // The manual clock has stood still through the waits above, so the last timer event carries
    // the present time and the steps below count from it.
    QCOMPARE(lastTimer, clock.now());

    // given a pending update 11 ms after the last timer event: throttled, nothing
    widget.rootObject()->setX(1);
    QVERIFY(updatePending(widget));
    // From here on no events run, so the timer cannot fire by itself and each new frame comes from
    // renderNow.
    const int before = frames.count();
    clock.advance(11);
    widget.renderNow(true);
    QCOMPARE(frames.count(), before);
    QVERIFY(updatePending(widget));

    // 12 ms after it the frame renders at once
    clock.advance(1);
    widget.renderNow(true);
    QCOMPARE(frames.count(), before + 1);
    // Rendering on demand also restarts the 12 ms span, which is why the next call has to be
    // unthrottled to give a frame.
    QCOMPARE(widget.lastTimerEventTime(), clock.now());
    QVERIFY(!updatePending(widget));

    // unthrottled it renders even right after a timer event
    widget.rootObject()->setX(2);
    widget.renderNow(false);
    QCOMPARE(frames.count(), before + 2);
}

void TestQmlLayerItems::renderNowWithoutPendingUpdateDoesNothing()
{
    QuickWidget widget(QUrl(QStringLiteral("qrc:/Root.qml")));
    widget.resize(100, 100);
    widget.show();
    QSignalSpy frames(widget.quickWindow(), &QQuickWindow::afterRendering);
    QTRY_VERIFY(!updatePending(widget));
    const int before = frames.count();
    // With throttling off, the absence of a pending update is the only thing left to hold the
    // frame back.
    widget.renderNow(false);
    QCOMPARE(frames.count(), before);
}

void TestQmlLayerItems::boundsMovesTheCentreAndOnlyShrinks_data()
{
    QTest::addColumn<QRectF>("bounds");
    QTest::addColumn<QRectF>("expected");
    // the shape is 100 x 50 at (0, 0)
    QTest::newRow("larger: moves, keeps its size") << QRectF(200, 200, 400, 400) << QRectF(350, 375, 100, 50);
    // The width sets the scale: 50 / 100 = 0.5 gives 50 x 25, and centring that on (25, 25) puts
    // the top at 12.5.
    QTest::newRow("narrower: shrinks to fit") << QRectF(0, 0, 50, 50) << QRectF(0, 12.5, 50, 25);
    QTest::newRow("same size: only moves") << QRectF(10, 20, 100, 50) << QRectF(10, 20, 100, 50);
}

void TestQmlLayerItems::boundsMovesTheCentreAndOnlyShrinks()
{
    QFETCH(QRectF, bounds);
    QFETCH(QRectF, expected);
    Canvas canvas;
    auto page = std::make_shared<Page>();
    auto shape = std::make_shared<ProbeShape>(Qt::red, QRectF(0, 0, 100, 50), &canvas);
    page->addShape(shape);
    canvas.setPage(page);
    // Setting up the page may mark the canvas as modified; cleared here, the flag speaks for the
    // proxy's write alone.
    canvas.setModified(false);

    AnimatedShape proxy(shape.get(), nullptr);
    proxy.setProperty("bounds", bounds);
    QCOMPARE(shape->boundingRect(), expected);
    QCOMPARE(proxy.property("bounds").toRectF(), expected);
    // the canvas repainted the shape
    QVERIFY(canvas.isModified());
}

void TestQmlLayerItems::angleTurnsAndRepaints()
{
    Canvas canvas;
    auto page = std::make_shared<Page>();
    auto shape = std::make_shared<ProbeShape>(Qt::red, QRectF(0, 0, 100, 50), &canvas);
    page->addShape(shape);
    canvas.setPage(page);
    canvas.setModified(false);
    AnimatedShape proxy(shape.get(), nullptr);
    proxy.setProperty("angle", 45.0);
    QCOMPARE(shape->angle(), 45.0);
    QCOMPARE(proxy.property("angle").toDouble(), 45.0);
    QVERIFY(canvas.isModified());

    // once the shape is gone, writes do nothing
    AnimatedShape orphan(new ProbeShape(Qt::red, QRectF(0, 0, 10, 10), nullptr), nullptr);
    // The shape is deleted while its proxy lives on; the proxy must notice, ignore the write and
    // read back an empty rectangle.
    delete orphan.shape();
    orphan.setProperty("bounds", QRectF(0, 0, 1, 1));
    QCOMPARE(orphan.property("bounds").toRectF(), QRectF());
}

void TestQmlLayerItems::frameCounterAveragesTwoSeconds()
{
    ManualClock clock;
    FrameCounter counter;
    // right after creation: 0, then one less than the frames counted so far
    counter.tick();
    QCOMPARE(counter.framesPerSecond(), 0);
    counter.tick();
    QCOMPARE(counter.framesPerSecond(), 1);
    counter.tick();
    QCOMPARE(counter.framesPerSecond(), 2);

    // at 60 frames a second, once a full second is counted: about 60
    double t = double(clock.now());
    for (int i = 0; i < 150; ++i) {
        // Time is summed as a double and cut to whole milliseconds only for the clock. Whole steps
        // of 16 ms would make 62.5 frames a second, outside the tolerance of 1.
        t += 1000.0 / 60;
        clock.set(qint64(t));
        counter.tick();
    }
    QVERIFY2(qAbs(counter.framesPerSecond() - 60) <= 1, qPrintable(QString::number(counter.framesPerSecond())));

    // frames older than a second drop out
    clock.advance(5000);
    counter.tick();
    // (about 60 before + 1 now) / 2
    QVERIFY(counter.framesPerSecond() >= 30 && counter.framesPerSecond() <= 31);
}

void TestQmlLayerItems::frameCounterToggle()
{
    // Declared before the canvas, so it is destroyed after the canvas that was given its address.
    QuickWidget widget(QUrl(QStringLiteral("qrc:/Root.qml")));
    Canvas canvas;
    canvas.setQuickWidget(&widget);
    canvas.toggleFrameCounter();
    QQuickItem *counter = canvas.frameCounterItem();
    QVERIFY(qobject_cast<FrameCounter *>(counter));
    QCOMPARE(counter->parentItem(), widget.rootObject());
    QCOMPARE(counter->size(), QSizeF(60, 30));
    // High enough to stack the counter above siblings with a lower z.
    QCOMPARE(counter->z(), 10000.0);
    // The second toggle takes the item away, so the local pointer is not used after it.
    canvas.toggleFrameCounter();
    QCOMPARE(canvas.frameCounterItem(), nullptr);
}

QTEST_MAIN(TestQmlLayerItems)
#include "TestQmlLayerItems.moc"
