#include "startscreen/SlidePicture.h"

#include "document/PictureDecoding.h"

#include <QImageReader>
#include <QtMath>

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
    if (reader.format() == "jpeg" && target.width() > 0 && target.height() > 0) {
        const double factor = qMax(double(target.width()) / declared.width(),
                                   double(target.height()) / declared.height());
        if (factor < 1.0) {
            reader.setScaledSize(QSize(qMax(1, qCeil(declared.width() * factor)),
                                       qMax(1, qCeil(declared.height() * factor))));
        }
    }
    return reader.read();
}
