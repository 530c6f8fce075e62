#pragma once

// A JSON text as the direct reader (app/JsonText) reads it, made into a
// QJsonValue, and the comparison with what QJsonDocument reads of the same
// text: the oracle of the JSON reader's fuzz target (fuzz/json_reader.cpp) and
// of its differential test (tests/app/TestJsonText.cpp).

#include "app/JsonText.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <QString>

namespace JsonAsValue {

/// What a reading met besides the value.
struct Reading
{
    /// The keys that an object gave more than once: of a key given many times
    /// in one object QJsonDocument (Qt 5.15) does not always keep the last
    /// value (the empty key most often, others among many repeats), so same()
    /// leaves their values out.
    QSet<QString> keysTwice;
    /// Whether every string read alike through readString() and
    /// readStringBytes().
    bool stringsAgree = true;
};

/// Reads the value at the reader into `value`, as a caller of the reader sees
/// it (a key given twice keeps its last value, as in QJsonDocument); false
/// when the reader refuses it.
inline bool readValue(JsonText::Reader &reader, QJsonValue *value, Reading *reading)
{
    using Kind = JsonText::Reader::Kind;
    switch (reader.peek()) {
    case Kind::Object: {
        QJsonObject object;
        if (!reader.enterObject())
            return false;
        JsonText::Key key;
        while (reader.nextKey(&key)) {
            const QString name = key.toString();
            QJsonValue member;
            if (!readValue(reader, &member, reading))
                return false;
            if (object.contains(name))
                reading->keysTwice.insert(name);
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
            if (!readValue(reader, &element, reading))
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
            reading->stringsAgree = false;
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
        // The reader has no null of its own: it is passed over.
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

/// Whether `read` (as the direct reader made it) holds what `oracle` (as
/// QJsonDocument read it) holds for a caller: the same kinds, strings as
/// toString() gives them, numbers as toDouble() does (the reader hands over
/// doubles, where QJsonDocument keeps whole numbers as integers), every key
/// found by the name the reader gave it (QJsonObject's own comparison looks at
/// how the strings are stored, which differs for equal ones). The values of
/// `keysTwice` are left out.
inline bool same(const QJsonValue &read, const QJsonValue &oracle, const QSet<QString> *keysTwice = nullptr)
{
    if (read.type() != oracle.type())
        return false;
    switch (read.type()) {
    case QJsonValue::Object: {
        const QJsonObject a = read.toObject();
        const QJsonObject b = oracle.toObject();
        if (a.size() != b.size())
            return false;
        for (auto it = a.begin(); it != a.end(); ++it) {
            if (!b.contains(it.key()))
                return false;
            if (!(keysTwice && keysTwice->contains(it.key())) && !same(it.value(), b.value(it.key()), keysTwice))
                return false;
        }
        return true;
    }
    case QJsonValue::Array: {
        const QJsonArray a = read.toArray();
        const QJsonArray b = oracle.toArray();
        if (a.size() != b.size())
            return false;
        for (int i = 0; i < a.size(); ++i) {
            if (!same(a.at(i), b.at(i), keysTwice))
                return false;
        }
        return true;
    }
    case QJsonValue::String:
        return read.toString() == oracle.toString();
    case QJsonValue::Double:
        return read.toDouble() == oracle.toDouble();
    default:
        return read == oracle;
    }
}

} // namespace JsonAsValue
