/*
 * Presents one folder of a cloud drive as search results. Static initialisation registers a maker,
 * through which the search worker gets an adapter for a drive and folder. A search has the folder
 * listed on the drive's thread, waits for the answer and then turns each entry into a media item
 * on the calling thread. Thumbnail bytes requested through the adapter take the same route, so
 * work on the drive always goes through CloudWait, except for the name read on the GUI thread.
 */
#include "files/CloudDriveService.h"

#include "app/CloudAccount.h"
#include "files/CloudDrive.h"
#include "files/CloudFileData.h"
#include "files/CloudWait.h"
#include "online/OnlineSearchWorker.h"
#include "online/ThumbnailCache.h"

#include <QCoreApplication>
#include <QPair>
#include <QThread>

namespace {

// The search worker lists cloud folders through this adapter.
const bool s_serviceRegistered = [] {
    OnlineSearchWorker::setCloudServiceMaker(
        [](const QPointer<CloudDrive> &drive, const QString &folderId) -> SearchService * {
            return new CloudDriveService(drive, folderId);
        });
    return true;
}();

QString driveNameOf(CloudDrive *drive)
{
    return drive->account() ? drive->account()->driveName() : QString();
}

} // namespace

CloudDriveService::CloudDriveService(const QPointer<CloudDrive> &drive, const QString &folderId)
    : m_drive(drive), m_folder(folderId)
{
    Q_UNUSED(s_serviceRegistered)
    // The account's name, read where the account lives.
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread()) {
        // Already on the drive's thread, so the guard can be read directly and no wait is needed.
        if (CloudDrive *d = m_drive.data())
            m_name = driveNameOf(d);
        return;
    }
    CloudWait<QString>::onDriveThread(
        m_drive, fetchTimeoutMs(),
        [](CloudDrive *d, const std::function<void(QString)> &deliver) { deliver(driveNameOf(d)); }, &m_name);
}

CloudDriveService::~CloudDriveService() = default;

QString CloudDriveService::name() const
{
    return m_name;
}

QList<MediaDataPtr> CloudDriveService::doSearch(const QString &text)
{
    QList<MediaDataPtr> result;
    const QString folder = m_folder;
    QList<CloudFile> files;
    // The request captures copies of the text and folder, since it runs on another thread and may
    // outlast this call's wait. A failed listing delivers an empty list, which ends the wait at
    // once instead of at the timeout.
    const bool answered = CloudWait<QList<CloudFile>>::onDriveThread(
        m_drive, fetchTimeoutMs(),
        [text, folder](CloudDrive *drive, const std::function<void(QList<CloudFile>)> &deliver) {
            drive->listFolder(text, folder, [deliver](QList<CloudFile> listed) { deliver(listed); },
                              [deliver] { deliver({}); });
        },
        &files);
    if (!answered)
        return result;
    for (const CloudFile &file : qAsConst(files)) {
        // Each item costs a cache lookup, so a stop request is honoured between items: one seen
        // after 3 of 10 files returns those 3.
        if (QThread::currentThread()->isInterruptionRequested())
            break;
        result.append(toMediaData(file));
    }
    return result;
}

MediaDataPtr CloudDriveService::toMediaData(const CloudFile &file)
{
    // Each item gets a copy of the guard, never the drive's pointer.
    const QImage cached = ThumbnailCache().getImage(file.id, file.modifiedTime);
    // With a picture already pending, the item's loadIcon() returns early, so it needs neither a
    // URL nor a lookup.
    if (!cached.isNull()) {
        auto item = std::make_shared<CloudFileData>(m_drive, file, QUrl());
        item->setPendingImage(cached);
        return item;
    }
    if (!file.thumbnailLink.isEmpty())
        return std::make_shared<CloudFileData>(m_drive, file, QUrl(file.thumbnailLink, QUrl::TolerantMode));
    // No thumbnail link in the listing: the item asks for the file's current
    // metadata once, when its icon is loaded, so the listing is delivered
    // without waiting for one metadata request per such file.
    auto item = std::make_shared<CloudFileData>(m_drive, file, QUrl());
    item->lookUpThumbnail();
    return item;
}

QByteArray CloudDriveService::fetch(const QUrl &url)
{
    using Answer = QPair<QByteArray, bool>;
    Answer answer;
    CloudWait<Answer>::onDriveThread(
        m_drive, fetchTimeoutMs(),
        [url](CloudDrive *drive, const std::function<void(Answer)> &deliver) {
            drive->fetchAuthorized(url, [deliver](QByteArray data, bool ok) { deliver(Answer(data, ok)); });
        },
        &answer);
    // The ok flag is not consulted here: a failed request and a successful one with no body both
    // return empty bytes.
    if (answer.first.isEmpty())
        qInfo("empty response from network, url: %s", qPrintable(loggable(url)));
    return answer.first;
}
