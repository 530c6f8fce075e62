/*
 * Answers QML image requests by finding a painter in one process-wide map and handing out its
 * texture, scaled when a size is asked for. Painters enter and leave the map through the static
 * register and unregister calls. Those calls write the key as decimal text, so an id finds its
 * painter only when spelled the same way.
 */
#include "ui/ImageProvider.h"

#include "ui/TexturePainter.h"

#include <QMap>

namespace {

QMap<QString, TexturePainter *> &registry()
{
    // Built on the first call, so the map exists whichever caller comes first.
    static QMap<QString, TexturePainter *> painters;
    return painters;
}

} // namespace

ImageProvider::ImageProvider(ImageType type, Flags flags)
    : QQuickImageProvider(type, flags)
{
}

const QPixmap &ImageProvider::placeholder()
{
    // Created on first use because a QPixmap needs the application object, which does not exist
    // yet while globals are constructed.
    static const QPixmap pixmap = [] {
        QPixmap p(16, 16);
        p.fill(Qt::transparent);
        return p;
    }();
    return pixmap;
}

QPixmap ImageProvider::requestPixmap(const QString &id, QSize *size, const QSize &requestedSize)
{
    TexturePainter *painter = registry().value(id, nullptr);
    if (!painter)
        return placeholder();
    const QPixmap texture = painter->texture();
    if (size)
        *size = texture.size();
    if (!requestedSize.isValid() || texture.isNull())
        return texture;
    // A valid size can still hold zeros: for a 400 x 100 texture, 200 x 0 yields 200 x 50, while 0
    // x 0 falls through to the unscaled texture.
    const int w = requestedSize.width();
    const int h = requestedSize.height();
    if (w > 0 && h > 0)
        return texture.scaled(requestedSize, Qt::KeepAspectRatio, Qt::FastTransformation);
    // QML sets only one side of sourceSize to mean "this wide, any height".
    if (w > 0)
        return texture.scaledToWidth(w, Qt::FastTransformation);
    if (h > 0)
        return texture.scaledToHeight(h, Qt::FastTransformation);
    return texture;
}

void ImageProvider::registerPainter(qint64 number, TexturePainter *painter)
{
    registry().insert(QString::number(number), painter);
}

void ImageProvider::unregisterPainter(qint64 number)
{
    // Removal goes by number alone, so it drops whichever painter was registered last under it.
    registry().remove(QString::number(number));
}
