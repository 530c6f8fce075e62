/*
 * Streams the parts of an upload into temporary files and names them at the end. beginPart()
 * closes the previous part and opens the next, append() gathers bytes in a buffer that
 * flushBuffer() writes out, and either commit() or discard() finishes the receiver; the destructor
 * discards if neither was called. The open file and the buffered bytes belong to the last entry of
 * m_parts, so a part must be closed before another is added.
 */
#include "collaboration/UploadReceiver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRandomGenerator>

#include <cstring>

namespace {

// Enough of a file's start for its type to show.
constexpr int headBytes = 4096;
constexpr int bufferBytes = 256 * 1024;

QString clean(QString name)
{
    // With no separator both searches give -1, and mid(0) keeps the whole name. Either slash
    // counts, whatever system the name came from: "a\b/..c.png" becomes "..c.png" here and "c.png"
    // once the dots are gone.
    name = name.mid(qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\'))) + 1);
    QString kept;
    kept.reserve(name.size());
    for (const QChar c : qAsConst(name)) {
        if (c.unicode() >= 0x20 && c.unicode() != 0x7f)
            kept.append(c);
    }
    kept = kept.trimmed();
    int dots = 0;
    while (dots < kept.size() && kept.at(dots) == QLatin1Char('.'))
        ++dots;
    return kept.mid(dots);
}

} // namespace

// `stop` and `counter` may be null; they are not owned and must outlive the receiver.
UploadReceiver::UploadReceiver(const QString &folder, const QString &fallbackName, qint64 limit,
                               const std::atomic<bool> *stop, std::atomic<qint64> *counter)
    : m_folder(folder)
    , m_fallback(fallbackName)
    , m_limit(limit)
    , m_stop(stop)
    , m_counter(counter)
{
}

UploadReceiver::~UploadReceiver()
{
    if (!m_finished)
        discard();
}

QString UploadReceiver::cleanName(const QString &name, const QString &fallback)
{
    QString cleaned = clean(name);
    if (cleaned.isEmpty())
        cleaned = clean(fallback);
    return cleaned.isEmpty() ? QStringLiteral("upload") : cleaned;
}

bool UploadReceiver::flushBuffer()
{
    if (m_buffered == 0 || !m_file)
        return true;
    // A short write counts as a failure. The buffer is emptied either way, so bytes of a failed
    // part cannot run into the next one.
    const bool written = m_file->write(m_buffer.constData(), m_buffered) == m_buffered;
    m_buffered = 0;
    return written;
}

void UploadReceiver::closeCurrent()
{
    // No file means that nothing was begun, or that the part has failed already and carries its
    // flag.
    if (!m_file)
        return;
    Part &part = m_parts.last();
    if (!flushBuffer() || m_file->error() != QFileDevice::NoError)
        part.failed = true;
    m_file->close();
    m_file.reset();
}

void UploadReceiver::beginPart(const QString &fileName)
{
    // Has to come before the new entry is added: closeCurrent() flushes into, and marks, the last
    // part.
    closeCurrent();
    Part part;
    part.name = cleanName(fileName, m_fallback);
    QDir().mkpath(m_folder);
    auto file = std::make_unique<QFile>();
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QString candidate =
            QDir(m_folder).filePath(QStringLiteral(".kl-upload-%1.part")
                                        .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0')));
        file->setFileName(candidate);
        // NewOnly: never a file that exists, whoever made it.
        if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
            part.temporaryPath = candidate;
            break;
        }
    }
    // A part without a file is still added: append() then skips its bytes instead of giving them
    // to the part before, and commit() counts it as lost.
    if (part.temporaryPath.isEmpty())
        part.failed = true;
    else
        m_file = std::move(file);
    m_parts.append(part);
}

bool UploadReceiver::append(const char *data, size_t size)
{
    if (m_stop && m_stop->load()) {
        m_aborted = true;
        return false;
    }
    // Counted before the part is looked at, so bytes of failed parts use up the limit too. A total
    // equal to the limit still passes.
    m_total += qint64(size);
    if (m_counter)
        m_counter->fetch_add(qint64(size));
    if (m_total > m_limit) {
        m_aborted = true;
        return false;
    }
    if (m_parts.isEmpty() || size == 0)
        return true;
    Part &part = m_parts.last();
    if (part.failed || !m_file)
        return true;
    // Pieces of 3000 and 3000 bytes give a head of 3000, then 4096: the second adds only 1096.
    if (part.head.size() < headBytes)
        part.head.append(data, qMin(int(size), headBytes - part.head.size()));
    if (m_buffer.size() < bufferBytes)
        m_buffer.resize(bufferBytes);
    bool written = true;
    while (written && size > 0) {
        // Fills the block to its end at most. With 262000 of 262144 bytes buffered and 1000
        // arriving, 144 complete the block, it is written, and the other 856 start the next.
        const int piece = int(qMin(size, size_t(bufferBytes - m_buffered)));
        std::memcpy(m_buffer.data() + m_buffered, data, size_t(piece));
        m_buffered += piece;
        data += piece;
        size -= size_t(piece);
        part.size += piece;
        if (m_buffered == bufferBytes)
            written = flushBuffer();
    }
    if (!written) {
        // A disk error: this part is lost, the others may still arrive.
        part.failed = true;
        // Closed here so that closeCurrent() and later calls pass this part by; returning true
        // keeps the request going.
        m_file->close();
        m_file.reset();
        QFile::remove(part.temporaryPath);
        return true;
    }
    return true;
}

void UploadReceiver::discard()
{
    m_buffered = 0;
    if (m_file) {
        m_file->close();
        m_file.reset();
    }
    for (const Part &part : qAsConst(m_parts)) {
        if (!part.temporaryPath.isEmpty())
            QFile::remove(part.temporaryPath);
    }
    m_parts.clear();
    // Tells the destructor that nothing is left to remove.
    m_finished = true;
}

QStringList UploadReceiver::commit(int *failed)
{
    // The last part has no successor to close it, and its final flush may still mark it failed, so
    // this comes before the flags are read.
    closeCurrent();
    QStringList stored;
    int lost = 0;
    const QMimeDatabase types;
    for (const Part &part : qAsConst(m_parts)) {
        if (part.failed) {
            ++lost;
            if (!part.temporaryPath.isEmpty())
                QFile::remove(part.temporaryPath);
            continue;
        }
        if (part.size == 0) {
            QFile::remove(part.temporaryPath);
            continue;
        }
        const QString suffix = types.mimeTypeForData(part.head).preferredSuffix().toLower();
        const QString base = QDir(m_folder).filePath(part.name);
        QString target;
        // The number is tried from 1 for each part: two PNG parts named "a" become a1.png and
        // a2.png.
        for (int counter = 1; counter < 100000; ++counter) {
            const QString candidate = base + QString::number(counter) + QLatin1Char('.') + suffix;
            if (QFileInfo::exists(candidate))
                continue;
            // Rename refuses to replace a file that appeared meanwhile.
            if (QFile::rename(part.temporaryPath, candidate)) {
                target = candidate;
                break;
            }
            if (!QFileInfo::exists(candidate))
                break; // not a name clash: a name too long, a disk error
        }
        // Only this part is given up; the ones after it are still stored.
        if (target.isEmpty()) {
            ++lost;
            QFile::remove(part.temporaryPath);
            continue;
        }
        stored << target;
    }
    m_parts.clear();
    m_finished = true;
    if (failed)
        *failed = lost;
    return stored;
}
