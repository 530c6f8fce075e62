#pragma once

#include "document/ShapePtr.h"

#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

class KeptEntry;

class ArchiveContext;
class QJsonObject;

/// A shape held aside with a display name and a thumbnail: the item of every
/// framed shape's capture stack, of a task card's attachments and of a
/// patient record's attachments. A value record; copies share the shape.
///
/// The fields keep the names the capture stack gave them: `image` is the
/// attached shape (any media shape, not only a picture), `annotatedThumbnail`
/// the overlay a capture draws over the thumbnail (null for attachments) and
/// `page` the page index of a captured paged document.
/// GUI thread (the pictures are QPixmaps).
struct Attachment
{
    /// The attached shape; every record put into a list has one.
    ShapePtr image;
    /// Display name: the file name of a local file, the title of an online
    /// item, empty for a shape dropped on a card.
    QString name;
    QPixmap thumbnail;
    /// What the lesson file holds of a thumbnail its reader refused.
    std::shared_ptr<KeptEntry> thumbnailKept;
    /// Drawn over the thumbnail by the capture stack; set only by captures.
    QPixmap annotatedThumbnail;
    /// Page of a captured document; 0 for other captures, -1 when unset.
    int page = -1;

    /// Writes "name", "shape" (the shape's own object) and "thumbnail" (the
    /// PNG entry written into the lesson being saved). Overlay and page are
    /// not written.
    void write(QJsonObject &json, ArchiveContext *archive) const;

    /// Reads an object written by write(). Only the media types that drops and
    /// the editors attach are made (readableTypes); any other "shape" type, or
    /// one the shape factory does not know, is refused with a log line: false,
    /// and the record is left unchanged. A thumbnail entry missing from the
    /// lesson leaves the picture null.
    bool read(const QJsonObject &json, ArchiveContext *archive);

    /// The shape type names read() accepts: pictures, PDF documents, text
    /// boxes, web page summaries, videos and sounds. A lesson cannot nest
    /// cards or boards inside an attachment.
    static const QStringList &readableTypes();

    /// Whether the two are the same attachment: the same shape, name, picture
    /// and kept thumbnail, of the same page (the overlay is the capture
    /// stack's drawing, not the attachment's).
    bool sameAs(const Attachment &other) const
    {
        return image == other.image && name == other.name && thumbnail.cacheKey() == other.thumbnail.cacheKey()
               && thumbnailKept == other.thumbnailKept && page == other.page;
    }
};

/// The older name of the record, used by the capture stack's code.
using CaptureEntry = Attachment;
