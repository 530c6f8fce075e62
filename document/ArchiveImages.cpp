#include "document/ArchiveImages.h"

#include "document/ArchiveContext.h"
#include "document/PictureDecoding.h"

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>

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

void readArchiveImage(const ArchiveContext *context, QPixmap &picture, const QJsonValue &name,
                      std::shared_ptr<KeptEntry> *kept, QString *why)
{
    if (kept)
        kept->reset();
    if (why)
        why->clear();
    picture = QPixmap();
    if (!context || context->mode() != ArchiveContext::Mode::Reading)
        return;
    const QString entry = name.toString();
    QByteArray png;
    QString reason;
    if (context->readEntry(entry, &png, ArchiveContext::kMaxImageEntrySize)) {
        const QImage image = decodePictureBytes(png, "PNG");
        if (!image.isNull()) {
            picture = QPixmap::fromImage(image);
            return;
        }
        reason = pictureRefusal(png);
    } else if (context->readFailure() == ArchiveContext::ReadFailure::Missing) {
        return;
    } else {
        reason = ArchiveContext::describe(context->readFailure());
    }
    if (kept)
        *kept = context->keepEntry(entry);
    if (why)
        *why = reason;
}

QString writeArchiveImage(ArchiveContext *context, const QPixmap &picture, const std::shared_ptr<KeptEntry> &kept)
{
    if (!kept || !picture.isNull() || !context || context->mode() != ArchiveContext::Mode::Writing)
        return writeArchiveImage(context, picture);
    const QString from = kept->location().name;
    QString suffix = QFileInfo(from).suffix().toLower();
    static const QRegularExpression plain(QStringLiteral("^[a-z0-9]{1,10}$"));
    if (!plain.match(suffix).hasMatch())
        suffix = QStringLiteral("png");
    const QString name = QStringLiteral("image%1.%2").arg(context->imageEntryCount).arg(suffix);
    ++context->imageEntryCount;
    context->writeKeptEntry(kept, name,
                            QCoreApplication::translate("ArchiveImages", "The picture “%1”").arg(QFileInfo(from).fileName()));
    return name;
}
