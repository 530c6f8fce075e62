// libFuzzer target: the direct JSON reader (app/JsonText) and the cutting of
// registered values out of a lesson text (document/RawJson), against
// QJsonDocument. What the reader takes, QJsonDocument takes and reads to the
// same values; passing over a value takes exactly what reading it takes; a
// text that RawJson::cut() takes with values cut out is one the reader takes,
// its rest is JSON, and putting the values back gives the text byte for byte.
// Built and run by scripts/fuzz.sh.

#include "FuzzSupport.h"

#include "app/JsonText.h"
#include "document/RawJson.h"

namespace {

using Kind = JsonText::Reader::Kind;

const RawJson::Registration cutKey(QStringLiteral("medicalSchedule"));

// The keys that an object of the input gave more than once (see Fuzz::same).
QSet<QString> keysTwice;

bool readValue(JsonText::Reader &reader, QJsonValue *value)
{
    switch (reader.peek()) {
    case Kind::Object: {
        QJsonObject object;
        if (!reader.enterObject())
            return false;
        JsonText::Key key;
        while (reader.nextKey(&key)) {
            const QString name = key.toString();
            QJsonValue member;
            if (!readValue(reader, &member))
                return false;
            // A key given twice keeps its last value, as in QJsonDocument.
            if (object.contains(name))
                keysTwice.insert(name);
            object.insert(name, member);
        }
        *value = object;
        return !reader.failed();
    }
    case Kind::Array: {
        QJsonArray array;
        if (!reader.enterArray())
            return false;
        while (reader.nextElement()) {
            QJsonValue element;
            if (!readValue(reader, &element))
                return false;
            array.append(element);
        }
        *value = array;
        return !reader.failed();
    }
    case Kind::String: {
        // Both ways of reading a string, which must agree.
        const char *const start = reader.position();
        const int depth = reader.depth();
        QString text;
        if (!reader.readString(&text))
            return false;
        JsonText::Reader again(start, reader.position(), depth);
        JsonText::Key bytes;
        if (!again.readStringBytes(&bytes) || bytes.toString() != text || !again.atEnd())
            Fuzz::differs("readStringBytes() reads otherwise than readString()");
        *value = text;
        return true;
    }
    case Kind::Number: {
        double number = 0;
        if (!reader.readNumber(&number))
            return false;
        *value = number;
        return true;
    }
    case Kind::True:
    case Kind::False: {
        bool flag = false;
        if (!reader.readBool(&flag))
            return false;
        *value = flag;
        return true;
    }
    case Kind::Null:
        if (!reader.skipValue())
            return false;
        *value = QJsonValue::Null;
        return true;
    case Kind::None:
        break;
    }
    reader.fail();
    return false;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::quietMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const Fuzz::ExactInput input(data, size);
    const QByteArray text = input.view();

    keysTwice.clear();
    JsonText::Reader reader(text);
    const Kind top = reader.peek();
    QJsonValue value;
    const bool taken = (top == Kind::Object || top == Kind::Array) && readValue(reader, &value) && reader.atEnd();

    JsonText::Reader skipper(text);
    const Kind skipTop = skipper.peek();
    const bool skipped = (skipTop == Kind::Object || skipTop == Kind::Array) && skipper.skipValue() && skipper.atEnd();
    if (skipped != taken)
        Fuzz::differs("skipValue() takes otherwise than reading");

    const QByteArray copy(text.constData(), text.size());
    QJsonParseError error;
    const QJsonDocument oracle = QJsonDocument::fromJson(copy, &error);
    if (taken) {
        if (error.error != QJsonParseError::NoError)
            Fuzz::differs("the reader takes a text that QJsonDocument refuses");
        const QJsonValue expected = oracle.isObject() ? QJsonValue(oracle.object()) : QJsonValue(oracle.array());
        if (!Fuzz::same(value, expected, &keysTwice))
            Fuzz::differs("the reader reads otherwise than QJsonDocument");
    }

    RawJson raw;
    QByteArray rest;
    if (raw.cut(text, &rest) && raw.count() > 0) {
        if (!taken)
            Fuzz::differs("RawJson::cut() takes values out of a text the reader refuses");
        QJsonParseError restError;
        QJsonDocument::fromJson(rest, &restError);
        if (restError.error != QJsonParseError::NoError)
            Fuzz::differs("what RawJson::cut() leaves is no JSON");
        if (raw.splice(rest) != copy)
            Fuzz::differs("the values put back do not give the text");
    }
    return 0;
}
