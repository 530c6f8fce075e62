#pragma once

#include "online/DownloadableMedia.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

/// Fetches the content of one item, either through its source (a cloud file)
/// or by a plain GET of a web address, and keeps the bytes until the next
/// download. GUI thread.
///
/// Every download has a deadline (deadlineMs(), 10 min unless set): one that
/// has not ended by then is given up and fails, so the queue behind it goes
/// on. A web download also fails when it goes without progress for
/// HttpRequest::transferTimeoutMs().
class FileDownloader : public QObject
{
    Q_OBJECT

public:
    explicit FileDownloader(QObject *parent = nullptr);
    ~FileDownloader() override;

    /// Sets the downloader busy and starts item's download; downloaded()
    /// follows when the source delivered its bytes, downloadError() when it
    /// could not or the deadline passed first. A null item fails too, never
    /// before this call returns.
    void download(DownloadableMedia *item);
    /// Starts a GET of `url` that follows at most maxRedirects redirects
    /// (never from https to http, never away from http(s)). On success the
    /// body is kept and downloaded() follows; an address that is not http(s)
    /// with a host, a network or HTTP error, too many redirects, a body
    /// beyond maxBytes, a stall or the deadline emit downloadError() instead,
    /// never before this call returns. A download still running is dropped.
    void download(const QUrl &url);

    static constexpr int maxRedirects = 3;
    /// Largest body kept, bytes.
    static constexpr qint64 maxBytes = 256LL * 1024 * 1024;

    /// How long one download may take in all, ms, for the downloads started
    /// from now on; a negative value: no limit.
    int deadlineMs() const { return m_deadlineMs; }
    void setDeadlineMs(int milliseconds);
    /// The deadline new downloaders start with (10 min unless set).
    static int defaultDeadlineMs();
    static void setDefaultDeadlineMs(int milliseconds);

    /// True from download() until downloaded() was emitted.
    bool isBusy() const { return m_busy; }
    /// Whether the last download delivered the content.
    bool succeeded() const { return m_ok; }
    /// The bytes of the last download (empty after a failure).
    QByteArray data() const { return m_data; }

signals:
    /// The download delivered its content (succeeded() is then true).
    void downloaded();
    /// The download failed, whatever the reason: a source that could not
    /// deliver, a refused address, a network or HTTP error, or the deadline
    /// (the stored bytes are then empty). Every download ends with exactly
    /// one of the two signals.
    void downloadError();

private:
    quint64 begin();
    void deliver(const QByteArray &data, bool ok);
    void fail(quint64 number);
    void webFinished(QNetworkReply *reply, quint64 number);
    void deadlinePassed();

    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
    QTimer *m_deadline = nullptr;
    int m_deadlineMs;

    QByteArray m_data;
    bool m_busy = false;
    bool m_ok = false;
    /// Counts downloads, so a late answer of an earlier one is dropped.
    quint64 m_number = 0;
};
