#include "document/ArchiveContext.h"
#include "document/ArchiveImages.h"
#include "document/BackgroundCommand.h"
#include "document/Document.h"
#include "document/Page.h"
#include "document/PictureDecoding.h"
#include "document/PixmapBase64.h"
#include "tests/PackageSurgery.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <quazip/quazip.h>

#include <zlib.h>

namespace {

QPixmap testPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height, QColor(200, 30, 40));
    painter.fillRect(width / 2, 0, width - width / 2, height / 2, QColor(10, 90, 250, 128));
    painter.end();
    return QPixmap::fromImage(image);
}

QImage pixels(const QPixmap &picture)
{
    return picture.toImage().convertToFormat(QImage::Format_ARGB32);
}

QByteArray pngChunk(const char *type, const QByteArray &body)
{
    QByteArray chunk;
    const quint32 size = quint32(body.size());
    chunk.append(char(size >> 24)).append(char(size >> 16)).append(char(size >> 8)).append(char(size));
    const QByteArray typed = QByteArray(type) + body;
    chunk.append(typed);
    const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(typed.constData()), uInt(typed.size())));
    chunk.append(char(crc >> 24)).append(char(crc >> 16)).append(char(crc >> 8)).append(char(crc));
    return chunk;
}

// A PNG header that declares a picture of width x height and holds no pixels.
QByteArray pngDeclaring(quint32 width, quint32 height)
{
    QByteArray header;
    for (quint32 v : {width, height})
        header.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
    header.append(char(8)).append(char(6)).append(char(0)).append(char(0)).append(char(0));
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IEND", {});
}

QByteArray encoded(const QPixmap &picture, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format);
    return bytes;
}

QJsonObject drawingOf(const QString &package)
{
    return QJsonDocument::fromJson(PackageSurgery::entryBytes(package, QStringLiteral("drawing.json"))).object();
}

/// The entry that names the lesson's background picture (`page` < 0) or
/// that of the page at `page`; empty when the lesson names none.
QString backgroundEntry(const QString &package, int page)
{
    const QJsonObject lesson = drawingOf(package);
    const QJsonObject owner =
        page < 0 ? lesson : lesson.value(QStringLiteral("pages")).toArray().at(page).toObject();
    return owner.value(QStringLiteral("backgroundImage")).toString();
}

} // namespace

/// Pictures in lesson packages and as Base64 text.
class TestPackagePictures : public QObject
{
    Q_OBJECT

private slots:
    void archiveImagesCountOnAndReadBack();
    void unreadablePictureEntriesGiveNoPicture_data();
    void unreadablePictureEntriesGiveNoPicture();
    void nothingIsWrittenOrReadWithoutAnOperation();
    void refusedBackgroundPicturesAreKept_data();
    void refusedBackgroundPicturesAreKept();
    void base64RoundTrip_data();
    void base64RoundTrip();
    void base64NullCases_data();
    void base64NullCases();
};

void TestPackagePictures::archiveImagesCountOnAndReadBack()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pictures.klp"));
    const QPixmap picture = testPicture(40, 30);
    {
        QuaZip zip(path);
        QVERIFY(zip.open(QuaZip::mdCreate));
        ArchiveContext::Operation save(ArchiveContext::Mode::Writing, &zip);
        // Two picture shapes of this save took image0 and image1 before.
        save.context()->imageEntryCount = 2;
        QCOMPARE(writeArchiveImage(save.context(), picture), QStringLiteral("image2.png"));
        QCOMPARE(writeArchiveImage(save.context(), QPixmap()), QStringLiteral("image3.png"));
        QCOMPARE(save.context()->imageEntryCount, 4);
        QVERIFY(!save.context()->failed());
        zip.close();
        QCOMPARE(zip.getZipError(), ZIP_OK);
    }

    QuaZip zip(path);
    QVERIFY(zip.open(QuaZip::mdUnzip));
    QStringList names = zip.getFileNameList();
    names.sort();
    QCOMPARE(names, (QStringList{"image2.png", "image3.png"}));
    ArchiveContext::Operation load(ArchiveContext::Mode::Reading, &zip);
    QPixmap read;
    readArchiveImage(load.context(), read, QJsonValue(QStringLiteral("image2.png")));
    QCOMPARE(pixels(read), pixels(picture));
    // The null picture's entry is there, empty, and gives no picture back.
    read = picture;
    readArchiveImage(load.context(), read, QJsonValue(QStringLiteral("image3.png")));
    QVERIFY(read.isNull());
}

void TestPackagePictures::unreadablePictureEntriesGiveNoPicture_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QJsonValue>("name");
    const QJsonValue entry(QStringLiteral("image0.png"));
    QTest::newRow("missing entry") << QByteArray() << QJsonValue(QStringLiteral("image7.png"));
    QTest::newRow("name is not a string") << encoded(testPicture(4, 4), "PNG") << QJsonValue(0);
    QTest::newRow("not a picture") << QByteArray("garbage, not a PNG") << entry;
    QTest::newRow("picture that is not PNG") << encoded(testPicture(4, 4), "BMP") << entry;
    QTest::newRow("truncated PNG") << encoded(testPicture(64, 64), "PNG").left(60) << entry;
    QTest::newRow("declares a gigantic size") << pngDeclaring(100000, 100000) << entry;
    QTest::newRow("wider than the limit") << encoded(testPicture(kMaxPictureSide + 1, 1), "PNG") << entry;
}

void TestPackagePictures::unreadablePictureEntriesGiveNoPicture()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QJsonValue, name);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("broken.klp"));
    {
        QuaZip zip(path);
        QVERIFY(zip.open(QuaZip::mdCreate));
        ArchiveContext::Operation save(ArchiveContext::Mode::Writing, &zip);
        QVERIFY(save.context()->writeEntry(QStringLiteral("image0.png"), bytes, 0));
        zip.close();
    }
    QuaZip zip(path);
    QVERIFY(zip.open(QuaZip::mdUnzip));
    ArchiveContext::Operation load(ArchiveContext::Mode::Reading, &zip);
    QPixmap read = testPicture(2, 2);
    readArchiveImage(load.context(), read, name);
    QVERIFY(read.isNull());
}

void TestPackagePictures::nothingIsWrittenOrReadWithoutAnOperation()
{
    QCOMPARE(writeArchiveImage(nullptr, testPicture(4, 4)), QString());
    QPixmap read = testPicture(2, 2);
    readArchiveImage(nullptr, read, QJsonValue(QStringLiteral("image0.png")));
    QVERIFY(read.isNull());
}

void TestPackagePictures::refusedBackgroundPicturesAreKept_data()
{
    QTest::addColumn<bool>("lessonWide"); // the lesson's background, else the first page's own
    QTest::addColumn<QByteArray>("harm"); // the entry's new bytes; empty: damaged
    QTest::addColumn<int>("level");       // how the new bytes are packed
    // Inflates a thousand times over its packed size, beyond the floor.
    const QByteArray bomb(int(ArchiveContext::kInflationFloor) + 1024 * 1024, '\0');
    QTest::newRow("page background, not a picture") << false << QByteArray("no picture at all") << 0;
    QTest::newRow("page background, damaged") << false << QByteArray() << 0;
    QTest::newRow("page background, declares a gigantic size") << false << pngDeclaring(100000, 100000) << 0;
    QTest::newRow("page background, zip bomb") << false << bomb << 9;
    QTest::newRow("lesson background, a picture that is not PNG") << true << encoded(testPicture(4, 4), "BMP") << 0;
    QTest::newRow("lesson background, damaged") << true << QByteArray() << 0;
    QTest::newRow("lesson background, zip bomb") << true << bomb << 9;
}

void TestPackagePictures::refusedBackgroundPicturesAreKept()
{
    QFETCH(bool, lessonWide);
    QFETCH(QByteArray, harm);
    QFETCH(int, level);
    const int owner = lessonWide ? -1 : 0;
    QTemporaryDir dir;
    // Given a lesson whose background picture entry its reader refuses
    const QString lesson = dir.filePath(QStringLiteral("background.klp"));
    {
        Document document;
        if (lessonWide)
            document.setBackgroundImage(testPicture(40, 30));
        else
            document.pageAt(0)->setBackgroundImage(testPicture(40, 30));
        QVERIFY(document.save(lesson, QPixmap()));
    }
    const QString entry = backgroundEntry(lesson, owner);
    QCOMPARE(entry, QStringLiteral("image0.png"));
    if (harm.isEmpty())
        QVERIFY(PackageSurgery::damageEntry(lesson, entry));
    else
        QVERIFY(PackageSurgery::replaceEntry(lesson, entry, harm, level));
    const PackageSurgery::RawEntry harmed = PackageSurgery::rawEntry(lesson, entry);
    QVERIFY(harmed.found);

    // When it is opened, changed elsewhere (a new page, then a duplicate of
    // the first page) and saved, twice over
    QString error;
    for (int round = 0; round < 2; ++round) {
        Document opened;
        QStringList unshown;
        QVERIFY2(opened.load(lesson, &error, &unshown), qPrintable(error));
        QVERIFY(lessonWide ? opened.backgroundImage().isNull() : opened.pageAt(0)->backgroundImage().isNull());
        // and the teacher is told which picture could not be shown
        QCOMPARE(unshown.size(), 1);
        QVERIFY2(unshown.first().startsWith(lessonWide ? QStringLiteral("The lesson’s background picture: ")
                                                       : QStringLiteral("The background picture on page 1: ")),
                 qPrintable(unshown.first()));
        opened.appendPage(round == 0 ? std::make_shared<Page>(&opened) : opened.pageAt(0)->clone());
        const QString saved = dir.filePath(QStringLiteral("saved-%1.klp").arg(round));
        QVERIFY2(opened.save(saved, QPixmap(), &error), qPrintable(error));
        // Then the picture it could not show is still the lesson's, as it was
        QCOMPARE(PackageSurgery::rawEntry(saved, backgroundEntry(saved, owner)), harmed);
        if (round == 1 && !lessonWide) {
            const QString copied = backgroundEntry(saved, opened.pageCount() - 1);
            QVERIFY(copied != backgroundEntry(saved, owner));
            QCOMPARE(PackageSurgery::rawEntry(saved, copied), harmed);
        }
        QVERIFY(QFile::remove(lesson));
        QVERIFY(QFile::rename(saved, lesson));
    }

    // A new background replaces it; undoing that brings it back, redoing
    // replaces it again
    Document opened;
    QVERIFY2(opened.load(lesson, &error), qPrintable(error));
    const PagePtr page = opened.pageAt(0);
    auto command = std::make_shared<BackgroundCommand>(page, &opened);
    const QPixmap fresh = testPicture(12, 10);
    if (lessonWide) {
        command->setAllPages(true);
        opened.setBackgroundImage(fresh);
    } else {
        page->setBackgroundImage(fresh);
    }
    command->finish();
    opened.push(command);
    const QString step = dir.filePath(QStringLiteral("step.klp"));
    const auto savedPicture = [&]() {
        return opened.save(step, QPixmap(), &error)
            ? decodePictureBytes(PackageSurgery::entryBytes(step, backgroundEntry(step, owner)), "PNG")
            : QImage();
    };
    QCOMPARE(savedPicture().convertToFormat(QImage::Format_ARGB32), pixels(fresh));
    opened.undo();
    QVERIFY2(opened.save(step, QPixmap(), &error), qPrintable(error));
    QCOMPARE(PackageSurgery::rawEntry(step, backgroundEntry(step, owner)), harmed);
    opened.redo();
    QCOMPARE(savedPicture().convertToFormat(QImage::Format_ARGB32), pixels(fresh));
}

void TestPackagePictures::base64RoundTrip_data()
{
    QTest::addColumn<QPixmap>("picture");
    QTest::newRow("opaque and translucent pixels") << testPicture(33, 17);
    QTest::newRow("one pixel") << testPicture(1, 1);
}

void TestPackagePictures::base64RoundTrip()
{
    QFETCH(QPixmap, picture);
    const QString text = encodePixmapBase64(picture);
    QVERIFY(!text.isEmpty());
    // Standard alphabet with padding: what QByteArray writes by default.
    QCOMPARE(text.toLatin1(), encoded(picture, "PNG").toBase64());
    QCOMPARE(pixels(decodePixmapBase64(text)), pixels(picture));
}

void TestPackagePictures::base64NullCases_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("decodes");
    QTest::newRow("empty text") << QString() << false;
    QTest::newRow("not Base64") << "%%% ###" << false;
    QTest::newRow("Base64 of no picture") << QString::fromLatin1(QByteArray("hello").toBase64()) << false;
    QTest::newRow("declares a gigantic size")
        << QString::fromLatin1(pngDeclaring(100000, 100000).toBase64()) << false;
    QTest::newRow("broken PNG")
        << QString::fromLatin1(QByteArray("\x89PNG\r\n\x1a\n broken").toBase64()) << false;
    // Files written elsewhere may hold other formats; the data tells which.
    QTest::newRow("JPEG detected from the data")
        << QString::fromLatin1(encoded(testPicture(8, 8), "JPG").toBase64()) << true;
    QTest::newRow("BMP detected from the data")
        << QString::fromLatin1(encoded(testPicture(3, 2), "BMP").toBase64()) << true;
}

void TestPackagePictures::base64NullCases()
{
    QFETCH(QString, text);
    QFETCH(bool, decodes);
    QCOMPARE(!decodePixmapBase64(text).isNull(), decodes);
    QCOMPARE(encodePixmapBase64(QPixmap()), QString());
}

QTEST_MAIN(TestPackagePictures)
#include "TestPackagePictures.moc"
