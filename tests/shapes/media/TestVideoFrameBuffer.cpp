// YUV 4:2:0 frames become RGB pictures with the BT.709 limited-range matrix:
// on the CPU, and through the OpenGL pixel buffer when a display is there
// (test_videoframebuffer_gl runs under Xvfb and requires it).

#include "shapes/media/VideoFrameBuffer.h"
#include "shapes/media/YuvConverter.h"

#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <cmath>

namespace {

// Builds small YUV frames, converts them through YuvConverter and through VideoFrameBuffer, and
// compares the pictures pixel by pixel. The CPU picture is first checked against fixed colours and
// a floating-point reference, and then serves as the expected picture for the buffer. Flat frames
// on the CPU, and padded against packed rows on the CPU, must match exactly; the other picture
// comparisons allow 1 per channel for rounding. Whether a fallback from OpenGL fails the run
// depends on the environment.
std::shared_ptr<VlcYUVVideoFrame> uniformFrame(int width, int height, uchar y, uchar u, uchar v, int alignment = 1)
{
    auto frame = VlcYUVVideoFrame::create(width, height, alignment, 1);
    std::fill(frame->planes[0].begin(), frame->planes[0].end(), y);
    std::fill(frame->planes[1].begin(), frame->planes[1].end(), u);
    std::fill(frame->planes[2].begin(), frame->planes[2].end(), v);
    return frame;
}

// Random samples inside the planes; the padding (when any) is set to `padding`.
std::shared_ptr<VlcYUVVideoFrame> randomFrame(int width, int height, int alignment, uchar padding, quint32 seed)
{
    auto frame = VlcYUVVideoFrame::create(width, height, alignment, 1);
    // The fixed seed gives the same samples on each run, so a failure can be repeated.
    QRandomGenerator random(seed);
    for (int p = 0; p < 3; ++p) {
        std::fill(frame->planes[p].begin(), frame->planes[p].end(), padding);
        // bounded(n) excludes n, so luma falls in 16..235 and chroma in 16..240, the limited
        // range. Stepping rows by pitch but stopping at planeWidth leaves the fill value in the
        // padding.
        for (int row = 0; row < frame->planeHeight(p); ++row)
            for (int x = 0; x < frame->planeWidth(p); ++x)
                frame->planes[p][size_t(row * frame->pitches[p] + x)] =
                    uchar(p == 0 ? 16 + random.bounded(220) : 16 + random.bounded(225));
    }
    return frame;
}

// The same samples without padding.
std::shared_ptr<VlcYUVVideoFrame> packed(const VlcYUVVideoFrame &source)
{
    auto frame = VlcYUVVideoFrame::create(source.width, source.height, 1, 1);
    // Rows are copied one by one because the two pitches can differ; copying a plane in one piece
    // would carry the padding along.
    for (int p = 0; p < 3; ++p)
        for (int row = 0; row < source.planeHeight(p); ++row)
            std::copy_n(source.plane(p) + row * source.pitches[p], source.planeWidth(p),
                        frame->plane(p) + row * frame->pitches[p]);
    return frame;
}

// Reference in floating point straight from the matrix.
QColor reference(const VlcYUVVideoFrame &frame, int x, int y)
{
    const float *m = YuvConverter::matrix();
    // Each chroma sample serves a 2 x 2 block of pixels without interpolation: pixel (3, 2) reads
    // chroma column 1, row 1. The constant 1 at the end makes the fourth matrix column an offset.
    const float s[4] = {frame.plane(0)[y * frame.pitches[0] + x] / 255.0f,
                        frame.plane(1)[(y / 2) * frame.pitches[1] + x / 2] / 255.0f,
                        frame.plane(2)[(y / 2) * frame.pitches[2] + x / 2] / 255.0f, 1.0f};
    int out[3];
    for (int r = 0; r < 3; ++r) {
        const float value = m[r * 4] * s[0] + m[r * 4 + 1] * s[1] + m[r * 4 + 2] * s[2] + m[r * 4 + 3] * s[3];
        // Samples within the limited range can still combine to a colour outside 0..255, which
        // QColor would not accept, so the value is rounded and then clamped.
        out[r] = std::clamp(int(std::lround(value * 255.0f)), 0, 255);
    }
    return QColor(out[0], out[1], out[2]);
}

// Returns the largest difference in one colour channel; alpha is ignored. Different sizes give
// 1000, which no real difference (at most 255) reaches, so every tolerance used here fails.
int largestDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return 1000;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

bool glRequired()
{
    // Only the presence of the variable counts: KL_REQUIRE_GL=0 requires OpenGL too.
    return qEnvironmentVariableIsSet("KL_REQUIRE_GL");
}

} // namespace

class TestVideoFrameBuffer : public QObject
{
    Q_OBJECT

private slots:
    void blackAndWhite_data()
    {
        QTest::addColumn<int>("luma");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("Y 16 is black") << 16 << QColor(0, 0, 0);
        QTest::newRow("Y 235 is white") << 235 << QColor(255, 255, 255);
        // Luma 0 works out at (0 - 16) * 255 / 219, about -19, and luma 255 at about 278, so both
        // rows need the clamp.
        QTest::newRow("below black clamps") << 0 << QColor(0, 0, 0);
        QTest::newRow("above white clamps") << 255 << QColor(255, 255, 255);
    }
    void blackAndWhite()
    {
        QFETCH(int, luma);
        QFETCH(QColor, expected);
        // Chroma 128 is neutral, so luma alone decides the grey level.
        auto frame = uniformFrame(2, 2, uchar(luma), 128, 128);
        const QImage cpu = YuvConverter::toImage(*frame);
        QCOMPARE(cpu.size(), QSize(2, 2));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                QCOMPARE(cpu.pixelColor(x, y), expected);
        VideoFrameBuffer buffer(2, 2);
        buffer.render(frame);
        // Unless OpenGL is required the value is compared with itself, so either path passes.
        QCOMPARE(buffer.usesOpenGL(), glRequired() ? true : buffer.usesOpenGL());
        const QImage picture = buffer.toImage();
        QVERIFY(largestDifference(picture, cpu) <= 1);
    }

    void cpuFollowsTheMatrix_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("even") << 16 << 8;
        // With an odd size the last column or row has a chroma sample of its own: in width 5,
        // column 4 reads chroma column 2, so three are needed.
        QTest::newRow("odd width") << 5 << 4;
        QTest::newRow("odd height") << 4 << 3;
        QTest::newRow("one pixel") << 1 << 1;
    }
    void cpuFollowsTheMatrix()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        auto frame = randomFrame(width, height, 1, 0, 7);
        const QImage cpu = YuvConverter::toImage(*frame);
        QCOMPARE(cpu.size(), QSize(width, height));
        QImage expected(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                expected.setPixelColor(x, y, reference(*frame, x, y));
        QVERIFY(largestDifference(cpu, expected) <= 1);
    }

    void paddedRowsAreSkipped()
    {
        // Rows padded to 32 bytes with bright garbage give the picture of the
        // same samples packed tightly.
        auto padded = randomFrame(7, 5, 32, 255, 11);
        // Guards the premise: 7 samples in a 32-byte row leave 25 bytes of padding. Without
        // padding the comparison below would prove nothing.
        QVERIFY(padded->pitches[0] == 32);
        auto tight = packed(*padded);
        const QImage expected = YuvConverter::toImage(*tight);
        QVERIFY(largestDifference(YuvConverter::toImage(*padded), expected) == 0);
        VideoFrameBuffer buffer(7, 5);
        buffer.render(padded);
        QVERIFY(largestDifference(buffer.toImage(), expected) <= 1);
    }

    void openGlAndCpuAgree_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("64 x 48") << 64 << 48;
        QTest::newRow("odd 33 x 17") << 33 << 17;
        QTest::newRow("3 x 3") << 3 << 3;
    }
    void openGlAndCpuAgree()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        // Widths 33 and 3 are no multiples of 16, so these rows carry padding on the way to the
        // buffer as well.
        auto frame = randomFrame(width, height, 16, 0, quint32(width * 100 + height));
        VideoFrameBuffer buffer(width, height);
        // Checked before rendering, because a CPU fallback would pass the comparisons below
        // unnoticed; the message gives the reason for the fallback.
        if (glRequired())
            QVERIFY2(buffer.usesOpenGL(), qPrintable(buffer.fallbackReason()));
        buffer.render(frame);
        const QImage picture = buffer.toImage();
        QCOMPARE(picture.size(), QSize(width, height));
        QVERIFY(largestDifference(picture, YuvConverter::toImage(*frame)) <= 1);
        QVERIFY(largestDifference(VideoFrameBuffer::convert(frame), YuvConverter::toImage(*frame)) <= 1);
    }

    void nullFrameGivesNoPicture()
    {
        QVERIFY(VideoFrameBuffer::convert(nullptr).isNull());
        // A default-constructed frame must give a null image, as a null pointer does above.
        QVERIFY(YuvConverter::toImage(VlcYUVVideoFrame()).isNull());
    }
};

QTEST_MAIN(TestVideoFrameBuffer)
#include "TestVideoFrameBuffer.moc"
