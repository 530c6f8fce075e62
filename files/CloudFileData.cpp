/*
 * Represents one cloud entry as a media item that fetches its thumbnail when its icon is loaded
 * and its content when a download is asked for. Loading an icon can take two waits on the drive,
 * first for fresh metadata and then for the picture, which becomes the pending image and goes into
 * the thumbnail cache. A download does not wait: it is queued and reports through its callback.
 */
#include "files/CloudFileData.h"

#include "files/CloudDrive.h"
#include "files/CloudWait.h"
#include "online/SearchService.h"
#include "online/ThumbnailCache.h"
#include "ui/IconSet.h"

#include <QCoreApplication>
#include <QImage>
#include <QPair>

CloudFileData::CloudFileData(const QPointer<CloudDrive> &drive, const CloudFile &file, const QUrl &thumbnailUrl)
    : MediaData(thumbnailUrl),
      m_drive(drive),
      m_id(file.id),
      m_name(file.name),
      m_mimeType(file.mimeType),
      m_modifiedTime(file.modifiedTime)
{
}

CloudFileData::~CloudFileData() = default;

QIcon CloudFileData::icon()
{
    // The base icon wins; the shared placeholder is a pointer that may be unset, in which case the
    // result is a null icon.
    const QIcon icon = MediaData::icon();
    if (!icon.isNull())
        return icon;
    return defaultOnedriveThumbnailIcon ? *defaultOnedriveThumbnailIcon : QIcon();
}

QUrl CloudFileData::thumbnailUrl() const
{
    return m_foundThumbnail.isEmpty() ? MediaData::thumbnailUrl() : m_foundThumbnail;
}

void CloudFileData::loadIcon()
{
    if (m_loaded || hasIcon() || hasPendingImage())
        return;
    // Set before the waits below, so a repeated call during them returns at once and a failed
    // attempt is not repeated.
    m_loaded = true;
    if (m_lookUp) {
        const QString id = m_id;
        CloudFile fresh;
        const bool answered = CloudWait<CloudFile>::onDriveThread(
            m_drive, SearchService::fetchTimeoutMs(),
            [id](CloudDrive *drive, const std::function<void(CloudFile)> &deliver) {
                drive->fileInfo(id, [deliver](CloudFile info) { deliver(info); });
            },
            &fresh);
        // Without a fresh link the URL given at construction stays in force; if that is empty,
        // loading ends at the check below.
        if (answered && !fresh.thumbnailLink.isEmpty())
            m_foundThumbnail = QUrl(fresh.thumbnailLink, QUrl::TolerantMode);
    }
    const QUrl url = thumbnailUrl();
    if (url.isEmpty() || !url.isValid())
        return;
    using Answer = QPair<QByteArray, bool>;
    Answer answer;
    const bool answered = CloudWait<Answer>::onDriveThread(
        m_drive, SearchService::fetchTimeoutMs(),
        [url](CloudDrive *drive, const std::function<void(Answer)> &deliver) {
            drive->fetchAuthorized(url, [deliver](QByteArray data, bool ok) { deliver(Answer(data, ok)); });
        },
        &answer);
    // Leaving here keeps a failed transfer out of the cache.
    if (!answered || !answer.second)
        return;
    QImage image;
    if (image.loadFromData(answer.first))
        setPendingImage(image);
    // Kept even when it is no picture: such an entry reads back as a miss.
    ThumbnailCache().put(m_id, answer.first, m_modifiedTime);
}

void CloudFileData::download(Callback callback)
{
    // Sent from the drive's (the GUI) thread, whichever thread asks; a drive
    // that is gone by then fails the download there.
    const QString id = m_id;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [target = m_drive, id, callback] {
            if (!target) {
                if (callback)
                    callback(QByteArray(), false);
                return;
            }
            // The item keeps no file size, so it passes 0 for an unknown total.
            target->downloadWithProgress(id, 0, [callback](QByteArray data, bool ok) {
                if (callback)
                    callback(data, ok);
            });
        },
        Qt::QueuedConnection);
}
