#include "document/PictureDecoding.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

QImage decodePictureBytes(const QByteArray &bytes, const char *format)
{
    if (bytes.isEmpty())
        return {};
    QByteArray data = bytes;
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer, format ? QByteArray(format) : QByteArray());
    reader.setDecideFormatFromContent(format == nullptr);
    const QSize declared = reader.size();
    if (declared.isValid()) {
        if (declared.width() > kMaxPictureSide || declared.height() > kMaxPictureSide)
            return {};
        if (qint64(declared.width()) * declared.height() > kMaxPicturePixels)
            return {};
    }
    // A decoder that cannot tell the size up front still gets the whole data;
    // check what it made before handing it on.
    QImage image = reader.read();
    if (image.width() > kMaxPictureSide || image.height() > kMaxPictureSide)
        return {};
    return image;
}
