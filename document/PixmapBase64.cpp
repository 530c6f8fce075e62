/*
 * Turns a pixmap into Base64 text of its PNG bytes and back, an empty string and a null pixmap
 * standing for each other; decoding goes through decodePictureBytes(), so its size limits hold
 * here too.
 */
#include "document/PixmapBase64.h"

#include "document/PictureDecoding.h"

#include <QBuffer>
#include <QByteArray>

QString encodePixmapBase64(const QPixmap &picture)
{
    if (picture.isNull())
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG"))
        return {};
    return QString::fromLatin1(png.toBase64());
}

QPixmap decodePixmapBase64(const QString &text)
{
    if (text.isEmpty())
        return {};
    const QByteArray bytes = QByteArray::fromBase64(text.toLatin1());
    const QImage image = decodePictureBytes(bytes);
    if (image.isNull())
        return {};
    return QPixmap::fromImage(image);
}
