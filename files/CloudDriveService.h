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
/// Runs on the search worker's thread and never touches the drive from
/// there, nor reads the drive's pointer: the drive comes as a guard taken on
/// the GUI thread (its account may be removed while the search runs), and
/// every drive call, the account's name included, is posted to the GUI
/// thread, which looks at the guard there, and its result posted back. This
/// thread waits in a local event loop until the result arrives,
/// SearchService::fetchTimeoutMs() passes, the drive is deleted or the
/// thread's interruption is requested (looked at every 100 ms). An ended
/// wait counts as an empty answer.
class CloudDriveService : public SearchService
{
    Q_OBJECT

public:
    /// drive: not owned, guarded on the GUI thread (a plain pointer only on
    /// that thread); folderId: the folder every search lists ("root": the top).
    CloudDriveService(const QPointer<CloudDrive> &drive, const QString &folderId);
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
