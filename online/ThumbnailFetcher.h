#pragma once

#include "online/MediaData.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QUrl>

#include <deque>
#include <memory>

class QThread;

/// Fills in, off the GUI thread, the previews of items that a view shows
/// without one: one worker thread of its own, one request at a time, the
/// thumbnail cache first, then a download (MediaData::fetchThumbnail()).
///
/// Items that ask for the same address share one request; a request whose
/// items have all gone by its turn is skipped. When a picture comes, each
/// waiting item that still has no preview gets it as its pending picture
/// and pictureReady() names it, so that the views repaint it. A request that
/// fails leaves its items with their fallback icons and is not repeated
/// (MediaData asks once).
///
/// One process-wide instance, made on first use on the GUI thread with the
/// application object as parent; its thread starts with the first request
/// and is asked to stop and waited for when the instance goes. GUI thread.
class ThumbnailFetcher : public QObject
{
    Q_OBJECT

public:
    static ThumbnailFetcher *instance();
    ~ThumbnailFetcher() override;

    /// Queues the preview of item (held weakly) unless it has one.
    void request(const MediaDataPtr &item);
    /// Addresses waiting or being fetched.
    int pendingCount() const { return int(m_waiting.size()); }

signals:
    /// item now has its picture (pending until its icon() is asked).
    void pictureReady(const MediaData *item);

private:
    explicit ThumbnailFetcher(QObject *parent);
    void startNext();
    void fetched(const QUrl &url, const QImage &image);

    QThread *m_thread = nullptr;
    /// Lives on m_thread; runs one fetch at a time.
    QObject *m_worker = nullptr;
    std::deque<QUrl> m_queue;
    QHash<QUrl, QList<std::weak_ptr<MediaData>>> m_waiting;
    bool m_busy = false;
};
