// The picture background cross-fades from the previous picture to the
// current one, each stretched over the widget.

#include "startscreen/SlidePicture.h"
#include "startscreen/SlideShowWidget.h"

#include <QColor>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Writes a picture of a single colour and returns its path. The format is passed explicitly, so
// the file name's extension has no say in what is written.
QString writePicture(const QTemporaryDir &dir, const QString &name, QColor colour,
                     const char *format = "PNG", QSize size = QSize(64, 48))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = dir.filePath(name);
    image.save(path, format);
    return path;
}

// The widget rendered over a green ground, so that "nothing drawn" shows.
QImage render(SlideShowWidget &widget)
{
    QImage frame(widget.size(), QImage::Format_RGB32);
    frame.fill(Qt::green);
    // DrawChildren alone leaves out the window background, which would otherwise paint over the
    // green.
    widget.render(&frame, QPoint(), QRegion(), QWidget::DrawChildren);
    return frame;
}

// Compares channel by channel to allow for rounding in the blend: (192, 0, 63) passes for (191, 0,
// 64). JPEG checks pass a wider tolerance because that format is lossy.
bool near(QColor actual, QColor expected, int tolerance = 3)
{
    return qAbs(actual.red() - expected.red()) <= tolerance
           && qAbs(actual.green() - expected.green()) <= tolerance
           && qAbs(actual.blue() - expected.blue()) <= tolerance;
}

} // namespace

// Gives the widget picture files, waits for them to load, sets the transition and checks pixels of
// the rendered frame. setImage() only starts a load, so a test calls waitForPicture() before
// relying on the new picture. The red and blue files are made once and shared, while tests that
// need other pictures add them to the same temporary directory.
class TestSlideShowWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void drawsNothingBeforeAPicture();
    void fadesFromPreviousToCurrent_data();
    void fadesFromPreviousToCurrent();
    void picturesFollowResizes();
    void readsAnyPictureFileAndSurvivesBadOnes();
    void previousShowsWhileTheNextLoads();
    void refusesPicturesDeclaringAHugeSize();

private:
    // Deletes the directory and the pictures in it when the test object is destroyed.
    QTemporaryDir m_dir;
    QString m_red;
    QString m_blue;
};

// Runs once before the other tests; if a check fails here, QtTest runs none of them.
void TestSlideShowWidget::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_red = writePicture(m_dir, QStringLiteral("red.png"), Qt::red);
    m_blue = writePicture(m_dir, QStringLiteral("blue.png"), Qt::blue);
}

void TestSlideShowWidget::drawsNothingBeforeAPicture()
{
    SlideShowWidget widget;
    widget.setGeometry(QRect(0, 0, 120, 80));
    for (double t : {0.0, 0.5, 1.0}) {
        widget.setTransition(t);
        const QImage frame = render(widget);
        QCOMPARE(frame.pixelColor(0, 0), QColor(Qt::green));
        QCOMPARE(frame.pixelColor(60, 40), QColor(Qt::green));
        // The last pixel of a 120 x 80 widget; with the first pixel and the centre it would show a
        // picture that covers just part of the area.
        QCOMPARE(frame.pixelColor(119, 79), QColor(Qt::green));
    }
}

void TestSlideShowWidget::fadesFromPreviousToCurrent_data()
{
    QTest::addColumn<bool>("twoPictures");
    QTest::addColumn<double>("transition");
    QTest::addColumn<QColor>("expected");
    // With no previous picture there is nothing to fade from, so the first one is opaque even at
    // 0.
    QTest::newRow("one picture, opaque at 0") << false << 0.0 << QColor(255, 0, 0);
    QTest::newRow("red to blue at 0") << true << 0.0 << QColor(255, 0, 0);
    // A quarter of the way: red is 255 x 0.75 = 191.25 and blue 255 x 0.25 = 63.75, rounded to 191
    // and 64.
    QTest::newRow("red to blue at 0.25") << true << 0.25 << QColor(191, 0, 64);
    QTest::newRow("red to blue at 1") << true << 1.0 << QColor(0, 0, 255);
    // A transition above 1 must act as 1.
    QTest::newRow("red to blue above 1") << true << 1.5 << QColor(0, 0, 255);
}

void TestSlideShowWidget::fadesFromPreviousToCurrent()
{
    QFETCH(bool, twoPictures);
    QFETCH(double, transition);
    QFETCH(QColor, expected);
    SlideShowWidget widget;
    widget.setGeometry(QRect(0, 0, 160, 90));
    widget.setImage(m_red);
    // Red has to be loaded before blue is set, so that it is the picture the fade starts from.
    widget.waitForPicture();
    if (twoPictures)
        widget.setImage(m_blue);
        widget.waitForPicture();
    widget.setTransition(transition);
    const QImage frame = render(widget);
    for (QPoint p : {QPoint(0, 0), QPoint(80, 45), QPoint(159, 89)})
        QVERIFY2(near(frame.pixelColor(p), expected),
                 qPrintable(frame.pixelColor(p).name() + QStringLiteral(" at %1,%2").arg(p.x()).arg(p.y())));
}

void TestSlideShowWidget::picturesFollowResizes()
{
    // A picture with a left and a right half shows its halves over the widget
    // at every size: it is stretched, not tiled or cropped.
    QImage halves(100, 50, QImage::Format_RGB32);
    halves.fill(Qt::black);
    // The temporary painter is destroyed at the end of this statement, so painting is finished
    // before the image is saved.
    QPainter(&halves).fillRect(50, 0, 50, 50, Qt::white);
    const QString path = m_dir.filePath(QStringLiteral("halves.png"));
    QVERIFY(halves.save(path));

    SlideShowWidget widget;
    widget.setImage(path); // before the widget has its size
    widget.waitForPicture();
    // The picture is 2:1. The first size keeps that ratio, the second is wider and the third is
    // tall, so keeping the aspect ratio would show in the last two.
    for (QSize size : {QSize(200, 100), QSize(600, 200), QSize(80, 300)}) {
        widget.setGeometry(QRect(QPoint(0, 0), size));
        const QImage frame = render(widget);
        // Samples the middle of each half, away from the seam where scaling may mix black and
        // white. At 80 x 300 the points are x = 20 and x = 60, at y = 150.
        QCOMPARE(frame.pixelColor(size.width() / 4, size.height() / 2), QColor(Qt::black));
        QCOMPARE(frame.pixelColor(size.width() * 3 / 4, size.height() / 2), QColor(Qt::white));
        QCOMPARE(frame.pixelColor(size.width() - 1, size.height() - 1), QColor(Qt::white));
    }
}

void TestSlideShowWidget::readsAnyPictureFileAndSurvivesBadOnes()
{
    // A JPEG named like a text file, larger than the widget: still shown.
    const QString jpeg = writePicture(m_dir, QStringLiteral("wallpaper.txt"), QColor(0, 0, 200),
                                      "JPEG", QSize(1600, 1200));
    QFile broken(m_dir.filePath(QStringLiteral("broken.png")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    // A valid PNG signature followed by text, so the file looks like a PNG and fails only when it
    // is decoded.
    broken.write("\x89PNG\r\n\x1a\nnot a picture");
    broken.close();

    SlideShowWidget widget;
    widget.setGeometry(QRect(0, 0, 160, 90));
    widget.setImage(jpeg);
    widget.waitForPicture();
    QVERIFY(near(render(widget).pixelColor(80, 45), QColor(0, 0, 200), 6));

    // A broken picture in the fade: the previous one stays underneath.
    widget.setImage(broken.fileName());
    widget.waitForPicture();
    widget.setTransition(0.5);
    // The full colour is expected at 0.5: a failed load must not fade the old picture into the
    // ground.
    QVERIFY(near(render(widget).pixelColor(80, 45), QColor(0, 0, 200), 6));
    // A good picture after a failed one must load and show as usual.
    widget.setImage(m_red);
    widget.waitForPicture();
    widget.setTransition(1.0);
    QVERIFY(near(render(widget).pixelColor(80, 45), QColor(255, 0, 0)));
}

void TestSlideShowWidget::previousShowsWhileTheNextLoads()
{
    SlideShowWidget widget;
    widget.setGeometry(QRect(0, 0, 160, 90));
    widget.setImage(m_red);
    widget.waitForPicture();
    QVERIFY(!widget.isLoading());

    // Decoding runs off the GUI thread: until the blue picture arrives the
    // red one shows, whatever the transition.
    widget.setImage(m_blue);
    widget.setTransition(0.5);
    // The decoder may already be done, in which case there is no loading state to check.
    if (widget.isLoading())
        QVERIFY(near(render(widget).pixelColor(80, 45), QColor(255, 0, 0)));
    // A newer picture while one still loads takes its place; red stays under.
    const QString white = writePicture(m_dir, QStringLiteral("white.png"), Qt::white);
    widget.setImage(white);
    widget.waitForPicture();
    QVERIFY(!widget.isLoading());
    // White half over red gives 255 in red and 127.5, rounded to 128, in green and blue. With blue
    // underneath it would be about (128, 128, 255).
    QVERIFY(near(render(widget).pixelColor(80, 45), QColor(255, 128, 128)));
}

void TestSlideShowWidget::refusesPicturesDeclaringAHugeSize()
{
    // A PNG whose header claims 100,000 x 100,000 pixels over a few bytes:
    // refused from the header, before 40 GB of pixels are asked for.
    auto crc32 = [](const QByteArray &data) {
        // The CRC-32 that PNG chunks carry: it starts with all bits set, uses the reflected
        // polynomial and is inverted at the end. A wrong checksum could get the file rejected for
        // that instead of for its size.
        quint32 crc = 0xffffffffu;
        for (const char byte : data) {
            crc ^= quint8(byte);
            // Handles one bit per round. Subtracting the low bit from 0 gives a mask of all ones
            // or all zeros, so the polynomial is applied just when that bit is set.
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    };
    auto be32 = [](quint32 value) {
        QByteArray bytes(4, '\0');
        // Most significant byte first, as PNG wants: 100000 is 0x000186a0 and becomes 00 01 86 a0.
        for (int i = 0; i < 4; ++i)
            bytes[i] = char((value >> (8 * (3 - i))) & 0xff);
        return bytes;
    };
    QByteArray ihdr = QByteArray("IHDR") + be32(100000) + be32(100000);
    ihdr += QByteArray::fromHex("0802000000"); // 8-bit RGB, no interlace
    const QByteArray idat = QByteArray("IDAT") + QByteArray::fromHex("789c030000000001");
    const QByteArray iend("IEND");
    // A chunk is its length, type, data and checksum. The length leaves out the four type bytes,
    // so IHDR has 4 + 4 + 5 = 13 and IDAT 12 - 4 = 8, while the checksum covers type and data
    // together.
    const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a") + be32(13) + ihdr
                           + be32(crc32(ihdr)) + be32(idat.size() - 4) + idat + be32(crc32(idat))
                           + be32(0) + iend + be32(crc32(iend));
    QFile file(m_dir.filePath(QStringLiteral("huge.png")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(png);
    file.close();
    QImageReader probe(file.fileName());
    // Proves that the header is readable, so the refusal below is not down to a malformed file.
    QCOMPARE(probe.size(), QSize(100000, 100000));

    QVERIFY(readSlidePicture(file.fileName(), QSize(160, 90)).isNull());
    SlideShowWidget widget;
    widget.setGeometry(QRect(0, 0, 160, 90));
    widget.setImage(m_red);
    widget.waitForPicture();
    widget.setImage(file.fileName());
    widget.waitForPicture();
    // At 1.0 a newly loaded picture would cover red completely, so red here means that the huge
    // one was never taken.
    widget.setTransition(1.0);
    QVERIFY(near(render(widget).pixelColor(80, 45), QColor(255, 0, 0)));
}

QTEST_MAIN(TestSlideShowWidget)
#include "TestSlideShowWidget.moc"
