// The direct JSON reader and string writer, with QJsonDocument as the oracle:
// whatever the reader takes, QJsonDocument takes too and reads to the same
// values; what it refuses, QJsonDocument may still read (the callers then go
// through QJsonDocument). The writer's strings are QJsonDocument's, byte for
// byte.

#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSet>

#include "app/JsonText.h"
#include "fuzz/JsonAsValue.h"

namespace {

using Kind = JsonText::Reader::Kind;

// What the document read last met besides its value.
JsonAsValue::Reading g_reading;

/// The document the reader makes of `text` (an object or an array, as
/// QJsonDocument takes); false when it refuses.
bool readDocument(const QByteArray &text, QJsonDocument *document)
{
    g_reading = JsonAsValue::Reading();
    JsonText::Reader reader(text);
    const Kind kind = reader.peek();
    QJsonValue value;
    if ((kind != Kind::Object && kind != Kind::Array) || !JsonAsValue::readValue(reader, &value, &g_reading)
        || !reader.atEnd())
        return false;
    *document = value.isObject() ? QJsonDocument(value.toObject()) : QJsonDocument(value.toArray());
    return true;
}

/// Whether `read` (as the reader made it) holds what `oracle` (as QJsonDocument
/// read it) holds for a caller, leaving out the values of the keys the reading
/// met more than once in an object.
bool same(const QJsonDocument &read, const QJsonDocument &oracle)
{
    const auto value = [](const QJsonDocument &document) {
        return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    };
    return JsonAsValue::same(value(read), value(oracle), &g_reading.keysTwice);
}

/// Fails the test when the reader takes `text` but QJsonDocument does not,
/// or reads it to other values; answers whether the reader took it.
bool agreesWithQt(const QByteArray &text)
{
    QJsonDocument read;
    const bool taken = readDocument(text, &read);
    QJsonParseError error;
    const QJsonDocument oracle = QJsonDocument::fromJson(text, &error);
    if (taken) {
        if (error.error != QJsonParseError::NoError) {
            qWarning() << "taken but refused by QJsonDocument:" << text.toPercentEncoding();
            return false;
        }
        if (!same(read, oracle)) {
            qWarning() << "read differently:" << text.toPercentEncoding();
            return false;
        }
    }
    return taken;
}

/// Whether skipValue() passes over all of `text`, an object or array.
bool skipsWhole(const QByteArray &text)
{
    JsonText::Reader reader(text);
    const Kind kind = reader.peek();
    return (kind == Kind::Object || kind == Kind::Array) && reader.skipValue() && reader.atEnd();
}

QByteArray nested(int depth)
{
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

} // namespace

class TestJsonText : public QObject
{
    Q_OBJECT

private slots:
    // Texts of every kind: taken ones read to QJsonDocument's values;
    // refused ones include some that QJsonDocument reads.
    void readsAsQJsonDocument_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("taken");

        QTest::newRow("empty object") << QByteArray("{}") << true;
        QTest::newRow("empty array with blanks") << QByteArray(" [ \n\t\r] ") << true;
        QTest::newRow("nested values")
            << QByteArray(R"({"a":[1,-2.5e3,true,false,null,{"b":"c"}],"d":{},"e":[]})") << true;
        QTest::newRow("escapes") << QByteArray("[\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\\u20AC\\ud83d\\ude00\"]") << true;
        QTest::newRow("escaped key") << QByteArray("{\"patient\\u0049d\":\"P1\"}") << true;
        QTest::newRow("UTF-8 of every length") << QByteArray("[\"a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\"]") << true;
        QTest::newRow("noncharacter") << QByteArray("[\"\xef\xbf\xbe\"]") << true;
        QTest::newRow("NUL escape") << QByteArray("[\"a\\u0000b\"]") << true;
        QTest::newRow("duplicate key keeps the last") << QByteArray(R"({"a":1,"a":2})") << true;
        // Found by the fuzz target: QJsonDocument keeps another value than
        // the last of an empty key given many times (the reader is not at
        // fault; the comparison leaves that value out).
        QTest::newRow("empty key given many times")
            << QByteArray(R"({"":{"":2,"":1,"":2,"":1,"":2,"":1,"":2,"":1,"t":2,"":1,"":2,"":1,"":4,"":1,"":1,"":2,"":1}})") << true;
        // Found by the fuzz target too: of "t" given many times beside the
        // empty key QJsonDocument kept a middle value (the comparison leaves
        // out the values of every key given more than once in an object).
        QTest::newRow("keys given many times") << QByteArray("{\"#\":{\"\":2,\"\":1,\"\":2,\"\":1,\"\":2,\"\":1,\"\":2,\"\":1,\"\":2,\"\":2,\"\":1,\"\":2,\"\":1,\"t\":2,\"\":1,\"\":1,\"t\":4,\"\":1,\"\":1,\"\":2,\"\":4,\"\":1,\"\":1,\"\":2,\"\":1,\"\":2,\"\":1,\"\":2,\"\":1,\"t\":2,\"\":1,\"\":2,\"\":1,\"\":4,\"\":1,\n\n\n\"\":1,\"\":2,\"\":1}}") << true;
        QTest::newRow("negative zero") << QByteArray("[-0,-0.0]") << true;
        QTest::newRow("large integer") << QByteArray("[12345678901234567890,9007199254740993]") << true;
        QTest::newRow("many digits") << QByteArray("[1234567890123456,0.1e-5]") << true;
        QTest::newRow("deepest nesting") << nested(1024) << true;
        // A key keeps a leading U+FEFF: QJsonDocument finds it only by a name
        // with that character, and tells it from the name without.
        QTest::newRow("key beginning with a byte order mark") << QByteArray("{\"\xef\xbb\xbfpatientName\":\"A\"}") << true;
        QTest::newRow("keys told apart by a byte order mark")
            << QByteArray("{\"\xef\xbb\xbf" "a\":1,\"a\":2,\"\xef\xbb\xbf\xef\xbb\xbf" "a\":3}") << true;
        QTest::newRow("escaped byte order mark in keys")
            << QByteArray("{\"\\ufeffa\":1,\"\xef\xbb\xbf\\u0062\":2,\"b\":3}") << true;
        // A string without escape loses it, as QJsonValue::toString() drops it.
        QTest::newRow("strings beginning with a byte order mark")
            << QByteArray("[\"\xef\xbb\xbfx\",\"\xef\xbb\xbf\xef\xbb\xbfy\",\"\\ufeffz\",\"\xef\xbb\xbf\\u0041\",\"\xef\xbb\xbf\"]")
            << true;

        QTest::newRow("too deep") << nested(1025) << false;
        QTest::newRow("nothing") << QByteArray() << false;
        QTest::newRow("blanks only") << QByteArray("  ") << false;
        QTest::newRow("string at the top") << QByteArray(R"("a")") << false;
        QTest::newRow("number at the top") << QByteArray("1 ") << false;
        QTest::newRow("garbage after") << QByteArray("{} x") << false;
        QTest::newRow("second value") << QByteArray("{}{}") << false;
        QTest::newRow("unterminated object") << QByteArray("{\"a\":1") << false;
        QTest::newRow("unterminated array") << QByteArray("[1,2") << false;
        QTest::newRow("unterminated string") << QByteArray("[\"abc") << false;
        QTest::newRow("missing colon") << QByteArray(R"({"a" 1})") << false;
        QTest::newRow("missing comma") << QByteArray("[1 2]") << false;
        QTest::newRow("trailing comma in array") << QByteArray("[1,]") << false;
        QTest::newRow("trailing comma in object") << QByteArray(R"({"a":1,})") << false;
        QTest::newRow("leading comma") << QByteArray("[,1]") << false;
        QTest::newRow("key not a string") << QByteArray("{a:1}") << false;
        QTest::newRow("truncated literal") << QByteArray("[tru]") << false;
        QTest::newRow("misspelt literal") << QByteArray("[nul1]") << false;
        QTest::newRow("leading zero") << QByteArray("[01]") << false;
        QTest::newRow("plus sign") << QByteArray("[+1]") << false;
        QTest::newRow("bare minus") << QByteArray("[-]") << false;
        QTest::newRow("number overflowing") << QByteArray("[1e400]") << false;
        QTest::newRow("bad escape") << QByteArray("[\"\\x41\"]") << false;
        QTest::newRow("short unicode escape") << QByteArray("[\"\\u00e\"]") << false;
        QTest::newRow("overlong UTF-8") << QByteArray("[\"\xc0\x80\"]") << false;
        QTest::newRow("UTF-8 surrogate") << QByteArray("[\"\xed\xa0\x80\"]") << false;
        QTest::newRow("beyond U+10FFFF") << QByteArray("[\"\xf4\x90\x80\x80\"]") << false;
        QTest::newRow("truncated UTF-8") << QByteArray("[\"\xe2\x82\"]") << false;
        QTest::newRow("stray continuation byte") << QByteArray("[\"\x80\"]") << false;
        // QJsonDocument reads these; the reader leaves them to it.
        QTest::newRow("raw tab in a string") << QByteArray("[\"a\tb\"]") << false;
        QTest::newRow("lone high surrogate") << QByteArray("[\"\\ud800\"]") << false;
        QTest::newRow("lone low surrogate") << QByteArray("[\"\\udc00x\"]") << false;
        QTest::newRow("number ending in a point") << QByteArray("[1.]") << false;
        QTest::newRow("number starting with a point") << QByteArray("[.5]") << false;
        QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbf{}") << false;
    }

    void readsAsQJsonDocument()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, taken);
        QCOMPARE(agreesWithQt(text), taken);
        // Passing over a value checks it as reading it does.
        const bool container = text.startsWith('{') || text.startsWith('[') || text.startsWith(' ');
        if (container)
            QCOMPARE(skipsWhole(text), taken);
    }

    // Mutations of real texts (bytes changed, dropped, doubled, cut off): the
    // reader never takes what QJsonDocument refuses, never reads it to other
    // values, and never reads outside the text.
    void mutatedTextsAgreeWithQt()
    {
        const QList<QByteArray> seeds{
            "{\"customColumns\":[{\"name\":\"Diet\",\"type\":0}],\"patients\":[{\"patientId\":\"P1\",\"record\":{\"admissionDate\":\"2024-01-10\",\"doctors\":[\"6f1c1d47-5f3f-4f0e-9a55-0b1f5b7a9c11\"],\"importedFieldValues\":[{\"type\":9,\"value\":\"I10 \\u00e9\\n\"}],\"notesPlain\":\"a \\\"quoted\\\" \\\\ note\",\"patientIsAdmitted\":true,\"patientSex\":\"female\"}}],\"records\":[\"P1\",{\"patientId\":\"\"}]}",
            "[1,-0.5,2e10,true,false,null,\"\xc3\xa9\xf0\x9f\x98\x80\\ud83d\\ude00\",[[{}]]]",
        };
        QRandomGenerator random(20261216);
        int taken = 0;
        for (const QByteArray &seed : seeds) {
            for (int round = 0; round < 3000; ++round) {
                QByteArray text = seed;
                const int changes = 1 + int(random.bounded(3));
                for (int k = 0; k < changes && !text.isEmpty(); ++k) {
                    const int at = int(random.bounded(text.size()));
                    switch (random.bounded(4)) {
                    case 0: text[at] = char(random.bounded(256)); break;
                    case 1: text.remove(at, 1); break;
                    case 2: text.insert(at, text.mid(at, int(random.bounded(8)))); break;
                    default: text.truncate(at); break;
                    }
                }
                // A copy of its own, exactly as long: a read past the end
                // shows under the address sanitizer.
                const QByteArray exact(text.constData(), text.size());
                QJsonDocument read;
                const bool reads = readDocument(exact, &read);
                QJsonParseError error;
                const QJsonDocument oracle = QJsonDocument::fromJson(exact, &error);
                if (!exact.isEmpty() && (exact.at(0) == '{' || exact.at(0) == '['))
                    QVERIFY2(skipsWhole(exact) == reads, exact.toPercentEncoding().constData());
                if (reads) {
                    ++taken;
                    QVERIFY2(error.error == QJsonParseError::NoError, exact.toPercentEncoding().constData());
                    QVERIFY2(same(read, oracle), exact.toPercentEncoding().constData());
                }
            }
        }
        qInfo("%d of 6000 mutated texts were read", taken);
    }

    // A value the caller does not want is passed over whole, checked: the
    // reader then stands after it.
    void skipsWholeValues()
    {
        const QByteArray text("{\"skip\":{\"a\":[1,{\"b\":\"}]\"}]},\"keep\":\"yes\"}");
        JsonText::Reader reader(text);
        QVERIFY(reader.enterObject());
        JsonText::Key key;
        QVERIFY(reader.nextKey(&key));
        QVERIFY(key.is("skip"));
        QVERIFY(reader.skipValue());
        QVERIFY(reader.nextKey(&key));
        QVERIFY(key.is("keep"));
        QString value;
        QVERIFY(reader.readString(&value));
        QCOMPARE(value, QStringLiteral("yes"));
        QVERIFY(!reader.nextKey(&key));
        QVERIFY(!reader.failed());
        QVERIFY(reader.atEnd());

        const QByteArray damaged("[{\"a\":[1,2}]");
        JsonText::Reader broken(damaged);
        QVERIFY(broken.enterArray());
        QVERIFY(broken.nextElement());
        QVERIFY(!broken.skipValue());
        QVERIFY(broken.failed());
        QVERIFY(!broken.nextElement());
    }

    // A reader of a text cut out of a larger one counts the nesting it
    // stands in.
    void countsTheDepthItStandsIn()
    {
        const QByteArray inner = nested(24);
        JsonText::Reader shallow(inner, 1000);
        QVERIFY(shallow.skipValue());
        JsonText::Reader deep(inner, 1001);
        QVERIFY(!deep.skipValue());
    }

    // Asking for another kind than the text holds refuses the text.
    void aValueOfAnotherKindRefuses()
    {
        const QByteArray json(R"({"a":1})");
        JsonText::Reader reader(json);
        QVERIFY(reader.enterObject());
        JsonText::Key key;
        QVERIFY(reader.nextKey(&key));
        QString text;
        QVERIFY(!reader.readString(&text));
        QVERIFY(reader.failed());
        QCOMPARE(reader.peek(), Kind::None);
    }

    // Strings of every kind of UTF-16 unit are written as QJsonDocument
    // writes them, and read back to themselves.
    void writesStringsAsQJsonDocument()
    {
        const QVector<ushort> pool{0x0,    0x1,    0x8,    0x9,    0xa,    0xc,    0xd,    0x1f,   0x20,   '"',
                                   '\\',   '/',    'a',    'Z',    0x7f,   0x80,   0xe9,   0x7ff,  0x800,  0x20ac,
                                   0x2028, 0xd7ff, 0xd800, 0xdbff, 0xdc00, 0xdfff, 0xe000, 0xfffe, 0xffff};
        QRandomGenerator random(7);
        for (int round = 0; round < 2000; ++round) {
            QString text;
            const int size = int(random.bounded(round < 1900 ? 12 : 9000));
            for (int k = 0; k < size; ++k) {
                // Now and then a whole surrogate pair.
                if (random.bounded(8) == 0) {
                    text += QChar(ushort(0xd800 + random.bounded(0x400)));
                    text += QChar(ushort(0xdc00 + random.bounded(0x400)));
                } else {
                    text += QChar(pool.at(int(random.bounded(pool.size()))));
                }
            }
            QByteArray written = "[";
            JsonText::appendString(written, text);
            written += ']';
            QCOMPARE(written, QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact));

            // A lone surrogate is left to QJsonDocument; every other string
            // reads back.
            QJsonDocument read;
            if (readDocument(written, &read))
                QCOMPARE(read.array().at(0).toString(), text);
            else
                QVERIFY(written.contains("\\ud") && QJsonDocument::fromJson(written).array().at(0).toString() == text);
        }
    }

    // Long runs of plain characters, which both directions take many at a
    // time, ended by each kind of character that needs more, at every
    // offset: written as QJsonDocument writes them, read back to themselves,
    // passed over whole.
    void plainRunsEndWhereTheyShould()
    {
        const QVector<QString> stops{QStringLiteral("\""), QStringLiteral("\\"), QStringLiteral("\n"),
                                     QString(QChar(0x1f)), QString(QChar(0x7f)), QString(QChar(0xe9)),
                                     QString(QChar(0x20ac)), QStringLiteral("\U0001F600"), QString(QChar(0xdc00))};
        for (const QString &stop : stops) {
            for (int run = 0; run <= 40; ++run) {
                const QString text = QString(run, QLatin1Char('a' + run % 26)) + stop + QStringLiteral("xyz")
                                     + QString(run % 17, QLatin1Char('Q')) + stop;
                QByteArray written = "[";
                JsonText::appendString(written, text);
                written += ",0]";
                const QByteArray expected = QJsonDocument(QJsonArray{text, 0}).toJson(QJsonDocument::Compact);
                QCOMPARE(written, expected);

                const bool lone = stop.at(0).isLowSurrogate();
                // An exact copy: a read past its end shows under the address sanitizer.
                const QByteArray exact(written.constData(), written.size());
                QCOMPARE(skipsWhole(exact), !lone);
                if (lone)
                    continue;
                JsonText::Reader reader(exact);
                QVERIFY(reader.enterArray());
                QVERIFY(reader.nextElement());
                QString read;
                QVERIFY(reader.readString(&read));
                QCOMPARE(read, text);
                JsonText::Reader bytesReader(exact);
                QVERIFY(bytesReader.enterArray());
                QVERIFY(bytesReader.nextElement());
                JsonText::Key bytes;
                QVERIFY(bytesReader.readStringBytes(&bytes));
                QCOMPARE(bytes.toString(), text);
            }
        }
    }

    // Strings read through a Strings table read as without it; a string text
    // met again shares the QString read the first time, up to the table's
    // bound, beyond which new strings are still read, only not kept.
    void sharesRepeatedStrings()
    {
        QByteArray text = "[";
        const QList<QByteArray> values{"\"Penicillin\"", "\"line\\nnext \\u00e9\"", "\"\"", "\"\\u0041\"", "\"A\""};
        for (int round = 0; round < 3; ++round) {
            for (const QByteArray &value : values)
                text += value + ',';
        }
        for (int k = 0; k < JsonText::Strings::kMaxKnown + 10; ++k) {
            text += '"';
            text += QByteArray::number(k);
            text += "\",";
        }
        text += "\"last\"]";

        JsonText::Reader plain(text);
        JsonText::Reader shared(text);
        JsonText::Strings strings;
        QVERIFY(plain.enterArray());
        QVERIFY(shared.enterArray());
        QVector<QString> read;
        while (plain.nextElement()) {
            QVERIFY(shared.nextElement());
            QString expected, got;
            QVERIFY(plain.readString(&expected));
            QVERIFY(shared.readString(&got, &strings));
            QCOMPARE(got, expected);
            QCOMPARE(got.isNull(), expected.isNull());
            read.append(got);
        }
        QVERIFY(!shared.nextElement());
        QVERIFY(shared.atEnd());
        QCOMPARE(read.size(), 3 * values.size() + JsonText::Strings::kMaxKnown + 11);
        for (int k = 0; k < values.size(); ++k) {
            QVERIFY(read.at(k + values.size()).isSharedWith(read.at(k)));
            QVERIFY(read.at(k + 2 * values.size()).isSharedWith(read.at(k)));
        }
        // The same string spelt another way is equal, not shared.
        QCOMPARE(read.at(3), read.at(4));
        QCOMPARE(read.at(2), QString(QLatin1String("")));
        QVERIFY(!read.at(2).isNull());
    }

    // A key or string without escape is handed over as a view of the text;
    // one with escapes decoded.
    void readsStringBytes()
    {
        const QByteArray text("[\"plain\",\"\\u00e9t\\u00e9\"]");
        JsonText::Reader reader(text);
        QVERIFY(reader.enterArray());
        JsonText::Key bytes;
        QVERIFY(reader.nextElement());
        QVERIFY(reader.readStringBytes(&bytes));
        QVERIFY(bytes.is("plain"));
        QVERIFY(bytes.data > text.constData() && bytes.data < text.constData() + text.size());
        QVERIFY(reader.nextElement());
        QVERIFY(reader.readStringBytes(&bytes));
        QCOMPARE(bytes.toString(), QStringLiteral("\u00e9t\u00e9"));
        QVERIFY(!reader.nextElement());
        QVERIFY(reader.atEnd());

        // A key's bytes are the text's, a leading U+FEFF with them; a string
        // value's lose it, as readString() and QJsonValue::toString() do.
        const QByteArray marked("{\"\xef\xbb\xbfmale\":\"\xef\xbb\xbfmale\"}");
        JsonText::Reader markedReader(marked);
        QVERIFY(markedReader.enterObject());
        QVERIFY(markedReader.nextKey(&bytes));
        QCOMPARE(QByteArray(bytes.data, bytes.size), QByteArray("\xef\xbb\xbfmale"));
        QCOMPARE(bytes.toString(), QString(QChar(0xfeff)) + QStringLiteral("male"));
        QVERIFY(markedReader.readStringBytes(&bytes));
        QVERIFY(bytes.is("male"));
        QCOMPARE(QJsonDocument::fromJson(marked).object().value(QString(QChar(0xfeff)) + QStringLiteral("male")).toString(),
                 QStringLiteral("male"));

        // A read that fails leaves the view empty: the bytes of an escaped
        // string before it may be gone (the next escaped key takes their
        // buffer).
        const QByteArray failing("{\"a\":\"m\\u0061le\",\"x\\u0041\":1,\"b\":5}");
        JsonText::Reader failingReader(failing);
        QVERIFY(failingReader.enterObject());
        QVERIFY(failingReader.nextKey(&bytes));
        QVERIFY(failingReader.readStringBytes(&bytes));
        QVERIFY(bytes.is("male"));
        QVERIFY(failingReader.nextKey(&bytes));
        QVERIFY(bytes.is("xA"));
        QVERIFY(failingReader.skipValue());
        QVERIFY(failingReader.nextKey(&bytes));
        QVERIFY(!failingReader.readStringBytes(&bytes));
        QCOMPARE(bytes.size, 0);
        QCOMPARE(bytes.data, nullptr);
    }
};

QTEST_GUILESS_MAIN(TestJsonText)
#include "TestJsonText.moc"
