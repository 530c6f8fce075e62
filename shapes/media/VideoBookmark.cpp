#include "shapes/media/VideoBookmark.h"

#include "document/ArchiveImages.h"
#include "document/Shape.h"
#include "document/ShapeFactory.h"

#include <QJsonArray>

QJsonObject VideoBookmark::toJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("time"), time);
    QJsonArray strokes;
    for (const ShapePtr &shape : annotations) {
        if (!shape)
            continue;
        QJsonObject stroke;
        shape->save(stroke);
        strokes.append(stroke);
    }
    json.insert(QStringLiteral("annotations"), strokes);
    json.insert(QStringLiteral("frame"), writeArchiveImage(frame));
    json.insert(QStringLiteral("annotatedFrame"), writeArchiveImage(annotatedFrame));
    return json;
}

VideoBookmark VideoBookmark::fromJson(const QJsonObject &json, QObject *strokeParent)
{
    VideoBookmark bookmark;
    bookmark.time = json.value(QStringLiteral("time")).toInt();
    const QJsonArray strokes = json.value(QStringLiteral("annotations")).toArray();
    for (const QJsonValue &value : strokes) {
        const QJsonObject object = value.toObject();
        ShapePtr shape = createShapeOfType(object.value(QStringLiteral("type")).toString());
        if (!shape)
            continue;
        shape->setParent(strokeParent);
        shape->load(object);
        bookmark.annotations.append(shape);
    }
    readArchiveImage(bookmark.frame, json.value(QStringLiteral("frame")));
    readArchiveImage(bookmark.annotatedFrame, json.value(QStringLiteral("annotatedFrame")));
    return bookmark;
}
