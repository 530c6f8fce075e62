#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

/// One file or folder entry of a cloud drive, as the drives hand it to their
/// callers. A copyable value; a copy shares the child objects of `children`
/// with its source (they are shared pointers), so changing a child through
/// the copy changes it for the source too. An empty CloudFile (all defaults,
/// empty `id`) stands for "no such entry".
class CloudFile
{
public:
    CloudFile() = default;
    CloudFile(const CloudFile &) = default;
    CloudFile &operator=(const CloudFile &) = default;
    virtual ~CloudFile();

    /// The service's item id.
    QString id;
    /// The service's MIME type (folders carry the service's folder type).
    QString mimeType;
    QString name;
    /// URL of a thumbnail picture; empty when the service has none.
    QString thumbnailLink;
    /// The service's modification time text as delivered (a cache stamp, never parsed).
    QString modifiedTime;
    /// Size in bytes.
    qint64 size = 0;
    /// Sub-folders; filled only in a folder tree.
    QList<std::shared_ptr<CloudFile>> children;
    /// Set by the drives where they know the entry to be a folder.
    bool isFolder = false;
    /// Ids of the folders that contain the item.
    QStringList parents;
};
