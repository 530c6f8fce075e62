#pragma once

#include "document/ShapePtr.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPixmap>

#include <memory>

class KeptEntry;

class ArchiveContext;
class QObject;

/// One stored moment of an annotated video: the frame at `time`
/// (milliseconds), the same frame with the strokes painted on it, and the
/// stroke shapes themselves (the video's children at that moment, shared with
/// whoever shows them). Copies share the stroke shapes.
struct VideoBookmark
{
    int time = 0;
    QPixmap frame;
    QPixmap annotatedFrame;
    /// What the lesson file holds of a frame its reader refused (copied
    /// as it is by the next save).
    std::shared_ptr<KeptEntry> frameKept;
    std::shared_ptr<KeptEntry> annotatedFrameKept;
    QList<ShapePtr> annotations;

    /// "time", "annotations" (each stroke's own object), "frame" and
    /// "annotatedFrame" (entries written into the lesson package being saved;
    /// written also for a null picture).
    QJsonObject toJson(ArchiveContext *archive) const;
    /// Reads an object written by toJson; strokes of unknown types are
    /// skipped; `strokeParent` becomes the strokes' QObject parent.
    static VideoBookmark fromJson(const QJsonObject &json, QObject *strokeParent, ArchiveContext *archive);
};

/// A video's bookmarks by time.
using VideoBookmarks = QMap<int, VideoBookmark>;
