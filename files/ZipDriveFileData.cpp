/*
 * Gives an archive entry its title, address and preview. The preview is made in two steps: a
 * QImage is stored in m_image, on a worker thread if need be, and loadIcon() later turns it into
 * the icon on the GUI thread. m_tried is set even for a null image, so a failed entry is not
 * decoded again.
 */
#include "files/ZipDriveFileData.h"

#include "document/PictureDecoding.h"
#include "files/ZipDrive.h"
#include "files/ZipDriveFile.h"
#include "online/ThumbnailCache.h"
#include "ui/IconSet.h"

#include <QBuffer>
#include <QPixmap>

// The base class is initialised first, so `entry` is read for its path before it is moved into
// m_entry.
ZipDriveFileData::ZipDriveFileData(ZipDrive *drive, std::shared_ptr<ZipDriveFile> entry)
    : MediaData(QUrl(entry ? entry->path : QString(), QUrl::TolerantMode))
    , m_drive(drive)
    , m_entry(std::move(entry))
{
}

ZipDriveFileData::~ZipDriveFileData() = default;

QString ZipDriveFileData::title() const
{
    return m_entry ? m_entry->name : QString();
}

QUrl ZipDriveFileData::contentUrl() const
{
    return QUrl(entryPath(), QUrl::TolerantMode);
}

QString ZipDriveFileData::entryPath() const
{
    return m_entry ? m_entry->path : QString();
}

QIcon ZipDriveFileData::icon()
{
    if (!hasIcon())
        loadIcon();
    if (hasIcon())
        return MediaData::icon();
    // The default is returned but not stored, so a picture that arrives later can still become the
    // icon.
    return defaultOnedriveThumbnailIcon ? *defaultOnedriveThumbnailIcon : QIcon();
}

void ZipDriveFileData::loadIcon()
{
    if (hasIcon())
        return;
    if (!m_tried && m_drive)
        makeThumbnail(m_drive->readFile(entryPath()));
    if (!m_image.isNull()) {
        setIcon(QIcon(QPixmap::fromImage(m_image)));
        // The icon now holds the picture, so the image's memory is given back.
        m_image = QImage();
    }
}

void ZipDriveFileData::setThumbnailImage(const QImage &image)
{
    m_tried = true;
    m_image = image;
}

void ZipDriveFileData::makeThumbnail(const QByteArray &bytes)
{
    if (hasIcon() || m_tried)
        return;
    QImage image;
    if (!bytes.isEmpty()) {
        QByteArray data = bytes;
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        image = decodePictureToFit(&buffer, thumbnailBox());
        // Only larger pictures are scaled: 240 x 80 becomes 120 x 40, while a small one keeps its
        // size.
        if (!image.isNull() && (image.width() > thumbnailBox().width() || image.height() > thumbnailBox().height()))
            image = image.scaled(thumbnailBox(), Qt::KeepAspectRatio, Qt::FastTransformation);
    }
    setThumbnailImage(image);
    ThumbnailCache cache;
    cache.put(entryPath(), image, QString());
}
