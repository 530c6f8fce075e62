#pragma once

#include <QByteArray>
#include <QMap>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkReply;
class QNetworkRequest;

/// Reads small documents over HTTP(S): search answers, extracts, thumbnails.
///
/// Two ways of use: the static getSync() blocks its caller in a nested event
/// loop until the transfer has ended (search threads use it); get() on an
/// object starts a GET and announces its end with responseReceived(), after
/// which response() holds the body. Every request carries the headers Accept
/// "application/json", a browser User-Agent and Cache-Control "no-cache".
///
/// Only http and https addresses are fetched; anything else ends at once with
/// an empty body. Bodies above maxBodyBytes(), transfers that stall longer
/// than transferTimeoutMs() and requests that last longer than
/// callDeadlineMs() in all (a blocking call with its redirects; a server
/// that sends a byte now and then keeps a transfer from stalling, not from
/// ending) end as failed, with an empty body; so does a blocking call whose
/// thread is asked to stop (QThread::requestInterruption). Failures are not reported as such:
/// callers judge from the body (and the status).
///
/// get() and responseReceived() belong to the object's thread; getSync()
/// may run on any thread with an event loop. The caller owns the object.
class HttpRequest : public QObject
{
    Q_OBJECT

public:
    HttpRequest();
    ~HttpRequest() override;

    /// Starts a GET of url without following redirects: a redirect answer is
    /// the finished reply. Returns at once; responseReceived() follows, also
    /// after a failure.
    void get(const QUrl &url);

    /// The body of the last finished get().
    QByteArray response() const { return m_response; }

    /// Blocking GET with the common headers, following up to three redirects
    /// (never from https down to http).
    static QByteArray getSync(const QUrl &url);
    /// As above, then the headers of `headers` (a name equal to a common
    /// header replaces it; entries with line breaks are dropped). A redirect
    /// to another scheme, host or port gets the common headers only. When
    /// `httpStatus` is given it receives the HTTP status, or 0 without one.
    static QByteArray getSync(const QUrl &url, const QMap<QString, QString> &headers,
                              int *httpStatus);

    /// Whether url is one this class fetches (http or https with a host).
    static bool isFetchable(const QUrl &url);
    /// The address as it may appear in the log: no user name, password,
    /// query or fragment (services carry their keys and the searched words
    /// there).
    static QString loggableUrl(const QUrl &url);

    /// The largest body taken, in bytes (32 MiB unless set).
    static qint64 maxBodyBytes();
    static void setMaxBodyBytes(qint64 bytes);
    /// How long a transfer may go without progress, in ms (30 s unless set).
    static int transferTimeoutMs();
    static void setTransferTimeoutMs(int milliseconds);
    /// How long one request may take in all, in ms (2 min unless set; a
    /// negative value: no limit). A blocking call counts its redirects in.
    static int callDeadlineMs();
    static void setCallDeadlineMs(int milliseconds);

signals:
    void responseReceived();

private slots:
    void replyReceived(QNetworkReply *reply);

private:
    QNetworkAccessManager m_manager;
    QByteArray m_response;
};
