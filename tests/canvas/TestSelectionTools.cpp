// The rubber-band tools (selection lasso, crop tool) and the drag controllers
// that shapes hand out for a pan.

#include "PointerFixture.h"

#include "canvas/CropTool.h"
#include "canvas/MoveController.h"
#include "canvas/ScrollController.h"
#include "canvas/Scrollable.h"
#include "canvas/SelectionLasso.h"
#include "canvas/SliderController.h"
#include "canvas/ThumbnailDragDrop.h"
#include "app/MetaTypeRegistry.h"
#include "shapes/media/Video.h"
#include "shapes/structured/Group.h"
#include "shapes/structured/Task.h"
#include "shapes/structured/TaskBoard.h"

#include <QSignalSpy>

#include <cmath>

namespace {

/// A framed shape with scrolling content of fixed extents.
class ScrollingShape : public RecordingShape, public Scrollable
{
public:
    ScrollingShape(QRectF frame, QObject *parent)
        : RecordingShape(frame, parent)
    {
    }
    double scrollOffset() const override { return offset; }
    // Every value is stored and logged as it comes, without clamping, so a test sees exactly what
    // the controller worked out and how often it wrote.
    void setScrollOffset(double value) override { offsets << (offset = value); }
    double contentHeight() const override { return content; }
    double viewportHeight() const override { return viewport; }
    double visibleHeight() const override { return visible; }
    double headerHeight() const override { return header; }
    QPointF mapToContent(QPointF point) const override { return mapToLocal(point); }

    double offset = 0;
    // With these defaults the track is 320 - 20 = 300 and the range is 500 - 300 = 200. The
    // expected offsets in scroll_data() rest on both figures; scroll() replaces only the content
    // and header.
    double content = 500;
    double viewport = 320;
    double visible = 300;
    double header = 20;
    // Every write in order, also one that repeats the current offset. It stays empty when the
    // controller leaves the shape alone.
    QVector<double> offsets;
};

} // namespace

// The tests work at two levels. Some build a tool directly and feed it points, which checks its
// arithmetic alone; others drag or tap through the fixture, which also covers how the canvas picks
// the tool and what it does on release.
class TestSelectionTools : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before the first test function. QSignalSpy can only record arguments whose
    // types the meta-type system knows, so the registration has to come before any spy is set up.
    void initTestCase() { registerSharedPointerTypes(); }
    void lasso_data();
    void lasso();
    void lassoReleaseClearsTheOldSelection();
    void cropAlongARotatedEdge();
    void cropPressAndReleaseUnmovedAndOriginUnset();
    void slider_data();
    void slider();
    void scroll_data();
    void scroll();
    void moveControllerHandsPointsToItsShape();
    void taskBoardAndVideoScrollStrips();
    void thumbnailDropOnGroups();
};

// The shape's outer rect in lasso() spans x 250 to 350 and y 100 to 200. A band ending at x = 300
// covers 50 x 100 of its 100 x 100, exactly half, and that must not select; ending at 301 covers
// 51 x 100 and must.
void TestSelectionTools::lasso_data()
{
    QTest::addColumn<QPointF>("from");
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<bool>("pinned");
    QTest::addColumn<bool>("selected");
    QTest::newRow("exactly half inside") << QPointF(100, 100) << QPointF(300, 300) << false << false;
    QTest::newRow("just over half") << QPointF(100, 100) << QPointF(301, 300) << false << true;
    QTest::newRow("dragged up and left, half") << QPointF(300, 300) << QPointF(100, 100) << false << false;
    QTest::newRow("dragged up and left, over half") << QPointF(301, 300) << QPointF(100, 100) << false << true;
    // The band starts at (1, 1) because a first point of (0, 0) would count as no start at all,
    // see cropPressAndReleaseUnmovedAndOriginUnset().
    QTest::newRow("pinned, fully inside") << QPointF(1, 1) << QPointF(600, 600) << true << false;
}

void TestSelectionTools::lasso()
{
    QFETCH(QPointF, from);
    QFETCH(QPointF, to);
    QFETCH(bool, pinned);
    QFETCH(bool, selected);
    PointerFixture f;
    auto shape = f.box(QRectF(260, 110, 80, 80));
    // x = 300 halves this rect and the frame given above alike, so the half-way rows expect the
    // same answer for either.
    shape->fixedOuter = QRectF(250, 100, 100, 100);
    shape->setPinned(pinned);
    QSignalSpy spy(&f.canvas, &Canvas::shapeSelected);
    SelectionLasso lasso(&f.canvas);
    lasso.addPoint(from, 0);
    lasso.addPoint(QPointF(200, 200), 0);
    lasso.addPoint(to, 0);
    // Only the first and the last point count; (200, 200) leaves no trace. The rect isn't
    // normalized: from (300, 300) to (100, 100) its width and height are -200, yet the selection
    // must still come out right.
    QCOMPARE(lasso.boundingRect(), QRectF(from, to));
    lasso.finish(nullptr);
    QCOMPARE(f.canvas.isSelected(shape.get()), selected);
    QCOMPARE(spy.count(), selected ? 1 : 0);
}

void TestSelectionTools::lassoReleaseClearsTheOldSelection()
{
    PointerFixture f;
    auto a = f.box(QRectF(100, 100, 50, 50));
    auto b = f.box(QRectF(400, 400, 50, 50));
    auto c = f.box(QRectF(500, 400, 50, 50));
    f.canvas.selectShape(a, false);
    // A pan on empty canvas outside the selection draws a lasso.
    f.drag(QPointF(800, 700), QPointF(700, 600), 5, 100);
    QVERIFY(f.canvas.selectedShapes().isEmpty());
    QVERIFY(!f.canvas.selectionLasso());
    f.canvas.selectShape(a, false);
    // This band covers x 380 to 700 and y 380 to 600, so b and c lie wholly inside and a, ending
    // at 150, lies outside. The old selection of a has to be replaced, not added to.
    f.drag(QPointF(700, 600), QPointF(380, 380), 5, 100);
    QCOMPARE(f.canvas.selectedShapes(), (QList<ShapePtr>{b, c}));
}

void TestSelectionTools::cropAlongARotatedEdge()
{
    PointerFixture f;
    auto target = f.box(QRectF(100, 100, 300, 200));
    target->setAngle(30);
    f.canvas.setCropTarget(target);
    f.canvas.setToolMode(ToolMode::Crop);
    const double a = 30 * M_PI / 180;
    const QPointF start(150, 150);
    // The drag runs 200 px along the target's own horizontal edge, ending near (323.2, 250).
    // Measured along the page's axes it would be about 173.2 x 100; measured in the target's
    // turned axes it is 200 x 0, which the checks below expect.
    f.drag(start, start + 200 * QPointF(std::cos(a), std::sin(a)), 5);
    const QRectF crop = f.canvas.cropRect();
    QVERIFY2(qAbs(crop.height()) < 1e-6, qPrintable(QString::number(crop.height())));
    QVERIFY(qAbs(crop.width() - 200) < 1e-6);
    // The size is measured in turned axes, but the corner stays at the pressed point in page
    // coordinates.
    QCOMPARE(crop.topLeft(), start);
    QCOMPARE(f.canvas.cropAngle(), 30.0);
    // The crop drag must not leave its tool behind as a shape on the page.
    QCOMPARE(f.page->shapes(), QList<ShapePtr>{target});
}

void TestSelectionTools::cropPressAndReleaseUnmovedAndOriginUnset()
{
    PointerFixture f;
    auto target = f.box(QRectF(100, 100, 300, 200));
    f.canvas.setCropTarget(target);
    f.canvas.setToolMode(ToolMode::Crop);
    f.tap(QPointF(220, 180));
    // A press without a move still gives a rect, of no size, at the pressed point.
    QCOMPARE(f.canvas.cropRect(), QRectF(220, 180, 0, 0));

    CropTool tool(target, &f.canvas);
    // A start of (0, 0) can't be told from one not yet set, so the next point, (10, 20), becomes
    // the start. The lasso below follows the same rule.
    tool.addPoint(QPointF(0, 0), 0);
    tool.addPoint(QPointF(10, 20), 0);
    tool.addPoint(QPointF(50, 60), 0);
    QCOMPARE(tool.boundingRect(), QRectF(QPointF(10, 20), QPointF(50, 60)));
    SelectionLasso lasso(&f.canvas);
    lasso.addPoint(QPointF(0, 0), 0);
    lasso.addPoint(QPointF(5, 5), 0);
    QCOMPARE(lasso.start(), QPointF(5, 5));
}

// The player spans x 100 to 500, and the value is the share of that width in percent: (200 - 100)
// / 400 gives 25. Points outside are held to 0 or 100.
void TestSelectionTools::slider_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("value");
    QTest::newRow("100 px in") << 200.0 << 25.0;
    QTest::newRow("left of the shape") << 50.0 << 0.0;
    QTest::newRow("right end") << 500.0 << 100.0;
    QTest::newRow("beyond the right end") << 700.0 << 100.0;
}

void TestSelectionTools::slider()
{
    QFETCH(double, x);
    QFETCH(double, value);
    PointerFixture f;
    RecordingShape player(QRectF(100, 100, 400, 300), &f.canvas);
    SliderController slider(&player);
    QSignalSpy spy(&slider, &SliderController::valueChanged);
    slider.addPoint(QPointF(x, 120), 0);
    // Only y differs from the point before, so the value stays the same, but the signal has to
    // come again.
    slider.addPoint(QPointF(x, 130), 0);
    QCOMPARE(spy.count(), 2); // also when unchanged
    QCOMPARE(spy.at(1).at(0).toDouble(), value);
    QCOMPARE(slider.boundingRect(), player.boundingRect());
}

void TestSelectionTools::scroll_data()
{
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<bool>("inverted");
    QTest::addColumn<double>("content");
    QTest::addColumn<double>("header");
    QTest::addColumn<QPointF>("drag");
    QTest::addColumn<QVector<double>>("offsets");
    // Track 320 - 20 = 300: 30 px move the content by 30 x 500 / 300 = 50.
    QTest::newRow("30 px down") << true << false << 500.0 << 20.0 << QPointF(0, 30) << QVector<double>{50};
    // 900 px would scroll by 900 x 500 / 300 = 1500, far beyond the range of 200.
    QTest::newRow("far down stops at the range") << true << false << 500.0 << 20.0 << QPointF(0, 900)
                                                 << QVector<double>{200};
    // The offset is already 0 here, and the row still expects one write of 0: the controller
    // doesn't skip unchanged values.
    QTest::newRow("up stops at 0") << true << false << 500.0 << 20.0 << QPointF(0, -30) << QVector<double>{0};
    // Inverted offsets run from -200 to 0, so the same 30 px to the left give -50.
    QTest::newRow("inverted to the left") << false << true << 500.0 << 20.0 << QPointF(-30, 0)
                                          << QVector<double>{-50};
    QTest::newRow("inverted to the right stops at 0") << false << true << 500.0 << 20.0 << QPointF(30, 0)
                                                      << QVector<double>{0};
    QTest::newRow("inverted far left stops at -range") << false << true << 500.0 << 20.0 << QPointF(-900, 0)
                                                       << QVector<double>{-200};
    // Content of 300 just fills the visible 300. The empty list means that nothing is written, not
    // even a 0.
    QTest::newRow("no range") << true << false << 300.0 << 20.0 << QPointF(0, 30) << QVector<double>{};
    // A header of 320 leaves a track of 320 - 320 = 0, and the distance can't be divided by that;
    // again no write is expected.
    QTest::newRow("no track") << true << false << 500.0 << 320.0 << QPointF(0, 30) << QVector<double>{};
}

void TestSelectionTools::scroll()
{
    QFETCH(bool, vertical);
    QFETCH(bool, inverted);
    QFETCH(double, content);
    QFETCH(double, header);
    QFETCH(QPointF, drag);
    QFETCH(QVector<double>, offsets);
    PointerFixture f;
    ScrollingShape board(QRectF(100, 100, 400, 320), &f.canvas);
    board.content = content;
    board.header = header;
    const QPointF start(300, 250);
    ScrollController controller(&board, start, vertical, inverted);
    // Each step starts again from the press: a detour changes nothing.
    controller.addPoint(start + QPointF(drag.x() / 2, drag.y() / 2) + QPointF(7, 7), 0);
    // Only the log is emptied; the board keeps the offset the detour gave it. In the first row
    // that is 22 x 500 / 300, about 36.7, and the next point must still give 50, not 50 on top of
    // it.
    board.offsets.clear();
    controller.addPoint(start + drag, 0);
    QCOMPARE(board.offsets, offsets);
    QCOMPARE(controller.boundingRect(), board.boundingRect());
}

void TestSelectionTools::taskBoardAndVideoScrollStrips()
{
    PointerFixture f;
    auto board = std::make_shared<TaskBoard>(&f.canvas);
    board->setCenter(QPointF(300, 250));
    board->setSize(QSizeF(400, 300)); // x 100..500, y 100..400
    f.page->addShape(board);
    // Content shorter than the columns: nothing to scroll, the pan moves it.
    QVERIFY(!board->interactionTool(QPointF(490, 200), board));
    // All four cards go into one column, so that column alone makes the content taller than the
    // 245 px it shows in.
    for (int i = 0; i < 4; ++i)
        board->insertTask(1, -1, std::make_shared<Task>(&f.canvas));
    QCOMPARE(board->contentHeight(), 500.0); // four slots of 120 + 5
    QVERIFY(!board->interactionTool(QPointF(300, 200), board));
    // The strip reaches past the board's right edge at x = 500, so a pan from 15 px outside still
    // scrolls.
    QVERIFY(board->interactionTool(QPointF(515, 200), board));
    f.canvas.selectShape(board, false);
    f.drag(QPointF(490, 200), QPointF(490, 260), 6);
    // Track 300 - 55: 60 px scroll the content by 60 x 500 / 245, at most 255.
    QCOMPARE(board->scrollOffset(), 60.0 * 500 / 245);
    // The board stayed in place, so the pan went to the scroll strip instead of moving the shape.
    QCOMPARE(board->boundingRect().center(), QPointF(300, 250));
    QVERIFY(board->takesChildrenWhenLocked());

    Video video(QString(), &f.canvas);
    video.setCenter(QPointF(300, 250));
    video.setSize(QSizeF(400, 300));
    video.setContentExtent(600);
    QVERIFY(!video.interactionTool(QPointF(300, 200), nullptr));
    // The video ends at y = 400; its strip is taken 20 px below that and scrolls sideways.
    std::shared_ptr<Tool> strip = video.interactionTool(QPointF(300, 420), nullptr);
    QVERIFY(strip);
    strip->addPoint(QPointF(330, 420), 0);
    QCOMPARE(video.scrollOffset(), 0.0); // inverted: 0 at most
    // The distance counts from the press at x = 300, not from the last point at 330, which would
    // make it 90 px and -135.
    strip->addPoint(QPointF(240, 420), 0);
    QCOMPARE(video.scrollOffset(), -90.0); // 60 x 600 / 400
}

void TestSelectionTools::moveControllerHandsPointsToItsShape()
{
    PointerFixture f;
    RecordingShape board(QRectF(100, 100, 400, 300), &f.canvas);
    MoveController controller(&board);
    QSignalSpy moved(&controller, &MoveController::positionChanged);
    QSignalSpy done(&controller, &MoveController::done);
    controller.addPoint(QPointF(150, 160), 0);
    controller.finish(nullptr);
    QCOMPARE(moved.count(), 1);
    // The point is passed on as it came, not as an offset from the shape's centre or corner.
    QCOMPARE(moved.at(0).at(0).toPointF(), QPointF(150, 160));
    QCOMPARE(done.count(), 1);
}

void TestSelectionTools::thumbnailDropOnGroups()
{
    PointerFixture f;
    auto card = f.box(QRectF(100, 100, 100, 100));
    auto accepting = std::make_shared<Group>(&f.canvas);
    accepting->setCenter(QPointF(500, 200));
    accepting->setSize(QSizeF(200, 200));
    // Only this group lists the card. The other one has no accepted shapes, so the same card
    // counts as wrong there.
    accepting->setAcceptedShapes({card});
    f.page->addShape(accepting);
    auto refusing = std::make_shared<Group>(&f.canvas);
    refusing->setCenter(QPointF(500, 600));
    refusing->setSize(QSizeF(200, 200));
    f.page->addShape(refusing);
    f.canvas.setActivityRunning(true);

    // A pan on the card drags its thumbnail; the card stays.
    for (int i = 0; i < 2; ++i) {
        f.clock.advance(1000);
        f.drag(QPointF(150, 150), QPointF(500, 200));
    }
    QCOMPARE(card->boundingRect().center(), QPointF(150, 150));
    // Two drops of the same card on the accepting group count as one correct answer.
    QCOMPARE(f.canvas.correctAnswers(), 1);
    QCOMPARE(f.canvas.wrongAnswers(), 0);
    for (int i = 0; i < 2; ++i) {
        f.clock.advance(1000);
        f.drag(QPointF(150, 150), QPointF(500, 600));
    }
    QCOMPARE(f.canvas.correctAnswers(), 1);
    QCOMPARE(f.canvas.wrongAnswers(), 2);
    // Each wrong drop counts, so there are two wrong answers, but the group lists the card once.
    // The correct answer from before stays.
    QCOMPARE(refusing->wrongShapes(), QList<ShapePtr>{card});
    QVERIFY(!f.canvas.panTool());

    ThumbnailDragDrop tool(card, &f.canvas);
    tool.addPoint(QPointF(40, 50), 0);
    // The last point is the top left corner of the thumbnail's rect, which measures 200 x 200
    // although the card is 100 x 100.
    QCOMPARE(tool.boundingRect(), QRectF(40, 50, 200, 200));
}

QTEST_MAIN(TestSelectionTools)
#include "TestSelectionTools.moc"
