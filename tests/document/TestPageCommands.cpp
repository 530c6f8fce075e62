/*
 * Checks that commands on pages, shapes, groups, gestures, styles, text and backgrounds take a
 * lesson back and forth between exactly two states. A fixture builds a two-page document shown on
 * a canvas, a scenario prepares or makes one change, and the whole lesson is compared as compact
 * JSON before the change, after it, and after each undo and redo. Commands arrive in two ways: the
 * document executes them, or the change is already made and the finished command is only pushed.
 * The other tests look mainly at what that JSON leaves out, such as the selection, the QML items
 * and the canvas's own style.
 */
#include "app/Clock.h"
#include "canvas/Canvas.h"
#include "document/AddPageCommand.h"
#include "document/AddShapeCommand.h"
#include "document/AnnotateCommand.h"
#include "document/ClearAnnotationsCommand.h"
#include "document/BackgroundCommand.h"
#include "document/Document.h"
#include "document/EraseCommand.h"
#include "document/GestureCommand.h"
#include "document/GroupCommand.h"
#include "document/Page.h"
#include "document/PageOperations.h"
#include "document/PageOrderCommand.h"
#include "document/PropertyCommand.h"
#include "document/RemovePageCommand.h"
#include "document/RemoveShapeCommand.h"
#include "document/StyleCommand.h"
#include "document/StyleState.h"
#include "shapes/ink/TextEditCommand.h"
#include "shapes/ink/Text.h"
#include "shapes/media/Image.h"

#include <QtTest>

#include <QBuffer>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQuickItem>
#include <QQuickWidget>

#include <functional>

namespace {

// Stands in for a picture in the JSON: the SHA-1 of its PNG bytes, so a mismatch shows up as a
// short text. A null pixmap gives a null string, which no hash can equal.
QString pictureKey(const QPixmap &pixmap)
{
    if (pixmap.isNull())
        return QString();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // PNG is lossless, so pictures that differ in a single pixel still give different bytes to
    // hash.
    pixmap.toImage().save(&buffer, "PNG");
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
}

/// What a saved lesson would hold of every page, in order: background and
/// each shape's own saved JSON.
QByteArray lessonJson(const Document &document)
{
    // Arrays keep their order, so a page or shape that comes back in the wrong place changes the
    // result even when nothing is lost.
    QJsonArray pages;
    for (const PagePtr &page : document.pages()) {
        QJsonArray shapes;
        for (const ShapePtr &shape : page->shapes()) {
            QJsonObject json;
            shape->save(json, nullptr);
            // Inserted after save(), so this value wins should save() write a key of the same
            // name.
            json.insert(QStringLiteral("type"), shape->typeName());
            if (auto *text = dynamic_cast<Text *>(shape.get()))
                json.insert(QStringLiteral("html"), text->toHtml());
            // Images pass this cast too and get an empty list when they have no children. Only one
            // level is walked: a child's own children show up only as far as its save() writes
            // them.
            if (auto *container = dynamic_cast<Container *>(shape.get())) {
                QJsonArray children;
                for (const ShapePtr &child : container->children()) {
                    QJsonObject childJson;
                    child->save(childJson, nullptr);
                    children.append(childJson);
                }
                json.insert(QStringLiteral("childShapes"), children);
            }
            shapes.append(json);
        }
        // The id is compared as well, so undoing a removal must bring back a page with the same
        // id, not a lookalike. HexArgb keeps the alpha of the background in the comparison.
        pages.append(QJsonObject{{QStringLiteral("id"), page->id().toString()},
                                 {QStringLiteral("background"), page->background().name(QColor::HexArgb)},
                                 {QStringLiteral("aligned"), page->backgroundAligned()},
                                 {QStringLiteral("picture"), pictureKey(page->backgroundImage())},
                                 {QStringLiteral("shapes"), shapes}});
    }
    const QJsonObject lesson{{QStringLiteral("background"), document.background().name(QColor::HexArgb)},
                             {QStringLiteral("picture"), pictureKey(document.backgroundImage())},
                             {QStringLiteral("pages"), pages}};
    // QJsonObject keeps its keys sorted, so equal lessons give equal bytes whatever the order of
    // the inserts above.
    return QJsonDocument(lesson).toJson(QJsonDocument::Compact);
}

// An image without a picture serves as the general test shape. Its frame is 120 by 80 around
// `centre`: for (100, 200) it spans x 40 to 160 and y 160 to 240. `parent` may be null, for a
// shape that belongs to no canvas.
std::shared_ptr<Image> makeShape(QObject *parent, QPointF centre)
{
    auto shape = std::make_shared<Image>(QPixmap(), parent);
    shape->setFrameSize(QSizeF(120, 80));
    shape->setCenter(centre);
    return shape;
}

// Two different colours give two different values of pictureKey(), which is all the background
// scenarios need.
QPixmap solid(QColor colour)
{
    QPixmap pixmap(4, 4);
    pixmap.fill(colour);
    return pixmap;
}

/// A lesson of two pages shown on a canvas; the first page holds three shapes.
struct Fixture
{
    // Appending one page makes two, since the document already starts with one; the tests rely on
    // index 1 being there. The three shapes are centred at x 100, 250 and 400, so frames 120 wide
    // leave gaps of 30 and do not overlap.
    Fixture()
    {
        canvas.resize(800, 600);
        canvas.setDocument(&document);
        document.appendPage(std::make_shared<Page>(&document));
        page = document.pages().first();
        for (int i = 0; i < 3; ++i)
            page->addShape(makeShape(&canvas, QPointF(100 + 150 * i, 200)));
        canvas.setPage(page);
    }

    /// Takes the state that undo must come back to; the test takes it
    /// before the scenario, a scenario that prepares the page takes it again.
    void markStart() { start = lessonJson(document); }

    /// Selects exactly `shapes`, in this order.
    void select(const QList<ShapePtr> &shapes) { canvas.selectedShapes() = shapes; }

    /// A plain container on top of the page holding two new shapes, fitted to them.
    std::shared_ptr<Container> addGroup()
    {
        // The frames span (240, 380) to (360, 460) and (360, 420) to (480, 500). Fitting comes
        // after both are added, so the container covers their union, 240 by 120.
        auto group = std::make_shared<Container>(&canvas);
        group->addChild(makeShape(&canvas, QPointF(300, 420)), true);
        group->addChild(makeShape(&canvas, QPointF(420, 460)), true);
        group->fitToChildren();
        page->addShape(group);
        return group;
    }

    /// A picture on top of the page carrying two annotation strokes.
    std::shared_ptr<Image> addAnnotatedPicture()
    {
        // Unlike addGroup(), nothing is fitted here: the picture keeps its own 120 by 80 frame
        // even though the strokes, which are plain test shapes too, reach beyond it.
        auto picture = makeShape(&canvas, QPointF(500, 450));
        picture->addChild(makeShape(&canvas, QPointF(480, 440)), true);
        picture->addChild(makeShape(&canvas, QPointF(520, 460)), true);
        page->addShape(picture);
        return picture;
    }

    // Declared first because `operations` takes its address and the canvas is given it. Members
    // are destroyed from the bottom up, so the document outlives both.
    Document document;
    Canvas canvas;
    PageOperations operations{&document};
    // The first page, which is also the one the canvas shows until a test switches.
    PagePtr page;
    QByteArray start;
};

/// Makes the change on the fixture and returns the command to replay.
using Scenario = std::function<CommandPtr(Fixture &)>;

} // namespace

// Lets a std::function travel through the QTest data table. The macro specializes a template of
// the global namespace, so it has to stand outside the anonymous one.
Q_DECLARE_METATYPE(Scenario)

class TestPageCommands : public QObject
{
    Q_OBJECT

private slots:
    // QTest runs a slot once for each row that the slot of the same name ending in _data has
    // added.
    void undoRedoAlternateBetweenTwoStates_data();
    void undoRedoAlternateBetweenTwoStates();
    void removeShapeUndoPutsShapeBackInItsPlace_data();
    void removeShapeUndoPutsShapeBackInItsPlace();
    void addShapeUndoOnAnotherPage();
    void gestureKeepsFirstStateAndLeavesOtherSelection();
    void gestureDropReplaysIntoTheSameContainer();
    void groupingFewerThanTwoShapesChangesNothing();
    void groupUndoTakesTheNewContainerOutOfTheScene();
    void styleEditIsOneUndoStepWithTheCanvasStyle();
    void canvasStyleKeepsAlphaApartFromColour();
};

// Each row stores a lambda rather than a command, as no document exists while the table is filled.
// The test calls it later with a fixture of its own, so rows cannot affect each other.
void TestPageCommands::undoRedoAlternateBetweenTwoStates_data()
{
    QTest::addColumn<bool>("recorded");
    QTest::addColumn<Scenario>("scenario");
    // Executed commands (recorded false): the scenario may prepare the page and
    // returns the command unexecuted. Recorded commands: the scenario makes the
    // change itself and returns the finished command, which is pushed.
    QTest::newRow("add shape on a canvas") << false << Scenario([](Fixture &f) -> CommandPtr {
        return std::make_shared<AddShapeCommand>(makeShape(&f.canvas, QPointF(400, 400)), f.page);
    });
    // The shape has no parent here, so the command must manage with the page alone.
    QTest::newRow("add shape without canvas") << false << Scenario([](Fixture &f) -> CommandPtr {
        return std::make_shared<AddShapeCommand>(makeShape(nullptr, QPointF(400, 400)), f.page);
    });
    QTest::newRow("remove shape") << false << Scenario([](Fixture &f) -> CommandPtr {
        // One below the top: undo puts it back in its place.
        return std::make_shared<RemoveShapeCommand>(f.page->shapes().at(1), f.page);
    });
    // Adding the loose shape is preparation: the test takes the start state after the scenario, so
    // undo must come back to four shapes, not three.
    QTest::newRow("remove shape without canvas") << false << Scenario([](Fixture &f) -> CommandPtr {
        auto loose = makeShape(nullptr, QPointF(10, 10));
        f.page->addShape(loose);
        return std::make_shared<RemoveShapeCommand>(loose, f.page);
    });
    // The first shape of the fixture is an image and therefore a container, so it can take the
    // annotation directly.
    QTest::newRow("annotate the shown page") << false << Scenario([](Fixture &f) -> CommandPtr {
        auto container = std::dynamic_pointer_cast<Container>(f.page->shapes().at(0));
        return std::make_shared<AnnotateCommand>(container, makeShape(&f.canvas, QPointF(90, 190)), f.page);
    });
    // The three children belong to the start state, which is taken again before the command runs;
    // undo has to bring back all three.
    QTest::newRow("clear annotations") << false << Scenario([](Fixture &f) -> CommandPtr {
        auto container = std::dynamic_pointer_cast<Container>(f.page->shapes().at(1));
        for (int i = 0; i < 3; ++i)
            container->addChild(makeShape(&f.canvas, QPointF(240 + i * 5, 200)), true);
        return std::make_shared<ClearAnnotationsCommand>(container);
    });
    // Page ids are compared, so redo must bring back the page with the id it had the first time. A
    // page made anew under another id would fail.
    QTest::newRow("add page") << false << Scenario([](Fixture &f) -> CommandPtr {
        return std::make_shared<AddPageCommand>(&f.operations, nullptr);
    });
    QTest::newRow("add cloned page") << false << Scenario([](Fixture &f) -> CommandPtr {
        return std::make_shared<AddPageCommand>(&f.operations, f.page->clone());
    });
    // This removes the page the canvas is showing; the row by index below removes the other one.
    QTest::newRow("remove page") << false << Scenario([](Fixture &f) -> CommandPtr {
        return std::make_shared<RemovePageCommand>(f.page, &f.operations);
    });
    QTest::newRow("remove page by index") << false << Scenario([](Fixture &f) -> CommandPtr {
        return std::make_shared<RemovePageCommand>(1, &f.operations);
    });
    QTest::newRow("page order") << true << Scenario([](Fixture &f) -> CommandPtr {
        // Built before the new order is set, while the old one can still be read, and finished
        // after it. If finish() reports false, the null result stops the test at its first check.
        auto command = std::make_shared<PageOrderCommand>(&f.document);
        f.document.setPageOrder({f.document.pages().at(1), f.document.pages().at(0)});
        return command->finish() ? command : nullptr;
    });
    QTest::newRow("erase") << true << Scenario([](Fixture &f) -> CommandPtr {
        auto command = std::make_shared<EraseCommand>(f.page, &f.canvas);
        // The two captures enclose the change. One shape goes and another comes, so the page still
        // holds three: a count alone would not notice a wrong undo.
        command->captureBefore();
        f.page->removeShapeAt(0);
        f.page->addShape(makeShape(&f.canvas, QPointF(50, 50)));
        command->captureAfter();
        return command;
    });
    QTest::newRow("pin with order") << true << Scenario([](Fixture &f) -> CommandPtr {
        const ShapePtr shape = f.page->shapes().at(2);
        auto command = std::make_shared<PropertyCommand>(shape, QStringLiteral("pinned"), QStringLiteral("Unpinned"),
                                                         QStringLiteral("Pinned"));
        // Pinning changes the stacking order as well as the property: the top shape moves down
        // into the pinned group. The command needs the page to put back both.
        command->setPage(f.page, &f.canvas);
        shape->setPinned(true);
        f.page->moveToPinnedGroup(shape);
        command->finish();
        return command;
    });
    // No page is given to the command here, as only the property changes and the order stays.
    QTest::newRow("link") << true << Scenario([](Fixture &f) -> CommandPtr {
        const ShapePtr shape = f.page->shapes().at(0);
        auto command = std::make_shared<PropertyCommand>(shape, QStringLiteral("link"), QString(), QString());
        shape->setPropertyValue(QStringLiteral("link"), QStringLiteral("https://example.org/"));
        command->finish();
        return command;
    });
    QTest::newRow("gesture") << true << Scenario([](Fixture &f) -> CommandPtr {
        auto command = std::make_shared<GestureCommand>(&f.canvas);
        for (int i = 0; i < 2; ++i) {
            const ShapePtr shape = f.page->shapes().at(i);
            // Each shape is handed over before it is moved or turned; recorded afterwards, its
            // changed state would pass for the first one.
            command->addShape(shape);
            shape->moveBy(30, -20);
            shape->setAngle(15);
        }
        command->finish();
        return command;
    });
    QTest::newRow("gesture that raised the shape it moved") << true << Scenario([](Fixture &f) -> CommandPtr {
        // As a pan does: the order where the gesture began, then the shape
        // it picked up goes on top.
        const QList<ShapePtr> order = f.page->shapes();
        const ShapePtr shape = order.at(0);
        f.canvas.selectShape(shape, true);
        // The command is built only after the shape was raised, so it cannot read the earlier
        // order itself. The copy taken before the selection supplies it: shapes 0, 1, 2 have
        // become 1, 2, 0.
        auto command = std::make_shared<GestureCommand>(&f.canvas);
        command->setOrderBefore(order);
        command->addShape(shape);
        shape->moveBy(30, 40);
        command->finish();
        return command;
    });
    QTest::newRow("group two shapes into a new container") << false << Scenario([](Fixture &f) -> CommandPtr {
        // Top shape first and the middle one left out: undo has to put the two back at places 2
        // and 0, around the shape that stayed.
        f.select({f.page->shapes().at(2), f.page->shapes().at(0)});
        return std::make_shared<GroupCommand>(f.page, &f.canvas, false);
    });
    QTest::newRow("group into an empty annotation host") << false << Scenario([](Fixture &f) -> CommandPtr {
        auto host = std::dynamic_pointer_cast<Container>(f.page->shapes().at(1));
        // Set before the command runs, so the flag is part of the state that undo returns to.
        host->setAnnotationFlag(true);
        f.select({f.page->shapes().at(0), host, f.page->shapes().at(2)});
        return std::make_shared<GroupCommand>(f.page, &f.canvas, false);
    });
    QTest::newRow("ungroup a plain container") << false << Scenario([](Fixture &f) -> CommandPtr {
        // The selection also holds a shape without children, which has nothing to release.
        f.select({f.page->shapes().at(0), f.addGroup()});
        return std::make_shared<GroupCommand>(f.page, &f.canvas, true);
    });
    QTest::newRow("ungroup a picture's annotations") << false << Scenario([](Fixture &f) -> CommandPtr {
        f.select({f.addAnnotatedPicture()});
        return std::make_shared<GroupCommand>(f.page, &f.canvas, true);
    });
    QTest::newRow("gesture drops shapes into a new container") << true << Scenario([](Fixture &f) -> CommandPtr {
        // The top two shapes: undo puts the children back on top of the page.
        const QList<ShapePtr> moved{f.page->shapes().at(1), f.page->shapes().at(2)};
        f.select(moved);
        auto command = std::make_shared<GestureCommand>(&f.canvas);
        // While the canvas holds this command, group() takes part in the gesture, so one undo
        // takes back both the move and the new container. The canvas lets go of it before
        // finish().
        f.canvas.setGestureCommand(command);
        for (const ShapePtr &shape : moved) {
            command->addShape(shape);
            shape->moveBy(-40, 25);
        }
        f.canvas.group();
        f.canvas.setGestureCommand(nullptr);
        command->finish();
        return command;
    });
    QTest::newRow("gesture takes strokes out of a picture that stays") << true << Scenario([](Fixture &f) -> CommandPtr {
        auto picture = f.addAnnotatedPicture();
        f.select({picture});
        // The test takes the start state again only for executed commands. A recorded scenario
        // that adds shapes first must do it here, or undo would be expected to remove them too.
        f.markStart();
        auto command = std::make_shared<GestureCommand>(&f.canvas);
        f.canvas.setGestureCommand(command);
        command->addShape(picture);
        // The strokes are recorded before the picture moves, because moving it carries them along.
        for (const ShapePtr &stroke : picture->children())
            command->addShape(stroke);
        picture->moveBy(15, 15); // its annotations move with it
        f.canvas.ungroup();
        f.canvas.setGestureCommand(nullptr);
        // A stroke still selected after ungroup() moves a second time: (15, 15) and (5, -5) make
        // (20, 10), all within one undo step.
        for (const ShapePtr &shape : f.canvas.selectedShapes())
            shape->moveBy(5, -5);
        command->finish();
        return command;
    });
    QTest::newRow("gesture dissolves a plain container") << true << Scenario([](Fixture &f) -> CommandPtr {
        auto group = f.addGroup();
        f.select({group});
        f.markStart();
        auto command = std::make_shared<GestureCommand>(&f.canvas);
        f.canvas.setGestureCommand(command);
        // Only the children are handed over, not the container. Undo must still bring the
        // container back, which is why ungroup() runs while the canvas holds the command.
        for (const ShapePtr &child : group->children())
            command->addShape(child);
        f.canvas.ungroup();
        f.canvas.setGestureCommand(nullptr);
        for (const ShapePtr &shape : f.canvas.selectedShapes())
            shape->moveBy(30, 0);
        command->finish();
        return command;
    });
    QTest::newRow("style of the selected shapes") << true << Scenario([](Fixture &f) -> CommandPtr {
        auto command = std::make_shared<StyleCommand>(&f.canvas);
        for (int i = 0; i < 2; ++i) {
            const ShapePtr shape = f.page->shapes().at(i);
            // Recorded before the setters below, so that the old style is what undo restores.
            command->addShape(shape);
            shape->setLineColor(Qt::red);
            shape->setLineAlpha(128);
            shape->setLineWidth(7);
            shape->setDashStyle(3);
            shape->setAlpha(90);
        }
        command->finish();
        return command;
    });
    QTest::newRow("text edit that grows the box") << true << Scenario([](Fixture &f) -> CommandPtr {
        auto text = std::make_shared<Text>(&f.canvas);
        text->setFrameSize(QSizeF(200, 60));
        text->setCenter(QPointF(300, 500));
        text->setHtml(QStringLiteral("<p>Seaweed</p>"));
        f.page->addShape(text);
        f.markStart();
        // Built from a raw pointer, while the text is still unedited. The local shared pointer
        // ends with the lambda; the page keeps the text alive for the replay. Both the content and
        // the frame change, so undo must restore the two together.
        auto command = std::make_shared<TextEditCommand>(text.get());
        text->setHtml(QStringLiteral("<p>Kelp <b>forests</b></p><p>grow fast</p>"));
        text->setFrameSize(QSizeF(260, 120));
        command->finish();
        return command;
    });
    QTest::newRow("background of one page") << true << Scenario([](Fixture &f) -> CommandPtr {
        auto command = std::make_shared<BackgroundCommand>(f.page, &f.document);
        f.page->setBackground(Qt::darkGreen);
        f.page->setBackgroundImage(solid(Qt::red));
        f.page->setBackgroundAligned(true);
        command->finish();
        return command;
    });
    QTest::newRow("background of all pages and the lesson") << true << Scenario([](Fixture &f) -> CommandPtr {
        auto command = std::make_shared<BackgroundCommand>(f.page, &f.document);
        // Called before any background is touched, while the old ones of both pages can still be
        // read. The document's own colour and picture change as well and belong to the same step.
        command->setAllPages(true);
        for (const PagePtr &page : f.document.pages())
            page->setBackground(Qt::cyan);
        f.document.setBackground(Qt::black);
        f.document.setBackgroundImage(solid(Qt::blue));
        command->finish();
        return command;
    });
}

// Runs one scenario on a fresh fixture and replays its command. Comparing whole lessons catches
// side effects anywhere in the document, not just on the shape or page that was changed.
void TestPageCommands::undoRedoAlternateBetweenTwoStates()
{
    QFETCH(bool, recorded);
    QFETCH(Scenario, scenario);
    Fixture f;
    f.markStart();
    CommandPtr command = scenario(f);
    QVERIFY(command);
    if (recorded) {
        f.document.push(command);
    } else {
        f.markStart(); // after any preparation of the scenario
        f.document.execute(command);
    }
    const QByteArray start = f.start;
    const QByteArray changed = lessonJson(f.document);
    // Without this check a scenario that changes nothing would pass every round below.
    QVERIFY(changed != start);
    // One round is not enough: a command may work once and then drift, for instance by building a
    // new object on redo that the next undo does not know.
    for (int round = 0; round < 4; ++round) {
        f.document.undo();
        QCOMPARE(lessonJson(f.document), start);
        f.document.redo();
        QCOMPARE(lessonJson(f.document), changed);
    }
}

void TestPageCommands::removeShapeUndoPutsShapeBackInItsPlace_data()
{
    QTest::addColumn<bool>("pinned");
    QTest::addColumn<bool>("faded");
    // Faded: removed by the canvas's delete, which pins the shape while it
    // fades out; else the command runs at once.
    QTest::newRow("loose, at once") << false << false;
    QTest::newRow("pinned, at once") << true << false;
    QTest::newRow("loose, faded out") << false << true;
    QTest::newRow("pinned, faded out") << true << true;
}

// Removes the middle shape in one of two ways, then checks the pin, the place and the opacity
// after undo. In the faded rows the pin set for the fade must not be taken for the shape's own.
void TestPageCommands::removeShapeUndoPutsShapeBackInItsPlace()
{
    QFETCH(bool, pinned);
    QFETCH(bool, faded);
    // Declared before the fixture, so it is in place when the canvas is built and outlives it.
    ManualClock clock;
    Fixture f;
    QQuickWidget quick(QUrl(QStringLiteral("qrc:/Root.qml")));
    if (faded)
        f.canvas.setQuickWidget(&quick);
    const ShapePtr shape = f.page->shapes().at(1);
    if (pinned) {
        shape->setPinned(true);
        f.page->moveToPinnedGroup(shape);
    } else {
        // Gives the check for an empty selection further down something to prove: the removed
        // shape must leave the selection as well as the page.
        f.canvas.selectShape(shape, false);
    }
    if (faded) {
        QVERIFY(shape->quickItem());
        f.canvas.deleteShape(shape);
        QCOMPARE(f.canvas.pendingDeleteCount(), 1);
        // Holds for the loose row too, where the pin is temporary and has to be gone again after
        // undo.
        QVERIFY(shape->isPinned());
        // The clock is moved by the full length of the fade and the canvas told to look, so the
        // deletion completes without real waiting.
        clock.advance(Canvas::deleteFadeMs);
        f.canvas.advancePendingDeletes();
    } else {
        f.document.execute(std::make_shared<RemoveShapeCommand>(shape, f.page));
    }
    QVERIFY(!f.page->findShape(shape.get()));
    QVERIFY(f.canvas.selectedShapes().isEmpty());
    f.document.undo();
    // Back as it was, where it was in the stacking order: a loose shape
    // between the two others, a pinned one in the pinned group.
    QCOMPARE(shape->isPinned(), pinned);
    QCOMPARE(f.page->shapes().indexOf(shape), pinned ? 0 : 1);
    // Asks whether there is an item first, as the rows that run at once have no widget. After a
    // fade, undo must also bring back full opacity, or the shape would return to the page unseen.
    if (shape->hasQuickItem())
        QCOMPARE(shape->quickItem()->opacity(), 1.0);
    // The removal is replayed without a fade this time; the pin must come out the same.
    f.document.redo();
    f.document.undo();
    QCOMPARE(shape->isPinned(), pinned);
    // The widget is declared after the fixture and so destroyed before it. Detaching it here keeps
    // the canvas from holding a widget that is gone.
    f.canvas.setQuickWidget(nullptr);
}

// The canvas shows the second page when undo runs, so the command must take the shape from the
// page it was given, not from the one on show.
void TestPageCommands::addShapeUndoOnAnotherPage()
{
    Fixture f;
    const ShapePtr shape = makeShape(&f.canvas, QPointF(300, 300));
    f.document.execute(std::make_shared<AddShapeCommand>(shape, f.page));
    f.canvas.setPage(f.document.pages().at(1));
    f.document.undo();
    QVERIFY(!f.page->findShape(shape.get()));
    QCOMPARE(f.page->shapes().size(), 3);
}

// Two rules of a gesture: recording a shape twice keeps its earliest state, and replaying it
// leaves alone a selection made on another page.
void TestPageCommands::gestureKeepsFirstStateAndLeavesOtherSelection()
{
    Fixture f;
    const ShapePtr shape = f.page->shapes().at(0);
    const QRectF before = shape->boundingRect();
    f.canvas.selectShape(shape, false);
    auto command = std::make_shared<GestureCommand>(&f.canvas);
    command->addShape(shape);
    shape->moveBy(10, 0);
    QVERIFY(command->contains(shape));
    command->addShape(shape); // touched again: the first state stays
    shape->moveBy(10, 0);
    command->finish();
    f.document.push(command);

    const PagePtr other = f.document.pages().at(1);
    f.canvas.setPage(other);
    const ShapePtr otherShape = makeShape(&f.canvas, QPointF(10, 10));
    other->addShape(otherShape);
    f.canvas.selectShape(otherShape, false);
    f.document.undo();
    QCOMPARE(shape->boundingRect(), before);
    QCOMPARE(f.canvas.selectedShapes(), QList<ShapePtr>{otherShape});
    f.document.redo();
    // The two moves of 10 are replayed as one step of 20.
    QCOMPARE(shape->boundingRect(), before.translated(20, 0));
}

// Compares the container by pointer, which the JSON cannot do: later commands in the history may
// refer to it, so redo must use the same object again.
void TestPageCommands::gestureDropReplaysIntoTheSameContainer()
{
    Fixture f;
    const QList<ShapePtr> moved{f.page->shapes().at(1), f.page->shapes().at(2)};
    const QRectF before = moved.first()->boundingRect();
    f.select(moved);
    auto command = std::make_shared<GestureCommand>(&f.canvas);
    f.canvas.setGestureCommand(command);
    for (const ShapePtr &shape : moved) {
        command->addShape(shape);
        shape->moveBy(0, 50);
    }
    f.canvas.group();
    f.canvas.setGestureCommand(nullptr);
    command->finish();
    f.document.push(command);
    const auto container = std::dynamic_pointer_cast<Container>(f.page->shapes().last());
    QVERIFY(container);
    QCOMPARE(container->children(), moved);
    QCOMPARE(f.canvas.selectedShapes(), QList<ShapePtr>{container});

    f.document.undo();
    QVERIFY(!f.page->findShape(container.get()));
    // The test still holds the container after undo. It must have given up its children, or they
    // would be on the page and in the container at once.
    QVERIFY(container->children().isEmpty());
    QCOMPARE(moved.first()->boundingRect(), before);
    QCOMPARE(f.canvas.selectedShapes(), moved);

    f.document.redo();
    QCOMPARE(f.page->shapes().last(), ShapePtr(container));
    QCOMPARE(container->children(), moved);
    QCOMPARE(moved.first()->boundingRect(), before.translated(0, 50));
    // Three shapes, less the two that moved into the container, plus the container itself.
    QCOMPARE(f.page->shapes().size(), 2);
}

// With a single shape selected the command must do nothing, and an undo and redo after it must
// leave the page and the selection size alone.
void TestPageCommands::groupingFewerThanTwoShapesChangesNothing()
{
    Fixture f;
    f.select({f.page->shapes().at(0)});
    f.markStart();
    f.document.execute(std::make_shared<GroupCommand>(f.page, &f.canvas, false));
    QCOMPARE(lessonJson(f.document), f.start);
    f.document.undo();
    f.document.redo();
    QCOMPARE(lessonJson(f.document), f.start);
    QCOMPARE(f.canvas.selectedShapes().size(), 1);
}

// Whether an item hangs in the scene is not part of the lesson JSON, so this follows the parent of
// each QML item instead.
void TestPageCommands::groupUndoTakesTheNewContainerOutOfTheScene()
{
    // given two shapes shown in the QML scene of the canvas
    Fixture f;
    QQuickWidget quick(QUrl(QStringLiteral("qrc:/Root.qml")));
    f.canvas.setQuickWidget(&quick);
    QQuickItem *root = quick.rootObject();
    // If the QML failed to load, the root would be null and the comparisons of parents below would
    // no longer prove that an item is shown.
    QVERIFY(root);
    const QList<ShapePtr> grouped{f.page->shapes().at(0), f.page->shapes().at(1)};
    for (const ShapePtr &shape : grouped) {
        QVERIFY(shape->quickItem());
        shape->attachQuickItem();
    }
    f.select(grouped);

    // when they are grouped, then the new container shows with them
    f.document.execute(std::make_shared<GroupCommand>(f.page, &f.canvas, false));
    const ShapePtr container = f.page->shapes().last();
    QVERIFY(std::dynamic_pointer_cast<Container>(container));
    QVERIFY(container->quickItem());
    QCOMPARE(container->quickItem()->parentItem(), root);

    // undo leaves no ghost of the container; the shapes stay shown
    f.document.undo();
    // An item without a parent item is not drawn, even though the object itself lives on for the
    // redo.
    QVERIFY(!container->quickItem()->parentItem());
    for (const ShapePtr &shape : grouped)
        QCOMPARE(shape->quickItem()->parentItem(), root);

    f.document.redo();
    QCOMPARE(container->quickItem()->parentItem(), root);
    for (const ShapePtr &shape : grouped)
        QCOMPARE(shape->quickItem()->parentItem(), root);
}

// Everything between startChangingStyle() and stopChangingStyle() becomes one step that holds the
// shapes' styles and the canvas's own.
void TestPageCommands::styleEditIsOneUndoStepWithTheCanvasStyle()
{
    Fixture f;
    const ShapePtr first = f.page->shapes().at(0);
    const ShapePtr late = f.page->shapes().at(1);
    const double canvasWidth = f.canvas.lineWidth();
    f.select({first});
    f.markStart();

    // given a style edit under way (a slider held down)
    f.canvas.startChangingStyle();
    // Each change is preceded by a call to record, but only the first one counts for a shape: undo
    // skips 6 and 4 and goes back to the width before the edit, and redo goes straight to 8.
    for (double width : {4.0, 6.0, 8.0}) {
        f.canvas.recordSelectionStyles();
        first->setLineWidth(width);
        f.canvas.setLineWidth(width);
    }
    // a shape that joins the selection mid-edit is recorded at its first change
    f.select({first, late});
    f.canvas.recordSelectionStyles();
    late->setLineColor(Qt::blue);
    f.canvas.stopChangingStyle();
    const QByteArray changed = lessonJson(f.document);
    QVERIFY(changed != f.start);

    // when it is undone once, then everything of the edit is back
    f.document.undo();
    QCOMPARE(lessonJson(f.document), f.start);
    QCOMPARE(f.canvas.lineWidth(), canvasWidth);
    // The fixture adds its shapes without commands, so an empty history after one undo proves that
    // the whole edit was a single step.
    QVERIFY(!f.document.canUndo());
    f.document.redo();
    QCOMPARE(lessonJson(f.document), changed);
    QCOMPARE(f.canvas.lineWidth(), 8.0);
}

// A saved style holds colour and alpha in one QColor, while the canvas keeps them apart. Restoring
// (10, 20, 30, 40) must give the opaque colour (10, 20, 30) and alpha 40, and capturing must join
// them again without loss.
void TestPageCommands::canvasStyleKeepsAlphaApartFromColour()
{
    Canvas canvas;
    auto state = std::make_shared<StyleState>();
    state->fillColor = QColor(10, 20, 30, 40);
    state->lineColor = QColor(50, 60, 70, 80);
    state->lineWidth = 3;
    state->dashStyle = 4;
    canvas.restoreStyle(state);
    QCOMPARE(canvas.fillColor(), QColor(10, 20, 30));
    QCOMPARE(canvas.fillAlpha(), 40);
    QCOMPARE(canvas.lineColor(), QColor(50, 60, 70));
    QCOMPARE(canvas.lineAlpha(), 80);
    const auto back = canvas.captureStyle();
    QCOMPARE(back->fillColor, state->fillColor);
    QCOMPARE(back->lineColor, state->lineColor);
    QCOMPARE(back->lineWidth, 3.0);
    QCOMPARE(back->dashStyle, 4);
}

// Supplies main() with the application object that pixmaps and widgets need. The moc output is
// included after it because the test class is defined in a source file and must be known by then.
QTEST_MAIN(TestPageCommands)
#include "TestPageCommands.moc"
