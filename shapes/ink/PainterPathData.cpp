/*
 * Writes a painter path through QDataStream at a fixed stream version and reads it back by hand.
 * The reader first checks the total size against the element count, then walks the elements with
 * one advancing pointer, which stands on the trailer once the loop is done. The result grows in a
 * local path and is handed over only after the last check, so a refusal at any step leaves the
 * caller's path empty.
 */
#include "shapes/ink/PainterPathData.h"

#include <QDataStream>
#include <QIODevice>
#include <QPainterPath>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace {

constexpr int kStreamVersion = 18; // QDataStream::Qt_5_12 and later
constexpr qint64 kHeaderSize = 4;
constexpr qint64 kTrailerSize = 8;
constexpr qint64 kElementSize = 20;

qint32 readInt32(const char *p)
{
    return qFromBigEndian<qint32>(p);
}

// The bytes are put into host order as an integer and the bits are then copied; reading them
// through a cast pointer would break the aliasing and alignment rules.
double readDouble(const char *p)
{
    const quint64 bits = qFromBigEndian<quint64>(p);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

QByteArray painterPathToBytes(const QPainterPath &path)
{
    QByteArray data;
    QDataStream stream(&data, QIODevice::WriteOnly);
    stream.setVersion(kStreamVersion);
    stream << path;
    return data;
}

bool painterPathFromBytes(const QByteArray &data, QPainterPath *path)
{
    *path = QPainterPath();
    const qint64 size = data.size();
    if (size < kHeaderSize)
        return false;
    const char *bytes = data.constData();
    const qint32 count = readInt32(bytes);
    if (count < 0)
        return false;
    if (count == 0)
        return size == kHeaderSize || size == kHeaderSize + kTrailerSize;
    // The count must describe exactly the bytes present, so a forged count
    // can neither allocate nor read beyond the data.
    if (size != kHeaderSize + kElementSize * qint64(count) + kTrailerSize)
        return false;

    // The size is settled here: a count of 2 means 4 + 40 + 8 = 52 bytes, so the fixed offsets
    // below stay inside the data.
    QPainterPath result;
    const char *element = bytes + kHeaderSize;
    for (qint32 i = 0; i < count; ++i, element += kElementSize) {
        const qint32 type = readInt32(element);
        const double x = readDouble(element + 4);
        const double y = readDouble(element + 12);
        if (!std::isfinite(x) || !std::isfinite(y))
            return false;
        switch (type) {
        case QPainterPath::MoveToElement:
            result.moveTo(x, y);
            break;
        case QPainterPath::LineToElement:
            if (i == 0)
                return false;
            result.lineTo(x, y);
            break;
        case QPainterPath::CurveToElement: {
            // Both control-data elements must still lie in the list: with a count of 4 a curve may
            // start at index 1, but not at index 2.
            if (i == 0 || i + 2 >= count)
                return false;
            QPointF point[3] = {QPointF(x, y)};
            for (int k = 1; k <= 2; ++k) {
                const char *data = element + k * kElementSize;
                if (readInt32(data) != QPainterPath::CurveToDataElement)
                    return false;
                point[k] = QPointF(readDouble(data + 4), readDouble(data + 12));
                if (!std::isfinite(point[k].x()) || !std::isfinite(point[k].y()))
                    return false;
            }
            result.cubicTo(point[0], point[1], point[2]);
            // Together with the loop's own step this passes three elements; index and pointer must
            // move by the same amount.
            i += 2;
            element += 2 * kElementSize;
            break;
        }
        default:
            // Control data outside a curve, or no element type at all.
            return false;
        }
    }
    const qint32 subpathStart = readInt32(element);
    const qint32 fillRule = readInt32(element + 4);
    if (subpathStart < 0 || subpathStart >= count)
        return false;
    if (fillRule != Qt::OddEvenFill && fillRule != Qt::WindingFill)
        return false;
    result.setFillRule(Qt::FillRule(fillRule));
    *path = result;
    return true;
}
