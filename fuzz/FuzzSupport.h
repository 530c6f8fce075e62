#pragma once

// What the fuzz targets share: each input in a buffer of exactly its size, so
// that a read one byte past its end shows under AddressSanitizer (a QByteArray
// copy would end in a terminating zero); Qt's messages kept quiet.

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

} // namespace Fuzz
