// Lessons whose media are too large for memory or refused by the reader: a
// book of hundreds of megabytes streams to disk, shows its first page and
// saves byte for byte; pictures over the limits and damaged or bomb entries
// are kept as the lesson file holds them, copied by every save (in the
// background too), and named once when the lesson opens; a save that would
// need a lesson file that is gone refuses and leaves its target alone.

#include "MediaTestInstance.h"
#include "document/ArchiveContext.h"
#include "document/Document.h"
#include "document/Page.h"
#include "document/PictureDecoding.h"
#include "shapes/media/Audio.h"
#include "shapes/media/Image.h"
#include "shapes/media/PdfDocument.h"
#include "shapes/media/Video.h"
#include "online/WebPageSummary.h"
#include "tests/PackageSurgery.h"
#include "tests/shapes/media/MediaFixtures.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <unistd.h>

using namespace media_test;

namespace {

constexpr qint64 kMiB = 1024 * 1024;

/// Resident memory of this process, bytes.
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * sysconf(_SC_PAGESIZE) : -1;
}

/// A PDF of one A4 page with a red square (PDF points 100..300 from the
/// bottom left) and, beside the page, a stream object of `padding` bytes
/// that nothing draws: a scanned book's size without its pages. Written
/// piece by piece.
bool writeLargePdf(const QString &path, qint64 padding)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QList<qint64> offsets;
    const auto object = [&](const QByteArray &text) {
        offsets.append(file.pos());
        return file.write(text) == text.size();
    };
    const QByteArray content("1 0 0 rg 100 100 200 200 re f\n");
    bool ok = file.write("%PDF-1.4\n") > 0 && object("1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n")
        && object("2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n")
        && object("3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R >> endobj\n")
        && object("4 0 obj << /Length " + QByteArray::number(content.size()) + " >> stream\n" + content
                  + "endstream endobj\n")
        && object("5 0 obj << /Length " + QByteArray::number(padding) + " >> stream\n");
    QByteArray chunk(int(4 * kMiB), Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(chunk.data()), chunk.size() / 4);
    for (qint64 left = padding; ok && left > 0; left -= chunk.size())
        ok = file.write(chunk.constData(), qMin<qint64>(left, chunk.size())) > 0;
    ok = ok && file.write("\nendstream endobj\n") > 0;
    const qint64 xref = file.pos();
    QByteArray table = "xref\n0 6\n0000000000 65535 f \n";
    for (qint64 offset : offsets)
        table += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    table += "trailer << /Size 6 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return ok && file.write(table) == table.size();
}

QByteArray fileHash(QIODevice *device)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray buffer(int(kMiB), Qt::Uninitialized);
    for (qint64 got; (got = device->read(buffer.data(), buffer.size())) > 0;)
        hash.addData(buffer.constData(), int(got));
    return hash.result();
}

QByteArray fileHash(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? fileHash(&file) : QByteArray();
}

/// The hash of an entry's (inflated) bytes, read piece by piece.
QByteArray entryHash(const QString &package, const QString &name)
{
    QuaZip zip(package);
    if (!zip.open(QuaZip::mdUnzip) || !zip.setCurrentFile(name, QuaZip::csSensitive))
        return QByteArray();
    QuaZipFile file(&zip);
    return file.open(QIODevice::ReadOnly) ? fileHash(&file) : QByteArray();
}

QJsonObject drawingOf(const QString &package)
{
    return QJsonDocument::fromJson(zipEntry(package, QStringLiteral("drawing.json"))).object();
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

/// A picture of `size` pixels encoded as `format`: cheap to hold, more
/// pixels than a picture may have once `size` passes the limits.
QByteArray encodedPicture(QSize size, const char *format)
{
    QImage image(size, QImage::Format_Mono);
    image.fill(0);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    return writer.write(image) ? bytes : QByteArray();
}

/// Saves `document` at `path`: on this thread, or as the lesson window's
/// background save does, from a snapshot on a worker thread.
bool saveLesson(Document &document, const QString &path, bool inBackground, QString *error)
{
    if (!inBackground)
        return document.save(path, QPixmap(), error);
    const DocumentSnapshot snapshot = document.snapshot();
    SaveReport report;
    bool ok = false;
    QThread *thread = QThread::create([&] { ok = Document::writeSnapshot(snapshot, path, QPixmap(), {}, &report); });
    thread->start();
    const bool finished = thread->wait(120000);
    delete thread;
    *error = report.error;
    return finished && ok;
}

template <typename T> std::shared_ptr<T> shapeOf(const Document &document, int page)
{
    const PagePtr p = document.pageAt(page);
    return p && !p->shapes().isEmpty() ? std::dynamic_pointer_cast<T>(p->shapes().first()) : nullptr;
}

} // namespace

class TestPackageMedia : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void largePdfStreamsAndSavesUnchanged();
    void refusedPicturesAreSavedUnchanged_data();
    void refusedPicturesAreSavedUnchanged();
    void goneLessonFileRefusesTheSave_data();
    void goneLessonFileRefusesTheSave();
    void refusedMediaAreKept_data();
    void refusedMediaAreKept();
    void aPlacedFileThatIsGoneKeepsItsSavedBytes_data();
    void aPlacedFileThatIsGoneKeepsItsSavedBytes();
    void refusedPicturesInsideShapesAreKept_data();
    void refusedPicturesInsideShapesAreKept();
    void encryptedEntriesKeepTheirFlag_data();
    void encryptedEntriesKeepTheirFlag();

private:
    /// A lesson of two pages, each with a photo larger than can be shown.
    QString lessonWithLargePhotos(const QString &name);

    QTemporaryDir m_dir;
};

void TestPackageMedia::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(makeTestVlcInstance());
}

void TestPackageMedia::cleanupTestCase()
{
    deleteTestVlcInstance();
}

void TestPackageMedia::largePdfStreamsAndSavesUnchanged()
{
    // Given a lesson holding a 300 MB book
    const QString book = m_dir.filePath(QStringLiteral("book.pdf"));
    QVERIFY(writeLargePdf(book, 300 * kMiB));
    const QString lesson = m_dir.filePath(QStringLiteral("book.klp"));
    {
        Document document;
        document.pageAt(0)->addShape(std::make_shared<PdfDocument>(book, nullptr));
        QString error;
        QVERIFY2(document.save(lesson, QPixmap(), &error), qPrintable(error));
    }
    const QByteArray original = fileHash(book);

    // When it is opened
    const qint64 before = residentBytes();
    QVERIFY(before > 0);
    Document opened;
    QString error;
    QStringList unshown;
    QVERIFY2(opened.load(lesson, &error, &unshown), qPrintable(error));
    const qint64 afterOpening = residentBytes();

    // Then its first page is drawn
    QVERIFY2(unshown.isEmpty(), qPrintable(unshown.join('\n')));
    auto pdf = shapeOf<PdfDocument>(opened, 0);
    QVERIFY(pdf && pdf->hasDocument());
    QCOMPARE(pdf->pageCount(), 1);
    const QImage page = pdf->pageImage();
    QVERIFY(!page.isNull());
    const QColor inSquare = page.pixelColor(page.width() * 200 / 595, page.height() * (842 - 200) / 842);
    QVERIFY2(inSquare.red() > 200 && inSquare.green() < 60, qPrintable(inSquare.name()));

    // When it is saved again
    const QString again = m_dir.filePath(QStringLiteral("book-again.klp"));
    QVERIFY2(opened.save(again, QPixmap(), &error), qPrintable(error));
    const qint64 afterSaving = residentBytes();

    // Then it cost disk, not memory, and the book is there byte for byte
    const qint64 growth = qMax(afterOpening, afterSaving) - before;
    QVERIFY2(growth < 64 * kMiB, qPrintable(QStringLiteral("resident memory grew by %1 MB").arg(growth / kMiB)));
    QCOMPARE(entryHash(again, QStringLiteral("pdf0.pdf")), original);
    for (const QString &file : {book, lesson, again})
        QFile::remove(file);
}

QString TestPackageMedia::lessonWithLargePhotos(const QString &name)
{
    // Made as a lesson saved elsewhere would hold them: the bytes as they came.
    Document document;
    document.appendNewPage();
    const QByteArray tooManyPixels = encodedPicture(QSize(9000, 9000), "PNG"); // 81 million pixels
    const QByteArray tooWide = encodedPicture(QSize(kMaxPictureSide + 100, 64), "JPG");
    if (tooManyPixels.isEmpty() || tooWide.isEmpty())
        return QString();
    document.pageAt(0)->addShape(std::make_shared<Image>(tooManyPixels, QStringLiteral("class.png"), nullptr));
    document.pageAt(1)->addShape(std::make_shared<Image>(tooWide, QStringLiteral("panorama.jpg"), nullptr));
    const QString path = m_dir.filePath(name);
    return document.save(path, QPixmap()) ? path : QString();
}

void TestPackageMedia::refusedPicturesAreSavedUnchanged_data()
{
    QTest::addColumn<bool>("inBackground");
    QTest::newRow("saved on the GUI thread") << false;
    QTest::newRow("saved in the background") << true;
}

void TestPackageMedia::refusedPicturesAreSavedUnchanged()
{
    QFETCH(bool, inBackground);
    // Given a lesson whose two photos are larger than can be shown
    const QString lesson = lessonWithLargePhotos(QStringLiteral("photos.klp"));
    QVERIFY(!lesson.isEmpty());
    const PackageSurgery::RawEntry first = PackageSurgery::rawEntry(lesson, QStringLiteral("image0.png"));
    const PackageSurgery::RawEntry second = PackageSurgery::rawEntry(lesson, QStringLiteral("image1.jpg"));
    QVERIFY(first.found && second.found);

    // When it is opened
    Document opened;
    QString error;
    QStringList unshown;
    QVERIFY2(opened.load(lesson, &error, &unshown), qPrintable(error));

    // Then both pictures are named, with their pages and the reason
    QCOMPARE(unshown.size(), 2);
    QVERIFY2(unshown.at(0).contains(QStringLiteral("page 1")) && unshown.at(0).contains(QStringLiteral("9000 × 9000")),
             qPrintable(unshown.at(0)));
    QVERIFY2(unshown.at(1).contains(QStringLiteral("page 2")) && unshown.at(1).contains(QStringLiteral("a side")),
             qPrintable(unshown.at(1)));
    auto photo = shapeOf<Image>(opened, 0);
    QVERIFY(photo && photo->picture().isNull());
    QVERIFY(photo->encodedData().isEmpty()); // kept in the file, not in memory

    // When it is saved
    const QString saved = m_dir.filePath(QStringLiteral("photos-saved.klp"));
    QVERIFY2(saveLesson(opened, saved, inBackground, &error), qPrintable(error));

    // Then both entries are the bytes the lesson had
    QCOMPARE(PackageSurgery::rawEntry(saved, QStringLiteral("image0.png")), first);
    QCOMPARE(PackageSurgery::rawEntry(saved, QStringLiteral("image1.jpg")), second);

    // And from now on they are kept in the saved file: the first may go
    QVERIFY(QFile::remove(lesson));
    const QString later = m_dir.filePath(QStringLiteral("photos-later.klp"));
    QVERIFY2(saveLesson(opened, later, inBackground, &error), qPrintable(error));
    QCOMPARE(PackageSurgery::rawEntry(later, QStringLiteral("image0.png")), first);
    QCOMPARE(PackageSurgery::rawEntry(later, QStringLiteral("image1.jpg")), second);
}

void TestPackageMedia::goneLessonFileRefusesTheSave_data()
{
    QTest::addColumn<bool>("inBackground");
    QTest::newRow("saved on the GUI thread") << false;
    QTest::newRow("saved in the background") << true;
}

void TestPackageMedia::goneLessonFileRefusesTheSave()
{
    QFETCH(bool, inBackground);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString lesson = lessonWithLargePhotos(QStringLiteral("moved.klp"));
    QVERIFY(!lesson.isEmpty());
    Document opened;
    QString error;
    QVERIFY2(opened.load(lesson, &error), qPrintable(error));

    // Given the lesson file is deleted while the lesson is open
    QVERIFY(QFile::remove(lesson));
    const QString target = folder.filePath(QStringLiteral("target.klp"));
    const QByteArray previous("the previous lesson");
    QVERIFY(writeFile(target, previous));

    // When it is saved
    QVERIFY(!saveLesson(opened, target, inBackground, &error));

    // Then the teacher reads why, and the target is as it was
    QVERIFY2(error.contains(QDir::toNativeSeparators(lesson)) && error.contains(QStringLiteral("is gone"))
                 && error.contains(QStringLiteral("image")),
             qPrintable(error));
    QCOMPARE(fileBytes(target), previous);
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("target.klp")});
}

void TestPackageMedia::refusedMediaAreKept_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("harm"); // "damage": checksum fails; "bomb": a zip bomb in its place
    QTest::addColumn<QString>("reason");

    QTest::newRow("PDF, damaged") << "pdf" << "pdf0.pdf" << "damage" << "checksum";
    QTest::newRow("PDF, a zip bomb") << "pdf" << "pdf0.pdf" << "bomb" << "zip bomb";
    QTest::newRow("video, damaged") << "video" << "video0.mp4" << "damage" << "checksum";
    QTest::newRow("sound, a zip bomb") << "audio" << "audio0.ogg" << "bomb" << "zip bomb";
    QTest::newRow("picture, damaged") << "image" << "image0.png" << "damage" << "checksum";
}

void TestPackageMedia::refusedMediaAreKept()
{
    QFETCH(QString, kind);
    QFETCH(QString, entry);
    QFETCH(QString, harm);
    QFETCH(QString, reason);

    // Given a lesson whose media entry is harmed after it was saved
    QByteArray media(int(2 * kMiB), Qt::Uninitialized);
    QRandomGenerator(11).fillRange(reinterpret_cast<quint32 *>(media.data()), media.size() / 4);
    ShapePtr shape;
    if (kind == QLatin1String("pdf")) {
        const QString file = m_dir.filePath(QStringLiteral("sheet.pdf"));
        QVERIFY(writePdf(file, {a4()}));
        shape = std::make_shared<PdfDocument>(file, nullptr);
    } else if (kind == QLatin1String("image")) {
        shape = std::make_shared<Image>(encodedPicture(QSize(400, 300), "PNG"), QStringLiteral("a.png"), nullptr);
    } else {
        const QString file = m_dir.filePath(kind == QLatin1String("video") ? QStringLiteral("clip.mp4")
                                                                           : QStringLiteral("tone.ogg"));
        QVERIFY(writeFile(file, media));
        if (kind == QLatin1String("video"))
            shape = std::make_shared<Video>(file);
        else
            shape = std::make_shared<Audio>(file);
    }
    const QString lesson = m_dir.filePath(QStringLiteral("harmed-%1.klp").arg(QTest::currentDataTag()));
    {
        Document document;
        document.pageAt(0)->addShape(shape);
        QVERIFY(document.save(lesson, QPixmap()));
    }
    if (harm == QLatin1String("damage"))
        QVERIFY(PackageSurgery::damageEntry(lesson, entry));
    else
        QVERIFY(PackageSurgery::replaceEntry(lesson, entry, QByteArray(int(40 * kMiB), '\0'), 9));
    const PackageSurgery::RawEntry harmed = PackageSurgery::rawEntry(lesson, entry);
    QVERIFY(harmed.found);

    for (int round = 0; round < 2; ++round) {
        // When it is opened
        Document opened;
        QString error;
        QStringList unshown;
        if (kind == QLatin1String("pdf"))
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot be shown")));
        QVERIFY2(opened.load(lesson, &error, &unshown), qPrintable(error));

        // Then the teacher learns what and why
        QCOMPARE(unshown.size(), 1);
        QVERIFY2(unshown.first().contains(reason) && unshown.first().contains(QStringLiteral("page 1")),
                 qPrintable(unshown.first()));
        if (auto pdf = shapeOf<PdfDocument>(opened, 0)) {
            QVERIFY(!pdf->hasDocument());
            QVERIFY(!pdf->errorText().isEmpty());
        }

        // When it is saved, and opened and saved again
        const QString saved = m_dir.filePath(QStringLiteral("kept-%1-%2.klp").arg(QTest::currentDataTag()).arg(round));
        QVERIFY2(opened.save(saved, QPixmap(), &error), qPrintable(error));

        // Then the entry is the lesson's own, unchanged
        QCOMPARE(PackageSurgery::rawEntry(saved, entry), harmed);
        QVERIFY(QFile::remove(lesson));
        QVERIFY(QFile::rename(saved, lesson));
    }
}

void TestPackageMedia::aPlacedFileThatIsGoneKeepsItsSavedBytes_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("inBackground");
    QTest::newRow("video") << "video" << "video0.mp4" << false;
    QTest::newRow("video, saved in the background") << "video" << "video0.mp4" << true;
    QTest::newRow("sound") << "audio" << "audio0.ogg" << false;
    QTest::newRow("PDF") << "pdf" << "pdf0.pdf" << false;
    QTest::newRow("PDF, saved in the background") << "pdf" << "pdf0.pdf" << true;
}

void TestPackageMedia::aPlacedFileThatIsGoneKeepsItsSavedBytes()
{
    QFETCH(QString, kind);
    QFETCH(QString, entry);
    QFETCH(bool, inBackground);
    // Given a file placed on a page and saved with the lesson
    QTemporaryDir sources;
    QString file;
    ShapePtr shape;
    if (kind == QLatin1String("pdf")) {
        file = sources.filePath(QStringLiteral("placed.pdf"));
        QVERIFY(writePdf(file, {a4()}));
        shape = std::make_shared<PdfDocument>(file, nullptr);
    } else {
        QByteArray media(int(kMiB), Qt::Uninitialized);
        QRandomGenerator(17).fillRange(reinterpret_cast<quint32 *>(media.data()), media.size() / 4);
        file = sources.filePath(kind == QLatin1String("video") ? QStringLiteral("placed.mp4")
                                                               : QStringLiteral("placed.ogg"));
        QVERIFY(writeFile(file, media));
        if (kind == QLatin1String("video"))
            shape = std::make_shared<Video>(file);
        else
            shape = std::make_shared<Audio>(file);
    }
    const QByteArray bytes = fileBytes(file);
    Document document;
    document.pageAt(0)->addShape(shape);
    const QString lesson = m_dir.filePath(QStringLiteral("placed-%1.klp").arg(QTest::currentDataTag()));
    QString error;
    QVERIFY2(saveLesson(document, lesson, inBackground, &error), qPrintable(error));
    QCOMPARE(entryHash(lesson, entry), fileHash(file));

    // When the file is gone and the lesson is saved again, over itself and
    // elsewhere
    QVERIFY(QFile::remove(file));
    const DocumentSnapshot again = document.snapshot();
    SaveReport report;
    QVERIFY2(Document::writeSnapshot(again, lesson, QPixmap(), {}, &report), qPrintable(report.error));
    const QString elsewhere = m_dir.filePath(QStringLiteral("placed-elsewhere-%1.klp").arg(QTest::currentDataTag()));
    QVERIFY2(saveLesson(document, elsewhere, inBackground, &error), qPrintable(error));

    // Then both hold the bytes the lesson had, and nothing was missing
    QVERIFY(report.warnings.isEmpty());
    QCOMPARE(zipEntry(lesson, entry), bytes);
    QCOMPARE(zipEntry(elsewhere, entry), bytes);
    Document reopened;
    QVERIFY2(reopened.load(elsewhere, &error), qPrintable(error));
    if (auto pdf = shapeOf<PdfDocument>(reopened, 0))
        QVERIFY(pdf->hasDocument());
}

void TestPackageMedia::refusedPicturesInsideShapesAreKept_data()
{
    QTest::addColumn<QString>("kind");
    // How the shape's JSON names its picture entry.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("harm"); // the entry's new bytes; empty: damaged
    QTest::newRow("sound's thumbnail, no picture") << "audio" << "thumbnail" << QByteArray("no picture at all");
    QTest::newRow("sound's thumbnail, damaged") << "audio" << "thumbnail" << QByteArray();
    QTest::newRow("web page card's picture, no picture") << "web" << "thumbnail" << QByteArray("no picture");
    QTest::newRow("video bookmark's frame, damaged") << "bookmark" << "bookmarks/0/frame" << QByteArray();
    QTest::newRow("video bookmark's annotated frame, no picture")
        << "bookmark" << "bookmarks/0/annotatedFrame" << QByteArray("not a frame");
}

void TestPackageMedia::refusedPicturesInsideShapesAreKept()
{
    QFETCH(QString, kind);
    QFETCH(QString, key);
    QFETCH(QByteArray, harm);
    QImage picture(320, 200, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QPixmap pixmap = QPixmap::fromImage(picture);
    ShapePtr shape;
    if (kind == QLatin1String("audio")) {
        const QString file = m_dir.filePath(QStringLiteral("thumbnailed.ogg"));
        QVERIFY(writeFile(file, QByteArray(4096, 'a')));
        auto audio = std::make_shared<Audio>(file);
        audio->thumbnail() = pixmap;
        shape = audio;
    } else if (kind == QLatin1String("web")) {
        auto card = std::make_shared<WebPageSummary>(nullptr);
        card->setThumbnail(pixmap);
        shape = card;
    } else {
        const QString file = m_dir.filePath(QStringLiteral("bookmarked.mp4"));
        QVERIFY(writeFile(file, QByteArray(4096, 'v')));
        auto video = std::make_shared<Video>(file);
        VideoBookmark bookmark;
        bookmark.time = 1000;
        bookmark.frame = pixmap;
        bookmark.annotatedFrame = pixmap;
        VideoBookmarks bookmarks;
        bookmarks.insert(bookmark.time, bookmark);
        video->applyBookmarkState(bookmarks, {}, -1);
        shape = video;
    }
    // The entry a shape's JSON names under `key` ("a/0/b": through arrays).
    const auto entryOf = [&key](const QString &package) {
        QJsonValue value = drawingOf(package).value(QStringLiteral("pages")).toArray().at(0).toObject()
                               .value(QStringLiteral("shapes")).toArray().at(0);
        for (const QString &part : key.split(QLatin1Char('/'))) {
            bool index = false;
            const int n = part.toInt(&index);
            value = index ? value.toArray().at(n) : value.toObject().value(part);
        }
        return value.toString();
    };
    const QString lesson = m_dir.filePath(QStringLiteral("inner-%1.klp").arg(QTest::currentDataTag()));
    {
        Document document;
        document.pageAt(0)->addShape(shape);
        QVERIFY(document.save(lesson, QPixmap()));
    }
    const QString entry = entryOf(lesson);
    QVERIFY2(entry.startsWith(QStringLiteral("image")), qPrintable(entry));
    if (harm.isEmpty())
        QVERIFY(PackageSurgery::damageEntry(lesson, entry));
    else
        QVERIFY(PackageSurgery::replaceEntry(lesson, entry, harm, 0));
    const PackageSurgery::RawEntry harmed = PackageSurgery::rawEntry(lesson, entry);

    for (int round = 0; round < 2; ++round) {
        Document opened;
        QString error;
        QVERIFY2(opened.load(lesson, &error), qPrintable(error));
        const QString saved = m_dir.filePath(QStringLiteral("inner-kept-%1-%2.klp").arg(QTest::currentDataTag()).arg(round));
        QVERIFY2(opened.save(saved, QPixmap(), &error), qPrintable(error));
        // The picture the lesson could not show is still the lesson's, as it was
        const QString keptAs = entryOf(saved);
        QVERIFY(!keptAs.isEmpty());
        PackageSurgery::RawEntry copy = PackageSurgery::rawEntry(saved, keptAs);
        QCOMPARE(copy, harmed);
        QVERIFY(QFile::remove(lesson));
        QVERIFY(QFile::rename(saved, lesson));
    }
}

void TestPackageMedia::encryptedEntriesKeepTheirFlag_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("entry");
    QTest::newRow("PDF") << "pdf" << "pdf0.pdf";
    QTest::newRow("video") << "video" << "video0.mp4";
    QTest::newRow("picture") << "image" << "image0.png";
}

void TestPackageMedia::encryptedEntriesKeepTheirFlag()
{
    QFETCH(QString, kind);
    QFETCH(QString, entry);
    // Given a lesson whose media entry a zip tool encrypted
    QByteArray media(int(kMiB), Qt::Uninitialized);
    QRandomGenerator(5).fillRange(reinterpret_cast<quint32 *>(media.data()), media.size() / 4);
    ShapePtr shape;
    if (kind == QLatin1String("pdf")) {
        const QString file = m_dir.filePath(QStringLiteral("locked.pdf"));
        QVERIFY(writePdf(file, {a4()}));
        media = fileBytes(file);
        shape = std::make_shared<PdfDocument>(file, nullptr);
    } else if (kind == QLatin1String("image")) {
        media = encodedPicture(QSize(400, 300), "PNG");
        shape = std::make_shared<Image>(media, QStringLiteral("a.png"), nullptr);
    } else {
        const QString file = m_dir.filePath(QStringLiteral("locked.mp4"));
        QVERIFY(writeFile(file, media));
        shape = std::make_shared<Video>(file);
    }
    const QString lesson = m_dir.filePath(QStringLiteral("encrypted-%1.klp").arg(kind));
    {
        Document document;
        document.pageAt(0)->addShape(shape);
        QVERIFY(document.save(lesson, QPixmap()));
    }
    QVERIFY(PackageSurgery::encryptEntry(lesson, entry, "secret"));
    QVERIFY(PackageSurgery::entryFlags(lesson, entry) & 1);
    QCOMPARE(PackageSurgery::decryptedEntry(lesson, entry, "secret"), media);
    const PackageSurgery::RawEntry encrypted = PackageSurgery::rawEntry(lesson, entry);

    for (int round = 0; round < 2; ++round) {
        // When it is opened (the reader refuses it) and saved
        Document opened;
        QString error;
        QStringList unshown;
        if (kind == QLatin1String("pdf"))
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot be shown")));
        QVERIFY2(opened.load(lesson, &error, &unshown), qPrintable(error));
        QCOMPARE(unshown.size(), 1);
        const QString saved = m_dir.filePath(QStringLiteral("still-encrypted-%1-%2.klp").arg(kind).arg(round));
        QVERIFY2(opened.save(saved, QPixmap(), &error), qPrintable(error));

        // Then the entry is still marked encrypted, its bytes unchanged, and
        // the password still opens it
        QVERIFY(PackageSurgery::entryFlags(saved, entry) & 1);
        QCOMPARE(PackageSurgery::rawEntry(saved, entry), encrypted);
        QCOMPARE(PackageSurgery::decryptedEntry(saved, entry, "secret"), media);
        QVERIFY(QFile::remove(lesson));
        QVERIFY(QFile::rename(saved, lesson));
    }
}

QTEST_MAIN(TestPackageMedia)
#include "TestPackageMedia.moc"
