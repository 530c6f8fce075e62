/*
 * Checks how ArchiveContext writes entries into zip packages, reads them back, streams them to
 * temporary files and copies them from one package to another. Helpers build the zips in memory:
 * through ArchiveContext itself, through QuaZip alone as another program would, or byte by byte
 * with headers that lie. The _data slots pair such zips with the expected outcome, and the slot of
 * the same name runs once per row. Where a zip is involved, it is opened first and an Operation is
 * then built on it, whose context does the work and records what went wrong.
 */
#include "document/ArchiveContext.h"
#include "tests/PackageSurgery.h"
#include "ui/Utilities.h"

#include <QtTest>

#include <QBuffer>
#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

#include <functional>

namespace {

// Sizes such as 40 * kMiB are computed as int, which holds just under 2048 MiB.
constexpr int kMiB = 1024 * 1024;

/// Text that deflates about as well as a lesson's stroke points (3 to 10 times).
QByteArray lessonLikeText(int size)
{
    QByteArray text;
    // A line is 12 spaces, a number of at most 6 characters and 2 more, so the last one overshoots
    // `size` by less than 32 bytes and the buffer does not have to grow.
    text.reserve(size + 32);
    // The fixed seed gives the same text in each run, so the compression ratios the tests rely on
    // do not vary.
    QRandomGenerator random(3);
    while (text.size() < size)
        text += "            " + QByteArray::number(random.bounded(100000) / 10.0) + ",\n";
    // Cuts the last line short, so that the result has exactly the length the tests compare with.
    text.truncate(size);
    return text;
}

// Bytes that deflate can hardly shrink, the same in each run because of the fixed seed. Whole
// 32-bit words are filled, so `size` has to be a multiple of 4, or the last one to three bytes
// stay uninitialized; the callers pass whole MiB.
QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator(5).fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

/// A zip of `entries` as another program may write it: minizip compresses
/// at zlib's default level, whatever the data.
QByteArray plainZip(const QList<QPair<QString, QByteArray>> &entries)
{
    QBuffer bytes;
    QuaZip zip(&bytes);
    if (!zip.open(QuaZip::mdCreate))
        return {};
    for (const auto &entry : entries) {
        // Goes around ArchiveContext, so nothing here falls back to storing when the data
        // compresses too well.
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(entry.first), nullptr, 0, Z_DEFLATED, Z_DEFAULT_COMPRESSION))
            return {};
        file.write(entry.second);
        file.close();
    }
    // Closing writes the central directory, so an error can still turn up here; the caller then
    // gets an empty array.
    zip.close();
    return zip.getZipError() == 0 ? bytes.data() : QByteArray();
}

// Overwrites four bytes in place, lowest first: 0x00100000 becomes 00 00 10 00. The offsets passed
// lie inside existing headers, so the length of the zip stays the same.
void putLittleEndian32(QByteArray &bytes, int at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(value >> (8 * i));
}

/// Changes the sizes that the first entry's local and central headers
/// declare; a value of 0 keeps that size.
void declareSizes(QByteArray &zip, quint32 compressed, quint32 inflated)
{
    // A zip from plainZip starts with the local header of its first entry, so the entry under test
    // has to be the first one added.
    const int local = zip.indexOf("PK\x03\x04");
    const int central = zip.indexOf("PK\x01\x02");
    if (compressed) {
        // The central header has one more two-byte field in front, so its sizes lie two bytes
        // further on than the local ones. Both headers change together: they agree with each
        // other, and only the data contradicts them.
        putLittleEndian32(zip, local + 18, compressed);
        putLittleEndian32(zip, central + 20, compressed);
    }
    if (inflated) {
        putLittleEndian32(zip, local + 22, inflated);
        putLittleEndian32(zip, central + 24, inflated);
    }
}

// What a zip's directory says of its first entry. The zeros stay if the zip does not open or holds
// no entry.
struct EntrySizes
{
    quint16 method = 0;
    quint64 compressed = 0;
    quint64 inflated = 0;
};

/// Saves `data` as the entry "entry" with ArchiveContext::writeEntry.
QByteArray savedEntry(const QByteArray &data, int level)
{
    QBuffer bytes;
    QuaZip zip(&bytes);
    if (!zip.open(QuaZip::mdCreate))
        return {};
    {
        // `level` follows zlib: -1 picks the default, and 0 packs without compressing, which
        // leaves the bytes findable in the zip. The block ends the operation before the zip is
        // closed.
        ArchiveContext::Operation save(ArchiveContext::Mode::Writing, &zip);
        if (!save.context()->writeEntry(QStringLiteral("entry"), data, level))
            return {};
    }
    zip.close();
    return bytes.data();
}

// Takes the bytes by value because QBuffer needs an array it may change; the caller's array stays
// as it was.
EntrySizes sizesOf(QByteArray zipBytes)
{
    QBuffer buffer(&zipBytes);
    QuaZip zip(&buffer);
    EntrySizes sizes;
    if (zip.open(QuaZip::mdUnzip) && zip.goToFirstFile()) {
        QuaZipFileInfo64 info;
        zip.getCurrentFileInfo(&info);
        sizes = {info.method, info.compressedSize, info.uncompressedSize};
    }
    return sizes;
}

/// Reads `name` from a zip held in memory; `failure` says why it refused.
bool readBack(QByteArray zipBytes, const QString &name, QByteArray *data, ArchiveContext::ReadFailure *failure,
              qint64 maxSize = 256LL * kMiB)
{
    QBuffer buffer(&zipBytes);
    QuaZip zip(&buffer);
    // If the zip does not open, `failure` keeps what the caller put there.
    if (!zip.open(QuaZip::mdUnzip))
        return false;
    ArchiveContext::Operation load(ArchiveContext::Mode::Reading, &zip);
    // The reason for a refusal is asked for right after the read, while the operation still lives;
    // it ends with this function.
    const bool read = load.context()->readEntry(name, data, maxSize);
    *failure = load.context()->readFailure();
    return read;
}

void putLittleEndian16(QByteArray &bytes, quint16 value)
{
    bytes.append(char(value & 0xff)).append(char(value >> 8));
}

// Appends at the end and so makes the array grow, unlike putLittleEndian32, which changes bytes
// that are already there.
void appendLittleEndian32(QByteArray &bytes, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes.append(char(value >> (8 * i)));
}

/// A zip made by hand whose entries "aa" and "bb" both point at one stored
/// copy of `data`: each looks ordinary, together they unpack to twice the
/// file (a thousand such names would unpack to a thousand times).
QByteArray sharedBytesZip(const QByteArray &data)
{
    // The checksum is the true one, so neither entry can be turned down for its content.
    const quint32 crc = quint32(crc32(0L, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size())));
    // Local and central headers share this run of fields, from the version needed to the extra
    // length. The central one adds a field before it and more after it.
    const auto fields = [&](QByteArray &bytes) {
        putLittleEndian16(bytes, 20); // version needed
        putLittleEndian16(bytes, 0);  // flags
        putLittleEndian16(bytes, 0);  // stored
        putLittleEndian16(bytes, 0);  // time
        putLittleEndian16(bytes, 0x21); // date: 1980-01-01
        appendLittleEndian32(bytes, crc);
        appendLittleEndian32(bytes, quint32(data.size()));
        appendLittleEndian32(bytes, quint32(data.size()));
        putLittleEndian16(bytes, 2); // name length
        putLittleEndian16(bytes, 0); // extra length
    };
    QByteArray zip("PK\x03\x04", 4);
    fields(zip);
    zip += "aa" + data;
    // Where the central directory starts, repeated in the end record: 30 bytes of local header, 2
    // of name, then the data.
    const int directory = zip.size();
    for (const char *name : {"aa", "bb"}) {
        zip.append("PK\x01\x02", 4);
        putLittleEndian16(zip, 20); // version made by
        fields(zip);
        putLittleEndian16(zip, 0); // comment length
        putLittleEndian16(zip, 0); // disk
        putLittleEndian16(zip, 0); // internal attributes
        appendLittleEndian32(zip, 0); // external attributes
        appendLittleEndian32(zip, 0); // both at the one local header
        zip += name;
    }
    const int directorySize = zip.size() - directory;
    // The end record: two disk numbers, the entry count of this disk and in total, the size and
    // offset of the directory, and the length of an empty comment.
    zip.append("PK\x05\x06", 4);
    putLittleEndian16(zip, 0);
    putLittleEndian16(zip, 0);
    putLittleEndian16(zip, 2);
    putLittleEndian16(zip, 2);
    appendLittleEndian32(zip, quint32(directorySize));
    appendLittleEndian32(zip, quint32(directory));
    putLittleEndian16(zip, 0);
    return zip;
}

/// Random bytes with a marker in their middle, to find them in a package.
QByteArray markedBytes(int size)
{
    QByteArray bytes = randomBytes(size);
    // Eight bytes replace eight, so the size stays as asked.
    bytes.replace(size / 2, 8, "MARKER!!");
    return bytes;
}

/// Files in the program's private temporary folder.
QStringList privateTemporaryFiles()
{
    // The probe path serves only to learn which folder tempFilePath uses. The names found there
    // are compared before and after a refused extraction.
    return QDir(QFileInfo(tempFilePath(QStringLiteral("probe"))).absolutePath()).entryList(QDir::Files);
}

} // namespace

// Lets the enum travel as a column of the QtTest data tables and be fetched with QFETCH.
Q_DECLARE_METATYPE(ArchiveContext::ReadFailure)

/// The context of one lesson save or load: exclusive, fresh every time, and
/// careful with what it reads back.
class TestArchiveContext : public QObject
{
    Q_OBJECT

private slots:
    void operationsRunSideBySide();
    void everyOperationStartsFromZero();
    void readEntryKeepsToItsCap();
    void readEntryRefusesZipBombs_data();
    void readEntryRefusesZipBombs();
    void writtenEntriesPassTheReadersRule_data();
    void writtenEntriesPassTheReadersRule();
    void entryOverItsReadersCapIsNotWritten();
    void extractEntryStreamsToAPrivateFile_data();
    void extractEntryStreamsToAPrivateFile();
    void entriesSharingTheirBytesAreRefused();
    void keptEntriesAreCopiedAsTheyAre_data();
    void keptEntriesAreCopiedAsTheyAre();
};

void TestArchiveContext::operationsRunSideBySide()
{
    // A save, a load beside it on the same thread and one on another thread:
    // each has a context of its own, and nothing one does reaches another.
    ArchiveContext::Operation save(ArchiveContext::Mode::Writing, nullptr);
    ArchiveContext::Operation load(ArchiveContext::Mode::Reading, nullptr);
    QVERIFY(save.context() && load.context());
    QVERIFY(save.context() != load.context());
    // Changes the save alone; the load has to go on showing its starting values.
    save.context()->imageEntryCount = 3;
    save.context()->fail(QStringLiteral("disk full"));
    QCOMPARE(load.context()->imageEntryCount, 0);
    QVERIFY(!load.context()->failed());

    // The count and the flag start as the opposite of what is expected, so the checks below cannot
    // pass unless the thread has run.
    ArchiveContext *elsewhere = nullptr;
    int elsewhereCount = -1;
    bool elsewhereFailed = true;
    QThread *thread = QThread::create([&] {
        ArchiveContext::Operation other(ArchiveContext::Mode::Writing, nullptr);
        elsewhere = other.context();
        elsewhereCount = other.context()->imageEntryCount;
        elsewhereFailed = other.context()->failed();
    });
    thread->start();
    // The thread writes to locals of this function, so it has to end before they are read or go
    // out of scope.
    QVERIFY(thread->wait(30000));
    delete thread;
    // Tested for null and no more: the operation it came from ended with the thread's function, so
    // the pointer must not be followed.
    QVERIFY(elsewhere);
    QCOMPARE(elsewhereCount, 0);
    QVERIFY(!elsewhereFailed);
    QCOMPARE(save.context()->imageEntryCount, 3);
    QCOMPARE(save.context()->errorString(), QStringLiteral("disk full"));
}

// Fills one context, lets its operation end and expects the next one to show none of it. Counters
// that the first did not touch are checked too.
void TestArchiveContext::everyOperationStartsFromZero()
{
    {
        ArchiveContext::Operation first(ArchiveContext::Mode::Writing, nullptr);
        ArchiveContext *context = first.context();
        context->imageEntryCount = 3;
        context->textEntryCount = 2;
        context->fontsToEmbed.insert(QFont(QStringLiteral("Serif")));
        context->fail(QStringLiteral("disk full"));
    }
    ArchiveContext::Operation second(ArchiveContext::Mode::Writing, nullptr);
    ArchiveContext *context = second.context();
    QCOMPARE(context->imageEntryCount, 0);
    QCOMPARE(context->textEntryCount, 0);
    QCOMPARE(context->videoEntryCount, 0);
    QCOMPARE(context->audioEntryCount, 0);
    QCOMPARE(context->pdfEntryCount, 0);
    QVERIFY(context->fontsToEmbed.isEmpty());
    QVERIFY(!context->failed());
}

void TestArchiveContext::readEntryKeepsToItsCap()
{
    QBuffer bytes;
    {
        QuaZip zip(&bytes);
        QVERIFY(zip.open(QuaZip::mdCreate));
        ArchiveContext::Operation save(ArchiveContext::Mode::Writing, &zip);
        QVERIFY(save.context()->writeEntry(QStringLiteral("small.txt"), QByteArray("hello"), -1));
        // Compresses to almost nothing: what a zip bomb looks like.
        QVERIFY(save.context()->writeEntry(QStringLiteral("big.txt"), QByteArray(4 << 20, 'a'), -1));
        // Closing writes the directory, which the second zip below needs to open the same buffer.
        zip.close();
        QCOMPARE(zip.getZipError(), 0);
    }
    // The 4 MiB of one letter must really have shrunk, or the refusal below would say nothing
    // about zip bombs.
    QVERIFY(bytes.size() < 100000);

    QuaZip zip(&bytes);
    QVERIFY(zip.open(QuaZip::mdUnzip));
    ArchiveContext::Operation load(ArchiveContext::Mode::Reading, &zip);
    ArchiveContext *context = load.context();
    QByteArray data;
    QVERIFY(context->readEntry(QStringLiteral("small.txt"), &data, 1024));
    QCOMPARE(data, QByteArray("hello"));
    // The entry unpacks to 4 MiB against a cap of 1 MiB.
    QVERIFY(!context->readEntry(QStringLiteral("big.txt"), &data, 1 << 20));
    // `data` still held "hello" from the read before, so a refused read has to clear it.
    QVERIFY(data.isEmpty());
    // Names are matched with their case: small.txt exists, SMALL.TXT does not.
    QVERIFY(!context->readEntry(QStringLiteral("SMALL.TXT"), &data, 1024));
    QVERIFY(!context->readEntry(QStringLiteral("missing"), &data, 1024));
    // Refused and missing entries do not mark the whole load as failed, so the rest of a lesson
    // can still be read.
    QVERIFY(!context->failed());
}

void TestArchiveContext::readEntryRefusesZipBombs_data()
{
    using Failure = ArchiveContext::ReadFailure;
    QTest::addColumn<QByteArray>("zip");
    QTest::addColumn<int>("size"); // of the entry read back; -1: refused
    QTest::addColumn<Failure>("failure");

    const QByteArray text = lessonLikeText(20 * kMiB);
    QTest::newRow("lesson text, 20 MiB") << plainZip({{"entry", text}}) << text.size() << Failure::None;
    // These 12 MiB unpack from a few KiB, a ratio far above that of text, and still pass: a result
    // this small is let through whatever its ratio.
    QTest::newRow("one long run below the floor")
        << plainZip({{"entry", QByteArray(12 * kMiB, ' ')}}) << 12 * kMiB << Failure::None;
    QTest::newRow("one long run, 40 MiB") << plainZip({{"entry", QByteArray(40 * kMiB, ' ')}}) << -1
                                         << Failure::Inflation;

    // The entry claims the media behind it as its compressed bytes, so its
    // declared sizes look ordinary; its stream inflates a thousandfold.
    QByteArray overlapping = plainZip({{"entry", QByteArray(40 * kMiB, ' ')}, {"media", randomBytes(2 * kMiB)}});
    // Claims nearly the whole zip, a little over 2 MiB, which makes 40 MiB look like a ratio of
    // about 20. The 200 bytes taken off leave room for the headers and the directory.
    declareSizes(overlapping, quint32(overlapping.size() - 200), 0);
    // Shows that the declared sizes alone pass the rule, so the refusal has to come from what the
    // stream does while it is unpacked.
    QVERIFY(ArchiveContext::inflationAllowed(40 * kMiB, overlapping.size() - 200));
    QTest::newRow("false compressed size") << overlapping << -1 << Failure::Inflation;

    QByteArray underDeclared = plainZip({{"entry", text}});
    // The headers promise 1 MiB while the stream goes on to 20 MiB; that counts as damage, not as
    // inflation.
    declareSizes(underDeclared, 0, quint32(kMiB));
    QTest::newRow("false inflated size") << underDeclared << -1 << Failure::Damaged;
}

void TestArchiveContext::readEntryRefusesZipBombs()
{
    QFETCH(QByteArray, zip);
    QFETCH(int, size);
    QFETCH(ArchiveContext::ReadFailure, failure);
    QVERIFY(!zip.isEmpty());

    QByteArray data;
    ArchiveContext::ReadFailure why = ArchiveContext::ReadFailure::None;
    // A size of -1 stands for a refusal, so `size >= 0` is the return value to expect, and qMax
    // below turns -1 into the length of an empty result.
    QCOMPARE(readBack(zip, QStringLiteral("entry"), &data, &why), size >= 0);
    QCOMPARE(why, failure);
    QCOMPARE(data.size(), qMax(size, 0));
}

void TestArchiveContext::writtenEntriesPassTheReadersRule_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("compressed"); // false: stored to stay within the rule

    QTest::newRow("lesson text") << lessonLikeText(20 * kMiB) << true;
    // Shrinks about a thousandfold, but at 1 MiB it is small enough to stay compressed.
    QTest::newRow("small long run") << QByteArray(kMiB, 'a') << true;
    QTest::newRow("one long run") << QByteArray(24 * kMiB, 'a') << false;
    // Deflates 7 times overall, but its first 17 MiB a thousandfold: a
    // reader refuses it part way unless it is stored.
    QTest::newRow("long run, then text") << QByteArray(17 * kMiB, 'a') + lessonLikeText(8 * kMiB) << false;
}

void TestArchiveContext::writtenEntriesPassTheReadersRule()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, compressed);

    const QByteArray zip = savedEntry(data, -1);
    QVERIFY(!zip.isEmpty());
    const EntrySizes sizes = sizesOf(zip);
    // Entries that were not compressed carry the deflate method as well, so the method does not
    // tell the two cases apart.
    QCOMPARE(sizes.method, quint16(Z_DEFLATED));
    QCOMPARE(sizes.inflated, quint64(data.size()));
    // The size does: 24 MiB kept as they are stay near 24 MiB and not below 12, while 20 MiB of
    // lesson text shrink to a third or less and so fall below 10.
    QCOMPARE(sizes.compressed < sizes.inflated / 2, compressed);

    QByteArray back;
    // Starts with a wrong value, so the None checked below has to come from the read.
    ArchiveContext::ReadFailure why = ArchiveContext::ReadFailure::Damaged;
    QVERIFY(readBack(zip, QStringLiteral("entry"), &back, &why));
    QCOMPARE(why, ArchiveContext::ReadFailure::None);
    QVERIFY(back == data);
    // What zlib's default level alone makes of it opens only when it compresses as text does.
    QCOMPARE(readBack(plainZip({{"entry", data}}), QStringLiteral("entry"), &back, &why), compressed);
}

void TestArchiveContext::entryOverItsReadersCapIsNotWritten()
{
    QBuffer bytes;
    QuaZip zip(&bytes);
    QVERIFY(zip.open(QuaZip::mdCreate));
    ArchiveContext::Operation save(ArchiveContext::Mode::Writing, &zip);
    ArchiveContext *context = save.context();
    // The cap is inclusive: 1 MiB passes a cap of 1 MiB, and one byte more is refused.
    QVERIFY(context->writeEntry(QStringLiteral("fits.json"), QByteArray(kMiB, 'x'), -1, kMiB));
    QVERIFY(!context->failed());
    QVERIFY(!context->writeEntry(QStringLiteral("over.json"), QByteArray(kMiB + 1, 'x'), -1, kMiB));
    // Unlike a refused read, a refused write fails the whole operation.
    QVERIFY(context->failed());
    QVERIFY2(context->errorString().contains(QStringLiteral("can be opened again")), qPrintable(context->errorString()));
}

void TestArchiveContext::extractEntryStreamsToAPrivateFile_data()
{
    using Failure = ArchiveContext::ReadFailure;
    QTest::addColumn<QByteArray>("zip");
    QTest::addColumn<QByteArray>("content"); // what the file holds when taken out
    QTest::addColumn<Failure>("failure");

    const QByteArray media = markedBytes(3 * kMiB);
    QTest::newRow("stored media") << savedEntry(media, 0) << media << Failure::None;
    const QByteArray text = lessonLikeText(20 * kMiB);
    QTest::newRow("deflated by another program") << plainZip({{"entry", text}}) << text << Failure::None;
    QByteArray damaged = savedEntry(media, 0);
    // Level 0 left the marker readable in the zip. Text of equal length takes its place, so
    // offsets and sizes still hold and only the checksum breaks.
    damaged.replace(damaged.indexOf("MARKER!!"), 8, "marker!!");
    QTest::newRow("checksum does not match") << damaged << QByteArray() << Failure::Damaged;
    QTest::newRow("zip bomb") << plainZip({{"entry", QByteArray(40 * kMiB, ' ')}}) << QByteArray() << Failure::Inflation;
    QByteArray underDeclared = plainZip({{"entry", text}});
    declareSizes(underDeclared, 0, quint32(kMiB));
    QTest::newRow("false inflated size") << underDeclared << QByteArray() << Failure::Damaged;
    QTest::newRow("missing") << plainZip({{"other", text}}) << QByteArray() << Failure::Missing;
}

void TestArchiveContext::extractEntryStreamsToAPrivateFile()
{
    QFETCH(QByteArray, zip);
    QFETCH(QByteArray, content);
    QFETCH(ArchiveContext::ReadFailure, failure);
    QVERIFY(!zip.isEmpty());
    // Has to be taken before the extraction, as the state the folder must be in again after a
    // refusal.
    const QStringList before = privateTemporaryFiles();

    QBuffer buffer(&zip);
    QuaZip archive(&buffer);
    QVERIFY(archive.open(QuaZip::mdUnzip));
    {
        ArchiveContext::Operation load(ArchiveContext::Mode::Reading, &archive);
        ArchiveContext *context = load.context();
        // Kept entries report this path as their package. It need not exist here, since the zip is
        // read from a buffer.
        context->packagePath = QStringLiteral("/lessons/a.klp");
        // The slash must not reach the file name, where it would separate folders: "p/df" has to
        // end up as "pdf".
        const ArchiveContext::Extracted taken = context->extractEntry(QStringLiteral("entry"), QStringLiteral("p/df"));
        QCOMPARE(taken.failure, failure);
        QCOMPARE(context->readFailure(), failure);
        // What is refused is still kept, to be saved as it is.
        QCOMPARE(bool(taken.kept), failure != ArchiveContext::ReadFailure::Missing);
        if (taken.kept) {
            QCOMPARE(taken.kept->location().package, QStringLiteral("/lessons/a.klp"));
            QCOMPARE(taken.kept->location().name, QStringLiteral("entry"));
        }
        if (failure != ArchiveContext::ReadFailure::None) {
            QVERIFY(!taken.file);
            QCOMPARE(privateTemporaryFiles(), before); // nothing half written stays
            return;
        }
        QVERIFY(taken.file);
        const QFileInfo file(taken.file->fileName());
        QCOMPARE(file.absolutePath(), QFileInfo(tempFilePath(QStringLiteral("probe"))).absolutePath());
        QCOMPARE(file.suffix(), QStringLiteral("pdf")); // letters and digits only
        // Read through a second handle, so the content must have reached the file itself and not
        // just a buffer of `taken.file`.
        QFile read(file.filePath());
        QVERIFY(read.open(QIODevice::ReadOnly));
        QVERIFY(read.readAll() == content);
        // This is the unpacked size: 20 MiB for the deflated text, not the space it takes up in
        // the zip.
        QCOMPARE(taken.kept->location().size, quint64(content.size()));
        // A second shape naming the entry shares the file.
        QCOMPARE(context->extractEntry(QStringLiteral("entry"), QStringLiteral("pdf")).file, taken.file);
        QVERIFY(!context->failed());
    }
}

void TestArchiveContext::entriesSharingTheirBytesAreRefused()
{
    QByteArray zip = sharedBytesZip(markedBytes(2 * kMiB));
    // Runs once through readEntry and once through extractEntry, each time with a new context, so
    // the reads of the first pass do not count in the second.
    for (const bool toDisk : {false, true}) {
        QBuffer buffer(&zip);
        QuaZip archive(&buffer);
        QVERIFY(archive.open(QuaZip::mdUnzip));
        ArchiveContext::Operation load(ArchiveContext::Mode::Reading, &archive);
        ArchiveContext *context = load.context();
        // The return type is deduced and has to be the same in both branches, hence the cast of
        // the file to bool.
        const auto read = [&](const QString &name) {
            if (toDisk)
                return bool(context->extractEntry(name, QString()).file);
            QByteArray data;
            return context->readEntry(name, &data, 256LL * kMiB);
        };
        QVERIFY2(read(QStringLiteral("aa")), toDisk ? "to disk" : "to memory");
        // "bb" would unpack the 2 MiB that "aa" has already used, so it is refused although it
        // lies far below the size cap.
        QVERIFY(!read(QStringLiteral("bb")));
        QCOMPARE(context->readFailure(), ArchiveContext::ReadFailure::Inflation);
        // The one already read is not counted twice.
        QVERIFY(read(QStringLiteral("aa")));
    }
}

void TestArchiveContext::keptEntriesAreCopiedAsTheyAre_data()
{
    QTest::addColumn<QString>("afterOpening"); // what happens to the lesson file once it was opened
    QTest::addColumn<QString>("refusal");      // part of the save's error; empty: the copy is made

    QTest::newRow("left alone") << "" << "";
    QTest::newRow("saved over, the entry renamed") << "rename" << "";
    QTest::newRow("deleted") << "delete" << "is gone";
    QTest::newRow("the entry changed") << "change" << "no longer holds it";
}

void TestArchiveContext::keptEntriesAreCopiedAsTheyAre()
{
    QFETCH(QString, afterOpening);
    QFETCH(QString, refusal);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString source = folder.filePath(QStringLiteral("source.klp"));
    const QString target = folder.filePath(QStringLiteral("target.klp"));

    // A stored entry that fails its checksum and a deflated one: both are
    // copied as the file holds them.
    {
        QuaZip zip(source);
        QVERIFY(zip.open(QuaZip::mdCreate));
        ArchiveContext::Operation save(ArchiveContext::Mode::Writing, &zip);
        QVERIFY(save.context()->writeEntry(QStringLiteral("entry"), markedBytes(kMiB), 0));
        QVERIFY(save.context()->writeEntry(QStringLiteral("text"), lessonLikeText(kMiB), -1));
        zip.close();
    }
    QVERIFY(PackageSurgery::damageEntry(source, QStringLiteral("entry")));
    // Taken after the damage and before the file changes again, as the measure for the copies in
    // the target.
    const PackageSurgery::RawEntry damaged = PackageSurgery::rawEntry(source, QStringLiteral("entry"));
    const PackageSurgery::RawEntry text = PackageSurgery::rawEntry(source, QStringLiteral("text"));
    QVERIFY(damaged.found && text.found);
    // Makes sure the second entry really is a compressed one, so that both kinds of entry are
    // copied.
    QCOMPARE(text.method, int(Z_DEFLATED));

    // Declared outside the block because kept entries have to outlive the load and its open zip.
    KeptEntryPtr keptDamaged;
    KeptEntryPtr keptText;
    {
        QuaZip zip(source);
        QVERIFY(zip.open(QuaZip::mdUnzip));
        ArchiveContext::Operation load(ArchiveContext::Mode::Reading, &zip);
        load.context()->packagePath = source;
        keptDamaged = load.context()->keepEntry(QStringLiteral("entry"));
        keptText = load.context()->keepEntry(QStringLiteral("text"));
        // Keeping a name that the zip lacks gives null.
        QVERIFY(!load.context()->keepEntry(QStringLiteral("missing")));
    }
    QVERIFY(keptDamaged && keptText);

    // The source changes while no zip here has it open, between loading and saving. After "rename"
    // the kept entry still knows the name "entry" while the file says "entry5", and the copy has
    // to succeed all the same.
    if (afterOpening == QLatin1String("rename"))
        QVERIFY(PackageSurgery::renameEntry(source, QStringLiteral("entry"), QStringLiteral("entry5")));
    else if (afterOpening == QLatin1String("delete"))
        QVERIFY(QFile::remove(source));
    else if (afterOpening == QLatin1String("change"))
        QVERIFY(PackageSurgery::replaceEntry(source, QStringLiteral("entry"), QByteArray("other"), 0));

    QuaZip zip(target);
    QVERIFY(zip.open(QuaZip::mdCreate));
    ArchiveContext::Operation save(ArchiveContext::Mode::Writing, &zip);
    ArchiveContext *context = save.context();
    // && stops at the first refusal, so the error is about "The book" and the text is not tried.
    // The last argument is the name that the message uses.
    const bool copied = context->writeKeptEntry(keptDamaged, QStringLiteral("pdf3.pdf"), QStringLiteral("The book"))
        && context->writeKeptEntry(keptText, QStringLiteral("text0.html"), QStringLiteral("The text"));
    // Closing writes the target's directory, without which the copies could not be found in it
    // below.
    zip.close();
    context->closeKeptSources();
    if (!refusal.isEmpty()) {
        QVERIFY(!copied);
        QVERIFY(context->failed());
        QVERIFY2(context->errorString().contains(refusal), qPrintable(context->errorString()));
        QVERIFY(context->errorString().contains(QStringLiteral("The book")));
        QVERIFY(context->errorString().contains(QDir::toNativeSeparators(source)));
        return;
    }
    QVERIFY2(copied, qPrintable(context->errorString()));
    // Compared with what lay in the source, so the first entry must arrive with its wrong checksum
    // and the second with the same deflated bytes.
    QCOMPARE(PackageSurgery::rawEntry(target, QStringLiteral("pdf3.pdf")), damaged);
    QCOMPARE(PackageSurgery::rawEntry(target, QStringLiteral("text0.html")), text);
    // Once the new file is in place, the kept entries lie there.
    context->keptEntriesMovedTo(target);
    // The kept objects themselves are updated: they now give the target as their package and the
    // names they were written under.
    QCOMPARE(keptDamaged->location().package, target);
    QCOMPARE(keptDamaged->location().name, QStringLiteral("pdf3.pdf"));
    QCOMPARE(keptText->location().name, QStringLiteral("text0.html"));
}

QTEST_GUILESS_MAIN(TestArchiveContext)
#include "TestArchiveContext.moc"
