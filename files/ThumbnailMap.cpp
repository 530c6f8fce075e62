/*
 * Carries pictures from worker threads to the GUI thread: images wait in one map until publishing
 * turns them into pixmaps in the other, both under a single mutex.
 */
#include "files/ThumbnailMap.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

QMap<QString, QPixmap> thumbnailMap;
QMutex thumbnailMapMutex;

namespace {

// Pictures made by workers, waiting to become pixmaps on the GUI thread.
// Guarded by thumbnailMapMutex.
QMap<QString, QImage> pendingThumbnails;

} // namespace

QString thumbnailFolderKey(const QString &folder)
{
    if (folder.isEmpty())
        return folder;
    // With the current folder /home/u, "pics/../a/" becomes "/home/u/a".
    return QDir::cleanPath(QFileInfo(QDir::fromNativeSeparators(folder)).absoluteFilePath());
}

bool hasThumbnailLocked(const QString &path)
{
    // Takes the mutex itself, so a caller that already holds it would deadlock.
    QMutexLocker lock(&thumbnailMapMutex);
    return thumbnailMap.contains(path) || pendingThumbnails.contains(path);
}

void queuePendingThumbnail(const QString &path, const QImage &image)
{
    if (image.isNull())
        return;
    QMutexLocker lock(&thumbnailMapMutex);
    // A published entry wins over a new image, while an image still pending is replaced by it.
    if (!thumbnailMap.contains(path))
        pendingThumbnails.insert(path, image);
}

int publishPendingThumbnailsLocked()
{
    int added = 0;
    for (auto it = pendingThumbnails.cbegin(); it != pendingThumbnails.cend(); ++it) {
        // Checked again because an entry may have been added after the image was queued.
        if (thumbnailMap.contains(it.key()))
            continue;
        thumbnailMap.insert(it.key(), QPixmap::fromImage(it.value()));
        ++added;
    }
    pendingThumbnails.clear();
    return added;
}

int publishPendingThumbnails()
{
    QMutexLocker lock(&thumbnailMapMutex);
    return publishPendingThumbnailsLocked();
}

int pendingThumbnailCount()
{
    QMutexLocker lock(&thumbnailMapMutex);
    return pendingThumbnails.size();
}
