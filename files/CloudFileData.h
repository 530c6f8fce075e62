#pragma once

#include "files/CloudFile.h"
#include "online/DownloadableMedia.h"
#include "online/MediaData.h"

#include <QPointer>
#include <QString>

class CloudDrive;

/// The result item of one cloud drive file. It has no content URL: its
/// content is downloaded through the drive that listed it, its thumbnail is
/// fetched with the drive's authorised GET (after a metadata look-up when the
/// listing named none) and kept in the thumbnail cache
/// under the file's id and modified time.
///
/// The drive is held weakly: after the account (and so the drive) is gone the
/// item shows the default icon and its download fails. loadIcon() runs on the
/// search worker's thread and makes a pending picture only; icon() makes the
/// icon on the GUI thread (the default thumbnail icon while there is none).
/// Every drive call is made on the GUI thread, which reads the guard there
/// (the worker only copies it).
class CloudFileData : public MediaData, public DownloadableMedia
{
public:
    /// drive: guarded on the GUI thread (a plain pointer only on that thread).
    CloudFileData(const QPointer<CloudDrive> &drive, const CloudFile &file, const QUrl &thumbnailUrl);
    ~CloudFileData() override;

    QString title() const override { return m_name; }
    QUrl contentUrl() const override { return QUrl(); }
    /// The URL given, or the one the metadata look-up found.
    QUrl thumbnailUrl() const override;
    QIcon icon() override;
    /// Once: fetches the thumbnail through the drive (waiting as the cloud
    /// adapter does); a failure leaves the default icon and stores nothing,
    /// bytes that are no picture are stored but give no icon.
    void loadIcon() override;
    /// The listing named no thumbnail: loadIcon() first asks the drive for the
    /// file's current metadata (once) and takes its thumbnail link.
    void lookUpThumbnail() { m_lookUp = true; }
    /// downloadWithProgress of the drive with the file's id (size unknown).
    void download(Callback callback) override;

    /// GUI thread only.
    CloudDrive *drive() const { return m_drive.data(); }
    QString id() const { return m_id; }
    QString name() const { return m_name; }
    QString mimeType() const { return m_mimeType; }
    QString modifiedTime() const { return m_modifiedTime; }

private:
    QPointer<CloudDrive> m_drive;
    QString m_id;
    QString m_name;
    QString m_mimeType;
    QString m_modifiedTime;
    QUrl m_foundThumbnail;
    bool m_lookUp = false;
    bool m_loaded = false;
};
