#include "online/ThumbnailFetcher.h"

#include "online/HttpRequest.h"
#include "online/ThumbnailCache.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <algorithm>

namespace {

QPointer<ThumbnailFetcher> &instancePointer()
{
    static QPointer<ThumbnailFetcher> fetcher;
    return fetcher;
}

} // namespace

ThumbnailFetcher::ThumbnailFetcher(QObject *parent)
    : QObject(parent)
{
}

ThumbnailFetcher *ThumbnailFetcher::instance()
{
    QPointer<ThumbnailFetcher> &fetcher = instancePointer();
    if (!fetcher)
        fetcher = new ThumbnailFetcher(QCoreApplication::instance());
    return fetcher;
}

ThumbnailFetcher::~ThumbnailFetcher()
{
    if (m_thread) {
        // A download in progress notices the request within a tenth of a second.
        m_thread->requestInterruption();
        m_thread->quit();
        m_thread->wait();
        delete m_worker;
        delete m_thread;
    }
}

void ThumbnailFetcher::request(const MediaDataPtr &item)
{
    if (!item || item->hasPendingImage() || !item->ownIcon().isNull())
        return;
    const QUrl url = item->thumbnailUrl();
    if (!HttpRequest::isFetchable(url))
        return;
    auto waiting = m_waiting.find(url);
    if (waiting == m_waiting.end()) {
        m_waiting.insert(url, {item});
        m_queue.push_back(url);
        startNext();
    } else {
        waiting->append(item);
    }
}

void ThumbnailFetcher::startNext()
{
    while (!m_busy && !m_queue.empty()) {
        const QUrl url = m_queue.front();
        m_queue.pop_front();
        // Nobody waits any more (the list was cleared): not worth a request.
        const QList<std::weak_ptr<MediaData>> items = m_waiting.value(url);
        const bool wanted = std::any_of(items.cbegin(), items.cend(),
                                        [](const std::weak_ptr<MediaData> &item) { return !item.expired(); });
        if (!wanted) {
            m_waiting.remove(url);
            continue;
        }
        if (!m_thread) {
            m_thread = new QThread;
            m_thread->setObjectName(QStringLiteral("ThumbnailFetcher"));
            m_worker = new QObject;
            m_worker->moveToThread(m_thread);
            m_thread->start(QThread::LowPriority);
        }
        m_busy = true;
        // One at a time: the next is sent only when this one has come back,
        // so the nested event loop of a download never starts another.
        QMetaObject::invokeMethod(
            m_worker,
            [this, url] {
                QImage image = ThumbnailCache().getImage(url.toString(), QString());
                if (image.isNull())
                    image = MediaData::fetchThumbnail(url);
                // The fetcher waits for this thread before it goes, so it is
                // there to receive the answer.
                QMetaObject::invokeMethod(this, [this, url, image] { fetched(url, image); }, Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
    }
}

void ThumbnailFetcher::fetched(const QUrl &url, const QImage &image)
{
    m_busy = false;
    const QList<std::weak_ptr<MediaData>> items = m_waiting.take(url);
    if (!image.isNull()) {
        for (const std::weak_ptr<MediaData> &weak : items) {
            const MediaDataPtr item = weak.lock();
            if (!item || item->hasPendingImage() || !item->ownIcon().isNull())
                continue;
            item->setPendingImage(image);
            emit pictureReady(item.get());
        }
    }
    startNext();
}
