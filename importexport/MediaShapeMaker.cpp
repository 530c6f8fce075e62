/*
 * Builds the shape that stands for an online item on a page, choosing it by the item's class and,
 * for cloud files, by MIME type. ShapeFactory receives makeShapeFromMedia during static
 * initialisation; that function screens out null arguments, turns exceptions into a null result
 * and leaves the choice to shapeFromMedia. Cloud files and found pictures or documents get a
 * placeholder whose download goes to the factory's MediaDownloadQueue, while an archive entry is
 * read and decoded before the call returns. Web pages, videos and sounds are given their addresses
 * directly and bypass the queue.
 */
#include "importexport/MediaShapeMaker.h"

#include "document/PictureDecoding.h"
#include "document/ShapeFactory.h"
#include "files/CloudDrive.h"
#include "files/CloudFileData.h"
#include "files/ZipDrive.h"
#include "files/ZipDriveFileData.h"
#include "importexport/MediaDownloadQueue.h"
#include "online/AudioData.h"
#include "online/DocumentData.h"
#include "online/ImageData.h"
#include "online/NewsEntryData.h"
#include "online/SearchEndpoints.h"
#include "online/VideoData.h"
#include "online/WebPageData.h"
#include "online/WebPageSummary.h"
#include "shapes/media/Audio.h"
#include "shapes/media/Image.h"
#include "shapes/media/PdfDocument.h"
#include "shapes/media/Video.h"

#include <QBuffer>
#include <QDebug>
#include <QImageReader>
#include <QPixmap>

#include <exception>

namespace {

const QSize kIconPictureSize(120, 80);

// The order is part of the contract: officeSuffixForMimeType uses the position of a type here as
// the index into its own list of suffixes, so both lists must be changed together.
const QStringList &cloudDocumentMimeTypes()
{
    static const QStringList types{
        QStringLiteral("application/pdf"),
        QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document"),
        QStringLiteral("application/vnd.openxmlformats-officedocument.presentationml.presentation"),
        QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"),
    };
    return types;
}

/// The item's own preview as the placeholder's picture; a plain grey card
/// when the item has none yet (nothing is fetched here).
QPixmap iconPicture(MediaData &item)
{
    QPixmap picture = item.ownIcon().pixmap(kIconPictureSize, QIcon::Normal, QIcon::Off);
    if (picture.isNull()) {
        picture = QPixmap(kIconPictureSize);
        picture.fill(QColor(0xd0, 0xd0, 0xd0));
    }
    return picture;
}

bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// A format that can animate is not enough: a GIF with a single frame reports supportsAnimation()
// but an imageCount() of 1, and so counts as a still picture.
bool isAnimatedImageData(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return reader.supportsAnimation() && reader.imageCount() >= 2;
}

// The queue holds the shape through a weak pointer, so the caller must keep the returned shape
// alive for the download to have somewhere to go.
ShapePtr cloudFileShape(ShapeFactory *factory, const std::shared_ptr<CloudFileData> &file, DownloadHandler *handler,
                        QObject *parent)
{
    const QString type = file->mimeType();
    MediaDownloadQueue *queue = MediaDownloadQueue::of(factory);
    if (type.startsWith(QLatin1String("image/"))) {
        auto image = std::make_shared<Image>(iconPicture(*file), parent);
        queue->enqueue(MediaDownloadQueue::Kind::Picture, image, file, handler);
        return image;
    }
    if (type.startsWith(QLatin1String("video/"))) {
        auto video = std::make_shared<Video>(QString(), parent);
        // The item's icon shows until the film is there.
        video->thumbnail() = iconPicture(*file);
        queue->enqueue(MediaDownloadQueue::Kind::Video, video, file, handler);
        return video;
    }
    if (cloudDocumentMimeTypes().contains(type)) {
        auto pdf = std::make_shared<PdfDocument>(QString(), parent);
        queue->enqueue(MediaDownloadQueue::Kind::Document, pdf, file, handler, officeSuffixForMimeType(type));
        return pdf;
    }
    return nullptr;
}

ShapePtr archiveEntryShape(ZipDriveFileData &entry, QObject *parent)
{
    ZipDrive *drive = entry.drive();
    if (!drive)
        return nullptr;
    const QByteArray bytes = drive->readFile(entry.entryPath());
    const QImage picture = decodePictureBytes(bytes);
    if (picture.isNull())
        return nullptr;
    auto image = std::make_shared<Image>(QPixmap::fromImage(picture), parent, bytes, entry.title());
    image->scaleToFit(image->boundingRect().size().toSize());
    if (isAnimatedImageData(bytes)) {
        // The movie needs a device that outlives this function, so it gets a buffer of its own,
        // which is handed over to the image.
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(bytes);
        image->startMovie(std::move(buffer));
    }
    return image;
}

// The order of the tests matters: cloud files and archive entries are taken before the address
// check because their content address plays no part here.
ShapePtr shapeFromMedia(ShapeFactory *factory, MediaDataPtr item, DownloadHandler *handler, QObject *parent)
{
    if (auto file = std::dynamic_pointer_cast<CloudFileData>(item))
        return cloudFileShape(factory, file, handler, parent);
    if (auto *entry = dynamic_cast<ZipDriveFileData *>(item.get()))
        return archiveEntryShape(*entry, parent);
    // The address of a search result comes from the service's answer: only
    // web addresses are taken, never a local file (local files come through
    // the file browser and drops, as files). Items without a content address
    // (encyclopedia articles, videos) are reached otherwise.
    const QUrl url = item->contentUrl();
    // An empty address passes this point, since articles and videos may lack one; the branches
    // that need an address test for it again.
    if (!url.isEmpty() && !isWebAddress(url))
        return nullptr;
    if (std::dynamic_pointer_cast<ImageData>(item)) {
        if (!isWebAddress(url))
            return nullptr;
        auto image = std::make_shared<Image>(iconPicture(*item), parent);
        MediaDownloadQueue::of(factory)->enqueue(MediaDownloadQueue::Kind::Picture, image, item, handler);
        return image;
    }
    if (std::dynamic_pointer_cast<DocumentData>(item)) {
        if (!isWebAddress(url))
            return nullptr;
        auto pdf = std::make_shared<PdfDocument>(QString(), parent);
        MediaDownloadQueue::of(factory)->enqueue(MediaDownloadQueue::Kind::Document, pdf, item, handler,
                                                 QStringLiteral("pdf"));
        return pdf;
    }
    if (auto page = std::dynamic_pointer_cast<WebPageData>(item)) {
        auto card = std::make_shared<WebPageSummary>(parent);
        card->setContentType(page->contentType());
        card->setThumbnail(iconPicture(*item));
        // A news entry's picture may still be on its way: the card shows the
        // placeholder until it comes.
        if (auto entry = std::dynamic_pointer_cast<NewsEntryData>(item))
            entry->deliverPictureTo(card);
        card->setTitle(page->title());
        card->setHiresImageUrl(page->hiresImageUrl());
        // Without an extract address, or with content type 3, the card links to the item's own
        // address and uses its summary. Otherwise the link is built from the title, with spaces
        // turned into underscores: "Solar System" leads to "/wiki/Solar_System".
        if (page->extractUrl().isEmpty() || page->contentType() == 3) {
            card->setLink(page->contentUrl().toString());
            card->setSummary(page->summary());
        } else {
            // An encyclopedia article: its page, and its introduction fetched
            // from the extract address (the item's summary is only its
            // picture's title).
            card->setLink(SearchEndpoints::current().wikipediaUrl + QStringLiteral("/wiki/")
                          + QString(page->title()).replace(QLatin1Char(' '), QLatin1Char('_')));
            card->fetchSummary(QUrl(page->extractUrl(), QUrl::TolerantMode));
        }
        return card;
    }
    if (auto found = std::dynamic_pointer_cast<VideoData>(item)) {
        auto video = std::make_shared<Video>(QString(), parent);
        video->thumbnail() = iconPicture(*item);
        video->findPlaybackLink(found->videoId(), found->thumbnailUrl().toString());
        return video;
    }
    if (dynamic_cast<AudioData *>(item.get())) {
        const QString scheme = url.scheme().toLower();
        // An empty address got past the earlier check, and its empty scheme is turned away here.
        // The host needs no second test, as a non-empty address without one has already been
        // refused.
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
            return nullptr;
        auto audio = std::make_shared<Audio>(url.toString(QUrl::FullyEncoded), parent);
        if (item->thumbnailUrl().isValid())
            audio->setBackground(item->thumbnailUrl().toString(QUrl::FullyEncoded));
        return audio;
    }
    return nullptr;
}

// The variable exists for the side effect of its initialiser, which registers the function while
// the library's globals are set up, with no call from elsewhere.
[[maybe_unused]] const bool mediaMakerInstalled = [] {
    ShapeFactory::setMediaShapeMaker(&makeShapeFromMedia);
    return true;
}();

} // namespace

// Looks the type up by position: the presentation type is at index 2 and gives "pptx". An unknown
// type has index -1 and falls back to "pdf", so -1 is not used as an index.
QString officeSuffixForMimeType(const QString &mimeType)
{
    const QStringList &types = cloudDocumentMimeTypes();
    static const QStringList suffixes{QStringLiteral("pdf"), QStringLiteral("docx"), QStringLiteral("pptx"),
                                      QStringLiteral("xlsx")};
    const int index = types.indexOf(mimeType);
    return index >= 0 ? suffixes.at(index) : QStringLiteral("pdf");
}

ShapePtr makeShapeFromMedia(ShapeFactory *factory, MediaDataPtr item, DownloadHandler *handler, QObject *parent)
{
    if (!factory || !item)
        return nullptr;
    try {
        return shapeFromMedia(factory, std::move(item), handler, parent);
    } catch (const std::exception &error) {
        qWarning() << "No shape for an online item:" << error.what();
    } catch (...) {
        qWarning() << "No shape for an online item";
    }
    return nullptr;
}
