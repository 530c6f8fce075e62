// The pointer router of a canvas on its own, with recording shapes as the
// drawing tool and as targets: which tool mode keeps the selection, that
// every contact draws with a tool of its own, and the wheel and double click
// on shapes.

#include "PointerFixture.h"

#include "canvas/PointerRouter.h"

#include <QWheelEvent>

#include <memory>


class TestPointerRouter : public QObject
{
    Q_OBJECT

private slots:
    void toolModeKeepsOrDropsTheSelection_data();
    void toolModeKeepsOrDropsTheSelection();
    void everyContactDrawsWithItsOwnTool();
    void wheelAndDoubleClickReachTheShapeUnderThePointer();
};

void TestPointerRouter::toolModeKeepsOrDropsTheSelection_data()
{
    QTest::addColumn<ToolMode>("mode");
    QTest::addColumn<bool>("kept");
    QTest::newRow("draw") << ToolMode::Draw << false;
    QTest::newRow("erase") << ToolMode::Erase << false;
    QTest::newRow("pick a colour") << ToolMode::PickColor << true;
    QTest::newRow("crop") << ToolMode::Crop << true;
}

void TestPointerRouter::toolModeKeepsOrDropsTheSelection()
{
    QFETCH(ToolMode, mode);
    QFETCH(bool, kept);
    PointerFixture f;
    PointerRouter &router = f.canvas.pointerRouter();
    QCOMPARE(router.toolMode(), ToolMode::Select);
    auto shape = f.box(QRectF(100, 100, 80, 80));
    f.canvas.selectShape(shape, false);

    router.setToolMode(mode);
    QCOMPARE(router.toolMode(), mode);
    QCOMPARE(f.canvas.isSelected(shape.get()), kept);
    // Back to Select keeps whatever is selected.
    f.canvas.selectShape(shape, false);
    router.setToolMode(ToolMode::Select);
    QVERIFY(f.canvas.isSelected(shape.get()));
}

void TestPointerRouter::everyContactDrawsWithItsOwnTool()
{
    PointerFixture f;
    PointerRouter &router = f.canvas.pointerRouter();
    router.setToolMode(ToolMode::Draw);
    QList<std::shared_ptr<RecordingShape>> made;
    router.setToolFactory([&f, &made] {
        auto shape = std::make_shared<RecordingShape>(QRectF(0, 0, 1, 1), &f.canvas);
        shape->keptAfterTap = true;
        made << shape;
        return ShapePtr(shape);
    });

    f.press(1, QPointF(100, 100));
    f.clock.advance(16);
    f.touch(QEvent::TouchUpdate, {{1, Qt::TouchPointStationary, QPointF(100, 100)}, {2, Qt::TouchPointPressed, QPointF(500, 400)}});
    QCOMPARE(router.toolsByContact().size(), 2);
    for (int i = 1; i <= 5; ++i) {
        f.clock.advance(16);
        f.touch(QEvent::TouchUpdate, {{1, Qt::TouchPointMoved, QPointF(100 + i * 10, 100)},
                                      {2, Qt::TouchPointMoved, QPointF(500, 400 + i * 10)}});
    }
    f.touch(QEvent::TouchEnd, {{1, Qt::TouchPointReleased, QPointF(150, 100)}, {2, Qt::TouchPointReleased, QPointF(500, 450)}});

    // Two strokes, each with only its own finger's points, both on the page.
    QVERIFY(router.toolsByContact().isEmpty());
    QCOMPARE(made.size(), 2);
    for (const auto &stroke : made) {
        QVERIFY(stroke->points.size() >= 5);
        const bool first = stroke->points.first() == QPointF(100, 100);
        for (const QPointF &p : stroke->points)
            QCOMPARE(first ? p.y() : p.x(), first ? 100.0 : 500.0);
        QVERIFY(f.page->findShape(stroke.get()));
    }
}

void TestPointerRouter::wheelAndDoubleClickReachTheShapeUnderThePointer()
{
    PointerFixture f;
    PointerRouter &router = f.canvas.pointerRouter();
    auto shape = f.box(QRectF(100, 100, 80, 80));

    QWheelEvent over(QPointF(140, 140), f.canvas.mapToGlobal(QPoint(140, 140)), QPoint(), QPoint(0, 120),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    router.wheel(&over);
    QWheelEvent away(QPointF(700, 600), f.canvas.mapToGlobal(QPoint(700, 600)), QPoint(), QPoint(0, 120),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    router.wheel(&away);
    QCOMPARE(shape->wheels, QVector<double>{120});

    // A double click right after another one (a double tap) is not taken
    // twice.
    f.clock.advance(Canvas::doubleTapGuardMs + 1);
    QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(140, 140), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    router.doubleClick(&click);
    router.doubleClick(&click);
    QCOMPARE(shape->doubleTaps, 1);
    QCOMPARE(router.lastDoubleTapTime(), Clock::nowMs());
}

QTEST_MAIN(TestPointerRouter)
#include "TestPointerRouter.moc"
