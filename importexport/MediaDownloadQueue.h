#pragma once

#include "document/ShapePtr.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class DownloadHandler;
class FileDownloader;
class MediaData;
class ShapeFactory;
using MediaDataPtr = std::shared_ptr<MediaData>;

/// The downloads of one shape factory: placeholders put on the page at once
/// (a picture of the item's icon, an empty video or PDF shape) are filled
/// when the item's file has arrived, one download at a time in the order the
/// items were given, with a short pause between two.
///
/// A picture gets the downloaded picture, fitted into the placeholder's box;
/// a video plays the file written to the movies folder; a document is stored
/// in the downloads folder and shown (a PDF) or converted first (an Office
/// file). Then the handler hears downloadComplete; a failed download, or a
/// file that cannot be stored, gives downloadFailed. A placeholder that is
/// gone by then is left alone and its handler is not called. Once the
/// factory's downloads are cancelled nothing more is applied or started.
///
/// A child of its factory, made on first use. GUI thread.
class MediaDownloadQueue : public QObject
{
    Q_OBJECT

public:
    enum class Kind { Picture, Video, Document };

    /// The factory's queue, made when it has none.
    static MediaDownloadQueue *of(ShapeFactory *factory);

    /// Queues the download of `item` for `placeholder`. For a document,
    /// `suffix` is the file's type ("pdf", "docx", "pptx", "xlsx").
    void enqueue(Kind kind, ShapePtr placeholder, MediaDataPtr item, DownloadHandler *handler,
                 const QString &suffix = QString());

    /// Downloads waiting to start (the running one not counted).
    int waiting() const { return m_queue.size(); }
    /// Whether a download is running.
    bool isBusy() const { return m_running != nullptr; }

    /// Pause between the end of one download and the start of the next.
    static constexpr int pauseMs = 10;

private:
    struct Pending {
        Kind kind;
        std::weak_ptr<Shape> shape;
        QPointer<QObject> watcher;
        MediaDataPtr item;
        DownloadHandler *handler = nullptr;
        QString suffix;
    };

    explicit MediaDownloadQueue(ShapeFactory *factory);

    void startNext();
    void finished(bool ok);
    /// Fills the placeholder from the downloaded bytes; false when they could
    /// not be stored.
    bool apply(const Pending &entry, const ShapePtr &shape, const QByteArray &bytes);
    void stop();

    ShapeFactory *m_factory;
    FileDownloader *m_downloader = nullptr;
    QList<Pending> m_queue;
    std::unique_ptr<Pending> m_running;
    /// Receiver of the running download's signals; deleting it ends them.
    QObject *m_context = nullptr;
    bool m_stopped = false;
};
