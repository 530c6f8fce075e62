/*
 * Downloads media for placeholder shapes one at a time and puts each result into its shape.
 * enqueue() registers the handler with the factory and starts the queue; startNext() takes the
 * first entry, finished() settles it and reports to the handler, and apply() fills the shape
 * according to its kind. A set m_running means a download is under way, and m_stopped blocks new
 * work once the factory stops its downloads. After each finished entry a timer starts the next,
 * whether that entry succeeded or failed.
 */
#include "importexport/MediaDownloadQueue.h"

#include "app/AtomicFile.h"
#include "app/DataPaths.h"
#include "app/DownloadFileNames.h"
#include "document/DownloadHandler.h"
#include "document/PictureDecoding.h"
#include "document/ShapeFactory.h"
#include "importexport/FileShapeMaker.h"
#include "online/DownloadableMedia.h"
#include "online/FileDownloader.h"
#include "online/ImageData.h"
#include "online/MediaData.h"
#include "shapes/media/Image.h"
#include "shapes/media/PdfDocument.h"
#include "shapes/media/Video.h"

#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QTimer>

namespace {

/// A file name for a downloaded video from the item's title: only its last
/// part counts, so a title never reaches outside the movies folder, and a
/// file already there is never replaced.
QString freeMoviePath(const QString &title)
{
    // Backslashes become slashes first so that fileName() cuts at both: "clips\intro.mp4" gives
    // "intro.mp4". A title ending in a slash gives an empty name and falls back to "video".
    QString name = QFileInfo(QString(title).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName().trimmed();
    name.remove(QChar(0));
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("video");
    const QString folder = moviesPath();
    QDir().mkpath(folder);
    const QFileInfo info(name);
    const QString base = info.completeBaseName().isEmpty() ? name : info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QStringLiteral(".") + info.suffix();
    QString path = folder + name;
    // Numbering starts at 2 and goes before the suffix: if "intro.mp4" exists, "intro (2).mp4" is
    // tried next, then "intro (3).mp4".
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = folder + QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(suffix);
    return path;
}

} // namespace

// Gives one queue per factory, made on first use. It is a child of the factory, which is how later
// calls find it and why it is deleted with the factory.
MediaDownloadQueue *MediaDownloadQueue::of(ShapeFactory *factory)
{
    if (auto *queue = factory->findChild<MediaDownloadQueue *>(QString(), Qt::FindDirectChildrenOnly))
        return queue;
    return new MediaDownloadQueue(factory);
}

// The stopped state is read at construction as well as through the signal, because a queue made
// after the downloads were cancelled would have missed that signal.
MediaDownloadQueue::MediaDownloadQueue(ShapeFactory *factory)
    : QObject(factory)
    , m_factory(factory)
    , m_stopped(factory->downloadsCancelled())
{
    connect(factory, &ShapeFactory::downloadsStopped, this, &MediaDownloadQueue::stop);
}

void MediaDownloadQueue::enqueue(Kind kind, ShapePtr placeholder, MediaDataPtr item, DownloadHandler *handler,
                                 const QString &suffix)
{
    if (m_stopped || !placeholder || !item)
        return;
    Pending entry;
    entry.kind = kind;
    entry.shape = placeholder;
    entry.watcher = placeholder.get();
    entry.item = std::move(item);
    entry.handler = handler;
    entry.suffix = suffix;
    // Registered before startNext(), so the handler already counts as waiting when finished()
    // checks it and calls the matching endDownload().
    m_factory->beginDownload(handler);
    m_queue.append(std::move(entry));
    startNext();
}

// Waiting entries are dropped, but a running download is not aborted: finished() still ends it
// with the factory, then discards its data and starts nothing more.
void MediaDownloadQueue::stop()
{
    m_stopped = true;
    m_queue.clear();
}

void MediaDownloadQueue::startNext()
{
    if (m_stopped || m_running || m_queue.isEmpty())
        return;
    if (!m_downloader)
        m_downloader = new FileDownloader(this);
    m_running = std::make_unique<Pending>(m_queue.takeFirst());
    // Both connections of this download hang on its own context object, so finished() can cut them
    // together and a late signal cannot be taken for the next download's.
    m_context = new QObject(this);
    connect(m_downloader, &FileDownloader::downloaded, m_context, [this] { finished(m_downloader->succeeded()); });
    connect(m_downloader, &FileDownloader::downloadError, m_context, [this] { finished(false); });
    if (auto *source = dynamic_cast<DownloadableMedia *>(m_running->item.get()))
        m_downloader->download(source);
    else
        m_downloader->download(m_running->item->contentUrl());
}

void MediaDownloadQueue::finished(bool ok)
{
    if (m_context) {
        QObject::disconnect(m_downloader, nullptr, m_context, nullptr);
        // Deleted later, not at once, because finished() is running inside a lambda bound to this
        // object.
        m_context->deleteLater();
        m_context = nullptr;
    }
    // Emptying m_running marks the queue idle before the handler is called, so a handler that
    // enqueues more can start it directly; the timer's startNext() then finds it busy and returns.
    const std::unique_ptr<Pending> entry = std::move(m_running);
    if (!entry)
        return;
    // After cancelling, the factory no longer counts the handler as waiting.
    const bool waiting = m_factory->isDownloadPending(entry->handler) || !entry->handler;
    // Comes after the pending check above, which has to see this download's registration still in
    // place.
    m_factory->endDownload(entry->handler);
    // The queue does not keep the shape alive. If it was deleted during the download, lock() gives
    // null and the handler is not told.
    ShapePtr shape = entry->shape.lock();
    const bool alive = shape && entry->watcher;
    if (!m_stopped && waiting && alive) {
        // Data that arrived but could not be applied takes the same failure path as a download
        // error.
        if (ok && apply(*entry, shape, m_downloader->data())) {
            if (entry->handler)
                entry->handler->downloadComplete(shape);
        } else {
            qInfo() << "Download failed:" << entry->item->title();
            if (entry->handler)
                entry->handler->downloadFailed(shape);
        }
    }
    if (!m_stopped)
        QTimer::singleShot(pauseMs, this, &MediaDownloadQueue::startNext);
}

// Returns false when the shape is not of the type the kind calls for or the file could not be
// stored; finished() then reports a failed download.
bool MediaDownloadQueue::apply(const Pending &entry, const ShapePtr &shape, const QByteArray &bytes)
{
    switch (entry.kind) {
    case Kind::Picture: {
        auto image = std::dynamic_pointer_cast<Image>(shape);
        if (!image)
            return false;
        // A picture that does not decode keeps the icon.
        const QImage picture = decodePictureBytes(bytes);
        if (!picture.isNull())
            image->setPixmap(QPixmap::fromImage(picture));
        image->scaleToFit(image->boundingRect().size().toSize());
        // An animated search result plays its frames.
        auto found = std::dynamic_pointer_cast<ImageData>(entry.item);
        if (found && found->isAnimated() && !picture.isNull()) {
            // The buffer holds its own reference to the bytes and is handed over to the image, so
            // the frames can still be read after this call returns.
            auto buffer = std::make_unique<QBuffer>();
            buffer->setData(bytes);
            image->startMovie(std::move(buffer));
        }
        return true;
    }
    case Kind::Video: {
        auto video = std::dynamic_pointer_cast<Video>(shape);
        if (!video)
            return false;
        const QString path = freeMoviePath(entry.item->title());
        QString error;
        // The source is set only after the file is written, so a failed write leaves the video
        // shape without a path to a missing file.
        if (!writeFileAtomically(path, bytes, &error)) {
            qWarning() << "Downloaded video not stored:" << path << error;
            return false;
        }
        video->setSource(path);
        return true;
    }
    case Kind::Document: {
        auto pdf = std::dynamic_pointer_cast<PdfDocument>(shape);
        if (!pdf)
            return false;
        const QString suffix = entry.suffix.isEmpty() ? QStringLiteral("pdf") : entry.suffix;
        const QString name = nextDownloadFileName(QStringLiteral("document"), suffix, true);
        const QString path = downloadsPath() + name;
        QString error;
        // The name is tested before writing, since with an empty name the path would be the
        // downloads folder itself.
        if (name.isEmpty() || !writeFileAtomically(path, bytes, &error)) {
            qWarning() << "Downloaded document not stored:" << path << error;
            return false;
        }
        // A PDF is shown straight from the stored file, while other suffixes go through conversion
        // with the same shape as target. Returning true then means the file was stored and handed
        // on.
        if (suffix == QLatin1String("pdf"))
            pdf->setSource(path);
        else
            convertOfficeDocument(path, pdf, m_factory);
        return true;
    }
    }
    return false;
}
