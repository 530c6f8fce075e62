// Pointer routing outside select mode: one tool per contact with its ink
// width, taps while drawing, stroke grouping, drop targets, the view
// transform, the wheel and the double click.

#include "PointerFixture.h"

#include "canvas/ColorPicker.h"
#include "canvas/Eraser.h"
#include "canvas/TextEditorCount.h"
#include "document/AnnotateCommand.h"
#include "shapes/ink/Line.h"
#include "shapes/ink/Scribble.h"
#include "shapes/structured/Group.h"

#include <QScreen>
#include <QWheelEvent>

#include <cmath>

namespace {

/// A container whose control button is a fixed square, counting its taps.
class ButtonContainer : public Container
{
public:
    // Takes the frame apart into centre and size for the base class and keeps the button as given.
    // The two are independent, so a test can place the button outside the frame.
    ButtonContainer(QRectF frame, QRectF button, QObject *parent)
        : Container(parent)
        , m_button(button)
    {
        setCenter(frame.center());
        setSize(frame.size());
    }
    bool isOverControlButton(QPointF point) const override { return m_button.contains(point); }
    // Only records the point. Returning true reports the tap as handled, and the shape passed
    // along is ignored.
    bool tap(QPointF point, ShapePtr) override
    {
        taps << point;
        return true;
    }
    // Points in the order the taps came. Tests compare the whole list, so a second tap for one
    // gesture fails them as well.
    QVector<QPointF> taps;

private:
    QRectF m_button;
};

} // namespace

// QtTest runs each private slot as a test and feeds it the rows of the slot of the same name
// ending in _data. Each test builds its own PointerFixture, so canvas, page, document and clock
// start fresh and no test relies on the one before.
class TestCanvasPointer : public QObject
{
    Q_OBJECT

private slots:
    void inkWidth_data();
    void inkWidth();
    void twoFingersDrawTwoStrokes();
    void liftingOneFingerKeepsTheOtherFingersInk();
    void releaseClearsOnlyTheStrokesBand();
    void releasedStrokeShowsWhatAWholeRepaintShows();
    void fingersFarApartRepaintOnlyWhereTheyDraw();
    void lineRepaintsItsBandNotItsRectangle();
    void stationaryContactIsNeitherDrawnNorFinished();
    void noToolWhileTextIsEditedOrOnTheFocusedButton();
    void noToolWithoutFactoryAndCropWithoutTargetDraws();
    void pressNotesWhetherThePageHoldsAGroup();
    void newToolsTakeTheDrawingStyle();
    void eraserAndColourPickerModes();
    void tapOnSelectedShapeInDrawMode_data();
    void tapOnSelectedShapeInDrawMode();
    void tapOnEmptyCanvasDeselects();
    void pressAndReleaseOnFocusedButtonAreATap();
    void strokeGrouping_data();
    void strokeGrouping();
    void groupingIsOneUndoStepAndAThirdStrokeJoins();
    // A stroke drawn right after the last one was undone stays a stroke
    // of its own: the undone one does not come back inside a group.
    void undoneStrokeIsNotGroupedBack();
    void focusedContainerTakesAnnotationsUngrouped();
    void dropTargets();
    void dragLeaveAndRefusedDrop();
    void viewTransformForToolsWheelAndDoubleClick();
    void wheelReachesOnlyTheShapeUnderIt();
    void doubleClickGuard();

private:
    /// A factory of RecordingShapes that remembers what it made.
    static Canvas::ToolFactory recorder(PointerFixture &f, QList<std::shared_ptr<RecordingShape>> &made,
                                        bool keptAfterTap = true, bool stroke = false)
    {
        // The fixture and the list are captured by reference and must outlive every call of the
        // factory; the two flags are copied. Since the list shares ownership, a shape can still be
        // inspected after the canvas has dropped it, and made[i] is the tool of the i-th contact
        // that was given one.
        return [&f, &made, keptAfterTap, stroke]() -> ShapePtr {
            auto shape = std::make_shared<RecordingShape>(QRectF(), &f.canvas);
            shape->keptAfterTap = keptAfterTap;
            shape->stroke = stroke;
            made << shape;
            return shape;
        };
    }
};

// The rows fit a factor of 4 * seconds / distance, held within limits. The slow contact gives 4 *
// 0.5 / 2 = 1.0. The fast one would give 4 * 0.01 / 500 = 0.00008 and is held at 0.4. An unmoved
// contact has no distance to divide by and is expected at 1.6. With no time passed, 0.1 s stands
// in, giving about 1.33.
void TestCanvasPointer::inkWidth_data()
{
    QTest::addColumn<qint64>("ms");        // from the press to the move
    QTest::addColumn<double>("distance");  // px of the move
    QTest::addColumn<double>("factor");    // of the line width
    QTest::newRow("unmoved contact") << qint64(100) << 0.0 << 1.6;
    QTest::newRow("fast contact") << qint64(10) << 500.0 << 0.4;
    QTest::newRow("slow contact") << qint64(500) << 2.0 << 1.0;
    QTest::newRow("same millisecond uses 0.1 s") << qint64(0) << 0.3 << 4.0 * 0.1 / 0.3;
}

// The press must pass on the plain line width, here 10, since there is no speed yet; only the move
// carries the factor. The tolerance is there because a factor such as 4 * 0.1 / 0.3 has no exact
// binary value.
void TestCanvasPointer::inkWidth()
{
    QFETCH(qint64, ms);
    QFETCH(double, distance);
    QFETCH(double, factor);
    PointerFixture f;
    QList<std::shared_ptr<RecordingShape>> made;
    f.canvas.setLineWidth(10);
    f.canvas.setToolMode(ToolMode::Draw);
    f.canvas.setToolFactory(recorder(f, made));
    f.press(1, QPointF(100, 100));
    // The fixture's clock moves only by hand here, so the speed of the contact does not depend on
    // how fast the test runs.
    f.clock.advance(ms);
    f.move(1, QPointF(100 + distance, 100));
    QCOMPARE(made.size(), 1);
    QCOMPARE(made[0]->widths.size(), 2);
    QCOMPARE(made[0]->widths[0], 10.0);
    QVERIFY2(qAbs(made[0]->widths[1] - 10 * factor) < 1e-9, qPrintable(QString::number(made[0]->widths[1])));
}

// The second finger lands while the first is already down, so its press arrives inside a
// TouchUpdate and not in a TouchBegin. Each contact must still get a tool of its own.
void TestCanvasPointer::twoFingersDrawTwoStrokes()
{
    PointerFixture f;
    QList<std::shared_ptr<RecordingShape>> made;
    f.canvas.setToolMode(ToolMode::Draw);
    f.canvas.setToolFactory(recorder(f, made));
    f.touch(QEvent::TouchBegin, {{1, Qt::TouchPointPressed, {100, 100}}});
    f.touch(QEvent::TouchUpdate, {{1, Qt::TouchPointStationary, {100, 100}}, {2, Qt::TouchPointPressed, {400, 100}}});
    f.clock.advance(20);
    f.touch(QEvent::TouchUpdate, {{1, Qt::TouchPointMoved, {150, 120}}, {2, Qt::TouchPointMoved, {450, 120}}});
    f.clock.advance(20);
    f.touch(QEvent::TouchUpdate, {{1, Qt::TouchPointReleased, {160, 130}}, {2, Qt::TouchPointStationary, {450, 120}}});
    QCOMPARE(made.size(), 2);
    QCOMPARE(made[0]->finishes, 1);
    QCOMPARE(made[1]->finishes, 0);
    // A stroke joins the page when its own contact lifts, so the page holds the first stroke alone
    // while the second is still among the tools by contact.
    QCOMPARE(f.page->shapes(), QList<ShapePtr>{made[0]});
    QCOMPARE(f.canvas.toolsByContact().keys(), QList<int>{2});
    f.touch(QEvent::TouchEnd, {{2, Qt::TouchPointReleased, {470, 130}}});
    QCOMPARE(made[1]->finishes, 1);
    QCOMPARE(f.page->shapes().size(), 2);
    QVERIFY(f.canvas.toolsByContact().isEmpty());
}

namespace {

// Whether a pixel of the canvas's own picture holds ink (dark on white).
bool inked(const QImage &image, int x, int y)
{
    // White reads as 255 and black as 0. With the limit at 100, a pixel only half covered by black
    // on white, about 127, does not count as ink.
    return qGray(image.pixel(x, y)) < 100;
}

// Sets up real Scribbles instead of RecordingShapes, for tests that look at pixels. Opaque black
// and a width of 6 keep the middle of a stroke well below the limit in inked().
void inkWithScribbles(PointerFixture &f)
{
    Canvas *canvas = &f.canvas;
    f.canvas.setToolMode(ToolMode::Draw);
    f.canvas.setLineWidth(6);
    f.canvas.setLineColor(Qt::black);
    f.canvas.setLineAlpha(255);
    // The closure copies the canvas pointer, not a reference to a local, so it stays valid after
    // this helper returns, for as long as the fixture lives.
    f.canvas.setToolFactory([canvas]() -> ShapePtr { return std::make_shared<Scribble>(canvas); });
}

} // namespace

void TestCanvasPointer::liftingOneFingerKeepsTheOtherFingersInk()
{
    // given two fingers drawing crossing strokes (no QML layer)
    PointerFixture f;
    inkWithScribbles(f);
    f.canvas.show();
    f.touch(QEvent::TouchBegin, {{1, Qt::TouchPointPressed, {100, 200}}, {2, Qt::TouchPointPressed, {200, 100}}});
    // After 20 steps finger 1 has gone along y = 200 to (300, 200) and finger 2 along x = 200 to
    // (200, 180). The pixels checked below lie on these two paths.
    for (int i = 1; i <= 20; ++i) {
        f.clock.advance(16);
        f.touch(QEvent::TouchUpdate, {{1, Qt::TouchPointMoved, {100.0 + 10 * i, 200}},
                                      {2, Qt::TouchPointMoved, {200, 100.0 + 4 * i}}});
    }

    // when the first finger lifts and the second draws on
    f.touch(QEvent::TouchUpdate, {{1, Qt::TouchPointReleased, {300, 200}}, {2, Qt::TouchPointStationary, {200, 180}}});
    QImage image = f.canvas.grab().toImage();

    // then the second stroke's ink so far still shows beside the first, finished stroke
    QVERIFY(inked(image, 250, 200));
    QVERIFY(inked(image, 200, 120));
    QVERIFY(inked(image, 200, 170));
    // The second finger draws on after the first stroke was finished. Its early ink at (200, 120)
    // must survive this partial repaint, and then its own release.
    f.clock.advance(16);
    f.touch(QEvent::TouchUpdate, {{2, Qt::TouchPointMoved, {200, 190}}});
    image = f.canvas.grab().toImage();
    QVERIFY(inked(image, 200, 120));
    f.touch(QEvent::TouchEnd, {{2, Qt::TouchPointReleased, {200, 190}}});
    image = f.canvas.grab().toImage();
    QVERIFY(inked(image, 200, 120));
    QVERIFY(inked(image, 250, 200));
    QVERIFY(f.canvas.toolsByContact().isEmpty());
}

namespace {

// Collects the region of every paint event of the widget it filters.
struct PaintSpy : QObject {
    // Not owned. The region only grows, so a test that wants to measure one step needs a fresh
    // region or must install the filter just before that step.
    QRegion *region;
    int paints = 0;
    explicit PaintSpy(QRegion *r) : region(r) {}
    // Returning false lets the event go on to the widget, so it still paints as usual while being
    // watched.
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint) {
            ++paints;
            *region += static_cast<QPaintEvent *>(e)->region();
        }
        return false;
    }
};

} // namespace

void TestCanvasPointer::releaseClearsOnlyTheStrokesBand()
{
    // given a long diagonal stroke (no QML layer)
    PointerFixture f;
    inkWithScribbles(f);
    f.canvas.show();
    // The first exposure paints the window. Waiting for it here keeps that paint from mixing with
    // the repaints measured later.
    QVERIFY(QTest::qWaitForWindowExposed(&f.canvas));
    QWidget *canvas = &f.canvas;
    QRegion repainted;
    PaintSpy spy(&repainted);
    f.press(1, QPointF(50, 50));
    // 200 steps of 3 px each way, from (50, 50) to (650, 650). A diagonal has the largest bounding
    // rectangle for its ink, which makes a band easy to tell from a rectangle.
    for (int i = 1; i <= 200; ++i) {
        f.clock.advance(8);
        f.move(1, QPointF(50 + 3 * i, 50 + 3 * i));
    }

    // when it is lifted (and the worker that paints it into the buffer is done)
    canvas->installEventFilter(&spy);
    // The filter goes on after the last move, so the region holds what the release and its worker
    // repaint, and nothing from the drawing itself.
    f.release(1, QPointF(650, 650));
    // The worker finishes on its own time. QTRY_VERIFY keeps the event loop running while it
    // waits, so that queued events and paints are delivered.
    QTRY_VERIFY(!f.canvas.releaseInkPending());
    // Has to come before grab(), which paints the whole widget and would add all of it to the
    // region.
    canvas->removeEventFilter(&spy);

    // then the repaint covered the stroke's band, not its whole rectangle,
    // and the finished stroke shows along its path
    QVERIFY(repainted.contains(QPoint(350, 350)));
    // Both points lie inside the stroke's bounding square but near the corners the diagonal does
    // not touch. A repaint of the whole rectangle would contain them.
    QVERIFY(!repainted.contains(QPoint(600, 100)));
    QVERIFY(!repainted.contains(QPoint(100, 600)));
    const QImage image = canvas->grab().toImage();
    // Samples the path every 20 px, so a piece missing in the middle of the finished stroke is
    // found and the message names its position.
    for (int p = 60; p <= 640; p += 20)
        QVERIFY2(inked(image, p, p), qPrintable(QString::number(p)));
}

void TestCanvasPointer::releasedStrokeShowsWhatAWholeRepaintShows()
{
    // given a resting stroke and a curved one drawn across it (no QML
    // layer), so that the release repaints a band of many rectangles over
    // resting ink
    PointerFixture f;
    inkWithScribbles(f);
    f.canvas.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.canvas));
    f.press(1, QPointF(100, 300));
    for (int i = 1; i <= 100; ++i) {
        f.clock.advance(8);
        f.move(1, QPointF(100 + 5 * i, 300));
    }
    f.release(1, QPointF(600, 300));
    // Far beyond the 8 s at which strokeGrouping() expects strokes to stay apart, so the curve is
    // not joined with the resting stroke.
    f.clock.advance(20000);
    QWidget *canvas = &f.canvas;
    QRegion repainted;
    PaintSpy spy(&repainted);
    f.press(2, QPointF(350, 100));
    // The angle runs from 0.01 to 3.0 radians on a circle of radius 200 about (350, 300): from the
    // top, through (550, 300), where it crosses the resting stroke, to about (378, 498). A curve
    // needs a band of many small rectangles.
    for (int i = 1; i <= 300; ++i) {
        f.clock.advance(8);
        const double a = i * 0.01;
        f.move(2, QPointF(350 + 200 * std::sin(a), 300 - 200 * std::cos(a)));
    }

    // when it is lifted: while a worker paints it into the buffer its live
    // ink shows it
    canvas->installEventFilter(&spy);
    f.release(2, QPointF(350 + 200 * std::sin(3.0), 300 - 200 * std::cos(3.0)));
    // Asked straight after the release, before the event loop runs again, so the worker's result
    // cannot have been taken over yet. The next check depends on this state.
    QVERIFY(f.canvas.releaseInkPending());
    QScreen *screen = QGuiApplication::primaryScreen();
    // Reads the pixels from the screen, because grab() on the widget would paint it anew and hide
    // what the window really shows at this moment. The point is the one at a = 0.5: 350 + 200 *
    // 0.479 = 446 and 300 - 200 * 0.878 = 124.
    QVERIFY(inked(screen->grabWindow(canvas->winId()).toImage(), 446, 124));
    QTRY_VERIFY(!f.canvas.releaseInkPending());
    canvas->removeEventFilter(&spy);
    // Must be taken before the repaint() below, since it records the result of the partial
    // repaints alone.
    const QImage shown = screen->grabWindow(canvas->winId()).toImage();

    // then the live layer is empty again and the window shows, pixel for
    // pixel, what a repaint of the whole canvas shows: both strokes from the
    // buffer
    QVERIFY(repainted.rectCount() > 1);
    // The live layer has to be empty by now. Ink left in it would be drawn on top of the same
    // stroke in the buffer.
    const QImage live = f.canvas.interactionImage();
    QImage empty(live.size(), live.format());
    empty.fill(Qt::transparent);
    QVERIFY(live == empty);
    // repaint() paints the whole widget at once instead of queueing an update, so the next screen
    // grab already has the result.
    canvas->repaint();
    const QImage whole = screen->grabWindow(canvas->winId()).toImage();
    // Two null images compare equal, so without this check a screen grab that failed twice would
    // pass the comparison.
    QVERIFY(!shown.isNull());
    QCOMPARE(shown, whole);
    QVERIFY(inked(shown, 446, 124)); // the arc at a = 0.5
    QVERIFY(inked(shown, 150, 300));
}

void TestCanvasPointer::fingersFarApartRepaintOnlyWhereTheyDraw()
{
    // given two fingers drawing in opposite corners (no QML layer)
    PointerFixture f;
    inkWithScribbles(f);
    f.canvas.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.canvas));
    f.touch(QEvent::TouchBegin, {{1, Qt::TouchPointPressed, {100, 100}}, {2, Qt::TouchPointPressed, {850, 650}}});
    f.clock.advance(16);
    // A first move before the spy is installed, so that the measured move continues two strokes
    // that already have ink.
    f.touch(QEvent::TouchUpdate, {{1, Qt::TouchPointMoved, {120, 110}}, {2, Qt::TouchPointMoved, {870, 640}}});

    // when both move in one event
    QRegion repainted;
    PaintSpy spy(&repainted);
    f.canvas.installEventFilter(&spy);
    f.clock.advance(16);
    f.touch(QEvent::TouchUpdate, {{1, Qt::TouchPointMoved, {140, 120}}, {2, Qt::TouchPointMoved, {890, 630}}});
    // Removed right after the touch, so a paint put off until later would not be counted and the
    // count below would be 0. It also keeps the grab() at the end out of the region.
    f.canvas.removeEventFilter(&spy);

    // then the widget is painted once, around each finger and not between
    QCOMPARE(spy.paints, 1);
    // The midpoint of the first finger's last step, from (120, 110) to (140, 120). The next point
    // is the same for the second finger, from (870, 640) to (890, 630).
    QVERIFY(repainted.contains(QPoint(130, 115)));
    QVERIFY(repainted.contains(QPoint(880, 635)));
    // Lies between the fingers. It would be covered if the two dirty areas were merged into one
    // bounding rectangle.
    QVERIFY(!repainted.contains(QPoint(500, 375)));
    QVERIFY(inked(f.canvas.grab().toImage(), 130, 115));
    f.touch(QEvent::TouchEnd, {{1, Qt::TouchPointReleased, {140, 120}}, {2, Qt::TouchPointReleased, {890, 630}}});
}

void TestCanvasPointer::lineRepaintsItsBandNotItsRectangle()
{
    // given a line drawn across the canvas (painted whole at every point)
    PointerFixture f;
    Canvas *canvas = &f.canvas;
    f.canvas.setToolMode(ToolMode::Draw);
    f.canvas.setLineWidth(4);
    f.canvas.setLineColor(Qt::black);
    f.canvas.setToolFactory([canvas]() -> ShapePtr { return std::make_shared<Line>(false, canvas); });
    f.canvas.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.canvas));
    f.press(1, QPointF(100, 100));
    f.clock.advance(16);
    f.move(1, QPointF(800, 600));
    // Shows that the middle of the first line really is in the live layer. Without this, finding
    // the same pixel empty later would prove nothing.
    QVERIFY(qAlpha(f.canvas.interactionImage().pixel(450, 350)) > 0);

    // when its end moves on
    QRegion repainted;
    PaintSpy spy(&repainted);
    f.canvas.installEventFilter(&spy);
    f.clock.advance(16);
    // The start stays at (100, 100), so the line turns from a slope with its middle at (450, 350)
    // to a horizontal with its middle at (450, 100).
    f.move(1, QPointF(800, 100));
    f.canvas.removeEventFilter(&spy);

    // then the old line left the live layer and the new one is in it, and
    // only their bands were painted, not the rectangle around them
    const QImage live = f.canvas.interactionImage();
    QCOMPARE(qAlpha(live.pixel(450, 350)), 0);
    QVERIFY(qAlpha(live.pixel(450, 100)) > 0);
    // The old band must be painted too, though nothing is drawn there any more; otherwise the old
    // line would stay on the widget.
    QVERIFY(repainted.contains(QPoint(450, 350)));
    QVERIFY(repainted.contains(QPoint(450, 100)));
    // Both points lie in the rectangle from (100, 100) to (800, 600) but off the lines. At x = 700
    // the old line is at about y = 529 and the new one at 100, so (700, 250) is in the open wedge
    // between them.
    QVERIFY(!repainted.contains(QPoint(150, 550)));
    QVERIFY(!repainted.contains(QPoint(700, 250)));
    const QImage shown = f.canvas.grab().toImage();
    QVERIFY(inked(shown, 450, 100));
    QVERIFY(!inked(shown, 450, 350));
    f.release(1, QPointF(800, 100));
}

// A touch event lists all contacts, also those that did nothing. Finger 1 is reported as
// stationary twice, once beside a move and once beside a release of finger 2, and neither may
// reach its tool.
void TestCanvasPointer::stationaryContactIsNeitherDrawnNorFinished()
{
    PointerFixture f;
    QList<std::shared_ptr<RecordingShape>> made;
    f.canvas.setToolMode(ToolMode::Draw);
    f.canvas.setToolFactory(recorder(f, made));
    f.touch(QEvent::TouchBegin, {{1, Qt::TouchPointPressed, {100, 100}}, {2, Qt::TouchPointPressed, {400, 100}}});
    f.clock.advance(20);
    f.touch(QEvent::TouchUpdate, {{1, Qt::TouchPointStationary, {100, 100}}, {2, Qt::TouchPointMoved, {420, 100}}});
    f.touch(QEvent::TouchUpdate, {{1, Qt::TouchPointStationary, {100, 100}}, {2, Qt::TouchPointReleased, {430, 100}}});
    QCOMPARE(made.size(), 2);
    // Just the press. A stationary report must not add the same point again, nor must the other
    // finger's release finish this stroke.
    QCOMPARE(made[0]->points.size(), 1);
    QCOMPARE(made[0]->finishes, 0);
    // Press, move and release each add a point, so the place where the contact lifts belongs to
    // the stroke.
    QCOMPARE(made[1]->points.size(), 3);
    QCOMPARE(made[1]->finishes, 1);
}

void TestCanvasPointer::noToolWhileTextIsEditedOrOnTheFocusedButton()
{
    PointerFixture f;
    QList<std::shared_ptr<RecordingShape>> made;
    f.canvas.setToolMode(ToolMode::Draw);
    f.canvas.setToolFactory(recorder(f, made));
    // The functions take no canvas, so the note of an open editor is not tied to this fixture. It
    // has to be taken back below, or the second half of this test would find no tool for the wrong
    // reason.
    noteTextEditorOpened();
    f.drag(QPointF(100, 100), QPointF(200, 200));
    noteTextEditorClosed();
    QVERIFY(made.isEmpty());
    QVERIFY(f.page->shapes().isEmpty());

    // The button spans y 470 to 500, just above the frame that begins at 500, so a press on it is
    // not a press inside the container.
    auto container = std::make_shared<ButtonContainer>(QRectF(500, 500, 200, 200), QRectF(500, 470, 30, 30), &f.canvas);
    f.page->addShape(container);
    f.page->setFocusedContainer(container);
    // Starts on the button and ends inside the container. Where the contact was pressed decides,
    // so even the part over the container draws nothing.
    f.drag(QPointF(510, 480), QPointF(600, 600));
    QVERIFY(made.isEmpty());
    QVERIFY(container->children().isEmpty());
}

void TestCanvasPointer::noToolWithoutFactoryAndCropWithoutTargetDraws()
{
    PointerFixture f;
    f.canvas.setToolMode(ToolMode::Draw);
    f.drag(QPointF(100, 100), QPointF(200, 200));
    QVERIFY(f.page->shapes().isEmpty());
    // A factory may also return null. That must act like having no factory: the contact gets no
    // tool and the page stays empty.
    f.canvas.setToolFactory([]() -> ShapePtr { return nullptr; });
    f.drag(QPointF(100, 100), QPointF(200, 200));
    QVERIFY(f.page->shapes().isEmpty());

    QList<std::shared_ptr<RecordingShape>> made;
    f.canvas.setToolFactory(recorder(f, made));
    // There is nothing on the page to crop, so the contact falls back to the factory's tool and
    // the stroke is kept as in draw mode.
    f.canvas.setToolMode(ToolMode::Crop);
    f.drag(QPointF(100, 100), QPointF(200, 200));
    QCOMPARE(made.size(), 1);
    QCOMPARE(f.page->shapes(), QList<ShapePtr>{made[0]});
}

void TestCanvasPointer::pressNotesWhetherThePageHoldsAGroup()
{
    // given a page shown with a group on it
    auto group = std::make_shared<Group>(nullptr);
    auto other = std::make_shared<Group>(nullptr);
    auto onShownPage = std::make_shared<Page>();
    onShownPage->addShape(group);
    PointerFixture f;
    f.canvas.setToolMode(ToolMode::Draw);
    f.canvas.setPage(onShownPage);
    // One press and release, then the flag. No tool factory is set, so the press leaves no shape
    // and the page changes only through the calls below.
    const auto pressed = [&f]() {
        f.press(1, QPointF(100, 100));
        f.release(1, QPointF(100, 100));
        return f.canvas.pageHasGroup();
    };

    // then a press notes it, and follows groups added and removed later
    QVERIFY(pressed());
    onShownPage->addShape(other);
    // The other group came before this one went, so the page still holds a group. A flag merely
    // cleared whenever a group is removed would be wrong here.
    onShownPage->removeShape(group);
    QVERIFY(pressed());
    onShownPage->removeShape(other);
    QVERIFY(!pressed());
    // Replaces the whole list in one call, so groups must be noticed on this way in as well as
    // through addShape().
    onShownPage->setShapes({group, other}, false);
    QVERIFY(pressed());
    // and another page without one is known as such
    f.canvas.setPage(f.page);
    // The answer belongs to the page shown, so it must not be carried over from the page before,
    // nor be lost when that page comes back.
    QVERIFY(!pressed());
    f.canvas.setPage(onShownPage);
    QVERIFY(pressed());
}

void TestCanvasPointer::newToolsTakeTheDrawingStyle()
{
    PointerFixture f;
    Canvas *canvas = &f.canvas;
    f.canvas.setToolMode(ToolMode::Draw);
    f.canvas.setLineStyle(3);
    f.canvas.setLineWidth(7);
    f.canvas.setLineColor(Qt::red);
    f.canvas.setLineAlpha(100);
    f.canvas.setToolFactory([canvas]() -> ShapePtr { return std::make_shared<Scribble>(canvas); });
    f.press(1, QPointF(100, 100));
    // Looked up while the contact is down, because a tool leaves this map on release. value()
    // gives a null pointer for an unknown contact, which the check below catches.
    const auto stroke = std::dynamic_pointer_cast<Scribble>(f.canvas.toolsByContact().value(1));
    QVERIFY(stroke);
    QCOMPARE(stroke->lineStyle(), 3);
    QCOMPARE(stroke->lineWidth(), 7.0);
    // Compared with opaque red although the alpha was set to 100: colour and alpha are kept apart,
    // and the alpha has its own check.
    QCOMPARE(stroke->lineColorRgb(), QColor(Qt::red));
    QCOMPARE(stroke->lineAlpha(), 100);
    f.release(1, QPointF(100, 100));

    // A highlighter keeps its own colour.
    f.canvas.setToolFactory([canvas]() -> ShapePtr {
        auto marker = std::make_shared<Scribble>(canvas);
        marker->setHighlighter(true);
        marker->setLineColor(Qt::yellow);
        return marker;
    });
    f.press(2, QPointF(300, 100));
    // The canvas colour is still red at this point, so yellow shows that the style was not forced
    // on the highlighter.
    const auto marker = std::dynamic_pointer_cast<Scribble>(f.canvas.toolsByContact().value(2));
    QVERIFY(marker);
    QCOMPARE(marker->lineColorRgb(), QColor(Qt::yellow));
    f.release(2, QPointF(300, 100));
}

void TestCanvasPointer::eraserAndColourPickerModes()
{
    PointerFixture f;
    f.canvas.setLineWidth(4);
    f.canvas.setToolMode(ToolMode::Erase);
    f.press(1, QPointF(100, 100));
    const auto eraser = std::dynamic_pointer_cast<Eraser>(f.canvas.toolsByContact().value(1));
    QVERIFY(eraser);
    // The eraser does not take the line width as its diameter: a width of 4 is expected to give
    // 30.
    QCOMPARE(eraser->diameter(), 30.0);
    f.release(1, QPointF(100, 100));
    // Unlike a drawn stroke, the eraser is a tool only and must not end up on the page when it is
    // released.
    QVERIFY(f.page->shapes().isEmpty());
    f.canvas.setToolMode(ToolMode::PickColor);
    f.press(1, QPointF(100, 100));
    QVERIFY(std::dynamic_pointer_cast<ColorPicker>(f.canvas.toolsByContact().value(1)));
    f.release(1, QPointF(100, 100));
    QVERIFY(f.canvas.toolsByContact().isEmpty());
}

// The count includes the selected box itself, so 2 means the tap left a shape of its own and 1
// means it did not.
void TestCanvasPointer::tapOnSelectedShapeInDrawMode_data()
{
    QTest::addColumn<bool>("pen");
    QTest::addColumn<int>("shapesAfter");
    QTest::newRow("pen leaves a dot") << true << 2;
    QTest::newRow("line tool leaves nothing") << false << 1;
}

// Both tools must pass the tap on to the selected shape. They differ in what remains: a pen's tap
// is a dot worth keeping, while a line without length is dropped.
void TestCanvasPointer::tapOnSelectedShapeInDrawMode()
{
    QFETCH(bool, pen);
    QFETCH(int, shapesAfter);
    PointerFixture f;
    auto shape = f.box(QRectF(100, 100, 200, 200));
    f.canvas.setToolMode(ToolMode::Draw);
    f.canvas.selectShape(shape, false);
    Canvas *canvas = &f.canvas;
    if (pen)
        f.canvas.setToolFactory([canvas]() -> ShapePtr { return std::make_shared<Scribble>(canvas); });
    else
        f.canvas.setToolFactory([canvas]() -> ShapePtr { return std::make_shared<Line>(false, canvas); });
    const int historyBefore = f.document.historySize();
    f.tap(QPointF(150, 150));
    QCOMPARE(shape->taps, QVector<QPointF>{QPointF(150, 150)});
    QCOMPARE(f.page->shapes().size(), shapesAfter);
    // One undo step for each shape left behind: with the pen before + 2 - 1, so one more, and with
    // the line tool before + 1 - 1, so no empty step.
    QCOMPARE(f.document.historySize(), historyBefore + shapesAfter - 1);
    // The tap went to the shape: nothing was deselected.
    QVERIFY(f.canvas.isSelected(shape.get()));
}

void TestCanvasPointer::tapOnEmptyCanvasDeselects()
{
    PointerFixture f;
    auto shape = f.box(QRectF(100, 100, 200, 200));
    f.canvas.setToolMode(ToolMode::Draw);
    f.canvas.selectShape(shape, false);
    Canvas *canvas = &f.canvas;
    // The line tool keeps nothing of a tap, so the page count below can only change if the tap
    // itself does something wrong.
    f.canvas.setToolFactory([canvas]() -> ShapePtr { return std::make_shared<Line>(false, canvas); });
    f.tap(QPointF(700, 700));
    QVERIFY(f.canvas.selectedShapes().isEmpty());
    QCOMPARE(f.page->shapes().size(), 1);
    QVERIFY(shape->taps.isEmpty());
}

// A press on the focused container's button is held back for it and never becomes a stroke.
// Wandering off to (800, 100) in between does not cancel it; the release is over the button again,
// and the tap carries the release point, not the press point.
void TestCanvasPointer::pressAndReleaseOnFocusedButtonAreATap()
{
    PointerFixture f;
    auto container = std::make_shared<ButtonContainer>(QRectF(500, 500, 200, 200), QRectF(500, 470, 30, 30), &f.canvas);
    f.page->addShape(container);
    f.page->setFocusedContainer(container);
    QList<std::shared_ptr<RecordingShape>> made;
    f.canvas.setToolMode(ToolMode::Draw);
    f.canvas.setToolFactory(recorder(f, made));
    f.press(1, QPointF(505, 475));
    f.clock.advance(30);
    f.move(1, QPointF(800, 100));
    f.clock.advance(30);
    f.release(1, QPointF(525, 495));
    QCOMPARE(container->taps, QVector<QPointF>{QPointF(525, 495)});
    QVERIFY(made.isEmpty());
}

// Strokes are joined below 8 whole seconds and below 60 px, and both limits are exclusive. The
// time rows keep the gap at 10 px and the gap rows keep the time at 1 s, so each row tests one
// limit alone.
void TestCanvasPointer::strokeGrouping_data()
{
    QTest::addColumn<qint64>("msApart");
    QTest::addColumn<double>("gap"); // px between the two strokes' bounds
    QTest::addColumn<bool>("grouped");
    QTest::newRow("7 s apart") << qint64(7000) << 10.0 << true;
    // Whole seconds of the time between the strokes, not of the wall clock:
    // 7.9 s is 7 whatever second the wall clock shows.
    QTest::newRow("7.9 s apart") << qint64(7900) << 10.0 << true;
    QTest::newRow("8 s apart") << qint64(8000) << 10.0 << false;
    QTest::newRow("earlier than the last stroke") << qint64(-3000) << 10.0 << false;
    QTest::newRow("59 px apart") << qint64(1000) << 59.0 << true;
    QTest::newRow("60 px apart") << qint64(1000) << 60.0 << false;
}

void TestCanvasPointer::strokeGrouping()
{
    QFETCH(qint64, msApart);
    QFETCH(double, gap);
    QFETCH(bool, grouped);
    PointerFixture f;
    // A start far from zero leaves room for the row that sets the clock back by 3 s.
    f.clock.set(100000000);
    QList<std::shared_ptr<RecordingShape>> made;
    f.canvas.setToolMode(ToolMode::Draw);
    f.canvas.setToolFactory(recorder(f, made, true, true));
    // Horizontal strokes 1 px high: bounds from y - 0.5 to y + 0.5.
    f.drag(QPointF(100, 100), QPointF(300, 100), 4, 10);
    // The second drag itself takes 4 steps of 10 ms, so 40 ms are taken off here to put the two
    // releases msApart from each other. For 7000 the clock goes 6960 ahead and the drag adds the
    // last 40.
    f.clock.advance(msApart - 40);
    // The first stroke ends at 100.5 and the second begins half a pixel above its own y. A gap of
    // 59 gives y = 160 and a top edge of 159.5, which is 59 below 100.5.
    const double y = 100.5 + gap + 0.5;
    f.drag(QPointF(100, y), QPointF(300, y), 4, 10);
    QCOMPARE(made.size(), 2);
    // Checks the setup before the result: the shapes must really be the wanted gap apart, or the
    // rows at 59 and 60 px would not test the limit.
    QCOMPARE(made[1]->boundingRect().top() - made[0]->boundingRect().bottom(), gap);
    if (grouped) {
        QCOMPARE(f.page->shapes().size(), 1);
        auto group = std::dynamic_pointer_cast<Container>(f.page->shapes().first());
        QVERIFY(group);
        QCOMPARE(group->children(), (QList<ShapePtr>{made[0], made[1]}));
        // The group carries the time of its newest stroke, not that of its first.
        QCOMPARE(group->timeStamp(), made[1]->timeStamp());
    } else {
        QCOMPARE(f.page->shapes(), (QList<ShapePtr>{made[0], made[1]}));
    }
}

void TestCanvasPointer::groupingIsOneUndoStepAndAThirdStrokeJoins()
{
    PointerFixture f;
    QList<std::shared_ptr<RecordingShape>> made;
    f.canvas.setToolMode(ToolMode::Draw);
    f.canvas.setToolFactory(recorder(f, made, true, true));
    f.drag(QPointF(100, 100), QPointF(300, 100));
    f.drag(QPointF(100, 120), QPointF(300, 120));
    // The second stroke and the grouping are folded into the first stroke's undo step. Two entries
    // here would let undo stop at a half-built group.
    QCOMPARE(f.document.historySize(), 1);
    auto group = std::dynamic_pointer_cast<Container>(f.page->shapes().first());
    QVERIFY(group);
    f.drag(QPointF(100, 140), QPointF(300, 140));
    // The third stroke goes into the existing group. Neither a second group nor a group inside the
    // group may appear.
    QCOMPARE(f.page->shapes(), QList<ShapePtr>{group});
    QCOMPARE(group->children().size(), 3);
    QCOMPARE(f.document.historySize(), 1);
    // The group's bounds must grow with a stroke that joins later.
    QVERIFY(group->boundingRect().contains(made[2]->boundingRect()));

    // A single undo takes away all three strokes, and redo brings back the very same group object.
    f.document.undo();
    QVERIFY(f.page->shapes().isEmpty());
    QVERIFY(!f.document.canUndo());
    f.document.redo();
    QCOMPARE(f.page->shapes(), QList<ShapePtr>{group});
}

void TestCanvasPointer::undoneStrokeIsNotGroupedBack()
{
    PointerFixture f;
    QList<std::shared_ptr<RecordingShape>> made;
    f.canvas.setToolMode(ToolMode::Draw);
    f.canvas.setToolFactory(recorder(f, made, true, true));
    f.drag(QPointF(100, 100), QPointF(300, 100));
    f.document.undo();
    QVERIFY(f.page->shapes().isEmpty());
    // Half a second and 19 px apart, well within both grouping limits, so only the undo can be
    // what keeps the second stroke on its own.
    f.clock.advance(500);
    f.drag(QPointF(100, 120), QPointF(300, 120));
    QCOMPARE(made.size(), 2);
    QCOMPARE(f.page->shapes(), QList<ShapePtr>{made[1]});
    // Undo and redo concern the second stroke alone. If the undone one had slipped into a group,
    // redo would show it again.
    f.document.undo();
    QVERIFY(f.page->shapes().isEmpty());
    f.document.redo();
    QCOMPARE(f.page->shapes(), QList<ShapePtr>{made[1]});
}

void TestCanvasPointer::focusedContainerTakesAnnotationsUngrouped()
{
    PointerFixture f;
    // The button is a single pixel in the corner, out of the way of the strokes, so the presses
    // are not taken for taps on it.
    auto container = std::make_shared<ButtonContainer>(QRectF(50, 50, 600, 600), QRectF(0, 0, 1, 1), &f.canvas);
    f.page->addShape(container);
    f.page->setFocusedContainer(container);
    QList<std::shared_ptr<RecordingShape>> made;
    f.canvas.setToolMode(ToolMode::Draw);
    f.canvas.setToolFactory(recorder(f, made, true, true));
    f.drag(QPointF(100, 100), QPointF(300, 100));
    // Close enough in time and space to be grouped on a page. Inside a focused container both stay
    // separate children, each with its own undo step.
    f.drag(QPointF(100, 120), QPointF(300, 120));
    QCOMPARE(f.page->shapes(), QList<ShapePtr>{container});
    QCOMPARE(container->children(), (QList<ShapePtr>{made[0], made[1]}));
    QCOMPARE(f.document.historySize(), 2);
    QVERIFY(std::dynamic_pointer_cast<AnnotateCommand>(f.document.lastCommand()));
}

void TestCanvasPointer::dropTargets()
{
    PointerFixture f;
    auto below = f.box(QRectF(0, 0, 400, 400));
    below->accepting = true;
    auto above = f.box(QRectF(100, 100, 300, 300));
    auto dragged = std::make_shared<RecordingShape>(QRectF(150, 150, 100, 100), &f.canvas);

    // Top of the z order down: the upper shape refuses, the lower accepts.
    QCOMPARE(f.canvas.dropTargetFor(dragged), ShapePtr(below));
    // The upper shape's child at the point comes before the shape itself.
    auto inner = std::make_shared<RecordingShape>(QRectF(150, 150, 50, 50), &f.canvas);
    inner->accepting = true;
    above->child = inner;
    // Now the upper shape would accept too, so only the order of asking can make the child win.
    above->accepting = true;
    QCOMPARE(f.canvas.dropTargetFor(dragged), ShapePtr(inner));
    // An accepting full-screen shape before them.
    auto screen = f.box(QRectF(600, 600, 10, 10));
    screen->accepting = true;
    // This shape lies at (600, 600), away from the dragged one, so a full-screen shape is chosen
    // without regard to its place.
    f.page->setFullScreenShape(screen);
    QCOMPARE(f.canvas.dropTargetFor(dragged), ShapePtr(screen));
    // The shape's owner first, without being asked.
    auto owner = std::make_shared<RecordingShape>(QRectF(900, 900, 10, 10), &f.canvas);
    dragged->owner = owner;
    // The owner is neither on the page nor near the dragged shape, and was not set to accept, yet
    // it comes before the accepting full-screen shape.
    QCOMPARE(f.canvas.dropTargetFor(dragged), ShapePtr(owner));
}

void TestCanvasPointer::dragLeaveAndRefusedDrop()
{
    PointerFixture f;
    auto target = f.box(QRectF(0, 0, 400, 400));
    target->accepting = true;
    QList<std::shared_ptr<RecordingShape>> made;
    f.canvas.setToolMode(ToolMode::Draw);
    f.canvas.setToolFactory(recorder(f, made));
    // Drawn over the target and out again: it hears of both.
    f.press(1, QPointF(100, 100));
    f.clock.advance(20);
    f.move(1, QPointF(120, 120));
    f.clock.advance(20);
    f.move(1, QPointF(130, 130));
    // A press and two moves give exactly two entries: entering is told once, and after that the
    // target hears only of movement.
    QCOMPARE(target->drops, (QStringList{"enter", "move"}));
    // The stroke itself has to be carried off. Its bounds would otherwise still begin at (100,
    // 100), over the target, however far the contact moves.
    made[0]->moveBy(600, 600);
    f.clock.advance(20);
    f.move(1, QPointF(740, 740));
    QCOMPARE(target->drops.last(), QStringLiteral("leave"));
    f.release(1, QPointF(740, 740));
    // Drawn on the target, which refuses the drop: the stroke stays.
    target->drops.clear();
    // The target accepts the shape while it hovers but does not take it on release, so the stroke
    // must be added to the page like any other.
    f.drag(QPointF(100, 100), QPointF(200, 200));
    QCOMPARE(target->drops.last(), QStringLiteral("drop"));
    QVERIFY(f.page->shapes().contains(made.last()));
    // The canvas must not hold on to the target once the contact has lifted, whatever the outcome
    // of the drop.
    QVERIFY(!f.canvas.dropTarget());
}

void TestCanvasPointer::viewTransformForToolsWheelAndDoubleClick()
{
    PointerFixture f;
    f.canvas.setViewOffset(QPoint(100, 50));
    f.canvas.setViewScale(2.0);
    // The page point is (widget + offset) / scale: (300 + 100) / 2 = 200 and (250 + 50) / 2 = 150.
    QCOMPARE(f.canvas.mapToPage(QPointF(300, 250)), QPointF(200, 150));
    // Contains the mapped point (200, 150) but not the raw one (300, 250), so the wheel and the
    // double click reach it only if the canvas maps their positions.
    auto shape = f.box(QRectF(180, 130, 40, 40));

    QWheelEvent wheel(QPointF(300, 250), QPointF(300, 250), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    f.canvas.deliverEvent(&wheel);
    QCOMPARE(shape->wheels, QVector<double>{120});
    QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(300, 250), QPointF(300, 250), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    f.canvas.deliverEvent(&click);
    QCOMPARE(shape->doubleTaps, 1);

    QList<std::shared_ptr<RecordingShape>> made;
    f.canvas.setToolMode(ToolMode::Draw);
    f.canvas.setToolFactory(recorder(f, made));
    f.drag(QPointF(300, 250), QPointF(500, 450), 2);
    QCOMPARE(made[0]->points.first(), QPointF(200, 150));
    // The end is mapped in the same way: (500 + 100) / 2 = 300 and (450 + 50) / 2 = 250. Tools
    // therefore work in page coordinates throughout.
    QCOMPARE(made[0]->points.last(), QPointF(300, 250));
}

void TestCanvasPointer::wheelReachesOnlyTheShapeUnderIt()
{
    PointerFixture f;
    auto under = f.box(QRectF(100, 100, 100, 100));
    auto other = f.box(QRectF(500, 100, 100, 100));
    QWheelEvent overShape(QPointF(150, 150), QPointF(150, 150), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
    f.canvas.deliverEvent(&overShape);
    QWheelEvent overNothing(QPointF(350, 600), QPointF(350, 600), QPoint(), QPoint(0, 120), Qt::NoButton,
                            Qt::NoModifier, Qt::NoScrollPhase, false);
    f.canvas.deliverEvent(&overNothing);
    // One entry with its sign kept: the second wheel turn, over empty canvas, must not go to the
    // last shape used or to any other.
    QCOMPARE(under->wheels, QVector<double>{-120});
    QVERIFY(other->wheels.isEmpty());
}

// An ignored double click restarts the waiting time. The ones at 0 and 1301 ms count; those at 400
// and 800 ms do not, because each comes 400 ms after the one before it. The expected limit thus
// lies above 400 ms and lets 501 ms through.
void TestCanvasPointer::doubleClickGuard()
{
    PointerFixture f;
    auto shape = f.box(QRectF(100, 100, 100, 100));
    auto doubleClick = [&f] {
        QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(150, 150), QPointF(150, 150), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
        f.canvas.deliverEvent(&e);
    };
    doubleClick();
    QCOMPARE(shape->doubleTaps, 1);
    f.clock.advance(400);
    doubleClick();
    f.clock.advance(400); // 800 ms after the first, but 400 after the ignored one
    doubleClick();
    QCOMPARE(shape->doubleTaps, 1);
    f.clock.advance(501);
    doubleClick();
    QCOMPARE(shape->doubleTaps, 2);
}

// Supplies main() with the application object the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestCanvasPointer)
#include "TestCanvasPointer.moc"
