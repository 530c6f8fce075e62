/*
 * Checks that the type names stored in lesson JSON and the shapes made from them stay in step. A
 * table of names drives creation, saving and reading back; the other tests cover unknown names,
 * types added at run time and the replaceable maker for instruments. The factory's canvas, its
 * registered types and the instrument maker are shared by the whole program, so the tests that set
 * the canvas or the instrument maker clear it again before they end.
 */
#include "canvas/Canvas.h"
#include "document/Shape.h"
#include "document/ShapeFactory.h"
#include "document/Instrument.h"

#include <QJsonObject>
#include <QtTest>

namespace {

// The order counts as well as the names: addedTypesLeaveBuiltInTypesAlone compares this list with
// ShapeFactory::shapeTypeNames() element by element, so a new name must go where that list has it.
const char *const kTypeNames[] = {"audio", "autoShape", "camera", "container", "grid", "group", "image", "line",
                                  "map", "path", "pdf", "playButton", "quizCard", "scoreBoard", "scribble",
                                  "sportBall", "sportPlayer", "sportsField", "tag", "tagList", "task",
                                  "taskBoard", "text", "video", "videoChat", "videoMagnifier", "webPageSummary"};

} // namespace

class TestShapeFactory : public QObject
{
    Q_OBJECT

private slots:
    void nameTable_data();
    void nameTable();
    void unknownNamesGiveNull_data();
    void unknownNamesGiveNull();
    void addedTypesLeaveBuiltInTypesAlone();
    void emptyInstrumentFactoryGivesUnknownType();
};

void TestShapeFactory::nameTable_data()
{
    QTest::addColumn<QString>("name");
    for (const char *name : kTypeNames)
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestShapeFactory::nameTable()
{
    QFETCH(QString, name);
    Canvas canvas;
    ShapeFactory::setCanvas(&canvas);
    ShapePtr shape = createShapeOfType(name);
    QVERIFY(shape);
    // The type name written by save is the key that reads it back.
    QCOMPARE(shape->typeName(), name);
    QCOMPARE(shape->canvas(), &canvas);
    QJsonObject json;
    shape->save(json, nullptr);
    QCOMPARE(json.value(QStringLiteral("type")).toString(), name);
    ShapePtr again = createShapeOfType(json.value(QStringLiteral("type")).toString());
    QVERIFY(again);
    again->load(json, nullptr);
    QCOMPARE(again->typeName(), name);
    // The canvas is a local of this test, so the factory must let go of it before the test
    // returns. A shape made afterwards has no parent.
    ShapeFactory::setCanvas(nullptr);
    QCOMPARE(createShapeOfType(name)->parent(), nullptr);
}

void TestShapeFactory::unknownNamesGiveNull_data()
{
    QTest::addColumn<QString>("name");
    // Lookup neither folds case nor trims: "Text" and "image " miss although "text" and "image"
    // are known.
    QTest::newRow("capital T") << "Text";
    QTest::newRow("empty") << "";
    QTest::newRow("newer kind") << "hologram";
    QTest::newRow("trailing space") << "image ";
}

void TestShapeFactory::unknownNamesGiveNull()
{
    QFETCH(QString, name);
    QCOMPARE(createShapeOfType(name), ShapePtr());
}

void TestShapeFactory::addedTypesLeaveBuiltInTypesAlone()
{
    // Given every shape folder has registered its types
    QStringList builtIn;
    for (const char *name : kTypeNames)
        builtIn << QString::fromLatin1(name);
    QCOMPARE(ShapeFactory::shapeTypeNames(), builtIn);

    // When a test adds a type of its own and tries to take over a built-in name
    int made = 0;
    // Counts its calls and makes nothing, so made tells whether the factory reached it.
    const auto maker = [&made](QObject *) -> ShapePtr {
        ++made;
        return nullptr;
    };
    ShapeFactory::registerShapeType(QStringLiteral("image"), maker);
    ShapeFactory::registerShapeType(QStringLiteral("testOnly"), maker);

    // Then lessons still read "image" as the picture shape, the added type is
    // made by its maker, and the list of built-in names is unchanged
    ShapePtr image = createShapeOfType(QStringLiteral("image"));
    QVERIFY(image);
    QCOMPARE(image->typeName(), QStringLiteral("image"));
    QCOMPARE(createShapeOfType(QStringLiteral("testOnly")), ShapePtr());
    // The one call was for "testOnly"; had the maker taken over "image" too, made would be 2.
    QCOMPARE(made, 1);
    QCOMPARE(ShapeFactory::shapeTypeNames(), builtIn);
}

void TestShapeFactory::emptyInstrumentFactoryGivesUnknownType()
{
    instrumentFactory() = nullptr;
    // The warning is announced before the call, and Qt Test fails the test if it never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("No instrument factory.*clock")));
    QCOMPARE(createInstrumentOfType(QStringLiteral("clock")), nullptr);

    QStringList asked;
    instrumentFactory() = [&asked](const QString &name) -> Instrument * {
        asked << name;
        return nullptr;
    };
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("unknown type.*ruler")));
    QCOMPARE(createInstrumentOfType(QStringLiteral("ruler")), nullptr);
    QCOMPARE(asked, QStringList{QStringLiteral("ruler")});
    // The lambda holds asked by reference, so it must be gone before that list is destroyed.
    instrumentFactory() = nullptr;
}

QTEST_MAIN(TestShapeFactory)
#include "TestShapeFactory.moc"
