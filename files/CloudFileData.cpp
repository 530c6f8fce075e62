#include "files/CloudFileData.h"

#include "files/CloudDrive.h"
#include "files/CloudWait.h"
#include "online/SearchService.h"
#include "online/ThumbnailCache.h"
#include "ui/IconSet.h"

#include <QCoreApplication>
#include <QImage>
#include <QPair>
#include <QTimer>

CloudFileData::CloudFileData(CloudDrive *drive, const CloudFile &file, const QUrl &thumbnailUrl)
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
    m_loaded = true;
    QPointer<QObject> drive(m_drive.data());
    if (m_lookUp && drive) {
        CloudWait<CloudFile> wait;
        const auto deliver = wait.deliverer();
        const QString id = m_id;
        QMetaObject::invokeMethod(
            m_drive.data(),
            [target = m_drive, id, deliver] {
                if (target)
                    target->fileInfo(id, [deliver](CloudFile info) { deliver(info); });
            },
            Qt::QueuedConnection);
        CloudFile fresh;
        if (wait.wait(drive, SearchService::fetchTimeoutMs(), &fresh) && !fresh.thumbnailLink.isEmpty())
            m_foundThumbnail = QUrl(fresh.thumbnailLink, QUrl::TolerantMode);
    }
    const QUrl url = thumbnailUrl();
    if (url.isEmpty() || !url.isValid() || !drive)
        return;
    using Answer = QPair<QByteArray, bool>;
    CloudWait<Answer> wait;
    const auto deliver = wait.deliverer();
    QMetaObject::invokeMethod(
        m_drive.data(),
        [target = m_drive, url, deliver] {
            if (target)
                target->fetchAuthorized(url, [deliver](QByteArray data, bool ok) { deliver(Answer(data, ok)); });
        },
        Qt::QueuedConnection);
    Answer answer;
    if (!wait.wait(drive, SearchService::fetchTimeoutMs(), &answer) || !answer.second)
        return;
    QImage image;
    if (image.loadFromData(answer.first))
        setPendingImage(image);
    // Kept even when it is no picture: such an entry reads back as a miss.
    ThumbnailCache().put(m_id, answer.first, m_modifiedTime);
}

void CloudFileData::download(Callback callback)
{
    CloudDrive *drive = m_drive.data();
    if (!drive) {
        QTimer::singleShot(0, QCoreApplication::instance(), [callback] {
            if (callback)
                callback(QByteArray(), false);
        });
        return;
    }
    // Sent from the drive's thread, whichever thread asks.
    const QString id = m_id;
    QMetaObject::invokeMethod(
        drive,
        [target = m_drive, id, callback] {
            if (!target) {
                if (callback)
                    callback(QByteArray(), false);
                return;
            }
            target->downloadWithProgress(id, 0, [callback](QByteArray data, bool ok) {
                if (callback)
                    callback(data, ok);
            });
        },
        Qt::QueuedConnection);
}
