#pragma once

#include <QImage>
#include <QMap>
#include <QMutex>
#include <QPixmap>
#include <QString>

/// The process-wide thumbnails of local files, shared by the thumbnail
/// workers, the file view's model and the lesson window's save.
///
/// Keys are file paths exactly as QFileInfo::filePath renders an entry of its
/// folder when the folder is given as thumbnailFolderKey() makes it (the form
/// QFileSystemModel uses: absolute, "/" separators, no trailing slash except
/// on a root). Entries are only added or replaced, never removed; both maps
/// live from before main until exit.
///
/// Thread rules: every access holds thumbnailMapMutex (non-recursive).
/// Workers never make pixmaps: they hand QImages in through
/// queuePendingThumbnail(), and the GUI thread turns them into pixmaps of
/// thumbnailMap with publishPendingThumbnails() (the file view's model does so
/// on its own before every lookup). A pending picture never replaces an entry
/// that is already in the map, so a thumbnail that the lesson window's save
/// put there stays.

/// Thumbnails by file path. GUI thread only (it holds pixmaps), under the mutex.
extern QMap<QString, QPixmap> thumbnailMap;
extern QMutex thumbnailMapMutex;

/// `folder` in the form the keys are built from; an empty text stays empty.
QString thumbnailFolderKey(const QString &folder);

/// Under thumbnailMapMutex: whether `path` has a thumbnail or one is on its
/// way to the GUI thread. Any thread.
bool hasThumbnailLocked(const QString &path);

/// Hands a worker's picture of `path` to the GUI thread. Any thread; takes the mutex.
void queuePendingThumbnail(const QString &path, const QImage &image);

/// Moves every pending picture into thumbnailMap as a pixmap (unless the path
/// has an entry already) and returns how many were added. GUI thread; takes the mutex.
int publishPendingThumbnails();

/// The same with the mutex already held by the caller. GUI thread.
int publishPendingThumbnailsLocked();

/// Pictures waiting for the GUI thread (for tests and diagnostics). Takes the mutex.
int pendingThumbnailCount();
