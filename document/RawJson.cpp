/*
 * Keeps large JSON values as text beside the tree, each known by its index in m_texts, which is
 * also the number at the end of its placeholder string. On writing, hold() collects texts and
 * pieces() finds the placeholders again in the finished JSON. On reading, cut() walks the text
 * once, notes where the values lie, and only then swaps them for placeholders that textOf()
 * resolves. The registered keys are shared by the whole process behind a mutex.
 */
#include "document/RawJson.h"

#include "app/JsonText.h"

#include <QMutex>
#include <QUuid>
#include <QVarLengthArray>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

const QLatin1String kPlaceholderPrefix("kl-raw-json:");

struct Keys
{
    QMutex mutex;
    QStringList keys;
};

// Built on the first call, so that a static Registration in another source file can use it
// whatever order the statics are initialized in.
Keys &keys()
{
    static Keys registered;
    return registered;
}

} // namespace

RawJson::Registration::Registration(const QString &key)
{
    QMutexLocker lock(&keys().mutex);
    if (!keys().keys.contains(key))
        keys().keys.append(key);
}

QStringList RawJson::registeredKeys()
{
    QMutexLocker lock(&keys().mutex);
    return keys().keys;
}

// The token has only hex digits and hyphens, which JSON never escapes, so pieces() can search for
// it byte by byte.
RawJson::RawJson()
    : m_token(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

QString RawJson::placeholder(int index) const
{
    return kPlaceholderPrefix + m_token + QLatin1Char(':') + QString::number(index);
}

QJsonValue RawJson::hold(QByteArray text)
{
    m_texts.append(std::move(text));
    return placeholder(m_texts.size() - 1);
}

QVector<QByteArray> RawJson::pieces(const QByteArray &json) const
{
    if (m_texts.isEmpty())
        return {json};
    const QByteArray prefix = '"' + QString(kPlaceholderPrefix + m_token + QLatin1Char(':')).toLatin1();
    QVector<QByteArray> out;
    // The part of json from `from` up to `at` (a view; empty parts left out).
    const auto part = [&](int from, int at) {
        if (at > from)
            out.append(QByteArray::fromRawData(json.constData() + from, at - from));
    };
    // `from` is where the text not yet given out begins, `next` where the search goes on. They
    // differ after a refused match, whose characters still go out with the following part. For
    // {"a":"<placeholder 0>"} the pieces are {"a": then text 0 then }, both quotes of the
    // placeholder being dropped.
    int from = 0;
    int next = 0;
    for (int at = json.indexOf(prefix); at >= 0; at = json.indexOf(prefix, next)) {
        int close = at + prefix.size();
        int index = 0;
        // Stops once the index reaches the count, so a long run of digits cannot grow it further:
        // with 3 texts, "125" is left at 12 and refused below.
        while (close < json.size() && json.at(close) >= '0' && json.at(close) <= '9' && index < m_texts.size())
            index = index * 10 + (json.at(close++) - '0');
        if (close < json.size() && json.at(close) == '"' && close > at + prefix.size() && index < m_texts.size()) {
            part(from, at);
            out.append(m_texts.at(index));
            from = next = close + 1;
        } else {
            // Not one of ours after all: left as it stands.
            next = at + prefix.size();
        }
    }
    part(from, json.size());
    return out;
}

QByteArray RawJson::splice(const QByteArray &json) const
{
    if (m_texts.isEmpty())
        return json;
    const QVector<QByteArray> parts = pieces(json);
    qint64 size = 0;
    for (const QByteArray &part : parts)
        size += part.size();
    QByteArray out;
    out.reserve(int(std::min<qint64>(size, std::numeric_limits<int>::max() - 64)));
    for (const QByteArray &part : parts)
        out += part;
    return out;
}

bool RawJson::cut(const QByteArray &text, QByteArray *rest)
{
    using Kind = JsonText::Reader::Kind;
    // Cleared before any return, so that nothing from an earlier call stays held when the text is
    // not taken.
    m_texts.clear();
    m_source.clear();
    // QJsonDocument skips a byte order mark; the rare lesson with one is read as before.
    if (text.startsWith("\xef\xbb\xbf"))
        return false;
    QVector<QByteArray> cutKeys;
    bool named = false;
    for (const QString &key : registeredKeys()) {
        cutKeys.append(key.toUtf8());
        named = named || text.contains('"' + cutKeys.last() + '"');
    }
    // A text that names no such key (most lessons) goes to QJsonDocument
    // unchecked and uncopied; one that spells the key with escapes is read
    // whole there as well.
    if (!named) {
        *rest = text;
        return true;
    }
    const auto isCutKey = [&cutKeys](const JsonText::Key &key) {
        for (const QByteArray &cutKey : cutKeys) {
            if (cutKey.size() == key.size && std::memcmp(cutKey.constData(), key.data, size_t(key.size)) == 0)
                return true;
        }
        return false;
    };

    JsonText::Reader reader(text);
    // Start and length of each value to cut, in ascending order and never overlapping, since the
    // reader only moves forward and skips a cut value whole.
    QVector<QPair<int, int>> spans;
    // Whether each open container is an object (else an array).
    QVarLengthArray<bool, 64> objects;
    // Enters a container and notes it on the stack, or passes over a plain value. The stack takes
    // the place of recursion, so deep nesting does not use up the call stack.
    const auto open = [&] {
        const Kind kind = reader.peek();
        if (kind == Kind::Object && reader.enterObject())
            objects.append(true);
        else if (kind == Kind::Array && reader.enterArray())
            objects.append(false);
        else
            reader.skipValue();
    };
    const Kind top = reader.peek();
    if (top != Kind::Object && top != Kind::Array)
        return false;
    open();
    while (!reader.failed() && !objects.isEmpty()) {
        if (objects.last()) {
            JsonText::Key key;
            if (!reader.nextKey(&key)) {
                objects.removeLast();
                continue;
            }
            // A registered key with another kind of value, such as an array, goes on to open(),
            // and objects inside it can still be cut.
            if (isCutKey(key) && reader.peek() == Kind::Object) {
                const char *start = reader.position();
                if (reader.skipValue())
                    spans.append({int(start - text.constData()), int(reader.position() - start)});
                continue;
            }
        } else if (!reader.nextElement()) {
            objects.removeLast();
            continue;
        }
        open();
    }
    if (reader.failed() || !reader.atEnd())
        return false;

    if (spans.isEmpty()) {
        *rest = text;
        return true;
    }
    // The texts are views of the one given, which is kept: no copy of a
    // schedule's megabytes.
    m_source = text;
    QByteArray out;
    out.reserve(text.size() / 16);
    int from = 0;
    // With "a" registered, {"a":{"b":1},"c":2} has the span (5, 7): the output is {"a": then the
    // quoted placeholder, then ,"c":2} from offset 12.
    for (const auto &span : qAsConst(spans)) {
        out.append(text.constData() + from, span.first - from);
        out += '"';
        out += placeholder(m_texts.size()).toLatin1();
        out += '"';
        m_texts.append(QByteArray::fromRawData(m_source.constData() + span.first, span.second));
        from = span.first + span.second;
    }
    out.append(text.constData() + from, text.size() - from);
    *rest = out;
    return true;
}

QByteArray RawJson::textOf(const QJsonValue &value) const
{
    if (!value.isString() || m_texts.isEmpty())
        return QByteArray();
    const QString text = value.toString();
    const QString prefix = kPlaceholderPrefix + m_token + QLatin1Char(':');
    if (!text.startsWith(prefix))
        return QByteArray();
    bool ok = false;
    const int index = text.midRef(prefix.size()).toInt(&ok);
    // Comparing with the rebuilt placeholder refuses other spellings of a number, such as "01" or
    // "+1", which toInt() also reads as 1.
    if (!ok || index < 0 || index >= m_texts.size() || text != placeholder(index))
        return QByteArray();
    return m_texts.at(index);
}
