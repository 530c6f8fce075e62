#include "canvas/Canvas.h"
#include "document/AddPageCommand.h"
#include "document/AddShapeCommand.h"
#include "document/AnnotateCommand.h"
#include "document/ClearAnnotationsCommand.h"
#include "document/BackgroundCommand.h"
#include "document/Document.h"
#include "document/EraseCommand.h"
#include "document/GestureCommand.h"
#include "document/Page.h"
#include "document/PageOperations.h"
#include "document/PageOrderCommand.h"
#include "document/PropertyCommand.h"
#include "document/RemovePageCommand.h"
#include "document/RemoveShapeCommand.h"
#include "shapes/media/Image.h"

#include <QtTest>

#include <QBuffer>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>

#include <functional>

namespace {

QString pictureKey(const QPixmap &pixmap)
{
    if (pixmap.isNull())
        return QString();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    pixmap.toImage().save(&buffer, "PNG");
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
}

/// What a saved lesson would hold of every page, in order: background and
/// each shape's own saved JSON.
QByteArray lessonJson(const Document &document)
{
    QJsonArray pages;
    for (const PagePtr &page : document.pages()) {
        QJsonArray shapes;
        for (const ShapePtr &shape : page->shapes()) {
            QJsonObject json;
            shape->save(json);
            json.insert(QStringLiteral("type"), shape->typeName());
            if (auto *container = dynamic_cast<Container *>(shape.get())) {
                QJsonArray children;
                for (const ShapePtr &child : container->children()) {
                    QJsonObject childJson;
                    child->save(childJson);
                    children.append(childJson);
                }
                json.insert(QStringLiteral("childShapes"), children);
            }
            shapes.append(json);
        }
        pages.append(QJsonObject{{QStringLiteral("id"), page->id().toString()},
                                 {QStringLiteral("background"), page->background().name(QColor::HexArgb)},
                                 {QStringLiteral("aligned"), page->backgroundAligned()},
                                 {QStringLiteral("picture"), pictureKey(page->backgroundImage())},
                                 {QStringLiteral("shapes"), shapes}});
    }
    const QJsonObject lesson{{QStringLiteral("background"), document.background().name(QColor::HexArgb)},
                             {QStringLiteral("picture"), pictureKey(document.backgroundImage())},
                             {QStringLiteral("pages"), pages}};
    return QJsonDocument(lesson).toJson(QJsonDocument::Compact);
}

std::shared_ptr<Image> makeShape(QObject *parent, QPointF centre)
{
    auto shape = std::make_shared<Image>(QPixmap(), parent);
    shape->setFrameSize(QSizeF(120, 80));
    shape->setCenter(centre);
    return shape;
}

QPixmap solid(QColor colour)
{
    QPixmap pixmap(4, 4);
    pixmap.fill(colour);
    return pixmap;
}

/// A lesson of two pages shown on a canvas; the first page holds three shapes.
struct Fixture
{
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

    Document document;
    Canvas canvas;
    PageOperations operations{&document};
    PagePtr page;
};

/// Makes the change on the fixture and returns the command to replay.
using Scenario = std::function<CommandPtr(Fixture &)>;

} // namespace

Q_DECLARE_METATYPE(Scenario)

class TestPageCommands : public QObject
{
    Q_OBJECT

private slots:
    void undoRedoAlternateBetweenTwoStates_data();
    void undoRedoAlternateBetweenTwoStates();
    void removeShapeUndoBringsShapeBackOnTop();
    void addShapeUndoOnAnotherPage();
    void gestureKeepsFirstStateAndLeavesOtherSelection();
};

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
    QTest::newRow("add shape without canvas") << false << Scenario([](Fixture &f) -> CommandPtr {
        return std::make_shared<AddShapeCommand>(makeShape(nullptr, QPointF(400, 400)), f.page);
    });
    QTest::newRow("remove shape") << false << Scenario([](Fixture &f) -> CommandPtr {
        // Undo puts a removed shape back on top, so the top one gives two states.
        return std::make_shared<RemoveShapeCommand>(f.page->shapes().last(), f.page);
    });
    QTest::newRow("remove shape without canvas") << false << Scenario([](Fixture &f) -> CommandPtr {
        auto loose = makeShape(nullptr, QPointF(10, 10));
        f.page->addShape(loose);
        return std::make_shared<RemoveShapeCommand>(loose, f.page);
    });
    QTest::newRow("annotate the shown page") << false << Scenario([](Fixture &f) -> CommandPtr {
        auto container = std::dynamic_pointer_cast<Container>(f.page->shapes().at(0));
        return std::make_shared<AnnotateCommand>(container, makeShape(&f.canvas, QPointF(90, 190)), f.page);
    });
    QTest::newRow("clear annotations") << false << Scenario([](Fixture &f) -> CommandPtr {
        auto container = std::dynamic_pointer_cast<Container>(f.page->shapes().at(1));
        for (int i = 0; i < 3; ++i)
            container->addChild(makeShape(&f.canvas, QPointF(240 + i * 5, 200)), true);
        return std::make_shared<ClearAnnotationsCommand>(container);
    });
    QTest::newRow("add page") << false << Scenario([](Fixture &f) -> CommandPtr {
        return std::make_shared<AddPageCommand>(&f.operations, nullptr);
    });
    QTest::newRow("add cloned page") << false << Scenario([](Fixture &f) -> CommandPtr {
        return std::make_shared<AddPageCommand>(&f.operations, f.page->clone());
    });
    QTest::newRow("remove page") << false << Scenario([](Fixture &f) -> CommandPtr {
        return std::make_shared<RemovePageCommand>(f.page, &f.operations);
    });
    QTest::newRow("remove page by index") << false << Scenario([](Fixture &f) -> CommandPtr {
        return std::make_shared<RemovePageCommand>(1, &f.operations);
    });
    QTest::newRow("page order") << true << Scenario([](Fixture &f) -> CommandPtr {
        auto command = std::make_shared<PageOrderCommand>(&f.document);
        f.document.setPageOrder({f.document.pages().at(1), f.document.pages().at(0)});
        return command->finish() ? command : nullptr;
    });
    QTest::newRow("erase") << true << Scenario([](Fixture &f) -> CommandPtr {
        auto command = std::make_shared<EraseCommand>(f.page, &f.canvas);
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
        command->setPage(f.page, &f.canvas);
        shape->setPinned(true);
        f.page->moveToPinnedGroup(shape);
        command->finish();
        return command;
    });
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
            command->addShape(shape);
            shape->moveBy(30, -20);
            shape->setAngle(15);
        }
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
        command->setAllPages(true);
        for (const PagePtr &page : f.document.pages())
            page->setBackground(Qt::cyan);
        f.document.setBackground(Qt::black);
        f.document.setBackgroundImage(solid(Qt::blue));
        command->finish();
        return command;
    });
}

void TestPageCommands::undoRedoAlternateBetweenTwoStates()
{
    QFETCH(bool, recorded);
    QFETCH(Scenario, scenario);
    Fixture f;
    QByteArray start = lessonJson(f.document);
    CommandPtr command = scenario(f);
    QVERIFY(command);
    if (recorded) {
        f.document.push(command);
    } else {
        start = lessonJson(f.document); // after any preparation of the scenario
        f.document.execute(command);
    }
    const QByteArray changed = lessonJson(f.document);
    QVERIFY(changed != start);
    for (int round = 0; round < 4; ++round) {
        f.document.undo();
        QCOMPARE(lessonJson(f.document), start);
        f.document.redo();
        QCOMPARE(lessonJson(f.document), changed);
    }
}

void TestPageCommands::removeShapeUndoBringsShapeBackOnTop()
{
    Fixture f;
    const ShapePtr shape = f.page->shapes().at(0);
    f.canvas.selectShape(shape, false);
    shape->setPinned(true); // the canvas pins a shape while fading it out
    f.document.execute(std::make_shared<RemoveShapeCommand>(shape, f.page));
    QVERIFY(!f.page->findShape(shape.get()));
    QVERIFY(f.canvas.selectedShapes().isEmpty());
    f.document.undo();
    QCOMPARE(f.page->shapes().last(), shape);
    QVERIFY(!shape->isPinned());
}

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
    QCOMPARE(shape->boundingRect(), before.translated(20, 0));
}

QTEST_MAIN(TestPageCommands)
#include "TestPageCommands.moc"
