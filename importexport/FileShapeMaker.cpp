#include "importexport/FileShapeMaker.h"

#include "app/FileTypes.h"
#include "document/PictureDecoding.h"
#include "document/ShapeFactory.h"
#include "online/MediaData.h"
#include "shapes/media/Audio.h"
#include "shapes/media/Image.h"
#include "shapes/media/PdfDocument.h"
#include "shapes/media/Video.h"

#include <QFile>
#include <QFileInfo>
#include <QPixmap>

namespace {
// Larger picture files are refused rather than read whole.
constexpr qint64 kMaxPictureFileBytes = 512LL * 1024 * 1024;
} // namespace

ShapePtr makeShapeFromFile(const QString &path, QObject *parent)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return nullptr;
    const QString suffix = info.suffix().toLower();
    if (imageSuffixes.contains(suffix)) {
        if (suffix == QLatin1String("gif"))
            return std::make_shared<Image>(path, true, parent);
        // The lesson keeps the file's own bytes; the picture is decoded within
        // the picture limits.
        QFile file(path);
        if (info.size() > kMaxPictureFileBytes || !file.open(QIODevice::ReadOnly))
            return nullptr;
        const QByteArray bytes = file.readAll();
        const QImage picture = decodePictureBytes(bytes);
        if (picture.isNull())
            return nullptr;
        return std::make_shared<Image>(QPixmap::fromImage(picture), parent, bytes, path);
    }
    if (suffix == QLatin1String("pdf"))
        return std::make_shared<PdfDocument>(path, parent);
    if (videoSuffixes.contains(suffix))
        return std::make_shared<Video>(path, parent);
    if (audioSuffixes.contains(suffix))
        return std::make_shared<Audio>(path, parent);
    return nullptr;
}

namespace {

// An online item whose content is already a local file (a download or a
// cached episode) becomes the shape of that file. Items that still have to
// be fetched come with the media downloads.
ShapePtr shapeFromMedia(ShapeFactory *, MediaDataPtr media, DownloadHandler *, QObject *parent)
{
    const QUrl url = media->contentUrl();
    if (!url.isLocalFile())
        return nullptr;
    return makeShapeFromFile(url.toLocalFile(), parent);
}

[[maybe_unused]] const bool installed = [] {
    ShapeFactory::setFileShapeMaker(&makeShapeFromFile);
    ShapeFactory::setMediaShapeMaker(&shapeFromMedia);
    return true;
}();
} // namespace
