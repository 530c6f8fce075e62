#include "document/ArchiveContext.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDevice>
#include <QFileInfo>
#include <QFontDatabase>
#include <QIODevice>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>
#include <quazip/quazipnewinfo.h>

#include <zlib.h>

#include <atomic>
#include <climits>

namespace {

std::atomic<ArchiveContext *> g_current{nullptr};

constexpr qint64 kChunkSize = 64 * 1024;
// minizip stores names in a 16-bit field.
constexpr int kMaxEntryNameBytes = 65535;

QString tr(const char *text)
{
    return QCoreApplication::translate("ArchiveContext", text);
}

} // namespace

ArchiveContext::ArchiveContext(Mode mode, QuaZip *archive)
    : currentArchive(archive)
    , m_mode(mode)
{
}

ArchiveContext::Operation::Operation(Mode mode, QuaZip *archive)
{
    // Constructed before it is published, so that a shape never sees a half
    // made context; refused when another operation already holds the slot.
    auto *context = new ArchiveContext(mode, archive);
    ArchiveContext *expected = nullptr;
    if (!g_current.compare_exchange_strong(expected, context)) {
        delete context;
        m_error = tr("Another lesson is being saved or opened. Please try again when it has finished.");
        return;
    }
    m_context = context;
}

ArchiveContext::Operation::~Operation()
{
    if (!m_context)
        return;
    g_current.store(nullptr);
    delete m_context;
}

ArchiveContext *ArchiveContext::current()
{
    return g_current.load();
}

QFontDatabase &ArchiveContext::fontDatabase()
{
    static QFontDatabase database;
    return database;
}

int ArchiveContext::savedShapeIndex(const ShapePtr &shape) const
{
    return savedShapeIndices.value(shape.get(), -1);
}

ShapePtr ArchiveContext::loadedShapeAt(int index) const
{
    if (index < 0 || index >= loadedPageShapes.size())
        return nullptr;
    return loadedPageShapes.at(index);
}

void ArchiveContext::fail(const QString &why)
{
    if (m_failed)
        return;
    m_failed = true;
    m_error = why;
}

void ArchiveContext::warn(const QString &what)
{
    if (!m_warnings.contains(what))
        m_warnings.append(what);
}

bool ArchiveContext::inflationAllowed(qint64 inflated, qint64 compressed)
{
    // inflated <= ratio * compressed, without the product (compressed may be huge).
    const qint64 least = inflated / kMaxInflationRatio + (inflated % kMaxInflationRatio != 0 ? 1 : 0);
    return inflated <= kInflationFloor || least <= compressed;
}

namespace {

// minizip's own deflate settings: raw deflate (zip entries carry no zlib
// header) with its default memory level, so that an entry we compress
// ourselves is the one minizip would have written.
constexpr int kRawWindowBits = -MAX_WBITS;
constexpr int kDeflateMemLevel = 8;

/// A zlib deflate stream, ended with its owner.
struct Deflater
{
    z_stream stream{};
    bool ready = false;
    explicit Deflater(int level)
    {
        ready = deflateInit2(&stream, level, Z_DEFLATED, kRawWindowBits, kDeflateMemLevel, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~Deflater()
    {
        if (ready)
            deflateEnd(&stream);
    }
    Deflater(const Deflater &) = delete;
    Deflater &operator=(const Deflater &) = delete;
};

/// A zlib raw inflate stream, ended with its owner.
struct Inflater
{
    z_stream stream{};
    bool ready = false;
    Inflater() { ready = inflateInit2(&stream, kRawWindowBits) == Z_OK; }
    ~Inflater()
    {
        if (ready)
            inflateEnd(&stream);
    }
    Inflater(const Inflater &) = delete;
    Inflater &operator=(const Inflater &) = delete;
};

enum class Compressed { Done, BreaksRule, Failed };

/// Deflates `data` at `level` into `compressed`, as minizip would.
///
/// The reader refuses an entry as soon as what it inflated breaks the zip
/// bomb rule against the compressed bytes it consumed so far. Whatever the
/// reader has consumed was written before the compressor took in the next
/// piece, so it inflates to at most the input taken in up to that piece.
/// Holding each input total, this piece included, to the rule against the
/// output written before it therefore keeps every point of the stream, and
/// the entry's declared sizes, within the rule: BreaksRule when it does not.
Compressed deflateWithinRule(const QByteArray &data, int level, QByteArray *compressed)
{
    compressed->clear();
    Deflater deflater(level);
    if (!deflater.ready)
        return Compressed::Failed;
    z_stream &stream = deflater.stream;
    QByteArray out(4 * kChunkSize, Qt::Uninitialized);
    const qint64 total = data.size();
    qint64 taken = 0;
    int flush = Z_NO_FLUSH;
    while (flush != Z_FINISH) {
        const qint64 piece = qMin(kChunkSize, total - taken);
        if (!ArchiveContext::inflationAllowed(taken + piece, compressed->size()))
            return Compressed::BreaksRule;
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData() + taken));
        stream.avail_in = uInt(piece);
        taken += piece;
        flush = taken == total ? Z_FINISH : Z_NO_FLUSH;
        do {
            stream.next_out = reinterpret_cast<Bytef *>(out.data());
            stream.avail_out = uInt(out.size());
            const int result = deflate(&stream, flush);
            if (result == Z_STREAM_ERROR)
                return Compressed::Failed;
            compressed->append(out.constData(), out.size() - int(stream.avail_out));
        } while (stream.avail_out == 0);
    }
    return Compressed::Done;
}

bool openForWriting(QuaZipFile &file, const QString &name, int level, bool raw = false, qint64 size = 0,
                    quint32 crc = 0)
{
    if (name.toUtf8().size() > kMaxEntryNameBytes)
        return false;
    QuaZipNewInfo info(name);
    // Without this the entries carry no permissions, and unzip makes files
    // that nobody may read.
    info.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                        | QFileDevice::ReadOther);
    info.uncompressedSize = ulong(size);
    return file.open(QIODevice::WriteOnly, info, nullptr, crc, Z_DEFLATED, level, raw);
}

/// Reads the next chunk of `source` into `buffer`: its size, 0 at the end,
/// -1 on an error. Waits up to 30 s for a sequential device.
qint64 readChunk(QIODevice *source, QByteArray &buffer)
{
    for (;;) {
        const qint64 got = source->read(buffer.data(), buffer.size());
        // A sequential device may have nothing yet; a file at its end is done.
        if (got != 0 || source->atEnd() || !source->isSequential() || !source->waitForReadyRead(30000))
            return got;
    }
}

/// Entries from this size on need zip64 records.
constexpr qint64 kZip64Threshold = 0xFFFFFFFFLL;

QString megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 0);
}

} // namespace

void ArchiveContext::maybeTick()
{
    if (!tick)
        return;
    if (!m_sinceTick.isValid() || m_sinceTick.elapsed() >= kTickMs) {
        tick();
        m_sinceTick.start();
    }
}

bool ArchiveContext::writeEntry(const QString &name, const QByteArray &data, int level, qint64 maxSize)
{
    maybeTick();
    if (!currentArchive || m_mode != Mode::Writing) {
        fail(tr("No lesson is being written."));
        return false;
    }
    if (data.size() > maxSize) {
        fail(tr("%1 would take %2 MB, more than the %3 MB that can be opened again.")
                 .arg(name, megabytes(data.size()), megabytes(maxSize)));
        return false;
    }
    // Compressed here rather than by minizip, so that the entry is known to
    // pass the reader's zip bomb rule before it is committed.
    QByteArray compressed;
    bool raw = false;
    if (level != 0) {
        const Compressed result = deflateWithinRule(data, level, &compressed);
        if (result == Compressed::Failed) {
            fail(tr("Could not compress %1 for the lesson file.").arg(name));
            return false;
        }
        raw = result == Compressed::Done;
        if (!raw)
            level = 0;
    }
    const quint32 crc = raw ? quint32(crc32_z(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(data.constData()),
                                              z_size_t(data.size())))
                            : 0;
    const QByteArray &bytes = raw ? compressed : data;
    QuaZipFile file(currentArchive);
    if (!openForWriting(file, name, level, raw, data.size(), crc)) {
        fail(tr("Could not add %1 to the lesson file (error %2).").arg(name).arg(file.getZipError()));
        return false;
    }
    const bool written = bytes.isEmpty() || file.write(bytes) == bytes.size();
    file.close();
    if (!written || file.getZipError() != ZIP_OK) {
        fail(tr("Could not write %1 into the lesson file (error %2).").arg(name).arg(file.getZipError()));
        return false;
    }
    return true;
}

bool ArchiveContext::writeEntry(const QString &name, QIODevice *source, int level)
{
    if (!currentArchive || m_mode != Mode::Writing) {
        fail(tr("No lesson is being written."));
        return false;
    }
    if (!source || !source->isReadable()) {
        fail(tr("Could not read the file for %1.").arg(name));
        return false;
    }
    QByteArray buffer(kChunkSize, Qt::Uninitialized);
    if (level != 0) {
        // A compressed entry is written whole, so that it is checked against
        // the zip bomb rule before it is committed.
        QByteArray data;
        for (qint64 got; (got = readChunk(source, buffer)) != 0;) {
            if (got < 0) {
                fail(tr("Could not read the file for %1: %2").arg(name, source->errorString()));
                return false;
            }
            if (data.size() + got > kMaxTextEntrySize) {
                fail(tr("%1 is larger than the %2 MB that can be opened again.").arg(name, megabytes(kMaxTextEntrySize)));
                return false;
            }
            data.append(buffer.constData(), int(got));
        }
        return writeEntry(name, data, level);
    }
    // Zip64 only for an entry that needs it, so ordinary lessons stay plain
    // zip files that every reader opens.
    const bool huge = !source->isSequential() && source->size() >= kZip64Threshold;
    currentArchive->setZip64Enabled(huge);
    QuaZipFile file(currentArchive);
    const bool opened = openForWriting(file, name, level);
    currentArchive->setZip64Enabled(false);
    if (!opened) {
        fail(tr("Could not add %1 to the lesson file (error %2).").arg(name).arg(file.getZipError()));
        return false;
    }
    bool ok = true;
    QString why;
    for (qint64 got; ok && (got = readChunk(source, buffer)) != 0;) {
        maybeTick();
        if (got < 0) {
            ok = false;
            why = tr("Could not read the file for %1: %2").arg(name, source->errorString());
        } else if (file.write(buffer.constData(), got) != got) {
            ok = false;
            why = tr("Could not write %1 into the lesson file.").arg(name);
        }
    }
    file.close();
    if (ok && file.getZipError() != ZIP_OK) {
        ok = false;
        why = tr("Could not write %1 into the lesson file (error %2).").arg(name).arg(file.getZipError());
    }
    if (!ok)
        fail(why);
    return ok;
}

bool ArchiveContext::hasEntry(const QString &name) const
{
    return currentArchive && !name.isEmpty() && currentArchive->setCurrentFile(name, QuaZip::csSensitive);
}

namespace {

/// Bytes of the archive file, -1 when unknown.
qint64 archiveBytes(const QuaZip *archive)
{
    if (QIODevice *device = archive->getIoDevice())
        return device->isSequential() ? -1 : device->size();
    const QFileInfo info(archive->getZipName());
    return info.exists() ? info.size() : -1;
}

} // namespace

bool ArchiveContext::readEntry(const QString &name, QByteArray *data, qint64 maxSize) const
{
    data->clear();
    m_readFailure = ReadFailure::Missing;
    maxSize = qMin(maxSize, m_readBudget);
    if (!currentArchive || m_mode != Mode::Reading || name.isEmpty())
        return false;
    if (!currentArchive->setCurrentFile(name, QuaZip::csSensitive))
        return false;
    m_readFailure = ReadFailure::Damaged;
    QuaZipFileInfo64 info;
    if (!currentArchive->getCurrentFileInfo(&info))
        return false;
    // A header may claim more compressed bytes than the file holds.
    const qint64 fileBytes = archiveBytes(currentArchive);
    qint64 declaredCompressed = qint64(qMin<quint64>(info.compressedSize, quint64(LLONG_MAX)));
    if (fileBytes >= 0)
        declaredCompressed = qMin(declaredCompressed, fileBytes);
    const qint64 declaredInflated = qint64(qMin<quint64>(info.uncompressedSize, quint64(LLONG_MAX)));
    if (!inflationAllowed(declaredInflated, declaredCompressed)) {
        m_readFailure = ReadFailure::Inflation;
        return false;
    }
    if (declaredInflated > maxSize) {
        m_readFailure = ReadFailure::TooLarge;
        return false;
    }
    const bool deflated = info.method == Z_DEFLATED;
    if ((info.flags & 1) != 0 || (!deflated && info.method != 0))
        return false; // encrypted, or a method that lessons never use

    // Read raw and inflated here, so that the rule is held against the
    // compressed bytes really consumed, not the ones a header claims.
    QuaZipFile file(currentArchive);
    int method = 0;
    int level = 0;
    if (!file.open(QIODevice::ReadOnly, &method, &level, true))
        return false;
    Inflater inflater;
    if (deflated && !inflater.ready)
        return false;
    z_stream &stream = inflater.stream;
    data->reserve(int(declaredInflated));
    QByteArray in(kChunkSize, Qt::Uninitialized);
    QByteArray out(kChunkSize, Qt::Uninitialized);
    ReadFailure failure = ReadFailure::None;
    bool ended = false;
    while (failure == ReadFailure::None && !ended) {
        const qint64 got = file.read(in.data(), in.size());
        if (got <= 0) {
            // A stored entry ends with its bytes; a deflate stream must end itself.
            if (got < 0 || deflated)
                failure = ReadFailure::Damaged;
            ended = true;
            break;
        }
        if (!deflated) {
            // Never more than declared, so never more than the cap.
            if (data->size() + got > declaredInflated)
                failure = ReadFailure::Damaged;
            else
                data->append(in.constData(), int(got));
            continue;
        }
        stream.next_in = reinterpret_cast<Bytef *>(in.data());
        stream.avail_in = uInt(got);
        do {
            stream.next_out = reinterpret_cast<Bytef *>(out.data());
            stream.avail_out = uInt(out.size());
            const int result = inflate(&stream, Z_NO_FLUSH);
            if (result == Z_BUF_ERROR)
                break; // no progress possible: more input is needed
            if (result != Z_OK && result != Z_STREAM_END) {
                failure = ReadFailure::Damaged;
                break;
            }
            const qint64 produced = data->size() + (out.size() - qint64(stream.avail_out));
            if (produced > declaredInflated) {
                failure = ReadFailure::Damaged; // more than the archive declares
                break;
            }
            if (!inflationAllowed(produced, qint64(stream.total_in))) {
                failure = ReadFailure::Inflation;
                break;
            }
            data->append(out.constData(), out.size() - int(stream.avail_out));
            ended = result == Z_STREAM_END;
        } while (!ended && (stream.avail_in > 0 || stream.avail_out == 0));
    }
    file.close();
    if (failure == ReadFailure::None && file.getZipError() != UNZ_OK)
        failure = ReadFailure::Damaged;
    if (failure == ReadFailure::None) {
        const uLong crc = crc32_z(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(data->constData()),
                                  z_size_t(data->size()));
        // The declared size is what the CRC covers; a stream that says less or
        // more is not the entry the archive describes.
        if (quint64(data->size()) != info.uncompressedSize || quint32(crc) != info.crc)
            failure = ReadFailure::Damaged;
    }
    if (failure != ReadFailure::None) {
        m_readFailure = failure;
        *data = QByteArray();
        return false;
    }
    m_readFailure = ReadFailure::None;
    m_readBudget -= data->size();
    return true;
}
