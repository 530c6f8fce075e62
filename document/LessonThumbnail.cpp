#include "document/LessonThumbnail.h"

#include "app/RegularFile.h"
#include "document/PictureDecoding.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

namespace {

// A preview is small; anything bigger is not one of ours.
constexpr qint64 kMaxThumbnailBytes = 32LL * 1024 * 1024;
constexpr int kMaxThumbnailSide = 8192;
// Finding the entry walks the central directory; a package with more entries
// than any lesson has is not read.
constexpr int kMaxEntries = 200000;

QImage readThumbnail(QuaZip &zip, const QSize &box)
{
    if (!zip.open(QuaZip::mdUnzip))
        return {};
    if (zip.getEntriesCount() > kMaxEntries)
        return {};
    if (!zip.setCurrentFile(QStringLiteral("thumbnail.png"), QuaZip::csSensitive))
        return {};
    QuaZipFileInfo64 info;
    if (!zip.getCurrentFileInfo(&info) || info.uncompressedSize > quint64(kMaxThumbnailBytes))
        return {};
    QuaZipFile entry(&zip);
    if (!entry.open(QIODevice::ReadOnly))
        return {};
    // QIODevice::read allocates what it is asked for: ask for the declared size
    // (one byte more shows an entry longer than it says).
    const QByteArray bytes = entry.read(qint64(info.uncompressedSize) + 1);
    entry.close();
    if (bytes.isEmpty() || quint64(bytes.size()) != info.uncompressedSize || entry.getZipError() != UNZ_OK)
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    {
        QImageReader probe(&buffer, "png");
        const QSize size = probe.size();
        if (!size.isValid() || size.width() > kMaxThumbnailSide || size.height() > kMaxThumbnailSide)
            return {};
    }
    buffer.seek(0);
    return decodePictureToFit(&buffer, box, "png");
}

} // namespace

QImage readLessonThumbnailImage(QIODevice *device, const QSize &box)
{
    if (!device || !device->isReadable())
        return {};
    QuaZip zip(device);
    QImage image = readThumbnail(zip, box);
    zip.close();
    return image;
}

QImage readLessonThumbnailImage(const QString &path, const QSize &box)
{
    QFile file;
    if (!openRegularFile(file, path))
        return {};
    return readLessonThumbnailImage(&file, box);
}

QPixmap readLessonThumbnail(const QString &path)
{
    return QPixmap::fromImage(readLessonThumbnailImage(path));
}
