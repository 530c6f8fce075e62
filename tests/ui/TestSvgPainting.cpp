// Painting helpers: fitting pictures and text into rectangles, the SVG pixmap
// cache behind drawSvg, round avatars.
#include "ui/SvgPainting.h"
#include "ui/SvgPixmapCache.h"
#include "tests/TestFolders.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QSvgRenderer>
#include <QTest>

#include <new>

namespace {

// Builds a 10 x 10 picture filled edge to edge with one colour, so any inner pixel of a drawing
// tells which renderer it came from. The colour is pasted unescaped between single quotes, so it
// must not contain one.
QByteArray solidSvg(const char *color)
{
    return QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>"
                      "<rect width='10' height='10' fill='")
           + color + "'/></svg>";
}

// Grows a rectangle pixel by pixel. Uniting a null QRect with a 1 x 1 one gives the 1 x 1 one, so
// no special first case is needed, and an image with nothing painted returns a null rectangle.
// Despite the name, a pixel counts as soon as its alpha is above 0, so half-transparent edge
// pixels widen the result.
QRect opaqueBounds(const QImage &image)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

QImage transparentImage(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    // QImage leaves new pixels uninitialised; without this fill, opaqueBounds and the alpha checks
    // would read random data.
    image.fill(Qt::transparent);
    return image;
}

// A paint device that records the texts drawn on it, line by line.
class TextRecorder : public QPaintDevice
{
public:
    // QPainter hands each piece of laid-out text to drawTextItem, which only stores it. The begin
    // and end calls must return true, or the painter would not become active on the device.
    class Engine : public QPaintEngine
    {
    public:
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        // The point is the start of the text's baseline, not its top corner, which is why
        // elidedText adds the font's ascent when it checks positions.
        void drawTextItem(const QPointF &p, const QTextItem &item) override
        {
            texts.append(item.text());
            positions.append(p);
        }
        Type type() const override { return User; }
        // Filled together with positions, so index i in both lists belongs to the same text.
        QStringList texts;
        QList<QPointF> positions;
    };

    QPaintEngine *paintEngine() const override { return &engine; }
    int metric(PaintDeviceMetric m) const override
    {
        // Fonts in these tests are set in pixels, so the 96 dpi does not alter their size.
        switch (m) {
        case PdmWidth: return 400;
        case PdmHeight: return 400;
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmDevicePixelRatio: return 1;
        // Qt divides this metric by the same scale to get the device pixel ratio, so returning the
        // scale itself means a ratio of exactly 1. The default value of 1 would come out as a
        // ratio close to zero.
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 1;
        }
    }
    // Mutable because paintEngine() is const but has to return a pointer through which the painter
    // changes the engine.
    mutable Engine engine;
};

} // namespace

// Tests with a _data partner run once per row. Pictures are drawn onto transparent images and
// checked by painted area or single pixels; wrapped text goes to a TextRecorder, so its lines can
// be compared as strings. The svgCache tests all work on the one SvgPixmapCache instance and look
// into it with count() and find() after drawing.
class TestSvgPainting : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void pixmapInRect_data();
    void pixmapInRect();

    void elidedText_data();
    void elidedText();
    void elidedHeight();
    void lineFeedsBeginLines_data();
    void lineFeedsBeginLines();
    void rotatedTextGoesThroughWhitePixmap();

    void svgCacheRendersOncePerPixelSize();
    void svgCacheKeysDoNotCollideAtLargeHeights();
    void svgCacheNeverShowsFreedRendererAtReusedAddress();
    void svgCacheFollowsReloadAndRelease();
    void svgCacheStaysWithinItsBound();
    void hugeTargetsAreRasterisedBounded();

    void circularPixmapShowsCentreWithRing();
};

// Qt Test calls this after every test function and every data row. The cache outlives each test,
// so entries left behind would upset the exact counts checked later, and the 200 KiB limit set in
// svgCacheStaysWithinItsBound would carry over.
void TestSvgPainting::cleanup()
{
    SvgPixmapCache::instance().clear();
    SvgPixmapCache::instance().setMaxKiB(SvgPixmapCache::defaultMaxKiB);
}

// Fit takes the smaller of the two scale factors, cover the larger, and the result is centred. For
// 100 x 50 in the 200 x 200 square the factors are 2 and 4: fit gives 200 x 100 starting at y =
// 200 + (200 - 100) / 2 = 250, cover gives 400 x 200 starting at x = 200 + (200 - 400) / 2 = 100,
// outside the rectangle and not clipped to it.
void TestSvgPainting::pixmapInRect_data()
{
    QTest::addColumn<QSize>("pixmapSize");
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<bool>("cover");
    QTest::addColumn<QRect>("drawn");

    // The image is 600 x 600, so overflow in cover mode stays visible.
    QTest::newRow("wide fit") << QSize(100, 50) << QRectF(200, 200, 200, 200) << false
                              << QRect(200, 250, 200, 100);
    QTest::newRow("wide cover") << QSize(100, 50) << QRectF(200, 200, 200, 200) << true
                                << QRect(100, 200, 400, 200);
    QTest::newRow("tall fit") << QSize(50, 100) << QRectF(200, 200, 200, 100) << false
                              << QRect(275, 200, 50, 100);
    QTest::newRow("tall cover") << QSize(50, 100) << QRectF(200, 200, 200, 100) << true
                                << QRect(200, 50, 200, 400);
    QTest::newRow("same aspect") << QSize(10, 10) << QRectF(0, 0, 30, 30) << true
                                 << QRect(0, 0, 30, 30);
    // The corner 10.7 becomes 10, where rounding would give 11.
    QTest::newRow("fractions truncated") << QSize(3, 3) << QRectF(10.7, 10.7, 10, 10) << false
                                         << QRect(10, 10, 10, 10);
}

void TestSvgPainting::pixmapInRect()
{
    QFETCH(QSize, pixmapSize);
    QFETCH(QRectF, rect);
    QFETCH(bool, cover);
    QFETCH(QRect, drawn);

    // A new QPixmap has undefined content; the opaque fill makes the painted area equal to the
    // target rectangle.
    QPixmap pixmap(pixmapSize);
    pixmap.fill(Qt::red);
    QImage image = transparentImage(600, 600);
    {
        QPainter painter(&image);
        drawPixmapInRect(&painter, pixmap, rect, cover);
    }
    QCOMPARE(opaqueBounds(image), drawn);
}

// The column cut is the value drawElidedText must return, and drawnLines is how many lines must
// reach the paint engine, which may be fewer than the rectangle has room for.
void TestSvgPainting::elidedText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lines"); // lines of room in the rectangle
    QTest::addColumn<bool>("cut");
    QTest::addColumn<int>("drawnLines");
    QTest::addColumn<bool>("ellipsis");

    const QString longText = QStringLiteral(
        "The quick brown fox jumps over the lazy dog while the class watches the board and "
        "the teacher writes another long sentence that cannot fit into three short lines");
    QTest::newRow("fits on one line") << QStringLiteral("Short") << 3 << false << 1 << false;
    QTest::newRow("wraps and fits") << QStringLiteral("The quick brown fox jumps over") << 3
                                    << false << 2 << false;
    QTest::newRow("too long") << longText << 3 << true << 3 << true;
    QTest::newRow("room for one line only") << longText << 1 << true << 1 << true;
}

void TestSvgPainting::elidedText()
{
    QFETCH(QString, text);
    QFETCH(int, lines);
    QFETCH(bool, cut);
    QFETCH(int, drawnLines);
    QFETCH(bool, ellipsis);

    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(16);
    const qreal spacing = QFontMetricsF(font).lineSpacing();
    // The extra pixel keeps a rounding error from costing the last line, yet is far too little for
    // another one.
    const QRectF rect(10, 20, 160, lines * spacing + 1);

    TextRecorder device;
    {
        QPainter painter(&device);
        QCOMPARE(drawElidedText(&painter, text, rect, font), cut);
    }
    const QStringList drawn = device.engine.texts;
    // Guards the next check as well: a mismatch leaves the function here, so last() is not called
    // on an empty list.
    QCOMPARE(drawn.size(), drawnLines);
    QCOMPARE(drawn.last().endsWith(QChar(0x2026)), ellipsis);
    // Lines go down by one line spacing from the rectangle's top.
    for (int i = 0; i < drawn.size(); ++i)
        QVERIFY(qAbs(device.engine.positions.at(i).y() - (rect.top() + i * spacing
                                                           + QFontMetricsF(font).ascent()))
                < 1.0);
    // Without elision no word may be lost. Joining with a blank restores the one at each wrap, and
    // simplified() folds any double blank when a line kept its own.
    if (!ellipsis)
        QCOMPARE(drawn.join(QLatin1Char(' ')).simplified(), text.simplified());
}

// The height is lines used times line spacing while there is room to spare, so a short text in a
// five-line rectangle takes one spacing.
void TestSvgPainting::elidedHeight()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(16);
    const qreal spacing = QFontMetricsF(font).lineSpacing();
    const QRectF roomy(0, 0, 160, 5 * spacing);
    QCOMPARE(elidedTextHeight(QStringLiteral("Short"), roomy, font), spacing);
    QCOMPARE(elidedTextHeight(QStringLiteral("The quick brown fox jumps over"), roomy, font),
             2 * spacing);

    // Once the last line that fits is reached the whole height is used, even
    // when that line is the text's last one.
    const QRectF twoLines(0, 0, 160, 2 * spacing - 1);
    QCOMPARE(elidedTextHeight(QStringLiteral("The quick brown fox jumps over"), twoLines, font),
             twoLines.height());
}

// The second row has room for two of the four lines. The line that gets the ellipsis is itself
// complete; the mark stands for Room and Bed below it.
void TestSvgPainting::lineFeedsBeginLines_data()
{
    QTest::addColumn<int>("lines"); // lines of room in the rectangle
    QTest::addColumn<QStringList>("drawn");
    QTest::addColumn<bool>("cut");
    QTest::newRow("all fit") << 6
                             << QStringList{"Patient class: Inpatient", "Point of care: W1", "Room: 201", "Bed: A"}
                             << false;
    // The last line that fits shows that lines below it were left out.
    QTest::newRow("two fit") << 2 << QStringList{"Patient class: Inpatient", "Point of care: W1\u2026"} << true;
}

// A text of lines, as a ward table's imported visit text is: each line on a
// line of its own, however wide the rectangle; the line feed that ends the
// text adds no line.
void TestSvgPainting::lineFeedsBeginLines()
{
    QFETCH(int, lines);
    QFETCH(QStringList, drawn);
    QFETCH(bool, cut);
    const QString text = QStringLiteral("Patient class: Inpatient\nPoint of care: W1\nRoom: 201\nBed: A\n");
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(16);
    const qreal spacing = QFontMetricsF(font).lineSpacing();
    // At 900 pixels wide none of these lines needs wrapping, so every break comes from a line
    // feed.
    const QRectF rect(10, 20, 900, lines * spacing + 1);
    TextRecorder device;
    {
        QPainter painter(&device);
        QCOMPARE(drawElidedText(&painter, text, rect, font), cut);
    }
    QStringList texts;
    // A recorded text can still carry U+2028, the character Qt's text layout uses for a line
    // break, and blanks at its end. Both are dropped to compare the visible words only; the loop
    // variable is a copy because remove() alters it.
    for (QString line : device.engine.texts)
        texts << line.remove(QChar::LineSeparator).trimmed();
    QCOMPARE(texts, drawn);
    // With room for six lines the four drawn ones count 4 x spacing, so the final line feed adds
    // no height. A cut text takes the whole rectangle.
    QCOMPARE(elidedTextHeight(text, rect, font), cut ? rect.height() : drawn.size() * spacing);
}

void TestSvgPainting::rotatedTextGoesThroughWhitePixmap()
{
    QImage image = transparentImage(100, 100);
    {
        QPainter painter(&image);
        painter.setPen(Qt::black);
        drawTextInRect(&painter, QStringLiteral("A"), QRectF(10.6, 20.6, 40, 30),
                       Qt::AlignCenter, 0);
    }
    // Angle 0 paints the glyph straight onto the image and leaves this corner clear. It has to be
    // checked before the second drawing, which covers the same pixel in white.
    QCOMPARE(image.pixelColor(11, 21).alpha(), 0);
    {
        QPainter painter(&image);
        painter.setPen(Qt::black);
        drawTextInRect(&painter, QStringLiteral("A"), QRectF(10.6, 20.6, 40, 30),
                       Qt::AlignCenter, 15);
    }
    // An opaque white pixmap of the rectangle's whole-pixel size (40 x 30) at
    // the truncated corner (10, 20).
    QCOMPARE(opaqueBounds(image), QRect(10, 20, 40, 30));
    QCOMPARE(image.pixelColor(11, 21), QColor(Qt::white));

    // Laid out in a tall rectangle, drawn only as high as is visible.
    for (qreal angle : {0.0, 15.0}) {
        QImage cut = transparentImage(100, 100);
        {
            QPainter painter(&cut);
            painter.setPen(Qt::black);
            // The last argument is the visible height. 12.5 may touch 13 pixel rows, 20 to 32,
            // hence the limit of 20 + 13 below, although four lines of text would reach further
            // down.
            drawTextInRect(&painter, QStringLiteral("A\nB\nC\nD"), QRectF(10, 20, 40, 1000),
                           Qt::AlignTop | Qt::AlignLeft, angle, 12.5);
        }
        const QRect painted = opaqueBounds(cut);
        // An empty result would have top 0 and fail as well, so this also proves that something
        // was painted.
        QVERIFY2(painted.top() >= 20 && painted.bottom() < 20 + 13,
                 qPrintable(QStringLiteral("angle %1: %2,%3 %4x%5").arg(angle).arg(painted.x()).arg(painted.y())
                                .arg(painted.width()).arg(painted.height())));
    }
}

void TestSvgPainting::svgCacheRendersOncePerPixelSize()
{
    QSvgRenderer renderer(solidSvg("#ff0000"));
    SvgPixmapCache &cache = SvgPixmapCache::instance();
    QImage image = transparentImage(60, 60);
    QPainter painter(&image);
    drawSvg(&painter, &renderer, QRectF(0, 0, 24.3, 24));
    // The cache key is the size in whole pixels, rounded up: 24.3 x 24 is stored as 25 x 24.
    const QPixmap first = cache.find(&renderer, QSize(25, 24));
    QVERIFY(!first.isNull());
    drawSvg(&painter, &renderer, QRectF(30, 30, 24.3, 24));
    QCOMPARE(cache.count(), 1);
    // Equal cache keys mean the very same pixmap data, so the second drawing at another position
    // did not render again.
    QCOMPARE(cache.find(&renderer, QSize(25, 24)).cacheKey(), first.cacheKey());
    painter.end();
    QCOMPARE(image.pixelColor(12, 12), QColor(Qt::red));
    QCOMPARE(image.pixelColor(42, 42), QColor(Qt::red));
}

void TestSvgPainting::svgCacheKeysDoNotCollideAtLargeHeights()
{
    // 1 x 1500 and 2 x 500 gave the same key (w * 1000 + h = 2500) when sizes
    // were packed into one number; the thin picture was then reused, mixing
    // both halves into every column.
    QSvgRenderer renderer(TestFolders::source(QStringLiteral("data/left-right.svg")));
    // Stops here if the file was not found or not readable, instead of failing later on a puzzling
    // colour.
    QVERIFY(renderer.isValid());
    QImage image = transparentImage(10, 1500);
    {
        QPainter painter(&image);
        drawSvg(&painter, &renderer, QRectF(0, 0, 1, 1500));
        drawSvg(&painter, &renderer, QRectF(4, 0, 2, 500));
    }
    QCOMPARE(SvgPixmapCache::instance().count(), 2);
    // The second picture covers columns 4 and 5. Drawn from a pixmap of its own it has the left
    // half in column 4 and the right half in column 5.
    QCOMPARE(image.pixelColor(4, 250), QColor(Qt::red));
    QCOMPARE(image.pixelColor(5, 250), QColor(Qt::blue));
}

void TestSvgPainting::svgCacheNeverShowsFreedRendererAtReusedAddress()
{
    // Two renderers at one address, one after the other: the second must not
    // be drawn from the first one's pixmap.
    alignas(QSvgRenderer) unsigned char storage[sizeof(QSvgRenderer)];
    auto *red = new (storage) QSvgRenderer(solidSvg("#ff0000"));
    QImage image = transparentImage(20, 20);
    QPainter painter(&image);
    drawSvg(&painter, red, QRectF(0, 0, 20, 20));
    QCOMPARE(SvgPixmapCache::instance().count(), 1);
    red->~QSvgRenderer();
    // The entry has to vanish with the renderer itself; no releaseSvgCache call is made here.
    QCOMPARE(SvgPixmapCache::instance().count(), 0);

    auto *blue = new (storage) QSvgRenderer(solidSvg("#0000ff"));
    // Without equal addresses the rest of the test would prove nothing.
    QCOMPARE(static_cast<void *>(blue), static_cast<void *>(red));
    drawSvg(&painter, blue, QRectF(0, 0, 20, 20));
    painter.end();
    QCOMPARE(image.pixelColor(10, 10), QColor(Qt::blue));
    blue->~QSvgRenderer();
    QCOMPARE(SvgPixmapCache::instance().count(), 0);
}

void TestSvgPainting::svgCacheFollowsReloadAndRelease()
{
    QSvgRenderer renderer(solidSvg("#ff0000"));
    QImage image = transparentImage(20, 20);
    QPainter painter(&image);
    drawSvg(&painter, &renderer, QRectF(0, 0, 20, 20));
    // Renderer and size stay the same, so the old entry would still match; loading has to
    // invalidate it, or the second drawing would stay red.
    renderer.load(solidSvg("#00ff00"));
    drawSvg(&painter, &renderer, QRectF(0, 0, 20, 20));
    QCOMPARE(image.pixelColor(10, 10), QColor(Qt::green));

    QSvgRenderer other(solidSvg("#0000ff"));
    drawSvg(&painter, &other, QRectF(0, 0, 20, 20));
    // One entry each: the red pixmap from before the reload is no longer counted. Releasing the
    // first renderer must then leave the other one's entry alone.
    QCOMPARE(SvgPixmapCache::instance().count(), 2);
    releaseSvgCache(&renderer);
    QCOMPARE(SvgPixmapCache::instance().count(), 1);
    QVERIFY(!SvgPixmapCache::instance().find(&other, QSize(20, 20)).isNull());
}

void TestSvgPainting::svgCacheStaysWithinItsBound()
{
    SvgPixmapCache &cache = SvgPixmapCache::instance();
    // At four bytes a pixel a 200 x 200 pixmap takes about 156 KiB and fits, while 300 x 300 takes
    // about 352 KiB and can never fit.
    cache.setMaxKiB(200);
    QSvgRenderer renderer(solidSvg("#ff0000"));
    QImage image = transparentImage(300, 300);
    QPainter painter(&image);
    for (int size = 20; size <= 200; size += 10) {
        drawSvg(&painter, &renderer, QRectF(0, 0, size, size));
        QVERIFY2(cache.totalKiB() <= 200, qPrintable(QString::number(cache.totalKiB())));
    }
    // The most recent size is kept, older ones went first.
    QVERIFY(!cache.find(&renderer, QSize(200, 200)).isNull());
    QVERIFY(cache.find(&renderer, QSize(20, 20)).isNull());

    // A picture larger than the whole bound is drawn but not kept.
    drawSvg(&painter, &renderer, QRectF(0, 0, 300, 300));
    painter.end();
    // This pixel lies beyond the 200 x 200 area painted by the loop, so only the last drawing can
    // have coloured it.
    QCOMPARE(image.pixelColor(290, 290), QColor(Qt::red));
    QVERIFY(cache.find(&renderer, QSize(300, 300)).isNull());
}

void TestSvgPainting::hugeTargetsAreRasterisedBounded()
{
    // The longer side is cut to the limit and the other shrinks in proportion, 2:1 here. Small
    // sizes pass unchanged and an empty size stays empty.
    QCOMPARE(boundedSvgSize(QSize(1000000000, 500000000)), QSize(maxSvgRasterSide, maxSvgRasterSide / 2));
    QCOMPARE(boundedSvgSize(QSize(24, 24)), QSize(24, 24));
    QVERIFY(boundedSvgSize(QSize(0, 24)).isEmpty());
    // Even without a renderer the result is a pixmap of the bounded size, not a null one.
    QCOMPARE(svgToPixmap(nullptr, 1000000).size(), QSize(maxSvgRasterSide, maxSvgRasterSide));

    QSvgRenderer renderer(solidSvg("#ff0000"));
    QImage image = transparentImage(50, 50);
    {
        QPainter painter(&image);
        drawSvg(&painter, &renderer, QRectF(0, 0, 1e7, 40));
    }
    QCOMPARE(image.pixelColor(25, 20), QColor(Qt::red));
    QCOMPARE(image.pixelColor(25, 45).alpha(), 0);
    // Here only the width is cut and the height stays 40, unlike the proportional shrinking of
    // boundedSvgSize. The pixmap is stretched to the target when drawn, so the picture still fills
    // the rectangle's full height.
    QVERIFY(!SvgPixmapCache::instance().find(&renderer, QSize(maxSvgRasterSide, 40)).isNull());

    const QPixmap small = svgToPixmap(&renderer, 16);
    QCOMPARE(small.size(), QSize(16, 16));
    QCOMPARE(small.toImage().pixelColor(8, 8), QColor(Qt::red));
}

void TestSvgPainting::circularPixmapShowsCentreWithRing()
{
    // A wide picture: red, green and blue thirds.
    QImage source(300, 100, QImage::Format_RGB32);
    source.fill(Qt::red);
    {
        QPainter p(&source);
        p.fillRect(100, 0, 100, 100, Qt::green);
        p.fillRect(200, 0, 100, 100, Qt::blue);
    }
    // Scaled to cover 100 x 100, the source keeps its middle third, columns 100 to 199, which is
    // green. Squeezing the whole width in instead would make x = 10 show source column 30, which
    // is red.
    const QImage round = circularPixmap(QPixmap::fromImage(source), 100).toImage();
    QCOMPARE(round.size(), QSize(100, 100));
    QCOMPARE(round.pixelColor(50, 50), QColor(Qt::green));
    QCOMPARE(round.pixelColor(10, 50).green(), 255); // the left third is cut away
    // (2, 2) is about 68 pixels from the centre (50, 50), well beyond the radius of 50.
    QCOMPARE(round.pixelColor(2, 2).alpha(), 0);     // outside the circle
    // The ring is mid grey at the very edge. The tolerance of 40 allows for smoothing, yet the
    // pure green picture, with red at 0, would still fail.
    const QColor ring = round.pixelColor(50, 1);
    QVERIFY2(qAbs(ring.red() - 128) < 40 && qAbs(ring.green() - 128) < 40,
             qPrintable(ring.name(QColor::HexArgb)));
}

QTEST_MAIN(TestSvgPainting)
#include "TestSvgPainting.moc"
