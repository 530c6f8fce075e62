// The shapes the lesson window makes from local files: a picture, a PDF
// document, a video or a sound clip, chosen by the file's suffix.

#include "app/FileTypes.h"
#include "document/ShapeFactory.h"
#include "online/MediaData.h"
#include "shapes/media/Audio.h"
#include "shapes/media/Image.h"
#include "shapes/media/PdfDocument.h"
#include "shapes/media/Video.h"

#include <QDebug>
#include <QFileInfo>
#include <QImageReader>
#include <QPixmap>

namespace {

/// Pictures that declare more pixels than this are refused before decoding
/// (a header can claim any size; 100 megapixels covers every camera).
constexpr qint64 kMaxPicturePixels = 100'000'000;

ShapePtr pictureFromFile(const QString &path, QObject *parent)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize declared = reader.size();
    if (!declared.isValid() || qint64(declared.width()) * declared.height() > kMaxPicturePixels) {
        qWarning() << "picture refused (unreadable or too large):" << path << declared;
        return nullptr;
    }
    const QImage image = reader.read();
    if (image.isNull()) {
        qWarning() << "picture not readable:" << path << reader.errorString();
        return nullptr;
    }
    return std::make_shared<Image>(QPixmap::fromImage(image), parent);
}

ShapePtr shapeFromFile(const QString &path, QObject *parent)
{
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable())
        return nullptr;
    switch (fileKindForSuffix(info.suffix())) {
    case FileKind::Image:
        return pictureFromFile(path, parent);
    case FileKind::Document:
        // Office files need the converter; only PDF opens directly.
        if (info.suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0)
            return std::make_shared<PdfDocument>(path, parent);
        return nullptr;
    case FileKind::Video:
        return std::make_shared<Video>(path, parent);
    case FileKind::Audio:
        return std::make_shared<Audio>(path, parent);
    case FileKind::None:
        break;
    }
    return nullptr;
}

// An online item whose content is already a local file (a download or a
// cached episode) becomes the shape of that file. Items that still have to
// be fetched come with the media downloads.
ShapePtr shapeFromMedia(std::shared_ptr<MediaData> media, DownloadHandler *, QObject *parent)
{
    const QUrl url = media->contentUrl();
    if (!url.isLocalFile())
        return nullptr;
    return shapeFromFile(url.toLocalFile(), parent);
}

[[maybe_unused]] const bool fileShapeMakerInstalled = [] {
    ShapeFactory::setFileShapeMaker(shapeFromFile);
    ShapeFactory::setMediaShapeMaker(shapeFromMedia);
    return true;
}();

} // namespace
