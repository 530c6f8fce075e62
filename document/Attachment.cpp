#include "document/Attachment.h"

#include "document/ArchiveImages.h"
#include "document/Shape.h"
#include "document/ShapeFactory.h"

#include <QJsonObject>
#include <QLoggingCategory>

void Attachment::write(QJsonObject &json, ArchiveContext *archive) const
{
    json.insert(QStringLiteral("name"), name);
    QJsonObject shapeJson;
    if (image)
        image->save(shapeJson, archive);
    json.insert(QStringLiteral("shape"), shapeJson);
    json.insert(QStringLiteral("thumbnail"), writeArchiveImage(archive, thumbnail, thumbnailKept));
}

bool Attachment::read(const QJsonObject &json, ArchiveContext *archive)
{
    const QJsonObject shapeJson = json.value(QStringLiteral("shape")).toObject();
    const QString type = shapeJson.value(QStringLiteral("type")).toString();
    if (!readableTypes().contains(type)) {
        qWarning("Attachment of type \"%s\" skipped: only media can be attached", qPrintable(type.left(64)));
        return false;
    }
    ShapePtr shape = createShapeOfType(type);
    if (!shape) {
        qWarning("Attachment of type \"%s\" skipped: the type is not known", qPrintable(type));
        return false;
    }
    shape->load(shapeJson, archive);
    image = shape;
    name = json.value(QStringLiteral("name")).toString();
    thumbnail = QPixmap();
    readArchiveImage(archive, thumbnail, json.value(QStringLiteral("thumbnail")), &thumbnailKept);
    return true;
}

const QStringList &Attachment::readableTypes()
{
    static const QStringList types = {
        QStringLiteral("image"), QStringLiteral("pdf"),   QStringLiteral("text"),
        QStringLiteral("webPageSummary"), QStringLiteral("video"), QStringLiteral("audio"),
    };
    return types;
}
