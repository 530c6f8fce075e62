// Gestures of select mode through the canvas's own recognizer: taps, holds
// and their popups, pans with their undo step, handle drags, shakes, swipes,
// pinches on shapes and on the view, and infinite clones.

#include "PointerFixture.h"

#include "canvas/GestureRecognizer.h"
#include "canvas/SelectionLasso.h"
#include "document/LambdaCommand.h"

#include "shapes/ink/Scribble.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <cmath>
#include <functional>

// Feeds synthetic touch and mouse events to a canvas and checks the selection, shapes, view and
// undo history they leave. Each test builds its own PointerFixture, which supplies canvas, page,
// document and a clock that the tests set by hand, so the length of a hold or the speed of a drag
// comes from clock steps and not from real waiting. The private helpers compose the longer
// gestures (a hold, a shake, a two-finger move) out of single events. Where a gesture changes the
// page, the tests usually count history steps and undo or redo them, because one gesture should
// cost the user one undo.
class TestCanvasGestures : public QObject
{
    Q_OBJECT

private slots:
    void tapSelectsAloneAndAgainDeselects();
    void tapDuringActivityActivates();
    void pinnedShapeDecliningThePressDeselectsAndCancelsLasso();
    void holdPopupsFitInsideTheCanvas_data();
    void holdPopupsFitInsideTheCanvas();
    void pressClosesTheOpenMenuAndDesktopHasNoHold();
    void panIsOneUndoStepForEveryMovedShape();
    void panInsideSelectionBoundsOnEmptyCanvasDoesNothing();
    void mousePanMovesTheSelectedShape();
    void draggedShapesLandWhereLetGo_data();
    void draggedShapesLandWhereLetGo();
    void handleDragGetsTheLocksAtEveryStep();
    void shakeGroupsOncePerPanAndDragsTheContainer();
    void shakeUngroupsASelectedGroup();
    void groupDraggedAfterTheShakeKeepsItsChildrenThroughUndoAndRedo();
    void swipe_data();
    void swipe();
    void threeFingersTogglePageBarWithoutPinch();
    void viewPinchOnlyInSplitScreenWithinBounds();
    void pinchOnASportsPlayerOnlyMoves();
    void infiniteCloneTouchAndLiftLeavesNothing_data();
    void infiniteCloneTouchAndLiftLeavesNothing();
    void infiniteCloneDragLeavesAFullCopyUndoneInOneStep();
    void panAfterAPinchOnACloneIsUndoable();
    void undoAllRedoAllGivesTheSameLesson();
    void undoAndRedoGiveBackTheStackingOrder_data();
    void undoAndRedoGiveBackTheStackingOrder();

private:
    // Needs a finger that is already down. The time passes in steps of 10 ms with the recognizer's
    // tick called by hand after each, so a hold is noticed just as it would be by a running timer.
    static void holdFor(PointerFixture &f, qint64 ms)
    {
        const qint64 end = f.clock.now() + ms;
        while (f.clock.now() < end) {
            // qMin lets the last step land exactly on the end: 25 ms gives ticks at 10, 20 and 25,
            // and 700 ms gives 70 ticks.
            f.clock.set(qMin(end, f.clock.now() + 10));
            f.canvas.gestureRecognizer()->holdTimerTick();
        }
    }
    /// A back-and-forth shake of one finger: 8 strokes of 60 px in 800 ms.
    static void shake(PointerFixture &f, QPointF from, bool dragAfter = true)
    {
        f.press(1, from);
        // Odd steps go to 60 px right of the start and even ones back to it, so after the eighth
        // stroke the finger is where it was pressed and any later offset comes from the closing
        // drag alone.
        for (int i = 1; i <= 8; ++i) {
            f.clock.advance(100);
            f.move(1, from + QPointF(i % 2 ? 60 : 0, 0));
        }
        // Then the finger drags what it holds.
        const QPointF end = from + QPointF(0, dragAfter ? 100 : 0);
        // The final move gets its own 100 ms, and the release repeats its position, so lifting the
        // finger adds no travel.
        f.clock.advance(100);
        f.move(1, end);
        f.clock.advance(100);
        f.release(1, end);
    }
    /// Two fingers on a line from `a0`, `b0` to `a1`, `b1` in `steps`.
    static void twoFingers(PointerFixture &f, QPointF a0, QPointF b0, QPointF a1, QPointF b1, int steps = 6)
    {
        // Both fingers go down in one TouchBegin, so the recognizer never sees a moment with only
        // one of them.
        f.touch(QEvent::TouchBegin, {{1, Qt::TouchPointPressed, a0}, {2, Qt::TouchPointPressed, b0}});
        for (int i = 1; i <= steps; ++i) {
            f.clock.advance(20);
            // t runs from 1/steps to exactly 1, so the last update already puts the fingers on a1
            // and b1. With 6 steps a spread from 100 to 300 px passes through about 133, 167, 200,
            // 233 and 267.
            const double t = double(i) / steps;
            f.touch(QEvent::TouchUpdate,
                    {{1, Qt::TouchPointMoved, a0 + (a1 - a0) * t}, {2, Qt::TouchPointMoved, b0 + (b1 - b0) * t}});
        }
        f.touch(QEvent::TouchEnd, {{1, Qt::TouchPointReleased, a1}, {2, Qt::TouchPointReleased, b1}});
    }
};

void TestCanvasGestures::tapSelectsAloneAndAgainDeselects()
{
    PointerFixture f;
    auto a = f.box(QRectF(100, 100, 100, 100));
    auto b = f.box(QRectF(400, 100, 100, 100));
    // Another shape is selected first, so the tap has to replace a selection and not merely fill
    // an empty one.
    f.canvas.selectShape(b, false);
    f.tap(QPointF(150, 150));
    QCOMPARE(f.canvas.selectedShapes(), QList<ShapePtr>{a});
    QCOMPARE(f.page->shapes().last(), ShapePtr(a)); // brought to the front
    f.clock.advance(600);
    f.tap(QPointF(150, 150));
    // The second tap empties the selection; it does not bring back b, which was selected before
    // the first.
    QVERIFY(f.canvas.selectedShapes().isEmpty());
    f.clock.advance(600);
    f.tap(QPointF(150, 150));
    QCOMPARE(f.canvas.selectedShapes(), QList<ShapePtr>{a});
}

void TestCanvasGestures::tapDuringActivityActivates()
{
    PointerFixture f;
    auto a = f.box(QRectF(100, 100, 100, 100));
    f.canvas.setActivityRunning(true);
    f.tap(QPointF(150, 150));
    // While an activity runs the shape itself gets the tap, exactly once, and the selection stays
    // untouched.
    QCOMPARE(a->activations, 1);
    QVERIFY(f.canvas.selectedShapes().isEmpty());
}

void TestCanvasGestures::pinnedShapeDecliningThePressDeselectsAndCancelsLasso()
{
    PointerFixture f;
    // The pinned shape reaches under the later tap at (600, 600), while the small box ends at 150,
    // so the press can only meet the pinned one.
    auto pinned = f.box(QRectF(0, 0, 1000, 800));
    pinned->setPinned(true);
    auto other = f.box(QRectF(100, 100, 50, 50));
    f.canvas.selectShape(other, false);
    // The lasso is set directly instead of being drawn, which leaves the tap as the only gesture
    // that could remove it.
    f.canvas.setSelectionLasso(std::make_shared<SelectionLasso>(&f.canvas));
    f.tap(QPointF(600, 600));
    // The shape was asked about the tap even though it declined it; only after that refusal does
    // the canvas drop selection and lasso.
    QCOMPARE(pinned->pinnedTaps, 1);
    QVERIFY(f.canvas.selectedShapes().isEmpty());
    QVERIFY(!f.canvas.selectionLasso());

    // A pinned shape that takes the press keeps the selection.
    pinned->pinnedTapAnswer = true;
    // The first tap cleared the selection, so it has to be made again before the opposite case can
    // show that it survives.
    f.canvas.selectShape(other, false);
    f.clock.advance(600);
    f.tap(QPointF(600, 600));
    QCOMPARE(f.canvas.selectedShapes(), QList<ShapePtr>{other});
}

void TestCanvasGestures::holdPopupsFitInsideTheCanvas_data()
{
    QTest::addColumn<bool>("menu");
    QTest::addColumn<QPointF>("at");
    QTest::addColumn<QPoint>("placed");
    // A popup of 200 x 300 opens with its top left corner at the finger and is pushed back only
    // along an axis where it would stick out. On a canvas of 1000 x 800, x = 950 becomes 1000 -
    // 200 = 800 and y = 750 becomes 800 - 300 = 500, while x = 500 stays.
    QTest::newRow("menu in the middle") << true << QPointF(500, 300) << QPoint(500, 300);
    QTest::newRow("menu at the right edge") << true << QPointF(950, 300) << QPoint(800, 300);
    QTest::newRow("menu at the bottom right") << true << QPointF(950, 750) << QPoint(800, 500);
    QTest::newRow("widget at the bottom") << false << QPointF(500, 750) << QPoint(500, 500);
    QTest::newRow("widget at the bottom right") << false << QPointF(950, 750) << QPoint(800, 500);
}

void TestCanvasGestures::holdPopupsFitInsideTheCanvas()
{
    QFETCH(bool, menu);
    QFETCH(QPointF, at);
    QFETCH(QPoint, placed);
    PointerFixture f;
    auto shape = f.box(QRectF(0, 0, 1000, 800));
    // The guarded pointer turns null if the popup is deleted elsewhere, which does happen to a
    // menu once it is closed.
    QPointer<QWidget> popup = new QWidget(&f.canvas);
    popup->resize(200, 300);
    popup->hide();
    (menu ? shape->menuOnHold : shape->widgetOnHold) = popup;
    f.press(1, at);
    // The finger stays down without moving, and the popup must be there before the release.
    holdFor(f, 700);
    // isHidden reads the popup's own flag; isVisible would also depend on the canvas window being
    // shown.
    QVERIFY(!popup->isHidden());
    QCOMPARE(popup->pos(), placed);
    QCOMPARE(f.canvas.selectedShapes(), QList<ShapePtr>{shape});
    // Only a menu is tracked as the open menu; a widget shown on hold leaves that pointer null.
    QCOMPARE(f.canvas.openMenu(), menu ? popup.data() : nullptr);
    // The hold position is the finger's own point in global coordinates, not the corner to which
    // the popup was pushed back.
    QCOMPARE(f.canvas.holdPosition(), f.canvas.mapToGlobal(at.toPoint()));
    f.release(1, at);
    // Deleting the widget while the canvas still lives takes it out of its parent's children, so
    // the canvas does not delete it again.
    if (!menu)
        delete popup;
}

void TestCanvasGestures::pressClosesTheOpenMenuAndDesktopHasNoHold()
{
    PointerFixture f;
    auto shape = f.box(QRectF(0, 0, 1000, 800));
    QPointer<QWidget> popup = new QWidget(&f.canvas);
    popup->resize(100, 100);
    shape->menuOnHold = popup;
    f.press(1, QPointF(200, 200));
    holdFor(f, 700);
    f.release(1, QPointF(200, 200));
    QVERIFY(!popup->isHidden());
    f.clock.advance(1000);
    f.press(1, QPointF(600, 600));
    // Checked before the release, because the press alone has to close the menu. The popup object
    // must still exist here, as the next line calls it.
    QVERIFY(!f.canvas.openMenu());
    QVERIFY(popup->isHidden());
    f.release(1, QPointF(600, 600));
    // A deferred delete waits for the event loop, which this test does not run. Sending those
    // events by hand carries it out, and the guarded pointer turns null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!popup);

    PointerFixture desktop;
    desktop.canvas.setDesktopMode(true);
    auto onDesktop = desktop.box(QRectF(0, 0, 1000, 800));
    // The canvas owns the widget as its parent, so a plain pointer is enough for as long as the
    // fixture lives.
    auto *widget = new QWidget(&desktop.canvas);
    widget->hide();
    onDesktop->widgetOnHold = widget;
    desktop.press(1, QPointF(200, 200));
    // The same 700 ms that open a popup in select mode must neither show the widget nor select the
    // shape in desktop mode.
    holdFor(desktop, 700);
    QVERIFY(widget->isHidden());
    QVERIFY(desktop.canvas.selectedShapes().isEmpty());
    desktop.release(1, QPointF(200, 200));
}

void TestCanvasGestures::panIsOneUndoStepForEveryMovedShape()
{
    PointerFixture f;
    auto a = f.box(QRectF(100, 100, 100, 100));
    auto b = f.box(QRectF(400, 100, 100, 100));
    f.canvas.selectShape(a, false);
    f.canvas.toggleShapeSelection(b);
    f.drag(QPointF(150, 150), QPointF(250, 200));
    // The shift is measured on the pressed shape and then demanded of the other one, so this test
    // is about moving together; the exact landing place is checked in draggedShapesLandWhereLetGo.
    const QPointF moved = a->boundingRect().center() - QPointF(150, 150);
    QVERIFY(!moved.isNull());
    QCOMPARE(b->boundingRect().center(), QPointF(450, 150) + moved);
    // Two shapes moved, yet the history holds one step, and the single undo below must put both
    // back.
    QCOMPARE(f.document.historySize(), 1);
    QVERIFY(f.canvas.heldShapes().isEmpty());
    f.document.undo();
    QCOMPARE(a->boundingRect().center(), QPointF(150, 150));
    QCOMPARE(b->boundingRect().center(), QPointF(450, 150));
    f.document.redo();
    QCOMPARE(a->boundingRect().center(), QPointF(150, 150) + moved);
}

void TestCanvasGestures::mousePanMovesTheSelectedShape()
{
    PointerFixture f;
    // Mouse input shortly after a touch (of an earlier test) counts as its echo.
    f.clock.set(1000000000);
    auto a = f.box(QRectF(100, 100, 100, 100));
    f.canvas.selectShape(a, true);
    // The fifth argument is the button that the event is about, the sixth the buttons held after
    // it. That is why a release carries none in the sixth while press and move still report the
    // left one.
    auto mouse = [&f](QEvent::Type type, QPointF pos) {
        QMouseEvent e(type, pos, pos, pos, Qt::LeftButton, type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
        f.canvas.deliverEvent(&e);
    };
    mouse(QEvent::MouseButtonPress, QPointF(150, 150));
    for (int i = 1; i <= 30; ++i) {
        f.clock.advance(10);
        mouse(QEvent::MouseMove, QPointF(150 + i, 150));
    }
    mouse(QEvent::MouseButtonRelease, QPointF(180, 150));
    // The centre began at 150 and the pointer travelled 30 px in steps of 1 px; more than 10 px of
    // that must reach the shape.
    QVERIFY(a->boundingRect().center().x() > 160);
    QCOMPARE(f.document.historySize(), 1);
}

void TestCanvasGestures::draggedShapesLandWhereLetGo_data()
{
    QTest::addColumn<bool>("withMouse");
    QTest::addColumn<double>("stepPx");
    // Whether a second shape is selected with it (both move).
    QTest::addColumn<bool>("pair");

    QTest::newRow("touch, 20 px moves") << false << 20.0 << false;
    QTest::newRow("touch, 3 px moves") << false << 3.0 << false;
    QTest::newRow("mouse, 1 px moves") << true << 1.0 << false;
    QTest::newRow("mouse, 8 px moves") << true << 8.0 << false;
    QTest::newRow("mouse, 19 px moves, two selected shapes") << true << 19.0 << true;
}

void TestCanvasGestures::draggedShapesLandWhereLetGo()
{
    QFETCH(bool, withMouse);
    QFETCH(double, stepPx);
    QFETCH(bool, pair);
    PointerFixture f;
    auto a = f.box(QRectF(100, 100, 100, 100));
    auto b = f.box(QRectF(500, 100, 100, 100));
    // In the single rows nothing is selected beforehand, so the pan has to take up the shape it
    // finds under the pointer.
    if (pair) {
        f.canvas.selectShape(a, false);
        f.canvas.toggleShapeSelection(b);
    }
    // The press off the centre: the shape keeps to the pointer, wherever it
    // was taken.
    const QPointF from(130, 170);
    // 230 px is no multiple of 20, 3, 8 or 19, so in those rows the way does not divide into whole
    // steps. The dragged box ends at x = 430, still clear of the second one at 500.
    const QPointF way(230, 170);
    f.dragBy(withMouse, from, from + way, stepPx);

    // Not short of the release by the way before the pan began.
    QCOMPARE(a->boundingRect().center(), QPointF(150, 150) + way);
    // Without the pair the expected shift is a null vector: the second shape must not move at all.
    QCOMPARE(b->boundingRect().center(), QPointF(550, 150) + (pair ? way : QPointF()));
    QCOMPARE(f.document.historySize(), 1);
    f.document.undo();
    QCOMPARE(a->boundingRect().center(), QPointF(150, 150));
    QCOMPARE(b->boundingRect().center(), QPointF(550, 150));
    f.document.redo();
    QCOMPARE(a->boundingRect().center(), QPointF(150, 150) + way);
}

void TestCanvasGestures::panInsideSelectionBoundsOnEmptyCanvasDoesNothing()
{
    PointerFixture f;
    auto a = f.box(QRectF(100, 100, 100, 100));
    auto b = f.box(QRectF(500, 100, 100, 100));
    f.canvas.selectShape(a, false);
    f.canvas.toggleShapeSelection(b);
    // The selection's bounds run from 100 to 600 across and from 100 to 200 down, so this point
    // lies inside them but on neither shape.
    f.press(1, QPointF(350, 150));
    for (int i = 1; i <= 5; ++i) {
        f.clock.advance(20);
        // The third step reaches y = 210 and leaves the bounds, but the gesture keeps the meaning
        // it got at the press. The lasso is checked at every step, since one that came and went
        // would not be seen after the release.
        f.move(1, QPointF(350, 150 + 20 * i));
        QVERIFY(!f.canvas.selectionLasso());
    }
    f.release(1, QPointF(350, 250));
    QCOMPARE(a->boundingRect().center(), QPointF(150, 150));
    QCOMPARE(b->boundingRect().center(), QPointF(550, 150));
    QCOMPARE(f.canvas.selectedShapes().size(), 2);
    QCOMPARE(f.document.historySize(), 0);
}

void TestCanvasGestures::handleDragGetsTheLocksAtEveryStep()
{
    PointerFixture f;
    auto a = f.box(QRectF(200, 200, 200, 200));
    f.canvas.selectShape(a, false);
    const QPointF handle = a->handlePoints(a->frameRect()).at(3);
    // A probe that a handle really sits at this point; otherwise the press below would start an
    // ordinary pan. The caller owns the returned drag, hence the unique_ptr.
    QVERIFY(std::unique_ptr<HandleDrag>(a->handleAt(handle)));
    f.canvas.setRotationLocked(true);
    f.press(1, handle);
    for (int i = 1; i <= 3; ++i) {
        f.clock.advance(20);
        f.move(1, handle + QPointF(20 * i, 20 * i));
    }
    f.canvas.setRotationLocked(false);
    f.canvas.setScaleLocked(true);
    f.clock.advance(20);
    f.move(1, handle + QPointF(80, 80));
    f.release(1, handle + QPointF(80, 80));
    // Four moves leave three entries, as the first move records none. Moves two and three see the
    // rotation lock and the fourth sees the scale lock that replaced it; locks read only once at
    // the start would give "R-" three times.
    QCOMPARE(a->handleLocks, (QStringList{"R-", "R-", "-S"}));
    QCOMPARE(f.document.historySize(), 1);
}

void TestCanvasGestures::shakeGroupsOncePerPanAndDragsTheContainer()
{
    PointerFixture f;
    auto a = f.box(QRectF(100, 100, 100, 100));
    auto b = f.box(QRectF(300, 100, 100, 100));
    f.canvas.selectShape(a, false);
    f.canvas.toggleShapeSelection(b);
    shake(f, QPointF(150, 150));
    QCOMPARE(f.page->shapes().size(), 1);
    auto group = std::dynamic_pointer_cast<Container>(f.page->shapes().first());
    QVERIFY(group);
    QCOMPARE(group->children().size(), 2);
    // The shake has eight strokes but may group only once; a second grouping within the same pan
    // would nest one container in another.
    QVERIFY(!std::dynamic_pointer_cast<Container>(group->children().first()));
    // After the shake the finger dragged the group down.
    QVERIFY(group->boundingRect().top() > 100);
    // Grouping and the drag after it share one step, so a single undo both dissolves the group and
    // takes back the movement.
    QCOMPARE(f.document.historySize(), 1);
    f.document.undo();
    QCOMPARE(f.page->shapes().size(), 2);
    QVERIFY(f.page->shapes().contains(a));
    QVERIFY(f.page->shapes().contains(b));
}

void TestCanvasGestures::groupDraggedAfterTheShakeKeepsItsChildrenThroughUndoAndRedo()
{
    PointerFixture f;
    Canvas *canvas = &f.canvas;
    f.canvas.setToolMode(ToolMode::Draw);
    f.canvas.setToolFactory([canvas]() -> ShapePtr { return std::make_shared<Scribble>(canvas); });
    f.drag(QPointF(100, 100), QPointF(300, 130));
    // The long pause keeps the next stroke a shape of its own, which the two page indices read
    // below rely on.
    f.clock.advance(20000);
    f.drag(QPointF(500, 100), QPointF(700, 140));
    f.canvas.setToolMode(ToolMode::Select);
    const ShapePtr a = f.page->shapes().at(0);
    const ShapePtr b = f.page->shapes().at(1);
    const QRectF aStart = a->boundingRect();
    const QRectF bStart = b->boundingRect();
    f.canvas.selectShape(a, false);
    f.canvas.toggleShapeSelection(b);
    // The shake that follows starts at (200, 115), the middle of the stroke drawn from (100, 100)
    // to (300, 130), so the finger lands on ink.
    f.clock.advance(1000);
    // The shake ends where it began; then the finger drags the group 100 down.
    shake(f, QPointF(200, 115));
    QCOMPARE(f.page->shapes().size(), 1);
    auto group = std::dynamic_pointer_cast<Container>(f.page->shapes().first());
    QVERIFY(group);
    QCOMPARE(group->children(), (QList<ShapePtr>{a, b}));
    // Both strokes moved as one, and 100 down with the group (the pan's
    // first step only starts it: the shake's first 60 px are not followed).
    const QPointF down = a->boundingRect().topLeft() - aStart.topLeft();
    // Only the vertical part has a fixed value; the horizontal one is left open and simply
    // demanded of the other stroke as well.
    QCOMPARE(down.y(), 100.0);
    QCOMPARE(b->boundingRect(), bStart.translated(down));
    const QRectF groupFrame = group->boundingRect();
    QVERIFY(groupFrame.contains(a->boundingRect().united(b->boundingRect())));
    // Two drawn strokes make two steps, and the shake with its drag makes the third.
    QCOMPARE(f.document.historySize(), 3);
    // The page is compared in its saved form, so a difference in anything that is written out
    // shows up, not only in the rectangles checked one by one.
    auto pageJson = [&f] {
        QJsonObject json;
        f.page->save(json, nullptr);
        return QString::fromUtf8(QJsonDocument(json).toJson());
    };
    const QString dragged = pageJson();

    f.document.undo();
    QCOMPARE(f.page->shapes().size(), 2);
    QCOMPARE(a->boundingRect(), aStart);
    QCOMPARE(b->boundingRect(), bStart);

    f.document.redo();
    // Shapes are compared by pointer: redo has to bring back the same group object and not an
    // equal new one.
    QCOMPARE(f.page->shapes(), QList<ShapePtr>{group});
    QCOMPARE(group->boundingRect(), groupFrame);
    QCOMPARE(a->boundingRect(), aStart.translated(down));
    QCOMPARE(b->boundingRect(), bStart.translated(down));
    QCOMPARE(pageJson(), dragged);

    // A second drag of the group takes the children along, also through undo.
    f.clock.advance(1000);
    // The middle of the group lies in the gap between its two strokes, so the group has to take
    // the press there although no ink is under the finger.
    f.drag(groupFrame.center(), groupFrame.center() + QPointF(150, 0));
    const QPointF right = group->boundingRect().topLeft() - groupFrame.topLeft();
    QVERIFY(right.x() > 100);
    // The second shift adds to the first. After the undo only the first may remain, and the redo
    // must apply the second exactly once.
    QCOMPARE(a->boundingRect(), aStart.translated(down + right));
    const QString draggedAgain = pageJson();
    f.document.undo();
    QCOMPARE(group->boundingRect(), groupFrame);
    QCOMPARE(a->boundingRect(), aStart.translated(down));
    f.document.redo();
    QCOMPARE(b->boundingRect(), bStart.translated(down + right));
    QCOMPARE(pageJson(), draggedAgain);
}

void TestCanvasGestures::shakeUngroupsASelectedGroup()
{
    PointerFixture f;
    auto a = f.box(QRectF(100, 100, 100, 100));
    auto b = f.box(QRectF(300, 100, 100, 100));
    f.canvas.selectShape(a, false);
    f.canvas.toggleShapeSelection(b);
    f.canvas.groupSelection();
    QCOMPARE(f.page->shapes().size(), 1);
    // Time passes so that the shake is a gesture well apart from the grouping before it.
    f.clock.advance(5000);
    shake(f, QPointF(150, 150));
    // The group leaves the page and its two children return as the same objects, in place of the
    // one container.
    QCOMPARE(f.page->shapes().size(), 2);
    QVERIFY(f.page->shapes().contains(a));
    QVERIFY(f.page->shapes().contains(b));
}

void TestCanvasGestures::swipe_data()
{
    QTest::addColumn<double>("dx");
    QTest::addColumn<int>("right");
    QTest::addColumn<int>("left");
    // The rows bracket the distance needed: 150 px give no swipe and 250 px give one, in the
    // direction of the sign.
    QTest::newRow("250 to the right") << 250.0 << 1 << 0;
    QTest::newRow("250 to the left") << -250.0 << 0 << 1;
    QTest::newRow("150 is too short") << 150.0 << 0 << 0;
}

void TestCanvasGestures::swipe()
{
    QFETCH(double, dx);
    QFETCH(int, right);
    QFETCH(int, left);
    PointerFixture f;
    // Both spies are attached before the drag, and both are checked after it, so a swipe that also
    // fired the opposite signal would be caught.
    QSignalSpy rightSpy(&f.canvas, &Canvas::swipeRight);
    QSignalSpy leftSpy(&f.canvas, &Canvas::swipeLeft);
    f.drag(QPointF(500, 400), QPointF(500 + dx, 400), 4, 20);
    QCOMPARE(rightSpy.count(), right);
    QCOMPARE(leftSpy.count(), left);
}

void TestCanvasGestures::threeFingersTogglePageBarWithoutPinch()
{
    PointerFixture f;
    // The shape lies under all three fingers, so a pinch or pan started by any of them would
    // change its size or place.
    auto a = f.box(QRectF(0, 0, 1000, 800));
    const QSizeF size = a->boundingRect().size();
    QSignalSpy open(&f.canvas, &Canvas::requestPageBar);
    QSignalSpy close(&f.canvas, &Canvas::requestClosePageBar);
    const QList<QPointF> starts{{200, 300}, {260, 420}, {320, 300}};
    f.touch(QEvent::TouchBegin, {{1, Qt::TouchPointPressed, starts[0]}, {2, Qt::TouchPointPressed, starts[1]},
                                 {3, Qt::TouchPointPressed, starts[2]}});
    for (int i = 1; i <= 8; ++i) {
        f.clock.advance(20);
        // The fingers keep their distances and travel 40 px per event, 320 px in all.
        const QPointF d(40.0 * i, 0);
        f.touch(QEvent::TouchUpdate, {{1, Qt::TouchPointMoved, starts[0] + d}, {2, Qt::TouchPointMoved, starts[1] + d},
                                      {3, Qt::TouchPointMoved, starts[2] + d}});
    }
    // The request may come more than once during one movement; what counts is that it came and
    // that no closing request did.
    QVERIFY(open.count() > 0);
    QCOMPARE(close.count(), 0);
    QCOMPARE(a->boundingRect().size(), size);
    QCOMPARE(a->boundingRect().topLeft(), QPointF(0, 0));
    f.touch(QEvent::TouchEnd, {{1, Qt::TouchPointReleased, starts[0] + QPointF(320, 0)},
                               {2, Qt::TouchPointReleased, starts[1] + QPointF(320, 0)},
                               {3, Qt::TouchPointReleased, starts[2] + QPointF(320, 0)}});
}

void TestCanvasGestures::viewPinchOnlyInSplitScreenWithinBounds()
{
    PointerFixture f;
    // The same spread that zooms by 3 below must leave the view alone as long as the split screen
    // is off.
    twoFingers(f, QPointF(400, 400), QPointF(500, 400), QPointF(300, 400), QPointF(600, 400));
    QCOMPARE(f.canvas.viewScale(), 1.0);

    f.canvas.setSplitScreen(true);
    twoFingers(f, QPointF(400, 400), QPointF(500, 400), QPointF(300, 400), QPointF(600, 400));
    // Both fingers move in every event: the spread from 100 to 300 px zooms
    // by 3, once per event however many fingers moved.
    QCOMPARE(f.canvas.viewScale(), 3.0);
    // Fingers that move together pan the view by their centre's travel, once
    // (from the first step beyond the move threshold on).
    f.canvas.setViewScale(1.0);
    // Six steps of 15 px carry both fingers 90 px to the right, and the offset becomes -90 because
    // it runs against the fingers. The distance stays at 100 px, so the scale stays at 1.
    twoFingers(f, QPointF(400, 400), QPointF(500, 400), QPointF(490, 400), QPointF(590, 400));
    QCOMPARE(f.canvas.viewOffset(), QPoint(-90, 0));
    QCOMPARE(f.canvas.viewScale(), 1.0);
    f.canvas.setViewOffset(QPoint());
    // Spread far apart again and again: never beyond the cap.
    for (int i = 0; i < 6; ++i)
        twoFingers(f, QPointF(490, 400), QPointF(510, 400), QPointF(100, 400), QPointF(900, 400));
    // Each round spreads the fingers from 20 to 800 px, a factor of 40, so the limit is soon met
    // and the later rounds must not pass it.
    QCOMPARE(f.canvas.viewScale(), f.canvas.maxViewScale());
    // Pinched together: never below 0.05.
    for (int i = 0; i < 8; ++i)
        twoFingers(f, QPointF(100, 400), QPointF(900, 400), QPointF(490, 400), QPointF(510, 400));
    // The reverse movement shrinks by 40 each round and has to stop at the lower limit, not run on
    // towards zero.
    QCOMPARE(f.canvas.viewScale(), f.canvas.minViewScale());

    // Fingers that met (half a pixel apart) give no step at all.
    f.canvas.setViewScale(1.0);
    f.canvas.setViewOffset(QPoint());
    f.touch(QEvent::TouchBegin, {{1, Qt::TouchPointPressed, {400, 400}}, {2, Qt::TouchPointPressed, {460, 400}}});
    f.clock.advance(20);
    // The distance drops from 60 px to 0.5 px, while the centre stays at (430, 400).
    f.touch(QEvent::TouchUpdate, {{1, Qt::TouchPointMoved, {429.75, 400}}, {2, Qt::TouchPointMoved, {430.25, 400}}});
    // Scale and offset are taken only now, after the fingers met, because it is the next event
    // that must add nothing.
    const double before = f.canvas.viewScale();
    const QPoint offset = f.canvas.viewOffset();
    f.clock.advance(20);
    // From 0.5 to 200 px would be a single zoom by 400. The centre is again (430, 400), so there
    // is no panning to expect either.
    f.touch(QEvent::TouchUpdate, {{1, Qt::TouchPointMoved, {330, 400}}, {2, Qt::TouchPointMoved, {530, 400}}});
    QVERIFY(std::isfinite(f.canvas.viewScale()));
    QCOMPARE(f.canvas.viewScale(), before);
    QCOMPARE(f.canvas.viewOffset(), offset);
    f.touch(QEvent::TouchEnd, {{1, Qt::TouchPointReleased, {330, 400}}, {2, Qt::TouchPointReleased, {530, 400}}});
}

void TestCanvasGestures::pinchOnASportsPlayerOnlyMoves()
{
    PointerFixture f;
    auto player = f.box(QRectF(300, 300, 200, 200));
    player->scaleFixed = true;
    player->rotationFixed = true;
    // The fingers spread from 100 to about 306 px, turn by about 11 degrees and shift their centre
    // from (400, 400) to (450, 530). Of these three only the shift may reach the shape.
    twoFingers(f, QPointF(350, 400), QPointF(450, 400), QPointF(300, 500), QPointF(600, 560));
    QCOMPARE(player->boundingRect().size(), QSizeF(200, 200));
    QCOMPARE(player->angle(), 0.0);
    QVERIFY(player->boundingRect().center() != QPointF(400, 400));
    QCOMPARE(f.document.historySize(), 1);

    // The counter-check: an ordinary box under a spread from 40 to 100 px does grow, so the fixed
    // size above is owed to the shape's flags and not to a pinch that went unnoticed.
    auto free = f.box(QRectF(600, 100, 100, 100));
    twoFingers(f, QPointF(630, 150), QPointF(670, 150), QPointF(600, 150), QPointF(700, 150));
    QVERIFY(free->boundingRect().width() > 100);
}

void TestCanvasGestures::infiniteCloneTouchAndLiftLeavesNothing_data()
{
    QTest::addColumn<bool>("commandBetween");
    QTest::newRow("the clone's add is the last command") << false;
    QTest::newRow("another command after the clone's add") << true;
}

void TestCanvasGestures::infiniteCloneTouchAndLiftLeavesNothing()
{
    QFETCH(bool, commandBetween);
    PointerFixture f;
    auto source = f.box(QRectF(100, 100, 100, 100));
    source->setInfiniteClone(true);
    f.press(1, QPointF(150, 150));
    // The copy is on the page from the press on, before any movement; the lift without a drag must
    // therefore take it away again.
    QCOMPARE(f.page->shapes().size(), 2);
    int other = 0;
    // With another command on top, the clone's add is no longer the last step, so undoing the
    // newest one would hit the wrong command.
    if (commandBetween)
        f.document.push(std::make_shared<LambdaCommand>([&other] { ++other; }, [&other] { --other; }, &f.canvas, QString(), QString()));
    f.clock.advance(50);
    f.release(1, QPointF(150, 150));
    QCOMPARE(f.page->shapes(), QList<ShapePtr>{source});
    // The clone's add is gone from the history itself, leaving only the other command if there was
    // one. A step left behind would bring the copy back in the redo loop below.
    QCOMPARE(f.document.historySize(), commandBetween ? 1 : 0);
    QVERIFY(!f.canvas.infiniteClone());
    // Undo and redo of everything bring back no copy.
    while (f.document.canUndo())
        f.document.undo();
    while (f.document.canRedo())
        f.document.redo();
    QCOMPARE(f.page->shapes(), QList<ShapePtr>{source});
}

void TestCanvasGestures::infiniteCloneDragLeavesAFullCopyUndoneInOneStep()
{
    PointerFixture f;
    auto source = f.box(QRectF(100, 100, 100, 100));
    source->setInfiniteClone(true);
    f.drag(QPointF(150, 150), QPointF(450, 350));
    QCOMPARE(f.page->shapes().size(), 2);
    // The newest shape is the last in the list, which is the top of the stacking order.
    const ShapePtr copy = f.page->shapes().last();
    QVERIFY(copy != source);
    QCOMPARE(source->boundingRect().center(), QPointF(150, 150));
    QVERIFY(copy->boundingRect().center().x() > 300);
    QCOMPARE(copy->opacity(), 1.0);
    // Only the source goes on producing copies; a copy that kept the flag would spawn another one
    // at its own next drag.
    QVERIFY(!copy->isInfiniteClone());
    QVERIFY(source->isInfiniteClone());
    // Adding the copy and dragging it count as one step, so one undo leaves just the source.
    QCOMPARE(f.document.historySize(), 1);
    f.document.undo();
    QCOMPARE(f.page->shapes(), QList<ShapePtr>{source});
}

void TestCanvasGestures::panAfterAPinchOnACloneIsUndoable()
{
    PointerFixture f;
    auto source = f.box(QRectF(100, 100, 200, 200));
    source->setInfiniteClone(true);
    auto other = f.box(QRectF(600, 500, 100, 100));
    twoFingers(f, QPointF(150, 200), QPointF(250, 200), QPointF(120, 200), QPointF(300, 220));
    QCOMPARE(f.page->shapes().size(), 3); // one clone, pinched by both fingers
    QCOMPARE(f.document.historySize(), 1);
    // If this flag outlived the pinch, the pan of the other shape below could be taken for the
    // clone's own drag, which makes no step of its own.
    QVERIFY(!f.canvas.cloneJustMade());
    f.clock.advance(1000);
    f.drag(QPointF(650, 550), QPointF(700, 600));
    // The clone with its pinch is the first step and the pan the second; the undo must take back
    // the pan alone.
    QCOMPARE(f.document.historySize(), 2);
    const QPointF moved = other->boundingRect().center();
    QVERIFY(moved != QPointF(650, 550));
    f.document.undo();
    QCOMPARE(other->boundingRect().center(), QPointF(650, 550));
}

void TestCanvasGestures::undoAllRedoAllGivesTheSameLesson()
{
    PointerFixture f;
    Canvas *canvas = &f.canvas;
    auto pageJson = [&f] {
        QJsonObject json;
        f.page->save(json, nullptr);
        return QJsonDocument(json).toJson();
    };
    // Strokes drawn apart (no grouping), one turned by a pinch, one dragged,
    // two shaken into a group.
    f.canvas.setToolMode(ToolMode::Draw);
    f.canvas.setToolFactory([canvas]() -> ShapePtr { return std::make_shared<Scribble>(canvas); });
    f.drag(QPointF(100, 100), QPointF(300, 120));
    f.clock.advance(20000);
    f.drag(QPointF(600, 500), QPointF(800, 520));
    f.clock.advance(20000);
    f.drag(QPointF(100, 600), QPointF(300, 650));
    f.canvas.setToolMode(ToolMode::Select);
    f.clock.advance(1000);
    f.drag(QPointF(700, 510), QPointF(650, 400));
    f.clock.advance(1000);
    // Both fingers start on the first stroke, which runs from (100, 100) to (300, 120) and so
    // passes through (150, 105) and (250, 115).
    twoFingers(f, QPointF(150, 105), QPointF(250, 115), QPointF(120, 90), QPointF(280, 160));
    // The indices follow the stacking order of this moment, which the drag and the pinch may have
    // changed. Which two strokes are grouped does not matter here.
    f.canvas.selectShape(f.page->shapes().at(0), false);
    f.canvas.toggleShapeSelection(f.page->shapes().at(1));
    f.clock.advance(1000);
    // The finger drags the new group on after the shake.
    shake(f, f.page->shapes().at(0)->boundingRect().center());
    // Three strokes, a drag, a pinch and a shaken group make at least six steps; fewer would mean
    // that a gesture missed its target and the round trip proves less.
    QVERIFY(f.document.historySize() >= 6);
    const QByteArray before = pageJson();
    while (f.document.canUndo())
        f.document.undo();
    QVERIFY(f.page->shapes().isEmpty());
    while (f.document.canRedo())
        f.document.redo();
    const QByteArray after = pageJson();
    // A failing QCOMPARE returns from the test, so both versions are written out before it for
    // comparison as files.
    if (after != before) {
        QFile a(QDir::temp().filePath("kl_lesson_before.json")), b(QDir::temp().filePath("kl_lesson_after.json"));
        a.open(QIODevice::WriteOnly);
        a.write(before);
        b.open(QIODevice::WriteOnly);
        b.write(after);
    }
    QCOMPARE(QString::fromUtf8(after), QString::fromUtf8(before));
}

using FixtureStep = std::function<void(PointerFixture &, const QList<ShapePtr> &)>;
// Test columns hold their values as meta types, so the function type must be declared as one here,
// at namespace scope, before addColumn and QFETCH use it.
Q_DECLARE_METATYPE(FixtureStep)

void TestCanvasGestures::undoAndRedoGiveBackTheStackingOrder_data()
{
    // `prepare` makes no undo step (a tap, a selection); `act` makes the steps.
    QTest::addColumn<FixtureStep>("prepare");
    QTest::addColumn<FixtureStep>("act");
    // A column accepts only its declared type. The lambdas in the rows are therefore wrapped in
    // FixtureStep, as a lambda has a type of its own.
    const FixtureStep nothing = [](PointerFixture &, const QList<ShapePtr> &) {};
    // The centre is read when the step runs, so a shape that an earlier gesture moved is found at
    // its present place. Indices into the passed list stay in drawing order, however the page is
    // restacked.
    const auto centre = [](const ShapePtr &shape) { return shape->boundingRect().center(); };
    QTest::newRow("a stroke dragged") << nothing << FixtureStep([centre](PointerFixture &f, const QList<ShapePtr> &s) {
        f.drag(centre(s.at(0)), centre(s.at(0)) + QPointF(40, 60));
    });
    QTest::newRow("a stroke tapped, then dragged")
        << FixtureStep([centre](PointerFixture &f, const QList<ShapePtr> &s) {
               // The tap brings the stroke to the front without an undo step, so the order to
               // return to is the one after the tap, not the one in which the strokes were drawn.
               f.tap(centre(s.at(1)));
               f.clock.advance(1000);
           })
        << FixtureStep([centre](PointerFixture &f, const QList<ShapePtr> &s) {
               f.drag(centre(s.at(1)), centre(s.at(1)) + QPointF(40, 60));
           });
    // As a teacher met it: one dragged, then two taken with a rubber band
    // and dragged by one of them.
    QTest::newRow("a stroke dragged, two rubber-banded and dragged")
        << nothing << FixtureStep([centre](PointerFixture &f, const QList<ShapePtr> &s) {
               f.drag(centre(s.at(0)), centre(s.at(0)) + QPointF(40, 60));
               f.clock.advance(1000);
               // The band spans x from 560 to 990 and y from 20 to 390. The right column, strokes
               // 2 and 5 at x from 700 to 850, lies inside, while the middle column ends at 550
               // and stays out.
               f.drag(QPointF(560, 20), QPointF(990, 390), 20);
               // Inside a lambda a failing QCOMPARE leaves only the lambda; the failure is
               // recorded, but the test function runs on.
               QCOMPARE(f.canvas.selectedShapes().size(), 2);
               f.clock.advance(1000);
               f.drag(centre(s.at(5)), centre(s.at(5)) + QPointF(-50, 300));
           });
    QTest::newRow("a stroke pinched") << nothing << FixtureStep([centre](PointerFixture &f, const QList<ShapePtr> &s) {
        // The centre is kept in a constant so that all four finger points refer to the stroke's
        // place before the pinch.
        const QPointF c = centre(s.at(2));
        twoFingers(f, c - QPointF(20, 0), c + QPointF(20, 0), c - QPointF(40, 10), c + QPointF(40, 10));
    });
    QTest::newRow("a stroke deleted") << nothing << FixtureStep([](PointerFixture &f, const QList<ShapePtr> &s) {
        f.canvas.deleteShape(s.at(1));
        // Completes the delete at once, so that the page and the history read after this step
        // already include it.
        f.canvas.finishPendingDeletes();
    });
    QTest::newRow("two strokes shaken into a group")
        << FixtureStep([](PointerFixture &f, const QList<ShapePtr> &s) {
               // Strokes 1 and 4 are not neighbours in the stacking order: 2 and 3 lie between
               // them. Undoing the group must put each back in its own place and not side by side.
               f.canvas.selectShape(s.at(1), false);
               f.canvas.toggleShapeSelection(s.at(4));
           })
        << FixtureStep([centre](PointerFixture &f, const QList<ShapePtr> &s) { shake(f, centre(s.at(1))); });
}

void TestCanvasGestures::undoAndRedoGiveBackTheStackingOrder()
{
    QFETCH(FixtureStep, prepare);
    QFETCH(FixtureStep, act);
    // given six strokes drawn apart, in two rows of three
    PointerFixture f;
    Canvas *canvas = &f.canvas;
    f.canvas.setToolMode(ToolMode::Draw);
    f.canvas.setToolFactory([canvas]() -> ShapePtr { return std::make_shared<Scribble>(canvas); });
    for (int i = 0; i < 6; ++i) {
        // The strokes start at x = 100, 400 and 700 in rows at y = 100 and 300. Each is 150 px
        // wide and 30 px high, so none touches another.
        const QPointF from(100 + 300 * (i % 3), 100 + 200 * (i / 3));
        f.drag(from, from + QPointF(150, 30));
        f.clock.advance(20000);
    }
    f.canvas.setToolMode(ToolMode::Select);
    const QList<ShapePtr> strokes = f.page->shapes();
    QCOMPARE(strokes.size(), 6);
    // The position after the six drawn strokes marks how far the first undo loop goes back.
    const int drawn = f.document.historyPosition();

    // when they are moved, grouped or deleted
    prepare(f, strokes);
    // Taken after prepare, because a tap may restack the page without leaving anything to undo.
    const QList<ShapePtr> before = f.page->shapes();
    act(f, strokes);
    const QList<ShapePtr> after = f.page->shapes();
    // Without a new step the undo loop below would not run, and the comparison after it would
    // prove nothing.
    QVERIFY(f.document.historyPosition() > drawn);

    // then undoing those steps gives back the stacking order before them,
    // and undoing all and redoing all the order after them
    while (f.document.historyPosition() > drawn)
        f.document.undo();
    QCOMPARE(f.page->shapes(), before);
    // Goes on past the mark and removes the drawn strokes too, so the redo has to rebuild the
    // order from an empty page. The lists are compared by pointer, so the same shapes must come
    // back.
    while (f.document.canUndo())
        f.document.undo();
    while (f.document.canRedo())
        f.document.redo();
    QCOMPARE(f.page->shapes(), after);
}

// The macro supplies main, which creates the application object and runs the private slots. The
// include after it is needed because the Q_OBJECT class is defined in this source file, so its moc
// output has to be compiled here.
QTEST_MAIN(TestCanvasGestures)
#include "TestCanvasGestures.moc"
