/*
 * Checks how shapes are read from and written to JSON, how they take over older string-encoded
 * records, and what a clone carries along. Most tests feed a prepared object to load() on an
 * Image, then look at its getters or at what save() writes back. The legacy test passes an item to
 * loadLegacy() instead, which leaves part of its result in the item and part in the shape. A slot
 * ending in _data supplies rows, and Qt Test runs the slot it is named after once per row, so
 * column names and types must match the QFETCH calls.
 */
#include "document/Shape.h"
#include "document/LegacyContentItem.h"
#include "shapes/ink/AutoShape.h"
#include "shapes/media/Image.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

class TestShapeJson : public QObject
{
    Q_OBJECT

private slots:
    void commonKeysRoundTrip_data();
    void commonKeysRoundTrip();
    void keysWrittenOnlyWhenNeeded();
    void minimumSizesFallBackTo15_data();
    void minimumSizesFallBackTo15();
    void loadWithoutFullScreenKeepsState();
    void loadLegacy_data();
    void loadLegacy();
    void copyGetsNewNumberAndEmptyId();
    void framedOpacity();
};

// Each row names one key and the value it must keep. QJsonValue compares type as well as content,
// so a number has to come back as a number and the time stamp as a string.
void TestShapeJson::commonKeysRoundTrip_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value");

    QTest::newRow("id") << "id" << QJsonValue(QStringLiteral("shape-7"));
    QTest::newRow("dash style") << "dashStyle" << QJsonValue(3);
    // Colours travel as signed 32-bit numbers: 0xff000000 is 4278190080 unsigned, and taking away
    // 4294967296 gives -16777216.
    QTest::newRow("opaque black is negative") << "lineColor" << QJsonValue(-16777216);
    // The top bit of 0x80ff0000 is set, so as a qint32 it is -2130771968. Getting that number back
    // shows that the alpha byte 0x80 survives.
    QTest::newRow("red with alpha 128") << "lineColor" << QJsonValue(qint32(0x80ff0000));
    QTest::newRow("line width") << "lineWidth" << QJsonValue(4.5);
    QTest::newRow("angle") << "angle" << QJsonValue(33.25);
    QTest::newRow("link") << "link" << QJsonValue(QStringLiteral("page://4"));
    QTest::newRow("pinned") << "pinned" << QJsonValue(true);
    QTest::newRow("infinite clone") << "infiniteClone" << QJsonValue(true);
    QTest::newRow("flipX") << "flipX" << QJsonValue(true);
    QTest::newRow("flipY") << "flipY" << QJsonValue(true);
    // 8589934597 is 2^33 + 5, so a reader that cut it to 32 bits would write back 5.
    QTest::newRow("time stamp beyond 32 bits") << "timeStamp" << QJsonValue(QStringLiteral("8589934597"));
    QTest::newRow("min width") << "minWidth" << QJsonValue(20.0);
    QTest::newRow("min height") << "minHeight" << QJsonValue(30.0);
    QTest::newRow("centre x") << "x" << QJsonValue(120.5);
    QTest::newRow("height") << "height" << QJsonValue(64.0);
    QTest::newRow("opacity") << "opacity" << QJsonValue(128);
}

// Saves one image, changes a single key, loads the result into a second image and saves that.
// Starting from a full save means the other keys hold values that save() itself produces.
void TestShapeJson::commonKeysRoundTrip()
{
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);

    Image source(QPixmap(), static_cast<QObject *>(nullptr));
    QJsonObject in;
    source.save(in, nullptr);
    // insert() replaces a key that save() wrote and adds one it left out, such as the id of a new
    // shape.
    in.insert(key, value);

    Image loaded(QPixmap(), static_cast<QObject *>(nullptr));
    loaded.load(in, nullptr);
    QJsonObject out;
    loaded.save(out, nullptr);

    QCOMPARE(out.value(QStringLiteral("type")).toString(), QStringLiteral("image"));
    QCOMPARE(out.value(key), value);
    // The number could match while the colour is wrong, so the getter is checked too. Converting
    // the negative int to the unsigned QRgb gives the original bits back.
    if (key == QLatin1String("lineColor"))
        QCOMPARE(loaded.lineColor().rgba(), QRgb(value.toInt()));
}

void TestShapeJson::keysWrittenOnlyWhenNeeded()
{
    Image shape(QPixmap(), static_cast<QObject *>(nullptr));
    QJsonObject plain;
    shape.save(plain, nullptr);
    for (const char *key : {"id", "fullScreen", "restoreAngle", "restoreScale", "restoreX", "restoreY",
                            "restoreWidth", "restoreHeight"})
        QVERIFY2(!plain.contains(QLatin1String(key)), key);
    // The link is written although none was set, unlike the id.
    QVERIFY(plain.contains(QStringLiteral("link")));

    QJsonObject fullScreen = plain;
    fullScreen.insert(QStringLiteral("fullScreen"), true);
    fullScreen.insert(QStringLiteral("restoreAngle"), 12.0);
    fullScreen.insert(QStringLiteral("restoreScale"), 0.25);
    fullScreen.insert(QStringLiteral("restoreX"), 10.0);
    fullScreen.insert(QStringLiteral("restoreY"), 20.0);
    Image scaled(QPixmap(), static_cast<QObject *>(nullptr));
    scaled.load(fullScreen, nullptr);
    QJsonObject out;
    scaled.save(out, nullptr);
    QCOMPARE(out.value(QStringLiteral("fullScreen")).toBool(), true);
    QCOMPARE(out.value(QStringLiteral("restoreScale")).toDouble(), 0.25);
    QCOMPARE(out.value(QStringLiteral("restoreY")).toDouble(), 20.0);
    // The object loaded here has a scale but no size, and save() must not invent one. The second
    // half adds 300 by 200 and expects both keys.
    QVERIFY(!out.contains(QStringLiteral("restoreWidth")));

    fullScreen.insert(QStringLiteral("restoreWidth"), 300.0);
    fullScreen.insert(QStringLiteral("restoreHeight"), 200.0);
    Image resized(QPixmap(), static_cast<QObject *>(nullptr));
    resized.load(fullScreen, nullptr);
    QJsonObject out2;
    resized.save(out2, nullptr);
    QCOMPARE(out2.value(QStringLiteral("restoreWidth")).toDouble(), 300.0);
    QCOMPARE(out2.value(QStringLiteral("restoreHeight")).toDouble(), 200.0);
}

void TestShapeJson::minimumSizesFallBackTo15_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<double>("minWidth");
    QTest::addColumn<double>("minHeight");
    QTest::newRow("missing") << "{}" << 15.0 << 15.0;
    // Zero and negative sizes count as unusable: 0 and -3 both become 15.
    QTest::newRow("zero") << R"({"minWidth": 0, "minHeight": -3})" << 15.0 << 15.0;
    // The string "80" is not converted to a number.
    QTest::newRow("wrong type") << R"({"minWidth": "80"})" << 15.0 << 15.0;
    // 2.5 is kept although it is below 15, so 15 replaces unusable values and is not a lower
    // bound.
    QTest::newRow("kept") << R"({"minWidth": 80, "minHeight": 2.5})" << 80.0 << 2.5;
}

void TestShapeJson::minimumSizesFallBackTo15()
{
    QFETCH(QString, json);
    QFETCH(double, minWidth);
    QFETCH(double, minHeight);
    Image shape(QPixmap(), static_cast<QObject *>(nullptr));
    // A new image starts at 45. This shows that a later 15 was set by load() and is not the
    // starting value.
    QCOMPARE(shape.minimumWidth(), 45.0);
    shape.load(QJsonDocument::fromJson(json.toUtf8()).object(), nullptr);
    QCOMPARE(shape.minimumWidth(), minWidth);
    QCOMPARE(shape.minimumHeight(), minHeight);
}

// Loads twice into the same shape. The second object is empty, and load() must then keep the flag
// and the scale of 0.5. Minimum sizes behave differently: without their keys they are set to 15.
void TestShapeJson::loadWithoutFullScreenKeepsState()
{
    Image shape(QPixmap(), static_cast<QObject *>(nullptr));
    shape.load(QJsonDocument::fromJson(R"({"fullScreen": true, "restoreScale": 0.5})").object(), nullptr);
    QVERIFY(shape.isFullScreen());
    shape.load(QJsonObject(), nullptr);
    QVERIFY(shape.isFullScreen());
    QCOMPARE(shape.restoreScale(), 0.5);
    // A loaded shape has no creation anchor and stays exactly as stored.
    QCOMPARE(shape.boundingRect().size(), QSizeF(1, 1));
}

// The first three columns are strings of Key=value entries separated by semicolons, the rest is
// what must come out. The first row shows the defaults, which the other rows repeat for whatever
// they do not set.
void TestShapeJson::loadLegacy_data()
{
    QTest::addColumn<QString>("transform");
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("extra");
    QTest::addColumn<QRectF>("geometry");
    QTest::addColumn<double>("rotation");
    QTest::addColumn<bool>("pinned");
    QTest::addColumn<QColor>("lineColor");
    QTest::addColumn<double>("lineWidth");
    QTest::addColumn<QColor>("fillColor");
    QTest::addColumn<QString>("fontName");
    QTest::addColumn<QString>("link");

    const QColor black(0, 0, 0, 255);
    QTest::newRow("empty keeps defaults")
        << "" << "" << "" << QRectF(0, 0, 1, 1) << 0.0 << false << black << 1.0 << black << "" << "";
    // Blanks around the entries are tolerated, and TRUE in capitals counts as true.
    QTest::newRow("transform")
        << " Position=(0.25,0.5) ; Size=(0.1,0.2);Rotation=45;PinnedToLocation=TRUE" << "" << ""
        << QRectF(0.25, 0.5, 0.1, 0.2) << 45.0 << true << black << 1.0 << black << "" << "";
    // Position and Size need exactly two numbers. With three or one the entry is dropped whole,
    // and the rectangle stays at 0, 0, 1, 1.
    QTest::newRow("malformed position ignored")
        << "Position=(1,2,3);Size=(4)" << "" << "" << QRectF(0, 0, 1, 1) << 0.0 << false << black << 1.0
        << black << "" << "";
    // The alpha of the fill colour is split off: the colour itself comes out opaque, and 64
    // becomes the alpha of the shape. The line colour keeps its alpha of 128. The component 128.9
    // is cut to 128, not rounded to 129.
    QTest::newRow("style")
        << "" << "LineColor=RGBA(255,0,0,128);LineWidth=7.5;FillColor=RGBA(0,128.9,255,64)" << ""
        << QRectF(0, 0, 1, 1) << 0.0 << false << QColor(255, 0, 0, 128) << 7.5 << QColor(0, 128, 255)
        << "" << "";
    // The name is ten bytes in UTF-8, so its Base64 form ends in two = signs: the value contains
    // the character that also separates key and value.
    QTest::newRow("font name is base64 utf-8")
        << "" << QStringLiteral("FontName=") + QString::fromLatin1(QStringLiteral("Sütterlin").toUtf8().toBase64())
        << "" << QRectF(0, 0, 1, 1) << 0.0 << false << black << 1.0 << black << "Sütterlin" << "";
    // Only the prefix is rewritten; the page number stays 5.
    QTest::newRow("legacy page link")
        << "" << "" << "Link=kelpa://whiteboard/page/5" << QRectF(0, 0, 1, 1) << 0.0 << false << black << 1.0
        << black << "" << "page://5";
    QTest::newRow("web link kept")
        << "" << "" << "Other=1; Link=https://example.org/a" << QRectF(0, 0, 1, 1) << 0.0 << false << black
        << 1.0 << black << "" << "https://example.org/a";
}

void TestShapeJson::loadLegacy()
{
    QFETCH(QString, transform);
    QFETCH(QString, style);
    QFETCH(QString, extra);
    QFETCH(QRectF, geometry);
    QFETCH(double, rotation);
    QFETCH(bool, pinned);
    QFETCH(QColor, lineColor);
    QFETCH(double, lineWidth);
    QFETCH(QColor, fillColor);
    QFETCH(QString, fontName);
    QFETCH(QString, link);

    LegacyContentItem item;
    item.transform = transform;
    item.style = style;
    item.extraParams = extra;
    AutoShape shape(0, nullptr);
    shape.loadLegacy(item);

    // loadLegacy() writes geometry, rotation, fill colour and font name back into the item it is
    // given, so these are read from there. Pinning, line, link and alpha are read from the shape.
    QCOMPARE(QRectF(item.x, item.y, item.width, item.height), geometry);
    QCOMPARE(item.rotation, rotation);
    QCOMPARE(shape.isPinned(), pinned);
    QCOMPARE(shape.lineColor(), lineColor);
    QCOMPARE(shape.lineWidth(), lineWidth);
    QCOMPARE(item.fillColor, fillColor);
    QCOMPARE(item.fontName, fontName);
    QCOMPARE(shape.link(), link);
    if (style.contains(QLatin1String("FillColor")))
        QCOMPARE(shape.alpha(), 64);
}

// A clone takes over link, flip, line width and geometry, but not the identity of its source: its
// id is empty although the source has "a".
void TestShapeJson::copyGetsNewNumberAndEmptyId()
{
    Image source(QPixmap(), static_cast<QObject *>(nullptr));
    source.load(QJsonDocument::fromJson(
                    R"({"id": "a", "link": "page://1", "flipX": true, "lineWidth": 3, "x": 5, "width": 10})")
                    .object(), nullptr);
    ShapePtr copy = source.clone(false);
    // Only the order is checked, so numbers may have gaps.
    QVERIFY(copy->shapeNumber() > source.shapeNumber());
    QVERIFY(copy->id().isEmpty());
    QCOMPARE(copy->link(), QStringLiteral("page://1"));
    QVERIFY(copy->isFlippedX());
    QCOMPARE(copy->lineWidth(), 3.0);
    QCOMPARE(copy->boundingRect(), source.boundingRect());
}

// Without an opacity key the shape is fully opaque at 255; a given value of 128 is taken as it is.
void TestShapeJson::framedOpacity()
{
    Image shape(QPixmap(), static_cast<QObject *>(nullptr));
    shape.load(QJsonObject(), nullptr);
    QCOMPARE(shape.alpha(), 255);
    shape.load(QJsonDocument::fromJson(R"({"opacity": 128})").object(), nullptr);
    QCOMPARE(shape.alpha(), 128);
}

// QPixmap needs a GUI application object, which QTEST_MAIN creates before the tests run. The class
// is declared in a .cpp file, so the moc output has to be included after it.
QTEST_MAIN(TestShapeJson)
#include "TestShapeJson.moc"
