// Values a lesson package carries as JSON text: the writer puts each held
// text where its placeholder stands and nowhere else; the reader takes the
// object values of registered keys out of a text it checked whole, and hands
// each back only for its own placeholder.

#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "document/RawJson.h"

namespace {

const RawJson::Registration heldKey(QStringLiteral("heldValue"));

} // namespace

class TestRawJson : public QObject
{
    Q_OBJECT

private slots:
    // Held texts replace their placeholders in QJsonDocument's output; a
    // lesson string that looks like a placeholder stays as it is.
    void splicesHeldTextsIntoTheirPlaces()
    {
        RawJson raw;
        const QJsonValue first = raw.hold(R"({"a":[1,2]})");
        const QJsonValue second = raw.hold("{\"b\":\"\\\"x\\\"\"}");
        const QString lookalike = first.toString().left(first.toString().lastIndexOf(QLatin1Char(':')) - 36)
                                  + QStringLiteral("00000000-0000-0000-0000-000000000000:0");
        const QJsonObject object{{"heldValue", first},
                                 {"list", QJsonArray{second, "kl-raw-json:", lookalike}},
                                 {"text", "plain"}};
        const QByteArray json = raw.splice(QJsonDocument(object).toJson(QJsonDocument::Indented));
        QJsonParseError error;
        const QJsonObject read = QJsonDocument::fromJson(json, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(read.value("heldValue"), QJsonValue(QJsonObject{{"a", QJsonArray{1, 2}}}));
        QCOMPARE(read.value("list"),
                 QJsonValue(QJsonArray{QJsonObject{{"b", "\"x\""}}, "kl-raw-json:", lookalike}));
        QCOMPARE(read.value("text"), QJsonValue("plain"));
        QCOMPARE(RawJson().splice(json), json);

        // The pieces a package writer deflates one after the other join to
        // the spliced text: the held texts among them as they were held.
        const QByteArray written = QJsonDocument(object).toJson(QJsonDocument::Indented);
        const QVector<QByteArray> pieces = raw.pieces(written);
        QByteArray joined;
        for (const QByteArray &piece : pieces)
            joined += piece;
        QCOMPARE(joined, raw.splice(written));
        QVERIFY(pieces.contains(QByteArray(R"({"a":[1,2]})")));
        QVERIFY(pieces.contains(QByteArray("{\"b\":\"\\\"x\\\"\"}")));
        QCOMPARE(RawJson().pieces(written), QVector<QByteArray>{written});
    }

    // The object values of the registered key, at any depth, come out as
    // text; the rest parses to the same JSON as before.
    void cutsRegisteredValues()
    {
        const QByteArray text =
            R"({"pages":[{"shapes":[{"heldValue":{"x":[1,{"heldValue":{}}]},"type":"t"},{"heldValue":[1]},{"heldValue":"s"}]}],"heldValue":{ "y" : 2 }})";
        RawJson raw;
        QByteArray rest;
        QVERIFY(raw.cut(text, &rest));
        QCOMPARE(raw.count(), 2);
        const QJsonObject parsed = QJsonDocument::fromJson(rest).object();
        const QJsonObject shape = parsed.value("pages").toArray().at(0).toObject().value("shapes").toArray().at(0).toObject();
        QCOMPARE(raw.textOf(shape.value("heldValue")), QByteArray(R"({"x":[1,{"heldValue":{}}]})"));
        QCOMPARE(raw.textOf(parsed.value("heldValue")), QByteArray(R"({ "y" : 2 })"));
        QCOMPARE(shape.value("type"), QJsonValue("t"));
        // Values that are no objects stay where they were.
        const QJsonArray shapes = parsed.value("pages").toArray().at(0).toObject().value("shapes").toArray();
        QCOMPARE(shapes.at(1).toObject().value("heldValue"), QJsonValue(QJsonArray{1}));
        QCOMPARE(shapes.at(2).toObject().value("heldValue"), QJsonValue("s"));
        QVERIFY(raw.textOf(QJsonValue("s")).isNull());

        // A placeholder of another RawJson names nothing here.
        RawJson other;
        QVERIFY(other.cut(text, &rest));
        QVERIFY(raw.textOf(QJsonDocument::fromJson(rest).object().value("heldValue")).isNull());
    }

    // Only the key itself counts: one that begins with a raw U+FEFF is
    // another key (QJsonDocument finds no "heldValue" there), and its value
    // stays in the text.
    void aKeyWithAByteOrderMarkIsAnother()
    {
        const QByteArray text("{\"a\":{\"\xef\xbb\xbfheldValue\":{\"x\":1}},\"heldValue\":{\"y\":2}}");
        RawJson raw;
        QByteArray rest;
        QVERIFY(raw.cut(text, &rest));
        QCOMPARE(raw.count(), 1);
        const QJsonObject parsed = QJsonDocument::fromJson(rest).object();
        QCOMPARE(raw.textOf(parsed.value("heldValue")), QByteArray(R"({"y":2})"));
        const QJsonObject inner = parsed.value("a").toObject();
        QVERIFY(!inner.contains("heldValue"));
        QCOMPARE(inner.value(QString(QChar(0xfeff)) + QStringLiteral("heldValue")), QJsonValue(QJsonObject{{"x", 1}}));
    }

    // A text that is not strict JSON is not taken: the caller reads it
    // whole with QJsonDocument, which gives its own error or reading.
    void leavesOtherTextsWhole_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("damaged in a held value") << QByteArray(R"({"heldValue":{"a":}})");
        QTest::newRow("damaged elsewhere") << QByteArray(R"({"heldValue":{"a":1},"b":})");
        QTest::newRow("garbage after") << QByteArray(R"({"heldValue":{}} x)");
        QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbf{\"heldValue\":{}}");
        QTest::newRow("raw tab") << QByteArray("{\"heldValue\":{\"a\":\"\t\"}}");
        QTest::newRow("too deep") << QByteArray("{\"heldValue\":{\"a\":" + QByteArray(1023, '[') + QByteArray(1023, ']') + "}}");
        QTest::newRow("no object or array") << QByteArray("\"heldValue\"");
    }

    void leavesOtherTextsWhole()
    {
        QFETCH(QByteArray, text);
        RawJson raw;
        QByteArray rest = "untouched";
        QVERIFY(!raw.cut(text, &rest));
        QCOMPARE(rest, QByteArray("untouched"));
        QCOMPARE(raw.count(), 0);
    }

    // A text without registered values is handed on as it is; one that
    // names no registered key is not even checked (QJsonDocument does).
    void leavesTextsWithoutValuesAlone_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("key only as a value") << QByteArray(R"({"a":[{"b":"heldValue"}],"heldValues":{}})");
        QTest::newRow("no such key") << QByteArray(R"({"a":[1,2]})");
        QTest::newRow("damaged, no such key") << QByteArray(R"({"a":[1,)");
        QTest::newRow("empty") << QByteArray();
    }

    void leavesTextsWithoutValuesAlone()
    {
        QFETCH(QByteArray, text);
        RawJson raw;
        QByteArray rest = "untouched";
        QVERIFY(raw.cut(text, &rest));
        QCOMPARE(rest, text);
        QCOMPARE(raw.count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestRawJson)
#include "TestRawJson.moc"
