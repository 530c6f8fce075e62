#include "document/LessonThumbnail.h"

#include <QBuffer>
#include <QImageReader>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

namespace {

// A preview is small; anything bigger is not one of ours.
constexpr qint64 kMaxThumbnailBytes = 32LL * 1024 * 1024;
constexpr int kMaxThumbnailSide = 8192;

} // namespace

QPixmap readLessonThumbnail(const QString &path)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip))
        return QPixmap();
    if (!zip.setCurrentFile(QStringLiteral("thumbnail.png"), QuaZip::csSensitive))
        return QPixmap();
    QuaZipFileInfo64 info;
    if (!zip.getCurrentFileInfo(&info) || info.uncompressedSize > quint64(kMaxThumbnailBytes))
        return QPixmap();
    QuaZipFile entry(&zip);
    if (!entry.open(QIODevice::ReadOnly))
        return QPixmap();
    const QByteArray bytes = entry.read(kMaxThumbnailBytes + 1);
    entry.close();
    if (bytes.isEmpty() || bytes.size() > kMaxThumbnailBytes || entry.getZipError() != UNZ_OK)
        return QPixmap();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxThumbnailSide || size.height() > kMaxThumbnailSide)
        return QPixmap();
    return QPixmap::fromImage(reader.read());
}
