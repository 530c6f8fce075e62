// Circles copied from kept pictures against the same circles rasterised by
// drawEllipse: the same pixels up to the sub-pixel rounding of the centre.

#include "ui/CircleSprites.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace {

using Setup = std::function<void(QPainter &)>;

QImage paint(const QVector<QPointF> &centres, double radius, const Setup &setup, bool sprites, qreal ratio = 1)
{
    QImage image(QSize(240, 160) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black));
    painter.setBrush(QColor(150, 255, 150));
    setup(painter);
    if (sprites) {
        CircleSprites::draw(&painter, centres, radius);
    } else {
        for (const QPointF &c : centres)
            painter.drawEllipse(c, radius, radius);
    }
    return image;
}

// The largest difference of one channel of one pixel.
int largestDifference(const QImage &a, const QImage &b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        const QRgb *pa = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const QRgb *pb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            largest = std::max({largest, std::abs(qRed(pa[x]) - qRed(pb[x])), std::abs(qGreen(pa[x]) - qGreen(pb[x])),
                                std::abs(qBlue(pa[x]) - qBlue(pb[x])), std::abs(qAlpha(pa[x]) - qAlpha(pb[x]))});
        }
    }
    return largest;
}

} // namespace

Q_DECLARE_METATYPE(Setup)

class TestCircleSprites : public QObject
{
    Q_OBJECT

private slots:
    void copiesLookLikeDrawnCircles_data();
    void copiesLookLikeDrawnCircles();
    void onePicturePerLookAndPosition();
};

void TestCircleSprites::copiesLookLikeDrawnCircles_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<qreal>("ratio");
    // At most this much per channel, on edge pixels only: the centre moves by
    // 1/32 px at most.
    QTest::addColumn<int>("tolerance");
    const Setup none = [](QPainter &) {};
    QTest::newRow("handles") << none << qreal(1) << 24;
    QTest::newRow("moved view") << Setup([](QPainter &p) { p.translate(13.37, -4.21); }) << qreal(1) << 24;
    QTest::newRow("zoomed view") << Setup([](QPainter &p) { p.scale(1.7, 1.7); }) << qreal(1) << 24;
    QTest::newRow("high-density screen") << none << qreal(2) << 24;
    QTest::newRow("translucent colours")
        << Setup([](QPainter &p) {
               p.setPen(QPen(QColor(0, 0, 200, 120), 2));
               p.setBrush(QColor(255, 0, 0, 90));
           })
        << qreal(1) << 24;
    // drawn, not copied: exactly the same
    QTest::newRow("rotated view") << Setup([](QPainter &p) { p.rotate(20); }) << qreal(1) << 0;
    QTest::newRow("painter opacity") << Setup([](QPainter &p) { p.setOpacity(0.5); }) << qreal(1) << 0;
    QTest::newRow("no antialiasing") << Setup([](QPainter &p) { p.setRenderHint(QPainter::Antialiasing, false); })
                                     << qreal(1) << 0;
}

void TestCircleSprites::copiesLookLikeDrawnCircles()
{
    QFETCH(Setup, setup);
    QFETCH(qreal, ratio);
    QFETCH(int, tolerance);
    // overlapping circles at all kinds of sub-pixel positions
    QVector<QPointF> centres;
    for (int i = 0; i < 60; ++i)
        centres << QPointF(12 + i * 3.37, 20 + (i % 7) * 17.13 + i * 0.071);
    CircleSprites::clearCache();
    const QImage drawn = paint(centres, 6, setup, false, ratio);
    const QImage copied = paint(centres, 6, setup, true, ratio);
    QVERIFY(drawn != paint({}, 6, setup, false, ratio));
    QVERIFY2(largestDifference(drawn, copied) <= tolerance,
             qPrintable(QStringLiteral("differs by %1").arg(largestDifference(drawn, copied))));
    // painted again from the kept pictures: the same
    QCOMPARE(paint(centres, 6, setup, true, ratio), copied);
}

void TestCircleSprites::onePicturePerLookAndPosition()
{
    CircleSprites::clearCache();
    // 200 circles at whole pixels and half pixels: two pictures
    QVector<QPointF> centres;
    for (int i = 0; i < 200; ++i)
        centres << QPointF(10 + (i % 20) * 10 + (i % 2) * 0.5, 10 + (i / 20) * 12);
    paint(centres, 6, [](QPainter &) {}, true);
    QCOMPARE(CircleSprites::cachedCount(), 2);
    // another colour is another look
    paint(centres, 6, [](QPainter &p) { p.setBrush(Qt::red); }, true);
    QCOMPARE(CircleSprites::cachedCount(), 4);
    // a rotated painter keeps nothing
    paint(centres, 6, [](QPainter &p) { p.rotate(5); }, true);
    QCOMPARE(CircleSprites::cachedCount(), 4);
}

QTEST_MAIN(TestCircleSprites)
#include "TestCircleSprites.moc"
