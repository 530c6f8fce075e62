/*
 * Converts frames with integer table lookups instead of a matrix product per pixel. The tables are
 * built once from the matrix; convert() adds the entries for a pixel's Y, U and V, and clampByte()
 * turns each sum into a byte. toImage() is the same conversion into a new picture.
 */
#include "shapes/media/YuvConverter.h"

#include "shapes/media/VlcYUVVideoFrame.h"

#include <algorithm>
#include <cmath>

namespace {

// Rows R, G, B, A of the BT.709 limited-range conversion on (Y, U, V, 1).
const float bt709[16] = {
    1.1643835f, 0.0f,         1.7927411f,   -0.9729451f, //
    1.1643835f, -0.21324861f, -0.53290933f, 0.30148268f, //
    1.1643835f, 2.1124017f,   0.0f,         -1.1334022f, //
    0.0f,       0.0f,         0.0f,         1.0f,
};

// Per-sample contributions in 16.16 fixed point, with the constant and the
// rounding folded into the luma table.
struct Tables
{
    int y[256];
    int rv[256];
    int gu[256];
    int gv[256];
    int bu[256];
    int yr[256];
    int yg[256];
    int yb[256];

    Tables()
    {
        const double scale = 65536.0;
        for (int i = 0; i < 256; ++i) {
            const double s = i / 255.0;
            y[i] = int(std::lround(bt709[0] * s * 255.0 * scale));
            rv[i] = int(std::lround(bt709[2] * s * 255.0 * scale));
            gu[i] = int(std::lround(bt709[5] * s * 255.0 * scale));
            gv[i] = int(std::lround(bt709[6] * s * 255.0 * scale));
            bu[i] = int(std::lround(bt709[9] * s * 255.0 * scale));
            // The matrix constants are for 0..1, hence the factor 255; the added 0.5 makes the
            // later shift round to nearest. For green with U = V = 128, Y = 16 gives 18.63 + 76.88
            // - 95.51 = 0 and Y = 235 gives 273.63 + 76.88 - 95.51 = 255.
            yr[i] = y[i] + int(std::lround((bt709[3] * 255.0 + 0.5) * scale));
            yg[i] = y[i] + int(std::lround((bt709[7] * 255.0 + 0.5) * scale));
            yb[i] = y[i] + int(std::lround((bt709[11] * 255.0 + 0.5) * scale));
        }
    }
};

const Tables &tables()
{
    // Initialization of a local static is thread-safe, which conversions on several threads rely
    // on.
    static const Tables instance;
    return instance;
}

inline uint clampByte(int fixed)
{
    // Sums can be negative or exceed 255 for colours outside RGB, so the clamp follows the shift.
    const int value = fixed >> 16;
    return uint(value < 0 ? 0 : (value > 255 ? 255 : value));
}

} // namespace

const float *YuvConverter::matrix()
{
    return bt709;
}

QImage YuvConverter::toImage(const VlcYUVVideoFrame &frame)
{
    QImage image;
    convert(frame, image);
    return image;
}

void YuvConverter::convert(const VlcYUVVideoFrame &frame, QImage &target)
{
    if (!frame.isValid()) {
        target = QImage();
        return;
    }
    if (target.size() != QSize(frame.width, frame.height) || target.format() != QImage::Format_RGB32)
        target = QImage(frame.width, frame.height, QImage::Format_RGB32);
    // QImage is null when its memory could not be allocated.
    if (target.isNull())
        return;
    const Tables &t = tables();
    for (int row = 0; row < frame.height; ++row) {
        const uchar *y = frame.plane(0) + size_t(row) * size_t(frame.pitches[0]);
        // Two rows share one chroma row, and two columns one sample. In a picture 5 wide, x = 4
        // reads sample 2, the last of three.
        const uchar *u = frame.plane(1) + size_t(row / 2) * size_t(frame.pitches[1]);
        const uchar *v = frame.plane(2) + size_t(row / 2) * size_t(frame.pitches[2]);
        // scanLine() detaches a shared QImage, so copies held elsewhere keep their old picture.
        auto *out = reinterpret_cast<QRgb *>(target.scanLine(row));
        for (int x = 0; x < frame.width; ++x) {
            const int ys = y[x];
            const int us = u[x >> 1];
            const int vs = v[x >> 1];
            const uint r = clampByte(t.yr[ys] + t.rv[vs]);
            const uint g = clampByte(t.yg[ys] + t.gu[us] + t.gv[vs]);
            const uint b = clampByte(t.yb[ys] + t.bu[us]);
            out[x] = 0xff000000u | (r << 16) | (g << 8) | b;
        }
    }
}
