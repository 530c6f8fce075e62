// The canvas bound to a page: what a page change keeps and forgets, adding
// shapes through the undo history, the page activity, batch placement and
// the z order of the shapes' items in the QML scene.

#include "canvas/Canvas.h"
#include "document/AddShapeCommand.h"
#include "document/Container.h"
#include "document/Document.h"
#include "document/LambdaCommand.h"
#include "document/Page.h"
#include "shapes/structured/Group.h"
#include "shapes/structured/PlayButton.h"
#include "shapes/structured/QuizCard.h"
#include "shapes/structured/ScoreBoard.h"
#include "shapes/structured/Tag.h"
#include "shapes/structured/TagList.h"

#include <QFile>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// The scene's named items stand for the hold ring and the full-screen
// background; the canvas adds the live layer ("interactionOverlay"). They
// stay in the scene for every page.
const char *const kSceneQml = R"(import QtQuick 2.0
Item {
    objectName: "sceneRoot"
    width: 1000; height: 800
    Item { objectName: "holdProgress" }
    Rectangle { objectName: "fullScreenBackground"; visible: false }
}
)";

// Returns a shape that is on no page yet; the test decides when to add it. The size is spread
// about the centre, so the default box at (100, 100) covers 50 to 150 on both axes.
std::shared_ptr<Container> makeBox(Canvas &canvas, QPointF centre, QSizeF size = QSizeF(100, 100))
{
    auto shape = std::make_shared<Container>(&canvas);
    shape->setCenter(centre);
    shape->setSize(size);
    return shape;
}

/// A canvas with a QML scene of its own.
struct Scene
{
    // Writes the QML to a temporary file because QQuickWidget loads its scene from a URL. A local
    // file is loaded at once, so root() is usable when the constructor ends; if the scene fails to
    // load, root() is null.
    Scene()
    {
        QFile file(dir.filePath(QStringLiteral("Scene.qml")));
        if (file.open(QIODevice::WriteOnly))
            file.write(kSceneQml);
        // Closing writes the buffered text out before the widget reads the file.
        file.close();
        quick = std::make_unique<QQuickWidget>(QUrl::fromLocalFile(file.fileName()));
        canvas.resize(1000, 800);
        canvas.setQuickWidget(quick.get());
    }

    QQuickItem *root() const { return quick->rootObject(); }
    // An item counts as in the scene only as a direct child of the root. A shape without an item
    // gives false rather than a crash.
    bool inScene(const ShapePtr &shape) const
    {
        return shape->quickItem() && shape->quickItem()->parentItem() == root();
    }

    // Members are destroyed in reverse order: first the canvas, then the widget whose scene it
    // uses, and last the folder with the QML file. Reordering them would leave the canvas with a
    // dead widget during its own destruction.
    QTemporaryDir dir;
    std::unique_ptr<QQuickWidget> quick;
    Canvas canvas;
};

using PageScenario = std::function<void(Canvas &, Page &)>;

} // namespace

// Lets the function type travel through a test data column. The macro has to stand at global
// scope, after the alias and before the first use in addColumn() or QFETCH.
Q_DECLARE_METATYPE(PageScenario)

class TestCanvasPage : public QObject
{
    Q_OBJECT

private slots:
    void nullPageForgetsSelectionHeldShapesAndStrokes();
    void pageWithoutActivityShapesStopsTheActivity();
    void focusedContainerIsAnnouncedAgain();
    void pageChangeTakesOnlyShapeItemsOffTheScene();
    void addShapeIsOneAddShapeCommandThroughTheDocument();
    void withoutDocumentCommandsRunUnrecorded();
    void firstTagBringsPlayButtonAndTagList();
    void scoreBoardFollowsTheAnswers();
    void checkActivityCompleted_data();
    void checkActivityCompleted();
    void insertShapeAtNextPositionWrapsRows();
    void zValuesFollowThePageOrder();
    void shapesReachTheCanvasWithoutBeingItsChildren();
};

// Fills each kind of per-page state the canvas keeps, then takes the page away and checks that all
// of it is gone and that no selection signals were sent.
void TestCanvasPage::nullPageForgetsSelectionHeldShapesAndStrokes()
{
    Canvas canvas;
    auto page = std::make_shared<Page>();
    auto a = makeBox(canvas, QPointF(100, 100));
    auto b = makeBox(canvas, QPointF(300, 100));
    page->addShape(a);
    page->addShape(b);
    canvas.setPage(page);
    canvas.toggleShapeSelection(a);
    // Set by hand so that its clearing proves that the shape's deselected() ran, even though the
    // canvas emits no signal for it.
    a->setAnnotationFlag(true);
    canvas.setHeldShapes({b});
    canvas.addPendingRepaint(b);
    canvas.setLastStrokes(a, b);
    canvas.setCropTarget(a);
    canvas.setInfiniteCloneSource(b);
    int deselected = 0;
    // Connected after the selection was made, so only what the page change emits is counted, and
    // that is expected to be nothing.
    connect(&canvas, &Canvas::shapeDeselected, &canvas, [&] { ++deselected; });
    QSignalSpy bounds(&canvas, &Canvas::selectionBoundsChanged);

    canvas.setPage(nullptr);

    QVERIFY(!canvas.page());
    QVERIFY(canvas.selectedShapes().isEmpty());
    QVERIFY(!a->annotationFlag()); // its deselected() ran
    QVERIFY(canvas.heldShapes().isEmpty());
    QVERIFY(canvas.pendingRepaint().isEmpty());
    QVERIFY(!canvas.lastStroke() && !canvas.previousStroke());
    QVERIFY(!canvas.cropTarget() && !canvas.infiniteCloneSource());
    QCOMPARE(deselected, 0);
    QCOMPARE(bounds.count(), 0);
    // The box of the first shape still covers this point, but without a page the canvas finds
    // nothing there.
    QVERIFY(!canvas.shapeAt(QPointF(100, 100), true));
    // The page itself is untouched and no longer bound.
    QCOMPARE(page->shapes().size(), 2);
    page->addShape(makeBox(canvas, QPointF(500, 500)));
    QVERIFY(!canvas.playButton());
}

void TestCanvasPage::pageWithoutActivityShapesStopsTheActivity()
{
    Canvas canvas;
    // Each call makes a new page with a tag of its own, so the change below is between two
    // different pages that both have an activity shape.
    auto tagPage = [&] {
        auto page = std::make_shared<Page>();
        page->addShape(std::make_shared<Tag>(&canvas));
        return page;
    };
    canvas.setPage(tagPage());
    canvas.setActivityRunning(true);
    // Watching starts once the activity runs, so only resets caused by a page change are counted:
    // none between two tag pages, one when moving to a page without activity shapes.
    QSignalSpy reset(&canvas, &Canvas::resetActivity);

    canvas.setPage(tagPage());
    QVERIFY(canvas.isActivityRunning());
    QCOMPARE(reset.count(), 0);

    canvas.setPage(std::make_shared<Page>());
    QVERIFY(!canvas.isActivityRunning());
    QCOMPARE(reset.count(), 1);
}

void TestCanvasPage::focusedContainerIsAnnouncedAgain()
{
    Canvas canvas;
    auto page = std::make_shared<Page>();
    auto container = makeBox(canvas, QPointF(200, 200));
    page->addShape(container);
    // The focus is set while no canvas shows the page, so the canvas can announce it only when the
    // page is bound.
    page->setFocusedContainer(container);
    QList<ContainerPtr> focused;
    connect(&canvas, &Canvas::containerFocused, &canvas, [&](ContainerPtr shape) { focused << shape; });

    canvas.setPage(page);
    QCOMPARE(focused, QList<ContainerPtr>{container});

    // A page without a focused container announces nothing, not even a null container, so the list
    // keeps its one entry.
    canvas.setPage(std::make_shared<Page>());
    QCOMPARE(focused.size(), 1);
}

void TestCanvasPage::pageChangeTakesOnlyShapeItemsOffTheScene()
{
    Scene scene;
    QVERIFY(scene.root());
    auto first = std::make_shared<Page>();
    auto a = makeBox(scene.canvas, QPointF(100, 100));
    first->addShape(a);
    auto second = std::make_shared<Page>();
    auto c = makeBox(scene.canvas, QPointF(300, 300));
    second->addShape(c);

    scene.canvas.setPage(first);
    QVERIFY(scene.inScene(a));
    QVERIFY(!scene.inScene(c));

    scene.canvas.setPage(second);
    // The old shape keeps its item, which only loses its parent. It is off the scene but ready to
    // be put back when the page returns.
    QVERIFY(!a->quickItem()->parentItem());
    QVERIFY(scene.inScene(c));
    // (the tiles of the pages' resting layers stay too, hidden with their page)
    QStringList named;
    for (QQuickItem *item : scene.root()->childItems()) {
        if (!item->objectName().isEmpty() && item->objectName() != QLatin1String("restingLayer"))
            named << item->objectName();
    }
    // Sorted because the order of the scene's children is not what this test is about.
    named.sort();
    QCOMPARE(named, (QStringList{"fullScreenBackground", "holdProgress", "interactionOverlay"}));

    scene.canvas.setPage(nullptr);
    QVERIFY(!c->quickItem()->parentItem());
    int shown = 0;
    // Each comparison adds 0 or 1. A resting layer counts only while visible, anything else counts
    // even when hidden, so the total is 3: the hold ring, the full-screen background and the live
    // layer.
    for (QQuickItem *item : scene.root()->childItems())
        shown += item->objectName() != QLatin1String("restingLayer") || item->isVisible();
    QCOMPARE(shown, 3);
}

void TestCanvasPage::addShapeIsOneAddShapeCommandThroughTheDocument()
{
    Scene scene;
    Document document;
    scene.canvas.setDocument(&document);
    auto page = std::make_shared<Page>();
    scene.canvas.setPage(page);
    // Read after the page is bound, so the check below sees only what adding the shape
    // contributes.
    const int historyBefore = document.historySize();
    auto shape = makeBox(scene.canvas, QPointF(200, 200));

    scene.canvas.addShape(shape);

    const std::shared_ptr<AddShapeCommand> command = scene.canvas.lastAddCommand();
    QVERIFY(command);
    QCOMPARE(command->shape(), ShapePtr(shape));
    QCOMPARE(document.historySize(), historyBefore + 1);
    // The document's last command is the same object the canvas remembers, so one add is one undo
    // step.
    QCOMPARE(document.lastCommand(), CommandPtr(command));
    QCOMPARE(page->shapes(), QList<ShapePtr>{shape});
    QVERIFY(scene.inScene(shape));

    // Gives undo a selected shape to remove: a shape that leaves the page must leave the selection
    // as well.
    scene.canvas.selectShape(shape, false);
    document.undo();
    QVERIFY(page->shapes().isEmpty());
    QVERIFY(!shape->quickItem()->parentItem());
    QVERIFY(scene.canvas.selectedShapes().isEmpty());

    // Redo puts back the same shape object, not a copy, and its item returns to the scene.
    document.redo();
    QCOMPARE(page->shapes(), QList<ShapePtr>{shape});
    QVERIFY(scene.inScene(shape));
}

void TestCanvasPage::withoutDocumentCommandsRunUnrecorded()
{
    Canvas canvas;
    auto page = std::make_shared<Page>();
    canvas.setPage(page);
    auto shape = makeBox(canvas, QPointF(200, 200));

    canvas.addShape(shape);
    QCOMPARE(page->shapes(), QList<ShapePtr>{shape});
    QVERIFY(canvas.lastAddCommand());

    int redone = 0;
    // Each call makes a fresh command whose redo counts and whose undo does nothing, so the
    // counter shows exactly how often a command was run.
    auto counting = [&] { return std::make_shared<LambdaCommand>([&] { ++redone; }, [] {}, nullptr, QString(), QString()); };
    // Pushing does not run the command, while executing runs it once. A caller that pushes
    // therefore has to have made the change already.
    canvas.pushCommand(counting());
    QCOMPARE(redone, 0);
    canvas.executeCommand(counting());
    QCOMPARE(redone, 1);

    // Without a page nothing is added and the last command stays.
    const auto last = canvas.lastAddCommand();
    canvas.setPage(nullptr);
    canvas.addShape(makeBox(canvas, QPointF(10, 10)));
    QCOMPARE(canvas.lastAddCommand(), last);
}

void TestCanvasPage::firstTagBringsPlayButtonAndTagList()
{
    Canvas canvas;
    // The size matters here: the positions of the play button and the tag list are worked out from
    // the width of 1000.
    canvas.resize(1000, 800);
    auto page = std::make_shared<Page>();
    canvas.setPage(page);

    canvas.addShape(std::make_shared<Tag>(&canvas));
    // The tag itself, the play button and the tag list.
    QCOMPARE(page->shapes().size(), 3);
    auto button = page->findFirst<PlayButton>();
    auto list = page->findFirst<TagList>();
    QVERIFY(button && list);
    QCOMPARE(canvas.playButton(), ShapePtr(button));
    QCOMPARE(canvas.tagList(), ShapePtr(list));
    // The centre is (1000 - 240, 100) = (760, 100) and the size 200 x 80, so the left edge is 760
    // - 100 = 660 and the top 100 - 40 = 60.
    QCOMPARE(button->boundingRect(), QRectF(660, 60, 200, 80));
    QCOMPARE(button->center(), QPointF(1000 - 240, 100));
    // Made 240 x 70 about (width - 260, 260), then fitted to its one row,
    // its top edge staying.
    QCOMPARE(list->frameSize(), QSizeF(240, TagList::rowHeight + 2 * TagList::margin));
    // The list was made 70 high about y = 260, so its top is 260 - 35 = 225. Fitting it to its
    // rows changes the height and moves the centre, but not this edge.
    QCOMPARE(list->boundingRect().top(), 260 - 35.0);
    QCOMPARE(list->center().x(), 1000 - 260.0);
    // The play button is a direct child of the canvas, unlike the boxes in
    // shapesReachTheCanvasWithoutBeingItsChildren().
    QCOMPARE(button->parent(), &canvas);

    auto second = std::make_shared<Tag>(&canvas);
    canvas.addShape(second);
    // Only the tag itself is added this time; the button and the list exist once per page.
    QCOMPARE(page->shapes().size(), 4);

    // Taking a tag off the page fits the list to the tags left, its top
    // edge staying where it was.
    canvas.addShape(std::make_shared<Tag>(&canvas));
    canvas.detachShape(second);
    // Three tags less the detached one leave two rows, with one spacing between them and a margin
    // above and below.
    QCOMPARE(list->frameSize(), QSizeF(240, 2 * TagList::rowHeight + 2 * TagList::margin + TagList::spacing));
    QCOMPARE(list->boundingRect().top(), 260 - 35.0);

    // A quiz card brings only the play button; a plain shape neither.
    auto quizPage = std::make_shared<Page>();
    canvas.setPage(quizPage);
    canvas.addShape(makeBox(canvas, QPointF(100, 100)));
    QCOMPARE(quizPage->shapes().size(), 1);
    canvas.addShape(std::make_shared<QuizCard>(&canvas));
    QVERIFY(canvas.playButton());
    QVERIFY(!canvas.tagList());
}

void TestCanvasPage::scoreBoardFollowsTheAnswers()
{
    Canvas canvas;
    auto page = std::make_shared<Page>();
    auto board = std::make_shared<ScoreBoard>(&canvas);
    page->addShape(board);
    page->addShape(std::make_shared<QuizCard>(&canvas));
    canvas.setPage(page);
    // The canvas asks for the number of quizzes through a reference argument. The connection is
    // direct, so the slot has filled it in by the time the emit returns. It has to be connected
    // before the activity starts, when the total is taken.
    connect(&canvas, &Canvas::requestQuizCount, &canvas, [](int &count) { count = 3; });
    // Selected so that the check below shows that starting the activity clears the selection.
    canvas.toggleShapeSelection(board);

    canvas.setActivityRunning(true);
    QCOMPARE(canvas.quizTotal(), 3);
    QVERIFY(canvas.selectedShapes().isEmpty());
    // The total of 3 comes from the slot above and not from the single quiz card on this page.
    QCOMPARE((QList<int>{board->total(), board->correct(), board->wrong()}), (QList<int>{3, 0, 0}));
    canvas.addCorrectAnswer();
    canvas.addWrongAnswer();
    canvas.addWrongAnswer();
    QCOMPARE((QList<int>{board->total(), board->correct(), board->wrong()}), (QList<int>{3, 1, 2}));

    // A new run starts from no answers.
    canvas.setActivityRunning(false);
    canvas.setActivityRunning(true);
    QCOMPARE((QList<int>{board->correct(), board->wrong()}), (QList<int>{0, 0}));
}

// Each row carries a function that fills a page. It runs later, inside checkActivityCompleted(),
// with that row's own canvas and page.
void TestCanvasPage::checkActivityCompleted_data()
{
    QTest::addColumn<PageScenario>("scenario");
    QTest::addColumn<bool>("completed");

    // The state is captured by value, because the inner function runs after this one has returned.
    auto tag = [](int state) {
        return PageScenario([state](Canvas &canvas, Page &page) {
            auto shape = std::make_shared<Tag>(&canvas);
            shape->setMatchState(state);
            page.addShape(shape);
        });
    };
    auto group = [](bool complete) {
        return PageScenario([complete](Canvas &canvas, Page &page) {
            auto shape = std::make_shared<Group>(&canvas);
            auto member = makeBox(canvas, QPointF(10, 10));
            // Only accepted shapes on the group's page take part.
            page.addShape(member);
            shape->setAcceptedShapes({member});
            // A group is complete once its accepted shape is also recorded as correct; without
            // this call the row expects the activity to stay open.
            if (complete)
                shape->addCorrectShape(member);
            page.addShape(shape);
        });
    };
    auto card = [](bool correct, bool answered) {
        return PageScenario([correct, answered](Canvas &canvas, Page &page) {
            auto shape = std::make_shared<QuizCard>(&canvas);
            shape->setCorrectAnswer(correct);
            shape->setAnswered(answered);
            page.addShape(shape);
        });
    };
    // With nothing left to solve the page counts as completed, so the check moves on at once.
    QTest::newRow("no activity shapes") << PageScenario([](Canvas &, Page &) {}) << true;
    QTest::newRow("tag not placed") << tag(Tag::NotPlaced) << false;
    // A wrong match holds the activity open just as an unplaced tag does.
    QTest::newRow("tag matched wrongly") << tag(Tag::MatchedWrongly) << false;
    QTest::newRow("tag matched correctly") << tag(Tag::MatchedCorrectly) << true;
    QTest::newRow("group lacking a shape") << group(false) << false;
    QTest::newRow("complete group") << group(true) << true;
    QTest::newRow("right answer not yet shown") << card(true, false) << false;
    QTest::newRow("right answer shown") << card(true, true) << true;
    // Only a card that holds the right answer has to be answered; an untouched wrong one does not
    // hold the activity open.
    QTest::newRow("wrong answer never needs showing") << card(false, false) << true;
}

void TestCanvasPage::checkActivityCompleted()
{
    QFETCH(PageScenario, scenario);
    QFETCH(bool, completed);

    Canvas canvas;
    auto page = std::make_shared<Page>();
    // The page is filled before the canvas is bound to it, so the shapes arrive through setPage()
    // and not through the canvas's addShape().
    scenario(canvas, *page);
    canvas.setPage(page);
    QSignalSpy next(&canvas, &Canvas::requestNextPageAnimated);
    canvas.checkActivityCompleted();
    // Completion shows only as the request for the next page, which must come exactly once or not
    // at all.
    QCOMPARE(next.count(), completed ? 1 : 0);
}

void TestCanvasPage::insertShapeAtNextPositionWrapsRows()
{
    Canvas canvas;
    canvas.resize(800, 600);
    auto page = std::make_shared<Page>();
    canvas.setPage(page);
    QCOMPARE(canvas.insertPosition(), QPointF(0, 0));
    // Shapes at the top go down by what their control row (32 + 3 above
    // them) would stand above the board.
    auto unplaced = makeBox(canvas, QPointF(500, 500), QSizeF(160, 160));
    canvas.insertShapeAtNextPosition(unplaced);
    // From (0, 0) a 160 x 160 shape would have its centre at (80, 80) and its control row 35 above
    // the board. Moving it down by 35 gives (80, 115), and the control row then starts at 0.
    QCOMPARE(unplaced->center(), QPointF(80, 115));
    QCOMPARE(unplaced->controlButtonRect().top(), 0.0);

    canvas.resetInsertPosition();
    QList<QPointF> centres;
    // After the reset, rows start 20 from the left, and each step is 160 + 20 = 180. The fourth
    // shape ends at 720; a fifth would run from 740 to 900, past the width of 800, so it starts a
    // new row. The first row ends at 115 + 80 = 195, which puts the new centre at 195 + 20 + 80 =
    // 295.
    for (int i = 0; i < 5; ++i) {
        auto shape = makeBox(canvas, QPointF(500, 500), QSizeF(160, 160));
        canvas.insertShapeAtNextPosition(shape);
        centres << shape->center();
        QVERIFY(shape->controlButtonRect().top() >= 0);
    }
    // The second row begins 20 below the first row's shapes.
    QCOMPARE(centres, (QList<QPointF>{{100, 115}, {280, 115}, {460, 115}, {640, 115}, {100, 295}}));
    // One shape from before the reset and five after it: resetting moves the next position but
    // takes nothing off the page.
    QCOMPARE(page->shapes().size(), 6);
    QVERIFY(canvas.selectedShapes().isEmpty());
}

void TestCanvasPage::zValuesFollowThePageOrder()
{
    Scene scene;
    auto page = std::make_shared<Page>();
    scene.canvas.setPage(page);
    auto pinned = makeBox(scene.canvas, QPointF(100, 100));
    pinned->setPinned(true);
    auto pinned2 = makeBox(scene.canvas, QPointF(120, 100));
    pinned2->setPinned(true);
    auto a = makeBox(scene.canvas, QPointF(200, 200));
    auto group = makeBox(scene.canvas, QPointF(300, 300));
    auto b = makeBox(scene.canvas, QPointF(400, 400));
    for (const ShapePtr &shape : {ShapePtr(pinned), ShapePtr(pinned2), ShapePtr(a), ShapePtr(group)})
        page->addShape(shape);
    auto child1 = makeBox(scene.canvas, QPointF(290, 300), QSizeF(20, 20));
    auto child2 = makeBox(scene.canvas, QPointF(310, 300), QSizeF(20, 20));
    group->addChild(child1, true);
    group->addChild(child2, true);
    // Added after the group got its children, so its z has to leave room for them.
    page->addShape(b);

    auto z = [](const ShapePtr &shape) { return shape->quickItem()->z(); };
    QCOMPARE(z(pinned), -1000.0);
    // Pinned shapes use their page index divided by 100, less 1000, which keeps them below the
    // unpinned ones: index 0 gives -1000 and index 1 gives -999.99.
    QCOMPARE(z(pinned2), 1 / 100.0 - 1000);
    QCOMPARE(z(a), 2.0);
    // Children take the numbers right after their group: the group has 3, its children 4 and 5,
    // and the next shape gets 6 although its index on the page is 4.
    QCOMPARE(z(group), 3.0);
    QCOMPARE(z(child1), 4.0);
    QCOMPARE(z(child2), 5.0);
    QCOMPARE(z(b), 6.0);

    // The full-screen background sits just below its shape wherever the
    // shape moves in the order.
    b->enterFullScreen(page);
    // The indices are those of the page's own list, where the group's children do not count. The
    // shape moves from place 4 to place 2, below the plain box and the group, so its z falls from
    // 6 to 2.
    page->moveShape(4, 2);
    QCOMPARE(z(b), 2.0);
    QQuickItem *background = scene.canvas.fullScreenBackground();
    QVERIFY(background);
    QCOMPARE(background->z(), 2.0 - 0.1);

    // A new page binds the same order anew.
    scene.canvas.setPage(std::make_shared<Page>());
    scene.canvas.setPage(page);
    QCOMPARE(z(b), 2.0);
    // The order is now two pinned shapes, the full-screen one, the plain box and the group, so the
    // group is at 4. The background shows again because its shape is still in full screen.
    QCOMPARE(z(group), 4.0);
    QVERIFY(background->isVisible());
}

// Qt walks a widget's children on every paint: shapes made for the canvas, and
// their clones, must reach it without being in that list, and must outlive it.
void TestCanvasPage::shapesReachTheCanvasWithoutBeingItsChildren()
{
    // Held by a pointer so that the canvas can be destroyed in the middle of the test while the
    // shapes live on.
    auto canvas = std::make_unique<Canvas>();
    const std::shared_ptr<Container> box = makeBox(*canvas, QPointF(100, 100));
    const ShapePtr copy = box->clone(false);
    for (const ShapePtr &shape : {ShapePtr(box), copy}) {
        QCOMPARE(shape->canvas(), canvas.get());
        // The cast turns the canvas into its ShapeHost base, so that both sides of the comparison
        // have the same pointer type.
        QCOMPARE(shape->host(), static_cast<ShapeHost *>(canvas.get()));
        QVERIFY(!canvas->children().contains(shape.get()));
    }
    QObject *owner = box->parent();
    // The shapes hang on an object between them and the canvas. It is one child of the canvas, and
    // the clone shares it with the original.
    QVERIFY(owner && owner->parent() == canvas.get());
    QCOMPARE(copy->parent(), owner);
    QPointer<QObject> ownerGuard(owner);
    // A QObject deletes its children, but these shapes belong to shared pointers, so they have to
    // be detached before their owner goes, or they would be deleted twice.
    canvas.reset();
    // The shapes stay with their shared pointers, cut off from the canvas.
    QVERIFY(!ownerGuard);
    QCOMPARE(box->parent(), nullptr);
    QCOMPARE(copy->canvas(), nullptr);
    // Nothing is compared here: moving a shape whose canvas is gone simply must not reach for the
    // canvas.
    box->setCenter(QPointF(50, 50));
}

QTEST_MAIN(TestCanvasPage)
#include "TestCanvasPage.moc"
