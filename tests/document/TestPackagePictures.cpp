#include "document/ArchiveContext.h"
#include "document/ArchiveImages.h"
#include "document/PictureDecoding.h"
#include "document/PixmapBase64.h"

#include <QBuffer>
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
