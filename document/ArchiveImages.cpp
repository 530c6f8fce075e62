#include "document/ArchiveImages.h"

#include "document/ArchiveContext.h"
#include "document/PictureDecoding.h"

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>

QString writeArchiveImage(ArchiveContext *context, const QPixmap &picture)
{
    if (!context || context->mode() != ArchiveContext::Mode::Writing)
        return {};
    const QString name = QStringLiteral("image%1.png").arg(context->imageEntryCount);
    ++context->imageEntryCount;

    QByteArray png;
    if (!picture.isNull()) {
        QBuffer buffer(&png);
        if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG")) {
            // An empty entry would silently drop the picture from the lesson.
            context->fail(QCoreApplication::translate("ArchiveImages",
                                                      "Could not encode the picture %1.").arg(name));
            return name;
        }
    }
    context->writeEntry(name, png, 0);
    return name;
}

void readArchiveImage(const ArchiveContext *context, QPixmap &picture, const QJsonValue &name)
{
    picture = QPixmap();
    if (!context || context->mode() != ArchiveContext::Mode::Reading)
        return;
    QByteArray png;
    if (!context->readEntry(name.toString(), &png, ArchiveContext::kMaxImageEntrySize))
        return;
    const QImage image = decodePictureBytes(png, "PNG");
    if (!image.isNull())
        picture = QPixmap::fromImage(image);
}
