#include "startscreen/SlidePicture.h"

#include "document/PictureDecoding.h"

#include <QImageReader>

QImage readSlidePicture(const QString &path, QSize target)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QSize declared = reader.size();
    if (!declared.isValid() || declared.width() > kMaxPictureSide
        || declared.height() > kMaxPictureSide
        || qint64(declared.width()) * declared.height() > kMaxPicturePixels)
        return QImage();
    // The picture is stretched over the target anyway: a JPEG smaller than
    // the file decodes straight to that size (libjpeg scales while decoding).
    if (reader.format() == "jpeg" && target.width() > 0 && target.height() > 0
        && target.width() <= declared.width() && target.height() <= declared.height())
        reader.setScaledSize(target);
    return reader.read();
}
