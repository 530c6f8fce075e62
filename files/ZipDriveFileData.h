#pragma once

#include "online/MediaData.h"

#include <QImage>

#include <memory>

class ZipDrive;
class ZipDriveFile;

/// The result item of one entry of an archive drive (the safety library):
/// titled by the entry's name, its content address the entry's path as a
/// relative URL. A consumer recognises it by its type and reads the entry
/// with drive()->readFile(entryPath()).
///
/// Its preview is made at most once: the archive worker hands it a scaled
/// picture (setThumbnailImage) on its thread, and the icon is made from that
/// on the GUI thread when it is first asked for. An entry that gives no
/// picture (a document, a video, a damaged picture) is remembered as such and
/// keeps the default thumbnail icon; nothing is read again on later calls.
/// Used by one thread at a time.
class ZipDriveFileData : public MediaData
{
public:
    ZipDriveFileData(ZipDrive *drive, std::shared_ptr<ZipDriveFile> entry);
    ~ZipDriveFileData() override;

    QString title() const override;
    QUrl contentUrl() const override;
    QIcon icon() override;
    /// Turns the worker's picture into the icon; for an item no worker has
    /// seen it reads and decodes the entry through the drive, once. GUI thread.
    void loadIcon() override;

    /// Decodes `bytes` (within the picture decoding limits), scales it to fit
    /// 120 x 80 and stores it in the thumbnail cache under the entry's path
    /// (a null picture as empty bytes). Any thread; the icon itself follows on
    /// the GUI thread.
    void makeThumbnail(const QByteArray &bytes);
    /// A picture already scaled (from the cache); null marks the entry as
    /// having none.
    void setThumbnailImage(const QImage &image);
    /// Whether a picture was tried (made, found or failed).
    bool thumbnailTried() const { return m_tried; }

    QString entryPath() const;
    ZipDrive *drive() const { return m_drive; }

    /// The size previews are scaled to fit.
    static QSize thumbnailBox() { return QSize(120, 80); }

private:
    ZipDrive *m_drive;
    std::shared_ptr<ZipDriveFile> m_entry;
    QImage m_image;
    bool m_tried = false;
};
