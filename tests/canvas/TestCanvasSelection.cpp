// Which shape a point addresses, the selection's signals, grouping and
// annotation mode on a canvas without a QML scene.

#include "canvas/Canvas.h"
#include "canvas/CanvasSelection.h"
#include "document/Container.h"
#include "document/Document.h"
#include "document/Page.h"
#include "shapes/media/Image.h"
#include "ui/Notification.h"

#include <QMap>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>
#include <QTransform>

#include <functional>
#include <memory>

namespace {

// Gives a scenario a canvas, a page shown on it and a map from short names to shapes. The tables
// are built before any shape exists, so their expected values are names, and nameOf() turns the
// shape a test gets back into its name again.
struct Fixture
{
    Fixture()
    {
        canvas.resize(1000, 800);
        canvas.setPage(page);
    }

    /// A framed shape of `size` centred at `centre`, put on top of the page.
    std::shared_ptr<Container> box(const QString &name, QPointF centre, QSizeF size, bool pinned = false)
    {
        // The centre is set before the size, and the tests count on setSize() leaving it in place:
        // a 100 x 100 box centred at (100, 100) has to span 50 to 150 both ways.
        auto shape = std::make_shared<Container>(&canvas);
        shape->setCenter(centre);
        shape->setSize(size);
        shape->setPinned(pinned);
        // Adding comes last, so whoever hears of the new shape finds it placed, sized and pinned
        // already.
        page->addShape(shape);
        // Names must be unique within a fixture. QMap::insert() replaces the value of a key it
        // already has, and the earlier shape would then come back from nameOf() as "?".
        named.insert(name, shape);
        return shape;
    }

    // Searches the map by pointer. A null shape gives an empty string, which is how the tables
    // write "nothing was hit", while a shape that box() did not make gives "?", so the two
    // outcomes can't be confused.
    QString nameOf(const ShapePtr &shape) const
    {
        for (auto it = named.cbegin(); it != named.cend(); ++it) {
            if (it.value() == shape)
                return it.key();
        }
        return shape ? QStringLiteral("?") : QString();
    }

    // Declared first and so destroyed last: the map and the page let go of their shapes while the
    // canvas whose address those shapes were given still exists.
    Canvas canvas;
    PagePtr page = std::make_shared<Page>();
    QMap<QString, ShapePtr> named;
};

/// Builds the page and returns the point to test.
using HitScenario = std::function<QPointF(Fixture &)>;

/// Records the page's and the canvas's signals as short words.
struct SignalLog
{
    // Logs only what happens after it is built, so shapes already on the page leave no "added"
    // word. The order of the words is the order of emission, across both senders.
    SignalLog(Canvas &canvas, Page &page)
    {
        QObject::connect(&page, &Page::shapeOrderChanged, &context, [this] { words << "order"; });
        QObject::connect(&page, &Page::shapeRemoved, &context, [this] { words << "removed"; });
        QObject::connect(&page, &Page::shapeAdded, &context, [this] { words << "added"; });
        QObject::connect(&canvas, &Canvas::shapeSelected, &context, [this] { words << "selected"; });
        // The argument tells two cases apart: deselectAll() sends one signal with a null shape,
        // while detaching a selected shape sends that shape.
        QObject::connect(&canvas, &Canvas::shapeDeselected, &context, [this](ShapePtr shape) {
            words << (shape ? "deselected" : "deselected null");
        });
        // An emptied selection must report exactly the zero rectangle, so this gets a word of its
        // own. For other bounds only the fact of the signal counts here, not the numbers.
        QObject::connect(&canvas, &Canvas::selectionBoundsChanged, &context, [this](QRectF bounds) {
            words << (bounds == QRectF(0, 0, 0, 0) ? "bounds 0,0,0,0" : "bounds");
        });
    }

    // Receiver of the connections above. Qt drops them when it is destroyed, so no lambda can
    // write to the list of a log that is gone.
    QObject context;
    QStringList words;
};

using SignalScenario = std::function<void(Fixture &)>;

} // namespace

// Lets QTest keep the functions in its data table and QFETCH read them back. The macro specialises
// a Qt template, so it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(HitScenario)
Q_DECLARE_METATYPE(SignalScenario)

class TestCanvasSelection : public QObject
{
    Q_OBJECT

private slots:
    // QTest pairs the slots by name: the one ending in _data fills the table, then the slot
    // without the suffix runs once for each row.
    void shapeAtFollowsItsOrderOfTests_data();
    void shapeAtFollowsItsOrderOfTests();
    void signalOrder_data();
    void signalOrder();
    void groupingReusesAnEmptyAnnotationHost();
    void ungroupingDissolvesAPlainGroupButKeepsAPicture();
    void annotationModeIsAnUndoStep();
    void clearAnnotationIsAnUndoStep();
    void lassoTakesShapesMoreThanHalfInside_data();
    void lassoTakesShapesMoreThanHalfInside();
    void shapesMovedIntoAContainerLeaveEveryList();
};

// A row stores a function and not finished shapes, because the shapes need the canvas of the
// fixture that its own run creates. The function also returns the point, since some points, such
// as the centre of a button, are known only once the shape exists.
void TestCanvasSelection::shapeAtFollowsItsOrderOfTests_data()
{
    QTest::addColumn<HitScenario>("scenario");
    QTest::addColumn<bool>("includePinned");
    QTest::addColumn<QString>("expected");

    // A spans 50 to 150 and B 450 to 550 both ways, so (900, 700) is far from both and only the
    // full-screen setting can make A the answer.
    QTest::newRow("full-screen shape everywhere") << HitScenario([](Fixture &f) {
        f.page->setFullScreenShape(f.box("A", QPointF(100, 100), QSizeF(100, 100)));
        f.box("B", QPointF(500, 500), QSizeF(100, 100));
        return QPointF(900, 700);
    }) << false << "A";

    // D lies over C's link button.
    auto buttonUnderCover = [](Fixture &f) {
        auto c = f.box("C", QPointF(300, 300), QSizeF(200, 100));
        c->setLink(QStringLiteral("https://example.org/"));
        // D spans x 150 to 450 and y 190 to 290. It therefore covers C's top edge, at y 250, over
        // its whole width together with the 60 px above it.
        f.box("D", QPointF(300, 240), QSizeF(300, 100));
        return c;
    };
    QTest::newRow("covered button of an unfocused, unselected shape") << HitScenario([=](Fixture &f) {
        return buttonUnderCover(f)->controlButtonRect().center();
    }) << false << "D";
    QTest::newRow("the focused container's button") << HitScenario([=](Fixture &f) {
        auto c = buttonUnderCover(f);
        // Focus alone is tested here: C is not selected and stays below D.
        f.page->setFocusedContainer(c);
        return c->controlButtonRect().center();
    }) << false << "C";
    QTest::newRow("a selected shape's button under another shape") << HitScenario([=](Fixture &f) {
        auto c = buttonUnderCover(f);
        // With false the shape keeps its place in the stack. Raising C above D would let a plain
        // hit on C pass the row without its button being looked at.
        f.canvas.selectShape(c, false);
        return c->controlButtonRect().center();
    }) << false << "C";

    // P is added later and spans 100 to 500, so it lies over all of U, which spans 250 to 350.
    // Pinned shapes are included in this row, yet the unpinned one below has to win.
    QTest::newRow("direct hit beats a pinned one above it") << HitScenario([](Fixture &f) {
        f.box("U", QPointF(300, 300), QSizeF(100, 100));
        f.box("P", QPointF(300, 300), QSizeF(400, 400), true);
        return QPointF(300, 300);
    }) << true << "U";
    QTest::newRow("inside a pinned shape, 10 px from another") << HitScenario([](Fixture &f) {
        f.box("P", QPointF(300, 300), QSizeF(400, 400), true);
        f.box("U", QPointF(600, 300), QSizeF(100, 100));
        return QPointF(540, 300);
    }) << true << "U";

    // U's right edge is at x 350, so the gap is the distance from it: 25 gives the point (375,
    // 300). P spans 0 to 600 and holds the point either way. The gap is captured by value because
    // the inner function runs long after this one has returned.
    auto besideBox = [](double gap) {
        return HitScenario([gap](Fixture &f) {
            f.box("P", QPointF(300, 300), QSizeF(600, 600), true);
            f.box("U", QPointF(300, 300), QSizeF(100, 100));
            return QPointF(350 + gap, 300);
        });
    };
    // The three rows lie on both sides of the 30 px reach. At 25 px U is found; at 31 px nothing
    // is, unless pinned shapes are asked for, and then P answers because the point is inside it.
    QTest::newRow("25 px away hits") << besideBox(25) << false << "U";
    QTest::newRow("31 px away misses") << besideBox(31) << false << "";
    QTest::newRow("31 px away gives the pinned shape under the point") << besideBox(31) << true << "P";

    // L ends at x 280 and R starts at 320, so the point at 300 is 20 px from each. R was added
    // last and is the upper one.
    QTest::newRow("equal distances give the upper shape") << HitScenario([](Fixture &f) {
        f.box("L", QPointF(230, 300), QSizeF(100, 100));
        f.box("R", QPointF(370, 300), QSizeF(100, 100));
        return QPointF(300, 300);
    }) << false << "R";

    // 44 px above a rotated shape: outside the 30 px reach, inside the 8 px
    // margin of its frame (which holds the control strip above the shape).
    auto aboveRotated = [](bool selected) {
        return HitScenario([selected](Fixture &f) {
            auto s = f.box("S", QPointF(500, 400), QSizeF(200, 100));
            s->setAngle(30);
            if (selected)
                f.canvas.selectShape(s, false);
            // QTransform applies the last call first: the point is moved so that the shape's
            // centre is the origin, turned by 30 degrees and moved back. The unrotated top edge is
            // at y 350, so (500, 306) is 44 px above it, and it becomes about (547, 319), still 44
            // px from the turned edge.
            return QTransform().translate(500, 400).rotate(30).translate(-500, -400).map(QPointF(500, 306));
        });
    };
    // Shape and point are the same in both rows, so the selection alone makes the difference.
    QTest::newRow("frame margin of a selected rotated shape") << aboveRotated(true) << false << "S";
    QTest::newRow("no frame margin when not selected") << aboveRotated(false) << false << "";

    // The fixture still holds the page, and the point is the centre of A. The empty answer thus
    // comes from the canvas having no page, not from a missing shape.
    QTest::newRow("no page") << HitScenario([](Fixture &f) {
        f.box("A", QPointF(100, 100), QSizeF(100, 100));
        f.canvas.setPage(nullptr);
        return QPointF(100, 100);
    }) << true << "";
}

void TestCanvasSelection::shapeAtFollowsItsOrderOfTests()
{
    QFETCH(HitScenario, scenario);
    QFETCH(bool, includePinned);
    QFETCH(QString, expected);

    Fixture f;
    // The scenario has to finish before shapeAt() is asked, as it builds the page as well as
    // choosing the point.
    const QPointF point = scenario(f);
    QCOMPARE(f.nameOf(f.canvas.shapeAt(point, includePinned)), expected);
}

void TestCanvasSelection::signalOrder_data()
{
    QTest::addColumn<SignalScenario>("scenario");
    QTest::addColumn<QStringList>("expected");

    // A starts below B, and the last shape in the list is the top one. The raise must show as a
    // single "order": a removal followed by an addition would make listeners drop and rebuild the
    // shape.
    QTest::newRow("bring to front moves the shape, no removal")
        << SignalScenario([](Fixture &f) {
               f.canvas.selectShape(f.named.value("A"), true);
               QCOMPARE(f.page->shapes().last(), f.named.value("A"));
           })
        << QStringList{"bounds", "order", "selected"};
    // The bounds are reported even though nothing changed, but no deselection is.
    QTest::newRow("deselectAll with nothing selected")
        << SignalScenario([](Fixture &f) { f.canvas.deselectAll(); }) << QStringList{"bounds 0,0,0,0"};
    QTest::newRow("deselectAll with a selection")
        << SignalScenario([](Fixture &f) {
               // Appends to the canvas's own list through the returned reference. That emits
               // nothing, so the log holds only the words of the call under test; selectShape()
               // would add its own.
               f.canvas.selectedShapes().append(f.named.value("A"));
               f.canvas.deselectAll();
           })
        << QStringList{"deselected null", "bounds 0,0,0,0"};
    // Listeners hear of the deselection and the empty bounds before the removal. The one shape
    // left on the page is B.
    QTest::newRow("detaching a selected shape deselects it first")
        << SignalScenario([](Fixture &f) {
               f.canvas.selectedShapes().append(f.named.value("A"));
               f.canvas.detachShape(f.named.value("A"));
               QCOMPARE(f.page->shapes().size(), 1);
           })
        << QStringList{"deselected", "bounds 0,0,0,0", "removed"};
}

void TestCanvasSelection::signalOrder()
{
    QFETCH(SignalScenario, scenario);
    QFETCH(QStringList, expected);

    Fixture f;
    f.box("A", QPointF(100, 100), QSizeF(100, 100));
    f.box("B", QPointF(150, 150), QSizeF(100, 100));
    SignalLog log(f.canvas, *f.page);
    // A QCOMPARE that fails inside the scenario leaves only the lambda, so the comparison below
    // still runs.
    scenario(f);
    QCOMPARE(log.words, expected);
}

// An image with its annotation flag set and no children serves as the container when it is grouped
// with other shapes, so no new group appears on the page.
void TestCanvasSelection::groupingReusesAnEmptyAnnotationHost()
{
    Fixture f;
    auto host = std::make_shared<Image>(QPixmap(200, 150), &f.canvas);
    f.page->addShape(host);
    host->setAnnotationFlag(true);
    auto a = f.box("A", QPointF(380, 290), QSizeF(40, 40));
    auto b = f.box("B", QPointF(420, 310), QSizeF(40, 40));
    f.canvas.toggleShapeSelection(host);
    f.canvas.toggleShapeSelection(a);
    f.canvas.toggleShapeSelection(b);

    f.canvas.group();

    QCOMPARE(f.page->shapes(), QList<ShapePtr>{host});
    // The children keep their order, bottom first, so their stacking survives the grouping.
    QCOMPARE(host->children(), (QList<ShapePtr>{a, b}));
    QCOMPARE(f.canvas.selectedShapes(), QList<ShapePtr>{host});
    QVERIFY(host->annotationFlag());
    QVERIFY(f.canvas.heldShapes().isEmpty());
}

// A plain group exists only to hold its children and goes when they leave. A picture has content
// of its own and must stay on the page when it is emptied.
void TestCanvasSelection::ungroupingDissolvesAPlainGroupButKeepsAPicture()
{
    Fixture f;
    auto a = f.box("A", QPointF(100, 100), QSizeF(40, 40));
    auto b = f.box("B", QPointF(200, 100), QSizeF(40, 40));
    f.canvas.toggleShapeSelection(a);
    f.canvas.toggleShapeSelection(b);
    f.canvas.group();
    // value(0) gives a null pointer for an empty list where at(0) would assert, so a failed
    // grouping is reported by the check below.
    const ShapePtr group = f.canvas.selectedShapes().value(0);
    QVERIFY(group && group != a && group != b);
    QCOMPARE(f.page->shapes(), QList<ShapePtr>{group});

    f.canvas.ungroup();
    QCOMPARE(f.page->shapes(), (QList<ShapePtr>{a, b}));
    QCOMPARE(f.canvas.selectedShapes(), (QList<ShapePtr>{a, b}));

    auto picture = std::make_shared<Image>(QPixmap(200, 150), &f.canvas);
    f.page->addShape(picture);
    auto stroke = f.box("S", QPointF(400, 300), QSizeF(20, 20));
    // box() has put the shape on the page; it is taken off first so that it isn't on the page and
    // inside the picture at once.
    f.page->removeShape(stroke);
    picture->addChild(stroke, true);
    const QList<ShapePtr> moved = f.canvas.moveOutOfContainer(picture, f.page);
    // The picture is listed after its former child. For a plain group the result holds the
    // children alone.
    QCOMPARE(moved, (QList<ShapePtr>{stroke, picture}));
    QVERIFY(f.page->findShape(picture.get()));
    QVERIFY(f.page->findShape(stroke.get()));
    QVERIFY(picture->children().isEmpty());
}

void TestCanvasSelection::annotationModeIsAnUndoStep()
{
    Fixture f;
    Document document;
    f.canvas.setDocument(&document);
    auto picture = std::make_shared<Image>(QPixmap(200, 150), &f.canvas);
    f.page->addShape(picture);
    QList<ContainerPtr> focusedBefore;
    // The signal carries the container that had the focus before: null on entering, the picture on
    // leaving.
    connect(&f.canvas, &Canvas::containerFocused, &f.canvas,
            [&](ContainerPtr old) { focusedBefore << old; });

    f.canvas.toggleAnnotationMode(picture);
    QCOMPARE(f.canvas.focusedContainer(), ShapePtr(picture));
    f.canvas.toggleAnnotationMode(picture);
    QCOMPARE(f.canvas.focusedContainer(), ShapePtr());
    QCOMPARE(focusedBefore, (QList<ContainerPtr>{nullptr, picture}));
    QVERIFY(!picture->annotationFlag()); // left without children

    // The last step was leaving the mode, so undoing it enters the mode again.
    document.undo();
    QCOMPARE(f.canvas.focusedContainer(), ShapePtr(picture));
    // The picture's own annotate control goes through the same step.
    picture->toggleAnnotationMode();
    QCOMPARE(f.canvas.focusedContainer(), ShapePtr());
    document.undo();
    QCOMPARE(f.canvas.focusedContainer(), ShapePtr(picture));
    const QList<Notification *> notices = f.canvas.findChildren<Notification *>();
    QVERIFY(!notices.isEmpty());
    // The message follows the resulting state and not the step: what was undone is an exit, and
    // the user is told of an entry.
    QCOMPARE(notices.last()->text(), QStringLiteral("Entered annotation mode"));
}

void TestCanvasSelection::clearAnnotationIsAnUndoStep()
{
    Fixture f;
    Document document;
    f.canvas.setDocument(&document);
    auto picture = std::make_shared<Image>(QPixmap(200, 150), &f.canvas);
    f.page->addShape(picture);
    auto stroke = std::make_shared<Container>(&f.canvas);
    picture->addChild(stroke, true);
    auto elsewhere = std::make_shared<Image>(QPixmap(20, 20), &f.canvas);
    elsewhere->addChild(std::make_shared<Container>(&f.canvas), true);

    // Called by name through the meta-object, so the type in Q_ARG must be spelled as the slot
    // declares it. The result only says that the slot was found and called, hence the separate
    // look at the children.
    QVERIFY(QMetaObject::invokeMethod(&f.canvas, "clearAnnotation", Q_ARG(Container *, elsewhere.get())));
    QCOMPARE(elsewhere->children().size(), 1); // not on the page: untouched
    QVERIFY(QMetaObject::invokeMethod(&f.canvas, "clearAnnotation", Q_ARG(Container *, picture.get())));
    QVERIFY(picture->children().isEmpty());
    document.undo();
    // Pointers are compared, so undo must bring back the same shape and not a copy of it.
    QCOMPARE(picture->children(), QList<ShapePtr>{stroke});
}

void TestCanvasSelection::lassoTakesShapesMoreThanHalfInside_data()
{
    QTest::addColumn<QRectF>("area");
    QTest::addColumn<QStringList>("expected");
    // A at (50..150, 50..150), B at (250..350, 50..150), P pinned over both.
    QTest::newRow("all of A") << QRectF(0, 0, 200, 200) << QStringList{"A"};
    // Negative width and height put the origin at the lower right corner; the area covered is the
    // same 0 to 200 as in the row before.
    QTest::newRow("drawn backwards") << QRectF(200, 200, -200, -200) << QStringList{"A"};
    // A starts at x 50, so an area ending at 101 covers 51 of its 100 px over the full height.
    // Ending at 100 it covers 50, and exactly half is not enough.
    QTest::newRow("just over half of A") << QRectF(0, 0, 101, 200) << QStringList{"A"};
    QTest::newRow("exactly half of A") << QRectF(0, 0, 100, 200) << QStringList{};
    // P spans x 0 to 400 and lies wholly inside this area, so only its being pinned keeps it out
    // of the result.
    QTest::newRow("both, bottom first") << QRectF(0, 0, 400, 200) << QStringList{"A", "B"};
}

void TestCanvasSelection::lassoTakesShapesMoreThanHalfInside()
{
    QFETCH(QRectF, area);
    QFETCH(QStringList, expected);
    Fixture f;
    f.box("A", QPointF(100, 100), QSizeF(100, 100));
    f.box("B", QPointF(300, 100), QSizeF(100, 100));
    f.box("P", QPointF(200, 100), QSizeF(400, 100), true);
    CanvasSelection &selection = f.canvas.selection();
    // P is selected beforehand and is in no expected list: the lasso replaces the selection and
    // does not add to it. This comes before the spy, which would otherwise count its signal.
    selection.selectShape(f.named.value("P"), false);
    QSignalSpy bounds(&f.canvas, &Canvas::selectionBoundsChanged);

    selection.selectInRect(area);

    QStringList names;
    for (const ShapePtr &shape : selection.shapes())
        names << f.nameOf(shape);
    QCOMPARE(names, expected);
    // Holds for the row that takes nothing as well, where the old selection still has to be
    // reported as gone.
    QVERIFY(!bounds.isEmpty());
    // The bounds may be sent several times on the way; the last ones sent have to match the final
    // selection.
    QCOMPARE(bounds.last().first().toRectF(), selection.bounds());
}

void TestCanvasSelection::shapesMovedIntoAContainerLeaveEveryList()
{
    Fixture f;
    auto a = f.box("A", QPointF(100, 100), QSizeF(50, 50));
    auto b = f.box("B", QPointF(200, 100), QSizeF(50, 50));
    CanvasSelection &selection = f.canvas.selection();
    selection.toggleShapeSelection(a);
    selection.toggleShapeSelection(b);
    selection.heldShapes() = {a, b};
    // Added twice on purpose: a shape may wait for its repaint only once.
    selection.addPendingRepaint(a);
    selection.addPendingRepaint(a);
    QCOMPARE(selection.pendingRepaint().size(), 1);

    auto group = std::make_shared<Container>(&f.canvas);
    // The list names the group itself, which is not on the page yet. It must end up on the page
    // and not among its own children.
    selection.moveIntoContainer({a, b, group}, group, f.page, false);

    QCOMPARE(group->children(), (QList<ShapePtr>{a, b}));
    QCOMPARE(f.page->shapes(), QList<ShapePtr>{group});
    QVERIFY(selection.shapes().isEmpty());
    // The group takes the place of its children among the held shapes. They also leave the
    // selection and the pending repaints, so no list still names a shape that is no longer
    // directly on the page.
    QCOMPARE(selection.heldShapes(), QList<ShapePtr>{group});
    QVERIFY(selection.pendingRepaint().isEmpty());

    // Out again: the children are held and selected, the plain group goes.
    const QList<ShapePtr> moved = selection.moveOutOfContainer(group, f.page);
    QCOMPARE(moved, (QList<ShapePtr>{a, b}));
    QCOMPARE(f.page->shapes(), (QList<ShapePtr>{a, b}));
    QCOMPARE(selection.shapes(), (QList<ShapePtr>{a, b}));
    QCOMPARE(selection.heldShapes(), (QList<ShapePtr>{a, b}));
}

QTEST_MAIN(TestCanvasSelection)
#include "TestCanvasSelection.moc"
