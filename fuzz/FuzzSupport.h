#pragma once

// What the fuzz targets share: each input in a buffer of exactly its size, so
// that a read one byte past its end shows under AddressSanitizer (a QByteArray
// copy would end in a terminating zero); Qt's messages kept quiet; the
// comparison of a JSON value as the direct reader made it with QJsonDocument's.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <QtGlobal>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace Fuzz {

/// The input's bytes in a heap block of exactly their size.
class ExactInput
{
public:
    ExactInput(const uint8_t *data, size_t size)
        : m_size(int(qMin<size_t>(size, 1 << 30)))
        , m_buffer(new char[size_t(m_size)])
    {
        std::memcpy(m_buffer.get(), data, size_t(m_size));
    }
    const char *data() const { return m_buffer.get(); }
    int size() const { return m_size; }
    /// A view of the block: no copy, no terminating zero.
    QByteArray view() const { return QByteArray::fromRawData(m_buffer.get(), m_size); }

private:
    int m_size;
    std::unique_ptr<char[]> m_buffer;
};

/// `text` in a heap block of exactly its size, viewed (valid while the
/// returned holder lives).
inline std::unique_ptr<ExactInput> exactCopy(const QByteArray &text)
{
    return std::make_unique<ExactInput>(reinterpret_cast<const uint8_t *>(text.constData()), size_t(text.size()));
}

/// Drops Qt's messages (the readers log what they skip); fatal ones abort.
inline void quietMessages()
{
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type == QtFatalMsg) {
            std::fprintf(stderr, "fatal: %s\n", qPrintable(message));
            std::abort();
        }
    });
}

/// A finding: says what differs and aborts, which libFuzzer reports with the
/// input.
[[noreturn]] inline void differs(const char *what)
{
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
}

/// Whether `read` (as the direct reader made it) holds what `oracle` (as
/// QJsonDocument read it) holds for a caller: the same kinds, strings as
/// toString() gives them, numbers as toDouble() does, every key found by the
/// name the reader gave it (QJsonObject's own comparison looks at how the
/// strings are stored, which differs for equal ones). `keysTwice`: the keys an
/// object gave more than once, whose value QJsonDocument (Qt 5.15) does not
/// always take from the last when one is given many times; their values are
/// left out.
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

} // namespace Fuzz
