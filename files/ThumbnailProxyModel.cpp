/*
 * Serves thumbnails from thumbnailMap as decorations and falls back to QFileSystemModel.
 */
#include "files/ThumbnailProxyModel.h"

#include "files/ThumbnailMap.h"

#include <QFileInfo>
#include <QMutexLocker>

ThumbnailProxyModel::ThumbnailProxyModel(QObject *parent)
    : QFileSystemModel(parent)
{
}

QVariant ThumbnailProxyModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DecorationRole)
        return QFileSystemModel::data(index, role);
    const QString key = QFileInfo(filePath(index)).filePath();
    QMutexLocker lock(&thumbnailMapMutex);
    // The mutex is already held and not recursive, so the variant that does not lock is needed.
    publishPendingThumbnailsLocked();
    const auto found = thumbnailMap.constFind(key);
    if (found != thumbnailMap.constEnd())
        return found.value();
    // Released first so that workers need not wait while the base class finds its icon.
    lock.unlock();
    return QFileSystemModel::data(index, role);
}
