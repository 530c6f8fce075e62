// libFuzzer target: the direct JSON reader (app/JsonText) and the cutting of
// registered values out of a lesson text (document/RawJson), against
// QJsonDocument. What the reader takes, QJsonDocument takes and reads to the
// same values; passing over a value takes exactly what reading it takes; a
// text that RawJson::cut() takes with values cut out is one the reader takes,
// its rest is JSON, and putting the values back gives the text byte for byte.
// Built and run by scripts/fuzz.sh.

#include "FuzzSupport.h"

#include "JsonAsValue.h"
#include "app/JsonText.h"
#include "document/RawJson.h"

namespace {

using Kind = JsonText::Reader::Kind;

const RawJson::Registration cutKey(QStringLiteral("medicalSchedule"));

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

    JsonText::Reader reader(text);
    const Kind top = reader.peek();
    QJsonValue value;
    JsonAsValue::Reading reading;
    const bool taken =
        (top == Kind::Object || top == Kind::Array) && JsonAsValue::readValue(reader, &value, &reading) && reader.atEnd();
    if (!reading.stringsAgree)
        Fuzz::differs("readStringBytes() reads otherwise than readString()");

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
        if (!JsonAsValue::same(value, expected, &reading.keysTwice))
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
