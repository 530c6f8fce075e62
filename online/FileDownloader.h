#pragma once

#include "online/DownloadableMedia.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

/// Fetches the content of one item, either through its source (a cloud file)
/// or by a plain GET of a web address, and keeps the bytes until the next
/// download. GUI thread.
class FileDownloader : public QObject
{
    Q_OBJECT

public:
    explicit FileDownloader(QObject *parent = nullptr);
    ~FileDownloader() override;

    /// Sets the downloader busy and starts item's download; downloaded()
    /// follows. A null item fails at once (still through downloaded()).
    void download(DownloadableMedia *item);
    /// Starts a GET of `url` that follows at most maxRedirects redirects
    /// (never from https to http). On success the body is kept and
    /// downloaded() follows; a network or HTTP error, too many redirects or
    /// a body beyond maxBytes emit downloadError() instead. A download still
    /// running is dropped.
    void download(const QUrl &url);

    static constexpr int maxRedirects = 3;
    /// Largest body kept, bytes.
    static constexpr qint64 maxBytes = 256LL * 1024 * 1024;

    /// True from download() until downloaded() was emitted.
    bool isBusy() const { return m_busy; }
    /// Whether the last download delivered the content.
    bool succeeded() const { return m_ok; }
    /// The bytes of the last download (empty after a failure).
    QByteArray data() const { return m_data; }

signals:
    void downloaded();
    /// A web download failed (the stored bytes are then empty).
    void downloadError();

private:
    void deliver(const QByteArray &data, bool ok);
    void webFinished(QNetworkReply *reply, quint64 number);

    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_reply;

    QByteArray m_data;
    bool m_busy = false;
    bool m_ok = false;
    /// Counts downloads, so a late answer of an earlier one is dropped.
    quint64 m_number = 0;
};
