#include "document/ArchiveContext.h"

#include "ui/Utilities.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDevice>
#include <QFileInfo>
#include <QFontDatabase>
#include <QIODevice>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTemporaryFile>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>
#include <quazip/quazipnewinfo.h>
#include <quazip/unzip.h>
#include <quazip/zip.h>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <climits>

namespace {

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

ArchiveContext::~ArchiveContext() = default;

ArchiveContext::Operation::Operation(Mode mode, QuaZip *archive)
    : m_context(new ArchiveContext(mode, archive))
{
}

ArchiveContext::Operation::~Operation()
{
    delete m_context;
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

void ArchiveContext::noteUnshown(const QString &what, const QString &why)
{
    const QString line = pageNumber > 0 ? tr("%1 on page %2: %3").arg(what).arg(pageNumber).arg(why)
                                        : tr("%1: %2").arg(what, why);
    if (!m_unshown.contains(line))
        m_unshown.append(line);
}

QString ArchiveContext::describe(ReadFailure failure)
{
    switch (failure) {
    case ReadFailure::None:
        return QString();
    case ReadFailure::Missing:
        return tr("The lesson file does not hold it.");
    case ReadFailure::TooLarge:
        return tr("It is larger than can be opened.");
    case ReadFailure::Inflation:
        return tr("It would unpack to far more than the lesson file holds, as files made to exhaust memory or "
                  "disk do (a zip bomb).");
    case ReadFailure::Damaged:
        return tr("It is damaged: its size or checksum does not match.");
    case ReadFailure::OverBudget:
        return tr("The lesson's pictures and texts together are larger than the %1 MB that are opened at once.")
            .arg(kReadBudget / (1024 * 1024));
    case ReadFailure::NoRoom:
        return tr("There is not enough free disk space to open it.");
    }
    return QString();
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
// zlib's fast method (levels 1 to 3), used for large descriptions, with a
// smaller hash table: zlib shifts the whole table every 32 KB of input, which
// at the default size is a third of the work. A ward schedule of 13 MB then
// deflates with 30% fewer instructions to 1% more bytes. The stream is the
// same standard deflate; the memory level is no part of it.
constexpr int kFastDeflateMemLevel = 4;

/// A zlib deflate stream, ended with its owner.
struct Deflater
{
    z_stream stream{};
    bool ready = false;
    explicit Deflater(int level)
    {
        const int memLevel = level >= 1 && level <= 3 ? kFastDeflateMemLevel : kDeflateMemLevel;
        ready = deflateInit2(&stream, level, Z_DEFLATED, kRawWindowBits, memLevel, Z_DEFAULT_STRATEGY) == Z_OK;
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

/// Deflates `pieces`, one after the other, at `level` into `compressed`, as
/// minizip would.
///
/// The reader refuses an entry as soon as what it inflated breaks the zip
/// bomb rule against the compressed bytes it consumed so far. Whatever the
/// reader has consumed was written before the compressor took in the next
/// piece, so it inflates to at most the input taken in up to that piece.
/// Holding each input total, this piece included, to the rule against the
/// output written before it therefore keeps every point of the stream, and
/// the entry's declared sizes, within the rule: BreaksRule when it does not.
Compressed deflateWithinRule(const QVector<QByteArray> &pieces, int level, QByteArray *compressed)
{
    compressed->clear();
    Deflater deflater(level);
    if (!deflater.ready)
        return Compressed::Failed;
    z_stream &stream = deflater.stream;
    QByteArray out(4 * kChunkSize, Qt::Uninitialized);
    qint64 total = 0;
    for (const QByteArray &data : pieces)
        total += data.size();
    qint64 taken = 0;
    // Where the next chunk starts: the piece and the offset in it.
    int index = 0;
    qint64 offset = 0;
    int flush = Z_NO_FLUSH;
    while (flush != Z_FINISH) {
        while (index < pieces.size() && offset == pieces.at(index).size()) {
            ++index;
            offset = 0;
        }
        const qint64 piece = index < pieces.size() ? qMin(kChunkSize, pieces.at(index).size() - offset) : 0;
        if (!ArchiveContext::inflationAllowed(taken + piece, compressed->size()))
            return Compressed::BreaksRule;
        stream.next_in = piece > 0 ? reinterpret_cast<Bytef *>(const_cast<char *>(pieces.at(index).constData() + offset))
                                   : nullptr;
        stream.avail_in = uInt(piece);
        taken += piece;
        offset += piece;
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
                    quint32 crc = 0, int method = Z_DEFLATED)
{
    if (name.toUtf8().size() > kMaxEntryNameBytes)
        return false;
    QuaZipNewInfo info(name);
    // Without this the entries carry no permissions, and unzip makes files
    // that nobody may read.
    info.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                        | QFileDevice::ReadOther);
    info.uncompressedSize = ulong(size);
    return file.open(QIODevice::WriteOnly, info, nullptr, crc, method, level, raw);
}

/// Opens entry `name` of `archive` for raw writing as a copy of the
/// encrypted current entry of `source`: the same flags (encryption, data
/// descriptor) and time, which its password check reads. The caller writes
/// with zipWriteInFileInZip and closes with zipCloseFileInZipRaw64.
bool openEncryptedForRawWriting(QuaZip *archive, QuaZip *source, const QString &name, int method, bool zip64)
{
    const QByteArray encodedName = name.toUtf8();
    if (encodedName.size() > kMaxEntryNameBytes)
        return false;
    unz_file_info64 from{};
    if (unzGetCurrentFileInfo64(source->getUnzFile(), &from, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    zip_fileinfo info{};
    info.dosDate = from.dosDate;
    // Read and write for the owner, read for the others, as every entry.
    info.external_fa = (0100644u << 16);
    zipFile zip = archive->getZipFile();
    const bool descriptor = (from.flag & ZIP_WRITE_DATA_DESCRIPTOR) != 0;
    if (descriptor)
        zipSetFlags(zip, ZIP_WRITE_DATA_DESCRIPTOR);
    else
        zipClearFlags(zip, ZIP_WRITE_DATA_DESCRIPTOR);
    const int opened = zipOpenNewFileInZip4_64(zip, encodedName.constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                                               method, 0, 1, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr,
                                               0, (3u << 8) | 63u, from.flag & 1u, zip64 ? 1 : 0);
    // The archive's own entries keep its setting.
    if (archive->isDataDescriptorWritingEnabled())
        zipSetFlags(zip, ZIP_WRITE_DATA_DESCRIPTOR);
    else
        zipClearFlags(zip, ZIP_WRITE_DATA_DESCRIPTOR);
    return opened == ZIP_OK;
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
    return writeEntry(name, QVector<QByteArray>{data}, level, maxSize);
}

bool ArchiveContext::writeEntry(const QString &name, const QVector<QByteArray> &pieces, int level, qint64 maxSize)
{
    maybeTick();
    if (!currentArchive || m_mode != Mode::Writing) {
        fail(tr("No lesson is being written."));
        return false;
    }
    qint64 size = 0;
    for (const QByteArray &piece : pieces)
        size += piece.size();
    if (size > maxSize) {
        fail(tr("%1 would take %2 MB, more than the %3 MB that can be opened again.")
                 .arg(name, megabytes(size), megabytes(maxSize)));
        return false;
    }
    // Compressed here rather than by minizip, so that the entry is known to
    // pass the reader's zip bomb rule before it is committed.
    QByteArray compressed;
    bool raw = false;
    if (level != 0) {
        const Compressed result = deflateWithinRule(pieces, level, &compressed);
        if (result == Compressed::Failed) {
            fail(tr("Could not compress %1 for the lesson file.").arg(name));
            return false;
        }
        raw = result == Compressed::Done;
        if (!raw)
            level = 0;
    }
    uLong crc = 0;
    if (raw) {
        crc = crc32(0L, Z_NULL, 0);
        for (const QByteArray &piece : pieces)
            crc = crc32_z(crc, reinterpret_cast<const Bytef *>(piece.constData()), z_size_t(piece.size()));
    }
    QuaZipFile file(currentArchive);
    if (!openForWriting(file, name, level, raw, size, quint32(crc))) {
        fail(tr("Could not add %1 to the lesson file (error %2).").arg(name).arg(file.getZipError()));
        return false;
    }
    bool written = true;
    if (raw) {
        written = compressed.isEmpty() || file.write(compressed) == compressed.size();
    } else {
        for (const QByteArray &piece : pieces)
            written = written && (piece.isEmpty() || file.write(piece) == piece.size());
    }
    file.close();
    if (!written || file.getZipError() != ZIP_OK) {
        fail(tr("Could not write %1 into the lesson file (error %2).").arg(name).arg(file.getZipError()));
        return false;
    }
    return true;
}

bool ArchiveContext::writeEntry(const QString &name, QIODevice *source, int level, WrittenEntry *written)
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
        if (written) {
            written->crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size())));
            written->size = quint64(data.size());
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
    uLong crc = crc32(0, nullptr, 0);
    quint64 size = 0;
    for (qint64 got; ok && (got = readChunk(source, buffer)) != 0;) {
        maybeTick();
        if (got < 0) {
            ok = false;
            why = tr("Could not read the file for %1: %2").arg(name, source->errorString());
        } else if (file.write(buffer.constData(), got) != got) {
            ok = false;
            why = tr("Could not write %1 into the lesson file.").arg(name);
        } else {
            crc = crc32(crc, reinterpret_cast<const Bytef *>(buffer.constData()), uInt(got));
            size += quint64(got);
        }
    }
    if (written) {
        written->crc = quint32(crc);
        written->size = size;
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

ArchiveContext::ReadFailure ArchiveContext::streamEntry(const QString &name, qint64 room, ReadFailure overRoom,
                                                       const std::function<bool(const char *, qint64)> &sink,
                                                       ReadFailure sinkFailure, qint64 *declaredSize) const
{
    if (!currentArchive || m_mode != Mode::Reading || name.isEmpty())
        return ReadFailure::Missing;
    if (!currentArchive->setCurrentFile(name, QuaZip::csSensitive))
        return ReadFailure::Missing;
    QuaZipFileInfo64 info;
    if (!currentArchive->getCurrentFileInfo(&info))
        return ReadFailure::Damaged;
    // A header may claim more compressed bytes than the file holds.
    const qint64 fileBytes = archiveBytes(currentArchive);
    qint64 declaredCompressed = qint64(qMin<quint64>(info.compressedSize, quint64(LLONG_MAX)));
    if (fileBytes >= 0)
        declaredCompressed = qMin(declaredCompressed, fileBytes);
    const qint64 declaredInflated = qint64(qMin<quint64>(info.uncompressedSize, quint64(LLONG_MAX)));
    if (!inflationAllowed(declaredInflated, declaredCompressed))
        return ReadFailure::Inflation;
    if (declaredInflated > room)
        return overRoom;
    if (declaredSize)
        *declaredSize = declaredInflated;
    const bool deflated = info.method == Z_DEFLATED;
    if ((info.flags & 1) != 0 || (!deflated && info.method != 0))
        return ReadFailure::Damaged; // encrypted, or a method that lessons never use
    // Entries of a sound package lie side by side: together they fit in the
    // file. Entries made to share their bytes would multiply what a small
    // file unpacks to.
    if (!m_countedEntries.contains(name)) {
        if (fileBytes >= 0 && m_countedBytes + declaredCompressed > fileBytes)
            return ReadFailure::Inflation;
        m_countedEntries.insert(name);
        m_countedBytes += declaredCompressed;
    }

    // Read raw and inflated here, so that the rule is held against the
    // compressed bytes really consumed, not the ones a header claims.
    QuaZipFile file(currentArchive);
    int method = 0;
    int level = 0;
    if (!file.open(QIODevice::ReadOnly, &method, &level, true))
        return ReadFailure::Damaged;
    Inflater inflater;
    if (deflated && !inflater.ready)
        return ReadFailure::Damaged;
    z_stream &stream = inflater.stream;
    QByteArray in(kChunkSize, Qt::Uninitialized);
    QByteArray out(kChunkSize, Qt::Uninitialized);
    ReadFailure failure = ReadFailure::None;
    qint64 produced = 0;
    uLong crc = crc32(0L, Z_NULL, 0);
    // Hands a piece on: never more than declared, so never more than the room.
    const auto deliver = [&](const char *piece, qint64 size) {
        if (produced + size > declaredInflated) {
            failure = ReadFailure::Damaged; // more than the archive declares
            return false;
        }
        produced += size;
        crc = crc32_z(crc, reinterpret_cast<const Bytef *>(piece), z_size_t(size));
        if (!sink(piece, size)) {
            failure = sinkFailure;
            return false;
        }
        return true;
    };
    bool ended = false;
    while (failure == ReadFailure::None && !ended) {
        const qint64 got = file.read(in.data(), in.size());
        if (got <= 0) {
            // A stored entry ends with its bytes; a deflate stream must end itself.
            if (got < 0 || deflated)
                failure = ReadFailure::Damaged;
            break;
        }
        if (!deflated) {
            deliver(in.constData(), got);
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
            const qint64 size = out.size() - qint64(stream.avail_out);
            if (!inflationAllowed(produced + size, qint64(stream.total_in))) {
                failure = ReadFailure::Inflation;
                break;
            }
            if (!deliver(out.constData(), size))
                break;
            ended = result == Z_STREAM_END;
        } while (!ended && (stream.avail_in > 0 || stream.avail_out == 0));
    }
    file.close();
    if (failure == ReadFailure::None && file.getZipError() != UNZ_OK)
        failure = ReadFailure::Damaged;
    // The declared size is what the CRC covers; a stream that says less or
    // more is not the entry the archive describes.
    if (failure == ReadFailure::None && (quint64(produced) != info.uncompressedSize || quint32(crc) != info.crc))
        failure = ReadFailure::Damaged;
    return failure;
}

bool ArchiveContext::readEntry(const QString &name, QByteArray *data, qint64 maxSize) const
{
    data->clear();
    const bool budgetRules = m_readBudget < maxSize;
    qint64 declared = 0;
    const ReadFailure failure = streamEntry(
        name, qMin(maxSize, m_readBudget), budgetRules ? ReadFailure::OverBudget : ReadFailure::TooLarge,
        [data, &declared](const char *piece, qint64 size) {
            // The declared size, which the stream never passes: one allocation.
            if (data->capacity() < declared)
                data->reserve(int(qMin<qint64>(declared, INT_MAX)));
            data->append(piece, int(size));
            return true;
        },
        ReadFailure::Damaged, &declared);
    m_readFailure = failure;
    if (failure != ReadFailure::None) {
        *data = QByteArray();
        return false;
    }
    m_readBudget -= data->size();
    return true;
}

namespace {

/// The part of a suffix that may go into a file name: letters and digits.
QString plainSuffix(const QString &suffix)
{
    QString plain;
    for (const QChar c : suffix)
        if (c.isLetterOrNumber() && c.unicode() < 128)
            plain.append(c);
    return plain.left(10);
}

} // namespace

ArchiveContext::Extracted ArchiveContext::extractEntry(const QString &name, const QString &suffix)
{
    const auto known = m_extracted.constFind(name);
    if (known != m_extracted.constEnd()) {
        m_readFailure = known->failure;
        return *known;
    }
    Extracted result;
    result.kept = keepEntry(name);
    if (!result.kept) {
        m_readFailure = result.failure = ReadFailure::Missing;
        return result;
    }
    const QString plain = plainSuffix(suffix);
    const QString pattern = tempFilePath(plain.isEmpty() ? QStringLiteral("XXXXXX") : QStringLiteral("XXXXXX.") + plain);
    auto file = std::make_shared<QTemporaryFile>(pattern);
    if (pattern.isEmpty() || !file->open()) {
        m_readFailure = result.failure = ReadFailure::NoRoom;
        m_extracted.insert(name, result);
        return result;
    }
    // Room for the whole entry beside a reserve, so that opening a lesson
    // never fills the disk.
    const QStorageInfo storage(QFileInfo(file->fileName()).absolutePath());
    const qint64 room = storage.isValid() ? qMax<qint64>(0, storage.bytesAvailable() - kDiskReserve) : LLONG_MAX;
    ReadFailure failure = streamEntry(
        name, room, ReadFailure::NoRoom,
        [this, &file](const char *piece, qint64 size) {
            maybeTick();
            return file->write(piece, size) == size;
        },
        ReadFailure::NoRoom, nullptr);
    if (failure == ReadFailure::None && !file->flush())
        failure = ReadFailure::NoRoom;
    file->close();
    if (failure != ReadFailure::None) {
        // Nothing half written stays behind.
        file->remove();
        file.reset();
    }
    result.file = std::move(file);
    m_readFailure = result.failure = failure;
    m_extracted.insert(name, result);
    return result;
}

KeptEntryPtr ArchiveContext::keepEntry(const QString &name) const
{
    if (!currentArchive || m_mode != Mode::Reading || name.isEmpty()
        || !currentArchive->setCurrentFile(name, QuaZip::csSensitive))
        return nullptr;
    QuaZipFileInfo64 info;
    if (!currentArchive->getCurrentFileInfo(&info))
        return nullptr;
    KeptEntry::Location location;
    location.package = packagePath;
    location.name = name;
    location.crc = info.crc;
    location.compressedSize = info.compressedSize;
    location.size = info.uncompressedSize;
    return std::make_shared<KeptEntry>(std::move(location));
}

QStringList ArchiveContext::entryNames() const
{
    if (!currentArchive || m_mode != Mode::Reading)
        return {};
    return currentArchive->getFileNameList();
}

namespace {

// The kind of a numbered entry name (its place in kNumberedKinds) and its
// number; -1 when the name is none.
const char *const kNumberedKinds[] = {"image", "text", "video", "audio", "pdf"};

int numberedEntryKind(const QString &name, int *number)
{
    static const QRegularExpression pattern(QStringLiteral("^(image|text|video|audio|pdf)([0-9]{1,8})\\.[^/\\\\]*$"));
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch())
        return -1;
    *number = match.capturedRef(2).toInt();
    const QStringRef prefix = match.capturedRef(1);
    for (int kind = 0; kind < int(std::size(kNumberedKinds)); ++kind) {
        if (prefix == QLatin1String(kNumberedKinds[kind]))
            return kind;
    }
    return -1;
}

} // namespace

bool ArchiveContext::isNumberedEntryName(const QString &name)
{
    int number = 0;
    return numberedEntryKind(name, &number) >= 0;
}

void ArchiveContext::reserveEntryNames(const QStringList &names)
{
    int *const counters[] = {&imageEntryCount, &textEntryCount, &videoEntryCount, &audioEntryCount, &pdfEntryCount};
    for (const QString &name : names) {
        int number = 0;
        const int kind = numberedEntryKind(name, &number);
        if (kind >= 0)
            *counters[kind] = std::max(*counters[kind], number + 1);
    }
}

bool ArchiveContext::writeKeptEntryOnce(const KeptEntryPtr &entry, const QString &name, const QString &what)
{
    if (!entry) {
        fail(tr("No lesson is being written."));
        return false;
    }
    const KeptEntry::Location location = entry->location();
    const auto written = m_keptOnce.constFind(name);
    if (written != m_keptOnce.constEnd()) {
        if (written->crc == location.crc && written->size == location.size)
            return true;
        fail(tr("%1 names the entry “%2” of its lesson file, and so does other content of this lesson that holds "
                "something else under that name. Remove one of them from the lesson and save again.")
                 .arg(what, name));
        return false;
    }
    if (!writeKeptEntry(entry, name, what))
        return false;
    m_keptOnce.insert(name, location);
    return true;
}

QuaZip *ArchiveContext::keptSource(const QString &path)
{
    const auto open = m_keptSources.find(path);
    if (open != m_keptSources.end())
        return open->second.zip.get();
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return nullptr;
    KeptSource source;
    source.file = std::make_unique<QFile>(path);
    if (!source.file->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return nullptr;
    source.zip = std::make_unique<QuaZip>(source.file.get());
    if (!source.zip->open(QuaZip::mdUnzip))
        return nullptr;
    QuaZip *result = source.zip.get();
    m_keptSources.emplace(path, std::move(source));
    return result;
}

bool ArchiveContext::writeKeptEntry(const KeptEntryPtr &entry, const QString &name, const QString &what)
{
    maybeTick();
    if (!currentArchive || m_mode != Mode::Writing || !entry) {
        fail(tr("No lesson is being written."));
        return false;
    }
    const KeptEntry::Location from = entry->location();
    const QString shownPackage = QDir::toNativeSeparators(from.package);
    QuaZip *source = keptSource(from.package);
    if (!source) {
        fail(tr("%1 could not be shown when the lesson was opened, so it is kept as it is in “%2”, and that file "
                "is gone (moved or deleted). Put that file back, or remove the shape from the lesson, and save again.")
                 .arg(what, shownPackage));
        return false;
    }
    // The entry by its name, or (after that package was saved over with new
    // numbers) by what it holds.
    const auto matches = [&from](const QuaZipFileInfo64 &info) {
        return info.crc == from.crc && info.compressedSize == from.compressedSize && info.uncompressedSize == from.size;
    };
    QuaZipFileInfo64 info;
    bool found = source->setCurrentFile(from.name, QuaZip::csSensitive) && source->getCurrentFileInfo(&info)
        && matches(info);
    if (!found) {
        for (const QuaZipFileInfo64 &other : source->getFileInfoList64()) {
            if (matches(other) && source->setCurrentFile(other.name, QuaZip::csSensitive)
                && source->getCurrentFileInfo(&info)) {
                found = true;
                break;
            }
        }
    }
    if (!found) {
        fail(tr("%1 could not be shown when the lesson was opened, so it is kept as it is in “%2”, and that file "
                "no longer holds it. Put the original file back, or remove the shape from the lesson, and save again.")
                 .arg(what, shownPackage));
        return false;
    }
    QuaZipFile in(source);
    int method = 0;
    int level = 0;
    if (!in.open(QIODevice::ReadOnly, &method, &level, true) || (method != 0 && method != Z_DEFLATED)) {
        fail(tr("%1 could not be copied from “%2” as it is.").arg(what, shownPackage));
        return false;
    }
    const bool huge = info.uncompressedSize >= quint64(kZip64Threshold) || info.compressedSize >= quint64(kZip64Threshold);
    // An encrypted entry goes over with its flag (and the header fields its
    // password check reads), else its bytes would be taken for plain ones.
    const bool encrypted = (info.flags & 1) != 0;
    currentArchive->setZip64Enabled(huge);
    QuaZipFile out(currentArchive);
    const bool opened = encrypted ? openEncryptedForRawWriting(currentArchive, source, name, method, huge)
                                  : openForWriting(out, name, level, true, qint64(info.uncompressedSize), info.crc, method);
    currentArchive->setZip64Enabled(false);
    if (!opened) {
        fail(tr("Could not add %1 to the lesson file (error %2).").arg(name).arg(out.getZipError()));
        return false;
    }
    const auto write = [&](const char *data, qint64 size) {
        if (encrypted)
            return zipWriteInFileInZip(currentArchive->getZipFile(), data, unsigned(size)) == ZIP_OK;
        return out.write(data, size) == size;
    };
    QByteArray buffer(kChunkSize, Qt::Uninitialized);
    quint64 copied = 0;
    bool ok = true;
    QString why;
    while (ok && copied < info.compressedSize) {
        maybeTick();
        const qint64 got = in.read(buffer.data(), buffer.size());
        if (got <= 0) {
            ok = false;
            why = tr("%1 could not be read whole from “%2”.").arg(what, shownPackage);
        } else if (!write(buffer.constData(), got)) {
            ok = false;
            why = tr("Could not write %1 into the lesson file.").arg(name);
        } else {
            copied += quint64(got);
        }
    }
    in.close();
    int closed = ZIP_OK;
    if (encrypted) {
        closed = zipCloseFileInZipRaw64(currentArchive->getZipFile(), info.uncompressedSize, info.crc);
    } else {
        out.close();
        closed = out.getZipError();
    }
    if (ok && closed != ZIP_OK) {
        ok = false;
        why = tr("Could not write %1 into the lesson file (error %2).").arg(name).arg(closed);
    }
    if (!ok) {
        fail(why);
        return false;
    }
    m_keptWritten.append({entry, name, info.compressedSize});
    return true;
}

void ArchiveContext::keptEntryStored(const KeptEntryPtr &entry, const QString &name)
{
    if (entry)
        m_keptWritten.append({entry, name, entry->location().size});
}

void ArchiveContext::keptEntryStored(const KeptEntryPtr &entry, const QString &name, const WrittenEntry &written)
{
    if (entry)
        m_keptWritten.append({entry, name, written.size, true, written.crc, written.size});
}

void ArchiveContext::closeKeptSources()
{
    for (auto &source : m_keptSources)
        source.second.zip->close();
    m_keptSources.clear();
}

void ArchiveContext::keptEntriesMovedTo(const QString &path)
{
    // What a stored file takes in the package (its deflate framing) is known
    // once it is written: read from the committed file's directory.
    std::unique_ptr<QuaZip> committed;
    for (const KeptWrite &written : qAsConst(m_keptWritten)) {
        if (!written.newBytes) {
            written.entry->moveTo(path, written.name, written.compressedSize);
            continue;
        }
        if (!committed) {
            committed = std::make_unique<QuaZip>(path);
            committed->open(QuaZip::mdUnzip);
        }
        QuaZipFileInfo64 info;
        if (committed->isOpen() && committed->setCurrentFile(written.name, QuaZip::csSensitive)
            && committed->getCurrentFileInfo(&info) && info.crc == written.crc
            && info.uncompressedSize == written.size)
            written.entry->writtenTo(path, written.name, info.crc, info.compressedSize, info.uncompressedSize);
    }
    m_keptWritten.clear();
}
