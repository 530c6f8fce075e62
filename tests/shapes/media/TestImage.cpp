/*
 * Checks the picture shape Image from construction through decoding, painting, erasing and cloning
 * to saving and loading. Most pictures come from twoColours, red on the left and blue on the
 * right, so single sampled pixels tell whether scaling, mirroring or turning went right. Several
 * tests save a Document, read the entries back from its zip archive and compare bytes, because an
 * unedited photo must keep the bytes of its source. Image::setDisplayBox is a static setting that
 * limits how large pictures are decoded; tests that need it set it before creating a picture, and
 * cleanup resets it after each test.
 */
#include "document/ArchiveContext.h"
#include "document/ArchiveImages.h"
#include "document/Document.h"
#include "document/LegacyContentItem.h"
#include "document/Page.h"
#include "document/PictureDecoding.h"
#include "importexport/FileShapeMaker.h"
#include "shapes/media/Image.h"
#include "tests/HangLimit.h"
#include "tests/PeerCheck.h"
#include "tests/QuietWait.h"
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

// Splits the picture at width / 2: at 40 x 20, columns 0..19 are red and 20..39 blue. With an odd
// width the spare column is blue.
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
    // Relies on a new Document already having a first page. The same pointer comes back, so the
    // caller keeps the concrete type and can go on changing the shape on the page.
    document.pageAt(0)->addShape(image);
    return image;
}

// Gives null when the index is out of range or the shape there is no Image, so callers check the
// result before they use it.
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
    // With no picture of its own to store, the shape adds just one entry to the archive, the
    // thumbnail written in save.
    bool storesPicture() const override { return false; }
    ShapePtr clone(bool) override { return std::make_shared<ThumbnailShape>(); }
    QString typeName() const override { return QStringLiteral("image"); }
    // The base class writes first and the thumbnail follows through the same archive, so it takes
    // the next free number. In entriesShareOneNumberAndKeepBytes that is 1, between the JPEG at 0
    // and the plain pixmap at 2.
    void save(QJsonObject &json, ArchiveContext *archive) override
    {
        Image::save(json, archive);
        json.insert(QStringLiteral("thumb"), writeArchiveImage(archive, twoColours(QSize(8, 8))));
    }
};

// Builds a GIF of three 30 x 20 frames, red, lime and blue, each shown for 5 hundredths of a
// second. The result is an empty string when the program does not start, takes over 30 seconds or
// fails.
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

/// `jpeg` with an EXIF block whose orientation tag is `orientation`.
QByteArray withExifOrientation(const QByteArray &jpeg, quint16 orientation)
{
    // The literals contain zero bytes, so each one is given its length. Without it the byte array
    // would end at the first zero.
    QByteArray exif("Exif\0\0", 6);
    exif += QByteArray("MM\0\x2a\0\0\0\x08", 8); // big-endian TIFF, first IFD at 8
    exif += QByteArray("\0\x01", 2); // one entry
    exif += QByteArray("\x01\x12\0\x03\0\0\0\x01", 8); // orientation, SHORT, count 1
    // The value field of an entry is four bytes wide. A SHORT fills the first two, high byte first
    // as the "MM" header demands, and the two zeros after it pad the rest.
    exif += char(orientation >> 8);
    exif += char(orientation & 0xff);
    exif += QByteArray("\0\0", 2);
    exif += QByteArray("\0\0\0\0", 4); // no next IFD
    // The length of a JPEG segment counts its own two bytes but not the marker. The block is 6 + 8
    // + 2 + 8 + 2 + 2 + 4 = 32 bytes, so 34 is written.
    const int length = exif.size() + 2;
    QByteArray segment("\xff\xe1", 2);
    segment += char(length >> 8);
    segment += char(length & 0xff);
    segment += exif;
    return jpeg.left(2) + segment + jpeg.mid(2); // right after SOI
}

/// A PNG of `size` whose pixel data fails its checksum: the header reads,
/// the pixels do not.
QByteArray pngWithBrokenPixels(QSize size)
{
    QByteArray png = pixmapToBytes(twoColours(size), "PNG");
    // The pixel data starts right after the four letters of the chunk type. If they are not found,
    // indexOf gives -1, data becomes 3, and the check below leaves the bytes as they are.
    const int data = png.indexOf("IDAT") + 4;
    if (data >= 4 && data + 2 < png.size())
        png[data + 2] = char(png[data + 2] ^ 0x55);
    return png;
}

/// What the scene shows of `image`: its content painted at its frame size,
/// as its texture is made.
QImage paintedTexture(Image &image)
{
    const QRectF frame = image.boundingRect();
    QImage texture(frame.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    texture.fill(Qt::transparent);
    QPainter painter(&texture);
    // Content is painted in page coordinates, so the frame's corner is moved to the origin. A
    // pixel of the returned image is then a position inside the frame, wherever the shape lies on
    // the page.
    painter.translate(-frame.topLeft());
    image.paintContent(&painter);
    return texture;
}

// An empty string reports a failed open or a short write. The file closes when the function
// returns, so the bytes are on disk before the caller uses the path.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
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
    void photosDecodeOnlyAsLargeAsShown_data();
    void photosDecodeOnlyAsLargeAsShown();
    void drawnLargerDecodesAgain();
    void reducedPhotoErasesAndCopiesAtFullSize();
    void exifOrientationAsAWholeDecode();
    void backgroundDecodeShowsAPlaceholderUntilReady();
    void cleanup();

private:
    // Shared by the tests for their files. Rows of one test reuse names such as suffix.klp and
    // shown.klp and write over the file of the row before.
    QTemporaryDir m_dir;
};

void TestImage::initTestCase()
{
    // When this fails, Qt Test runs none of the tests, which all need a place for their files.
    QVERIFY(m_dir.isValid());
}

void TestImage::entriesShareOneNumberAndKeepBytes()
{
    const QByteArray jpeg = encoded(twoColours(QSize(64, 48)), "JPG");
    QVERIFY(!jpeg.isEmpty());
    const QString jpegPath = m_dir.filePath(QStringLiteral("photo.jpg"));
    {
        // The block closes the file, and so flushes it, before Image reads the path.
        QFile file(jpegPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(jpeg);
    }

    Document document;
    place(document, std::make_shared<Image>(jpegPath, false, nullptr));
    document.pageAt(0)->addShape(std::make_shared<ThumbnailShape>());
    place(document, std::make_shared<Image>(twoColours(), static_cast<QObject *>(nullptr)));

    const QString path = m_dir.filePath(QStringLiteral("numbers.klp"));
    // A counter carried over from the first save would start the second round at 3, and image0.jpg
    // would be missing from the archive.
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
        // Comparing the bytes and not the pixels shows that the photo was never encoded again,
        // which would lose quality with every save of a JPEG.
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
    // Column 35 lies in the blue half. PNG keeps colours exactly, so an exact comparison is
    // possible here, unlike in the JPEG tests with their thresholds.
    QCOMPARE(image->picture().toImage().pixelColor(35, 10), QColor(Qt::blue));

    // A lesson written by an older version: PNG bytes under "image0.jpg".
    Document old;
    // With bytes present, the save keeps them and takes the suffix from the source name, which
    // yields just such a mismatched entry. Loading must therefore go by the content and not by the
    // name.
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
    // The second column is what formatOf returns, the third the suffix of the saved entry. Where
    // no format is found, the entry falls back to png.
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("entrySuffix");

    QTest::newRow("query left out") << "http://127.0.0.1/pic.png?x=1" << "PNG" << "png";
    QTest::newRow("host is no suffix") << "http://example.com/pic" << "" << "png";
    QTest::newRow("bare host is no suffix") << "example.com/pic" << "" << "png";
    QTest::newRow("upper-case suffix") << "http://a.b/c.JPG" << "JPG" << "jpg";
    // The text after the first dot holds slashes and would put a path into the entry's name, so it
    // must not count as a suffix.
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
    // The bytes are PNG in every row, so the jpg entry of the upper-case row can only come from
    // the source name.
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
    // The first frame need not be there straight after construction, so the test polls for it
    // while events are processed.
    QTRY_VERIFY_WITH_TIMEOUT(!moving->picture().isNull(), HangLimit::kMs);
    const QString path = m_dir.filePath(QStringLiteral("gif.klp"));
    QString error;
    auto loaded = saveAndLoad(document, path, &error);
    QVERIFY2(loaded, qPrintable(error));
    QCOMPARE(zipEntry(path, QStringLiteral("image0.gif")), bytes);
    auto image = loadedImage(*loaded, 0);
    QVERIFY(image && image->isAnimated());
    QTRY_VERIFY_WITH_TIMEOUT(!image->picture().isNull(), HangLimit::kMs);
    QSet<QRgb> seen;
    // Each poll first adds the colour at (5, 5) to the set and then checks its size through the
    // comma operator. Two different colours prove that the reloaded movie advances and does not
    // just show its first frame.
    QTRY_VERIFY_WITH_TIMEOUT((seen.insert(image->picture().toImage().pixel(5, 5)), seen.size() >= 2), HangLimit::kMs);

    // "animated" with bytes that are no animation: no picture and no movie.
    Document broken;
    auto still = std::make_shared<Image>(twoColours(), static_cast<QObject *>(nullptr));
    place(broken, still);
    const QString brokenPath = m_dir.filePath(QStringLiteral("broken.klp"));
    QVERIFY(broken.save(brokenPath, QPixmap()));
    QJsonObject json;
    // A valid record serves as the base, and only the two keys changed below make it claim an
    // animation that cannot be read.
    still->save(json, nullptr);
    json.insert(QStringLiteral("animated"), true);
    json.insert(QStringLiteral("image"), QStringLiteral("image-missing.gif"));
    Image reread(QPixmap(), static_cast<QObject *>(nullptr));
    // The expected warning has to be announced before the load that prints it. If it never
    // appears, the test fails.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not a valid animation")));
    reread.load(json, nullptr);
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

    // The picture is shown at twice its size, so a rub 10 wide on the page clears about 5 columns
    // of the picture.
    const auto result = image->erase({QPointF(160, 80), QPointF(160, 170)}, 10);
    QVERIFY(result);
    QCOMPARE(result->size(), 1);
    auto copy = std::dynamic_pointer_cast<Image>(result->first());
    QVERIFY(copy && copy != image);
    // Board x 160 is picture x (160 - 150) / 2 = 5.
    QCOMPARE(copy->picture().toImage().pixelColor(5, 25).alpha(), 0);
    // Picture x 40 is board x 150 + 40 * 2 = 230, far from the trail at 160, so it must stay
    // opaque.
    QCOMPARE(copy->picture().toImage().pixelColor(40, 25).alpha(), 255);
    QCOMPARE(image->picture().toImage(), before); // the original is untouched

    document.pageAt(0)->removeShape(image);
    document.pageAt(0)->addShape(copy);
    const QString path = m_dir.filePath(QStringLiteral("erased.klp"));
    QString error;
    auto loaded = saveAndLoad(document, path, &error);
    QVERIFY2(loaded, qPrintable(error));
    // JPEG has no alpha channel. The erased copy has to leave its source format and go out as PNG,
    // or the rubbed-out pixels would come back opaque after loading.
    QVERIFY(zipNames(path).contains(QStringLiteral("image0.png")));
    QCOMPARE(loadedImage(*loaded, 0)->picture().toImage().pixelColor(5, 25).alpha(), 0);
}

void TestImage::scaleToFit()
{
    Image image(QPixmap(1000, 500), static_cast<QObject *>(nullptr));
    image.scaleToFit(QSize(400, 400));
    // The factors are 400 / 1000 = 0.4 and 400 / 500 = 0.8. The smaller one applies to both sides
    // and gives 400 x 200, which keeps the proportions.
    QCOMPARE(image.frameSize(), QSizeF(400, 200));
    Image empty(QPixmap(), static_cast<QObject *>(nullptr));
    empty.setFrameSize(QSizeF(30, 30));
    // A null picture has no proportions to scale by, so the frame must stay as it was.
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
    // After the flip column 2 shows what was at the right edge, so blue, and the third column from
    // the right is red.
    QVERIFY(flipped.pixelColor(2, 10).blue() > 200);
    QVERIFY(flipped.pixelColor(flipped.width() - 3, 10).red() > 200);
}

void TestImage::tinyFramePaintsNothing()
{
    Image image(twoColours(), static_cast<QObject *>(nullptr));
    image.setCenter(QPointF(50, 150));
    image.setFrameSize(QSizeF(4, 300));
    // The stroke would cross the row sampled below from x 0 to 100. Its absence shows that a frame
    // only 4 wide hides its children as well as the picture.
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
    // The format is the suffix in upper case and is not shortened to JPG, so the two spellings
    // stay distinct.
    QCOMPARE(image.format(), QStringLiteral("JPEG"));
    QCOMPARE(image.encodedData(), item.fileData);
}

// Qt Test calls this after each test and each data row, also after a failed one. A display box
// left behind would shrink the pictures of later tests that compare full sizes.
void TestImage::cleanup()
{
    Image::setDisplayBox(QSize());
}

void TestImage::photosDecodeOnlyAsLargeAsShown_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("shown");

    // Display box 200 x 200 in every row.
    QTest::newRow("large JPEG") << QSize(800, 600) << "big.jpg" << QSize(200, 150);
    QTest::newRow("large PNG") << QSize(800, 600) << "big.png" << QSize(200, 150);
    QTest::newRow("portrait JPEG") << QSize(300, 800) << "tall.jpg" << QSize(75, 200);
    QTest::newRow("small JPEG keeps its size") << QSize(120, 90) << "small.jpg" << QSize(120, 90);
}

void TestImage::photosDecodeOnlyAsLargeAsShown()
{
    QFETCH(QSize, size);
    QFETCH(QString, name);
    QFETCH(QSize, shown);
    Image::setDisplayBox(QSize(200, 200));
    const QByteArray bytes = encoded(twoColours(size), name.endsWith(QLatin1String("png")) ? "PNG" : "JPG");
    const QString path = writeFile(m_dir, name, bytes);
    QVERIFY(!path.isEmpty());

    // Given a photo read from its file, as the file browser inserts it,
    ShapePtr shape = makeShapeFromFile(path, nullptr);
    auto photo = std::dynamic_pointer_cast<Image>(shape);
    QVERIFY(photo);
    QCOMPARE(photo->frameSize(), QSizeF(size)); // at once, from the header
    // The decode runs in the background here, so the picture's size may only be checked once it
    // has ended.
    QTRY_VERIFY_WITH_TIMEOUT(!photo->isDecoding(), HangLimit::kMs);
    // then it shows few pixels, but its frame and its bytes are the file's.
    QCOMPARE(photo->picture().size(), shown);
    QCOMPARE(photo->naturalSize(), size);
    QCOMPARE(photo->frameSize(), QSizeF(size));
    QCOMPARE(photo->encodedData(), bytes);
    // A pixmap for use elsewhere has all 800 x 600 pixels of a large photo, although the picture
    // kept for display has only 200 x 150.
    QCOMPARE(photo->toPixmap().size(), size);
    // The colours stay where they were: red left, blue right.
    const QImage pixels = photo->picture().toImage();
    // JPEG changes colours slightly, so the samples near the left and right edges are tested
    // against a threshold.
    QVERIFY(pixels.pixelColor(1, shown.height() / 2).red() > 200);
    QVERIFY(pixels.pixelColor(shown.width() - 2, shown.height() / 2).blue() > 200);

    // Saved, the entry is the file byte for byte; read again, the same.
    Document document;
    place(document, photo);
    const QString lesson = m_dir.filePath(QStringLiteral("shown.klp"));
    QString error;
    auto loaded = saveAndLoad(document, lesson, &error);
    QVERIFY2(loaded, qPrintable(error));
    const QString entry = QStringLiteral("image0.") + QFileInfo(name).suffix();
    QCOMPARE(zipEntry(lesson, entry), bytes);
    auto reread = loadedImage(*loaded, 0);
    QVERIFY(reread);
    QCOMPARE(reread->frameSize(), QSizeF(size));
    QCOMPARE(reread->naturalSize(), size);
    QCOMPARE(reread->picture().size(), shown);
    const QString again = m_dir.filePath(QStringLiteral("shown-again.klp"));
    // The second save starts from a picture that was itself decoded at reduced size. Equal bytes
    // show that the reduced pixels never reach the file.
    QVERIFY(loaded->save(again, QPixmap()));
    QCOMPARE(zipEntry(again, entry), bytes);
}

void TestImage::drawnLargerDecodesAgain()
{
    Image::setDisplayBox(QSize(400, 300));
    const QByteArray bytes = encoded(twoColours(QSize(1600, 1200)), "JPG");
    Image photo(bytes, QStringLiteral("photo.jpg"), nullptr);
    // Without a decoding argument the constructor decodes at once, so no wait is needed. The box
    // allows 400 / 1600 = 0.25, hence 400 x 300.
    QCOMPARE(photo.picture().size(), QSize(400, 300));

    // Drawn at its frame size or smaller: the decoded picture is enough.
    photo.setFrameSize(QSizeF(320, 240));
    QCOMPARE(paintedTexture(photo).size(), QSize(320, 240));
    QCOMPARE(photo.picture().size(), QSize(400, 300));

    // The frame scaled past the screen: its texture shows the smaller picture
    // at once and gets the pixels it shows from a worker thread.
    photo.setFrameSize(QSizeF(1000, 750));
    const QImage texture = paintedTexture(photo);
    QVERIFY(texture.pixelColor(10, 375).red() > 200 && texture.pixelColor(990, 375).blue() > 200);
    QVERIFY(!photo.isDecoding()); // no placeholder for a larger decode
    // Filling a 1000 x 750 frame takes at least 0.625 of the full 1600 x 1200. The test asks for
    // no exact size, just one that covers the frame and stays below the full width.
    QTRY_VERIFY2_WITH_TIMEOUT(photo.picture().width() >= 1000 && photo.picture().height() >= 750,
                 qPrintable(QStringLiteral("%1 x %2").arg(photo.picture().width()).arg(photo.picture().height())), HangLimit::kMs);
    const QSize enlarged = photo.picture().size();
    QVERIFY(enlarged.width() < 1600); // no more than it needs
    paintedTexture(photo);
    // Enough now: nothing decodes again.
    QVERIFY(expectQuietFor([&] { return photo.picture().size() == enlarged; }));

    // A painter that magnifies (a zoomed export) gets them too, up to the
    // full picture, also when turned.
    QImage target(600, 600, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    QPainter painter(&target);
    painter.rotate(30);
    // The 1000 x 750 frame doubled would need 2000 x 1500 pixels. The photo has fewer, so the
    // decode stops at its full 1600 x 1200.
    painter.scale(2, 2);
    photo.paint(&painter); // without a scene item it paints itself
    painter.end();
    // This is compared without waiting: when painting straight to a painter, the larger picture
    // must be there by the time paint returns, as an export gets no second chance to draw.
    QCOMPARE(photo.picture().size(), QSize(1600, 1200));

    // Drawn small again: it keeps what it has; the bytes never change.
    photo.setFrameSize(QSizeF(100, 75));
    paintedTexture(photo);
    QCOMPARE(photo.picture().size(), QSize(1600, 1200));
    QCOMPARE(photo.encodedData(), bytes);
    QCOMPARE(photo.naturalSize(), QSize(1600, 1200));
}

void TestImage::reducedPhotoErasesAndCopiesAtFullSize()
{
    Image::setDisplayBox(QSize(100, 100));
    const QByteArray bytes = encoded(twoColours(QSize(400, 200)), "JPG");
    Document document;
    auto photo = place(document, std::make_shared<Image>(bytes, QStringLiteral("a.jpg"), nullptr));
    QCOMPARE(photo->picture().size(), QSize(100, 50));
    photo->setCenter(QPointF(200, 100)); // frame (0, 0, 400, 200): page = picture pixels

    // A copy shows the same and still has the file's bytes.
    auto copy = std::dynamic_pointer_cast<Image>(photo->clone(true));
    QCOMPARE(copy->picture().size(), QSize(100, 50));
    QCOMPARE(copy->naturalSize(), QSize(400, 200));
    QCOMPARE(copy->encodedData(), bytes);
    QCOMPARE(copy->toPixmap().size(), QSize(400, 200));

    // Erasing works on the full picture: the erased copy loses no pixels.
    const auto result = photo->erase({QPointF(20, 20), QPointF(20, 180)}, 10);
    QVERIFY(result && result->size() == 1);
    auto erased = std::dynamic_pointer_cast<Image>(result->first());
    QVERIFY(erased);
    QCOMPARE(erased->picture().size(), QSize(400, 200));
    QCOMPARE(erased->picture().toImage().pixelColor(20, 100).alpha(), 0);
    QCOMPARE(erased->picture().toImage().pixelColor(100, 100).alpha(), 255);
    // The source bytes still show the photo without the rub. If the copy kept them, a save would
    // write the photo as it was before erasing.
    QVERIFY(erased->encodedData().isEmpty());
    QCOMPARE(photo->picture().size(), QSize(100, 50)); // the original is untouched
    QCOMPARE(photo->encodedData(), bytes);
}

void TestImage::exifOrientationAsAWholeDecode()
{
    // A landscape JPEG whose EXIF block says "turn 90 degrees".
    const QByteArray bytes = withExifOrientation(encoded(twoColours(QSize(320, 160)), "JPG"), 6);
    {
        QByteArray data = bytes;
        QBuffer buffer(&data);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QImageReader reader(&buffer);
        // If the reader did not see the hand-made EXIF block, the comparisons below would pass
        // without testing any rotation.
        QCOMPARE(reader.transformation(), QImageIOHandler::TransformationRotate90); // the fixture is sound
    }
    // Whatever a whole decode makes of the orientation, the reduced one agrees.
    const QImage whole = decodePictureBytes(bytes);
    QVERIFY(!whole.isNull());
    Image::setDisplayBox(QSize(80, 80));
    Image photo(bytes, QStringLiteral("turned.jpg"), nullptr);
    QCOMPARE(photo.naturalSize(), whole.size());
    QCOMPARE(photo.frameSize(), QSizeF(whole.size()));
    const QImage shown = photo.picture().toImage();
    QVERIFY(shown.width() <= 80 && shown.height() <= 80);
    QCOMPARE(shown.width() > shown.height(), whole.width() > whole.height());
    // Positions are fractions of the width and height, so one point can be looked up in two images
    // of different size. Comparing red with blue, rather than exact values, allows for JPEG losses
    // and scaling.
    const auto colourAt = [](const QImage &image, double fx, double fy) {
        const QColor c = image.pixelColor(int(fx * (image.width() - 1)), int(fy * (image.height() - 1)));
        return c.red() > c.blue() ? Qt::red : Qt::blue;
    };
    // The four points near the corners show on which side the red half lies, so a quarter turn the
    // wrong way would be noticed even though the size is right.
    for (const QPointF &at : {QPointF(0.05, 0.05), QPointF(0.95, 0.05), QPointF(0.05, 0.95), QPointF(0.95, 0.95)})
        QCOMPARE(colourAt(shown, at.x(), at.y()), colourAt(whole, at.x(), at.y()));
    QCOMPARE(photo.toPixmap().size(), whole.size());
}

void TestImage::backgroundDecodeShowsAPlaceholderUntilReady()
{
    Image::setDisplayBox(QSize(200, 200));
    const QByteArray bytes = encoded(twoColours(QSize(800, 400)), "JPG");

    // Given a photo decoding on a worker thread: its frame is there at once,
    // its pixels are not.
    Document document;
    auto photo = place(document, std::make_shared<Image>(bytes, QStringLiteral("a.jpg"), nullptr,
                                                         Image::Decoding::InBackground));
    // These checks come straight after construction. Frame and natural size are known by then from
    // the header, while the pixels are still missing.
    QVERIFY(photo->isDecoding());
    QVERIFY(photo->picture().isNull());
    QCOMPARE(photo->frameSize(), QSizeF(800, 400));
    QCOMPARE(photo->naturalSize(), QSize(800, 400));
    QVERIFY(paintedTexture(*photo).pixelColor(400, 200).alpha() > 0); // the placeholder
    // A copy, a picture of it and a save taken meanwhile miss nothing.
    auto copy = std::dynamic_pointer_cast<Image>(photo->clone(true));
    // The clone does not wait for the worker of the original. It has its own decoded picture at
    // once, 800 x 400 reduced to 200 x 100.
    QVERIFY(!copy->isDecoding());
    QCOMPARE(copy->picture().size(), QSize(200, 100));
    QCOMPARE(photo->toPixmap().size(), QSize(800, 400));
    const QString lesson = m_dir.filePath(QStringLiteral("decoding.klp"));
    QVERIFY(document.save(lesson, QPixmap()));
    QCOMPARE(zipEntry(lesson, QStringLiteral("image0.jpg")), bytes);

    // When the worker is done, the picture shows at the display size.
    QSignalSpy decoded(photo.get(), &Image::pictureDecoded);
    QTRY_COMPARE_WITH_TIMEOUT(decoded.count(), 1, HangLimit::kMs);
    QCOMPARE(decoded.first().first().toBool(), true);
    QVERIFY(!photo->isDecoding());
    QCOMPARE(photo->picture().size(), QSize(200, 100));
    QVERIFY(paintedTexture(*photo).pixelColor(700, 200).blue() > 200);

    // A picture gone before its decode ends: the result goes nowhere.
    {
        // There is nothing to compare for this one. Its worker may still be busy when the block
        // ends, and the waiting further down processes events, which is when a late result would
        // reach the destroyed picture.
        Image gone(bytes, QStringLiteral("b.jpg"), nullptr, Image::Decoding::InBackground);
        QVERIFY(gone.isDecoding());
    }
    // A sound header with broken pixels behind it: the decode fails and
    // says so.
    Image headerOnly(pngWithBrokenPixels(QSize(60, 40)), QStringLiteral("c.png"), nullptr,
                     Image::Decoding::InBackground);
    QVERIFY(headerOnly.isDecoding());
    // Attached before events are processed again, so that the single signal is not missed. Its
    // argument is false here and true for a decode that worked.
    QSignalSpy failed(&headerOnly, &Image::pictureDecoded);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("does not decode")));
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, HangLimit::kMs);
    QCOMPARE(failed.first().first().toBool(), false);
    QVERIFY(headerOnly.picture().isNull());
    // The frame taken from the header survives the failed decode, so the shape keeps its place and
    // size on the page without a picture.
    QCOMPARE(headerOnly.frameSize(), QSizeF(60, 40));
}

QTEST_MAIN(TestImage)
#include "TestImage.moc"
