/*
 * Turns a bookmark into a JSON object and back, with its two pictures going through the archive
 * helpers. The two functions must agree on the key names, and each stroke's saved object has to
 * carry the "type" from which the reader picks the shape to create.
 */
#include "shapes/media/VideoBookmark.h"

#include "document/ArchiveImages.h"
#include "document/Shape.h"
#include "document/ShapeFactory.h"

#include <QJsonArray>

// Null strokes are left out. The kept entries go along with the pictures, so that one which could
// not be read on loading can still be written back.
QJsonObject VideoBookmark::toJson(ArchiveContext *archive) const
{
    QJsonObject json;
    json.insert(QStringLiteral("time"), time);
    QJsonArray strokes;
    for (const ShapePtr &shape : annotations) {
        if (!shape)
            continue;
        QJsonObject stroke;
        shape->save(stroke, archive);
        strokes.append(stroke);
    }
    json.insert(QStringLiteral("annotations"), strokes);
    json.insert(QStringLiteral("frame"), writeArchiveImage(archive, frame, frameKept));
    json.insert(QStringLiteral("annotatedFrame"), writeArchiveImage(archive, annotatedFrame, annotatedFrameKept));
    return json;
}

// A missing or non-numeric time reads as 0 and a missing stroke list as empty, so this returns a
// bookmark for any object.
VideoBookmark VideoBookmark::fromJson(const QJsonObject &json, QObject *strokeParent, ArchiveContext *archive)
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
        shape->load(object, archive);
        bookmark.annotations.append(shape);
    }
    readArchiveImage(archive, bookmark.frame, json.value(QStringLiteral("frame")), &bookmark.frameKept);
    readArchiveImage(archive, bookmark.annotatedFrame, json.value(QStringLiteral("annotatedFrame")),
                     &bookmark.annotatedFrameKept);
    return bookmark;
}
