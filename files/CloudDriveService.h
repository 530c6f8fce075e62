#pragma once

#include "files/CloudFile.h"
#include "online/SearchService.h"

#include <QPointer>
#include <QString>

class CloudDrive;

/// Lists one folder of a cloud drive as a search service, so the search
/// worker shows cloud folders like online results: search() lists the
/// folder with the text as the drive's query and makes one CloudFileData
/// per listed file, in the drive's order, with a cached thumbnail where the
/// thumbnail cache holds one for the file's id and modified time.
///
/// Runs on the search worker's thread and never calls the drive from there:
/// every drive call is posted to the drive's thread and its result posted
/// back, while this thread waits in a local event loop until the result
/// arrives, SearchService::fetchTimeoutMs() passes, the drive is deleted or
/// the thread's interruption is requested (looked at every 100 ms). An
/// ended wait counts as an empty answer.
class CloudDriveService : public SearchService
{
    Q_OBJECT

public:
    /// drive: not owned; folderId: the folder every search lists ("root": the top).
    CloudDriveService(CloudDrive *drive, const QString &folderId);
    ~CloudDriveService() override;

    /// The driveName of the drive's account.
    QString name() const override;
    QList<MediaDataPtr> doSearch(const QString &text) override;
    /// An authorised GET through the drive; empty when it failed.
    QByteArray fetch(const QUrl &url) override;

    /// The item of one listed file.
    MediaDataPtr toMediaData(const CloudFile &file);

private:
    QPointer<CloudDrive> m_drive;
    QString m_folder;
    QString m_name;
};
