#include "document/ArchiveContext.h"
#include "document/ArchiveImages.h"
#include "document/Document.h"
#include "document/LegacyContentItem.h"
#include "document/Page.h"
#include "shapes/media/Image.h"
#include "tests/PeerCheck.h"
#include "tests/shapes/media/MediaFixtures.h"
#include "ui/Utilities.h"

#include <QtTest>

#include <QBuffer>
#include <QJsonObject>
#include <QMovie>
#include <QProcess>
#include <QTemporaryDir>

using namespace media_test;

namespace {

QPixmap twoColours(QSize size = QSize(40, 20))
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::red);
    for (int y = 0; y < size.height(); ++y)
        for (int x = size.width() / 2; x < size.width(); ++x)
            image.setPixelColor(x, y, Qt::blue);
    return QPixmap::fromImage(image);
}

QByteArray encoded(const QPixmap &pixmap, const char *format)
{
    return pixmapToBytes(pixmap, format);
}

/// A picture shape on the first page of `document`.
std::shared_ptr<Image> place(Document &document, std::shared_ptr<Image> image)
{
    document.pageAt(0)->addShape(image);
    return image;
}

std::shared_ptr<Image> loadedImage(Document &document, int index)
{
    return std::dynamic_pointer_cast<Image>(document.pageAt(0)->shapes().value(index));
}

/// Saves a page shape whose save writes one picture through
/// writeArchiveImage, to prove that the entry number is shared.
class ThumbnailShape : public Image
{
public:
    ThumbnailShape()
        : Image(QPixmap(), static_cast<QObject *>(nullptr))
    {
    }
    bool storesPicture() const override { return false; }
    ShapePtr clone(bool) override { return std::make_shared<ThumbnailShape>(); }
    QString typeName() const override { return QStringLiteral("image"); }
    void save(QJsonObject &json) override
    {
        Image::save(json);
        json.insert(QStringLiteral("thumb"), writeArchiveImage(twoColours(QSize(8, 8))));
    }
};

QString makeGif(const QString &folder)
{
    const QString path = folder + QStringLiteral("/moving.gif");
    QProcess convert;
    convert.start(QStringLiteral("convert"), {QStringLiteral("-delay"), QStringLiteral("5"), QStringLiteral("-size"),
                                              QStringLiteral("30x20"), QStringLiteral("xc:red"),
                                              QStringLiteral("xc:lime"), QStringLiteral("xc:blue"), path});
    if (!convert.waitForFinished(30000) || convert.exitCode() != 0)
        return QString();
    return path;
}

} // namespace

class TestImage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void entriesShareOneNumberAndKeepBytes();
    void pngUnderAJpegName();
    void formatOfSources_data();
    void formatOfSources();
    void animatedPictures();
    void eraseClearsPixelsInACopy();
    void scaleToFit();
    void flippedPixmapIsMirrored();
    void tinyFramePaintsNothing();
    void legacyRecordKeepsItsBytes();

private:
    QTemporaryDir m_dir;
};

void TestImage::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void TestImage::entriesShareOneNumberAndKeepBytes()
{
    const QByteArray jpeg = encoded(twoColours(QSize(64, 48)), "JPG");
    QVERIFY(!jpeg.isEmpty());
    const QString jpegPath = m_dir.filePath(QStringLiteral("photo.jpg"));
    {
        QFile file(jpegPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(jpeg);
    }

    Document document;
    place(document, std::make_shared<Image>(jpegPath, false, nullptr));
    document.pageAt(0)->addShape(std::make_shared<ThumbnailShape>());
    place(document, std::make_shared<Image>(twoColours(), static_cast<QObject *>(nullptr)));

    const QString path = m_dir.filePath(QStringLiteral("numbers.klp"));
    for (int round = 0; round < 2; ++round) { // every save starts again at 0
        QString error;
        auto loaded = saveAndLoad(document, path, &error);
        QVERIFY2(loaded, qPrintable(error));
        const QStringList names = zipNames(path);
        QVERIFY2(names.contains(QStringLiteral("image0.jpg")), qPrintable(names.join(' ')));
        QVERIFY(names.contains(QStringLiteral("image1.png")));
        QVERIFY(names.contains(QStringLiteral("image2.png")));
        QVERIFY(!names.contains(QStringLiteral("image3.png")));
        QCOMPARE(zipEntry(path, QStringLiteral("image0.jpg")), jpeg);
        // The pixmap-only picture is stored as PNG.
        QVERIFY(zipEntry(path, QStringLiteral("image2.png")).startsWith("\x89PNG"));
        for (const auto &entry : zipEntries(path)) {
            if (entry.first.startsWith(QLatin1String("image")))
                QVERIFY(entry.second); // stored, not compressed
        }

        auto photo = loadedImage(*loaded, 0);
        QVERIFY(photo);
        QCOMPARE(photo->format(), QStringLiteral("JPG"));
        QCOMPARE(photo->encodedData(), jpeg);
        QCOMPARE(photo->picture().size(), QSize(64, 48));
        // Loaded and saved again: still byte for byte.
        const QString again = m_dir.filePath(QStringLiteral("again.klp"));
        QVERIFY(loaded->save(again, QPixmap()));
        QCOMPARE(zipEntry(again, QStringLiteral("image0.jpg")), jpeg);
    }
}

void TestImage::pngUnderAJpegName()
{
    // A picture that names a JPEG source but carries no bytes is stored as
    // PNG, under ".png".
    Document document;
    place(document, std::make_shared<Image>(twoColours(), nullptr, QByteArray(), QStringLiteral("camera.jpg")));
    const QString path = m_dir.filePath(QStringLiteral("pngjpg.klp"));
    QString error;
    auto loaded = saveAndLoad(document, path, &error);
    QVERIFY2(loaded, qPrintable(error));
    QVERIFY(zipNames(path).contains(QStringLiteral("image0.png")));
    auto image = loadedImage(*loaded, 0);
    QVERIFY(image);
    QCOMPARE(image->picture().size(), QSize(40, 20));
    QCOMPARE(image->picture().toImage().pixelColor(35, 10), QColor(Qt::blue));

    // A lesson written by an older version: PNG bytes under "image0.jpg".
    Document old;
    place(old, std::make_shared<Image>(twoColours(), nullptr, encoded(twoColours(), "PNG"),
                                       QStringLiteral("old.jpg")));
    const QString oldPath = m_dir.filePath(QStringLiteral("old.klp"));
    QVERIFY(old.save(oldPath, QPixmap()));
    QVERIFY(zipNames(oldPath).contains(QStringLiteral("image0.jpg")));
    Document reopened;
    QVERIFY(reopened.load(oldPath));
    auto kept = loadedImage(reopened, 0);
    QVERIFY(kept);
    QCOMPARE(kept->picture().size(), QSize(40, 20));
}

void TestImage::formatOfSources_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("entrySuffix");

    QTest::newRow("query left out") << "http://127.0.0.1/pic.png?x=1" << "PNG" << "png";
    QTest::newRow("host is no suffix") << "http://example.com/pic" << "" << "png";
    QTest::newRow("bare host is no suffix") << "example.com/pic" << "" << "png";
    QTest::newRow("upper-case suffix") << "http://a.b/c.JPG" << "JPG" << "jpg";
    QTest::newRow("path in a suffix") << "x.png/../../evil" << "" << "png";
    QTest::newRow("too long") << "x.abcdefghijk" << "" << "png";
}

void TestImage::formatOfSources()
{
    QFETCH(QString, source);
    QFETCH(QString, format);
    QFETCH(QString, entrySuffix);
    QCOMPARE(Image::formatOf(source), format);

    const QPixmap picture = twoColours();
    Document document;
    place(document, std::make_shared<Image>(picture, nullptr, encoded(picture, "PNG"), source));
    const QString path = m_dir.filePath(QStringLiteral("suffix.klp"));
    QVERIFY(document.save(path, QPixmap()));
    QVERIFY2(zipNames(path).contains(QStringLiteral("image0.") + entrySuffix), qPrintable(zipNames(path).join(' ')));
}

void TestImage::animatedPictures()
{
    KL_REQUIRE_PEER(PeerCheck::programExists(QStringLiteral("/usr/bin/convert")), "ImageMagick convert");
    const QString gif = makeGif(m_dir.path());
    QVERIFY(!gif.isEmpty());
    QFile file(gif);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();

    Document document;
    auto moving = place(document, std::make_shared<Image>(gif, true, nullptr));
    QVERIFY(moving->isAnimated());
    QTRY_VERIFY(!moving->picture().isNull());
    const QString path = m_dir.filePath(QStringLiteral("gif.klp"));
    QString error;
    auto loaded = saveAndLoad(document, path, &error);
    QVERIFY2(loaded, qPrintable(error));
    QCOMPARE(zipEntry(path, QStringLiteral("image0.gif")), bytes);
    auto image = loadedImage(*loaded, 0);
    QVERIFY(image && image->isAnimated());
    QTRY_VERIFY(!image->picture().isNull());
    QSet<QRgb> seen;
    QTRY_VERIFY_WITH_TIMEOUT((seen.insert(image->picture().toImage().pixel(5, 5)), seen.size() >= 2), 5000);

    // "animated" with bytes that are no animation: no picture and no movie.
    Document broken;
    auto still = std::make_shared<Image>(twoColours(), static_cast<QObject *>(nullptr));
    place(broken, still);
    const QString brokenPath = m_dir.filePath(QStringLiteral("broken.klp"));
    QVERIFY(broken.save(brokenPath, QPixmap()));
    QJsonObject json;
    still->save(json);
    json.insert(QStringLiteral("animated"), true);
    json.insert(QStringLiteral("image"), QStringLiteral("image-missing.gif"));
    Image reread(QPixmap(), static_cast<QObject *>(nullptr));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not a valid animation")));
    reread.load(json);
    QVERIFY(!reread.isAnimated());
    QVERIFY(reread.picture().isNull());
}

void TestImage::eraseClearsPixelsInACopy()
{
    Document document;
    auto image = place(document, std::make_shared<Image>(twoColours(QSize(100, 50)), nullptr,
                                                         encoded(twoColours(QSize(100, 50)), "JPG"),
                                                         QStringLiteral("a.jpg")));
    image->setCenter(QPointF(250, 125)); // bounding rectangle (200, 100, 100, 50)
    image->setFrameSize(QSizeF(200, 100)); // shown twice its size: (150, 75, 200, 100)
    const QImage before = image->picture().toImage();

    const auto result = image->erase({QPointF(160, 80), QPointF(160, 170)}, 10);
    QVERIFY(result);
    QCOMPARE(result->size(), 1);
    auto copy = std::dynamic_pointer_cast<Image>(result->first());
    QVERIFY(copy && copy != image);
    // Board x 160 is picture x (160 - 150) / 2 = 5.
    QCOMPARE(copy->picture().toImage().pixelColor(5, 25).alpha(), 0);
    QCOMPARE(copy->picture().toImage().pixelColor(40, 25).alpha(), 255);
    QCOMPARE(image->picture().toImage(), before); // the original is untouched

    document.pageAt(0)->removeShape(image);
    document.pageAt(0)->addShape(copy);
    const QString path = m_dir.filePath(QStringLiteral("erased.klp"));
    QString error;
    auto loaded = saveAndLoad(document, path, &error);
    QVERIFY2(loaded, qPrintable(error));
    QVERIFY(zipNames(path).contains(QStringLiteral("image0.png")));
    QCOMPARE(loadedImage(*loaded, 0)->picture().toImage().pixelColor(5, 25).alpha(), 0);
}

void TestImage::scaleToFit()
{
    Image image(QPixmap(1000, 500), static_cast<QObject *>(nullptr));
    image.scaleToFit(QSize(400, 400));
    QCOMPARE(image.frameSize(), QSizeF(400, 200));
    Image empty(QPixmap(), static_cast<QObject *>(nullptr));
    empty.setFrameSize(QSizeF(30, 30));
    empty.scaleToFit(QSize(400, 400));
    QCOMPARE(empty.frameSize(), QSizeF(30, 30));
}

void TestImage::flippedPixmapIsMirrored()
{
    Image image(twoColours(), static_cast<QObject *>(nullptr));
    image.setFrameSize(QSizeF(80, 40)); // the picture keeps its own resolution
    QCOMPARE(image.toPixmap().size(), QSize(40, 20));
    QCOMPARE(image.toPixmap().toImage().pixelColor(2, 10), QColor(Qt::red));
    image.flipHorizontally();
    const QImage flipped = image.toPixmap().toImage();
    QVERIFY(flipped.pixelColor(2, 10).blue() > 200);
    QVERIFY(flipped.pixelColor(flipped.width() - 3, 10).red() > 200);
}

void TestImage::tinyFramePaintsNothing()
{
    Image image(twoColours(), static_cast<QObject *>(nullptr));
    image.setCenter(QPointF(50, 150));
    image.setFrameSize(QSizeF(4, 300));
    image.addChild(stroke(0, 100, 150, Qt::black, 10), false);
    QImage target(200, 300, QImage::Format_ARGB32);
    target.fill(Qt::transparent);
    QPainter painter(&target);
    Container::paintForExportWithChildren(&image, &painter);
    painter.end();
    for (int x = 0; x < 200; x += 5)
        QCOMPARE(target.pixelColor(x, 150).alpha(), 0);
}

void TestImage::legacyRecordKeepsItsBytes()
{
    LegacyContentItem item;
    item.filePath = QStringLiteral("files/old photo.jpeg");
    item.fileData = encoded(twoColours(QSize(60, 30)), "JPG");
    Image image(QPixmap(), static_cast<QObject *>(nullptr));
    image.loadLegacy(item);
    QCOMPARE(image.picture().size(), QSize(60, 30));
    QCOMPARE(image.frameSize(), QSizeF(60, 30));
    QCOMPARE(image.format(), QStringLiteral("JPEG"));
    QCOMPARE(image.encodedData(), item.fileData);
}

QTEST_MAIN(TestImage)
#include "TestImage.moc"
