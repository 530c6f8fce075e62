#include "files/CloudDriveService.h"

#include "app/CloudAccount.h"
#include "files/CloudDrive.h"
#include "files/CloudFileData.h"
#include "files/CloudWait.h"
#include "online/OnlineSearchWorker.h"
#include "online/ThumbnailCache.h"

#include <QPair>

namespace {

// The search worker lists cloud folders through this adapter.
const bool s_serviceRegistered = [] {
    OnlineSearchWorker::setCloudServiceMaker(
        [](CloudDrive *drive, const QString &folderId) -> SearchService * {
            return new CloudDriveService(drive, folderId);
        });
    return true;
}();

} // namespace

CloudDriveService::CloudDriveService(CloudDrive *drive, const QString &folderId)
    : m_drive(drive), m_folder(folderId)
{
    Q_UNUSED(s_serviceRegistered)
    if (drive && drive->account())
        m_name = drive->account()->driveName();
}

CloudDriveService::~CloudDriveService() = default;

QString CloudDriveService::name() const
{
    return m_name;
}

QList<MediaDataPtr> CloudDriveService::doSearch(const QString &text)
{
    QList<MediaDataPtr> result;
    QPointer<QObject> watched(m_drive.data());
    if (!watched)
        return result;
    CloudWait<QList<CloudFile>> wait;
    const auto deliver = wait.deliverer();
    const QString folder = m_folder;
    QMetaObject::invokeMethod(
        m_drive.data(),
        [drive = m_drive, text, folder, deliver] {
            if (drive)
                drive->listFolder(text, folder, [deliver](QList<CloudFile> files) { deliver(files); },
                                  [deliver] { deliver({}); });
        },
        Qt::QueuedConnection);
    QList<CloudFile> files;
    if (!wait.wait(watched, fetchTimeoutMs(), &files))
        return result;
    for (const CloudFile &file : qAsConst(files)) {
        if (QThread::currentThread()->isInterruptionRequested())
            break;
        result.append(toMediaData(file));
    }
    return result;
}

MediaDataPtr CloudDriveService::toMediaData(const CloudFile &file)
{
    const QImage cached = ThumbnailCache().getImage(file.id, file.modifiedTime);
    if (!cached.isNull()) {
        auto item = std::make_shared<CloudFileData>(m_drive.data(), file, QUrl());
        item->setPendingImage(cached);
        return item;
    }
    if (!file.thumbnailLink.isEmpty())
        return std::make_shared<CloudFileData>(m_drive.data(), file, QUrl(file.thumbnailLink, QUrl::TolerantMode));
    // No thumbnail link in the listing: the item asks for the file's current
    // metadata once, when its icon is loaded, so the listing is delivered
    // without waiting for one metadata request per such file.
    auto item = std::make_shared<CloudFileData>(m_drive.data(), file, QUrl());
    item->lookUpThumbnail();
    return item;
}

QByteArray CloudDriveService::fetch(const QUrl &url)
{
    using Answer = QPair<QByteArray, bool>;
    Answer answer;
    QPointer<QObject> watched(m_drive.data());
    if (watched) {
        CloudWait<Answer> wait;
        const auto deliver = wait.deliverer();
        QMetaObject::invokeMethod(
            m_drive.data(),
            [drive = m_drive, url, deliver] {
                if (drive)
                    drive->fetchAuthorized(url, [deliver](QByteArray data, bool ok) { deliver(Answer(data, ok)); });
            },
            Qt::QueuedConnection);
        wait.wait(watched, fetchTimeoutMs(), &answer);
    }
    if (answer.first.isEmpty())
        qInfo("empty response from network, url: %s", qPrintable(loggable(url)));
    return answer.first;
}
