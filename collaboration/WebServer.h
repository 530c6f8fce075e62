#pragma once

#include "collaboration/MobileCollabClient.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class MobileCollaboration;
class RtspServer;
struct mg_context;
struct mg_connection;

// The HTTP server that phones and tablets on the local network open in their
// browser. It listens on the board's first non-loopback IPv4 address on a port
// the system chooses, lets a phone log in with the service's PIN, then serves
// the phone pages of the www folder beside the program, pictures of the board's
// screen, the items offered to the phone, and takes the files it uploads.
//
// The object lives on the collaboration service's worker thread; civetweb
// answers on threads of its own and every request goes through handleRequest,
// one at a time.
class WebServer : public QObject
{
    Q_OBJECT

public:
    // One request as the server sees it.
    struct Request {
        QByteArray method;
        QString url;         // scheme, host, port, path and query
        QString peerAddress; // the connection's peer address as text
        QMap<QByteArray, QByteArray> headers;
        QByteArray body;
    };
    struct Response {
        int status = 200;
        QByteArray contentType;
        QByteArray body;
    };

    explicit WebServer(MobileCollaboration *service);
    ~WebServer() override;

    // Answers one request (on any thread; requests are handled one at a time).
    Response handleRequest(const Request &request);

    // The address and port the last started server listens on (port −1 until
    // it listens, and when listening failed). Read on any thread.
    static QString address();
    static int port();
    // The port this server listens on (−1 while it does not).
    int listeningPort() const { return m_port; }

    // The first IPv4 address of this machine that is not a loopback address;
    // "127.0.0.1" when there is none.
    static QString localAddress();

    // The folder of the phone pages; "www" beside the program unless set.
    QString wwwPath() const { return m_www; }
    void setWwwPath(const QString &path) { m_www = path; }
    // The address to listen on instead of localAddress() (empty: localAddress()).
    void setListenAddress(const QString &address) { m_listenAddress = address; }
    // Where uploads are stored; receivedLessonsPath() unless set.
    void setReceivedPath(const QString &path) { m_receivedPath = path; }
    // The port of the RTSP screen stream (5554; 0: one the system chooses).
    void setStreamPort(int port) { m_streamPort = port; }
    // The stream started by the first request; null before it or while its start fails.
    RtspServer *stream() const { return m_rtsp.get(); }
    // Milliseconds since the epoch; the wall clock unless set (tests).
    void setTimeSource(std::function<qint64()> source) { m_now = std::move(source); }

    // Wrong PINs allowed from one address before its logins are refused for
    // loginLockMs; bodies larger than maxBodyBytes are refused with 413.
    static constexpr int maxFailedLogins = 5;
    static constexpr qint64 loginLockMs = 60000;
    static constexpr qint64 maxBodyBytes = 512LL * 1024 * 1024;

public slots:
    void startServer();
    void stopServer();

signals:
    void clientAuthorized(const MobileCollabClientPtr &client);
    void clientLoggedOut(const MobileCollabClientPtr &client);
    void fileReceived(const QString &filePath);

private:
    void stopListening();
    static int onRequest(mg_connection *connection, void *self);
    int answer(mg_connection *connection);

    MobileCollabClientPtr clientByAddress(const QString &address) const;
    QString requestAddress() const;
    MobileCollabClientPtr currentClient() const;
    bool isAuthorized(const QString &address) const;

    Response serveFile(const QString &path) const;
    Response loginPage() const;
    Response login(const QString &username, const QString &password);
    Response screenCapture();
    Response sharedFileList() const;
    Response sharedFile(const QString &url) const;
    Response receiveUpload(const Request &request);

    MobileCollaboration *m_service = nullptr;
    mg_context *m_context = nullptr;
    int m_port = -1;
    int m_streamPort;
    std::unique_ptr<RtspServer> m_rtsp;
    QMutex m_requestMutex;
    QString m_www;
    QString m_listenAddress;
    QString m_receivedPath;
    std::function<qint64()> m_now;
    QByteArray m_capture;
    qint64 m_captureTime = 0;
    // Of the request being handled.
    QString m_peerAddress;
    QString m_localip;
    struct FailedLogins {
        int count = 0;
        qint64 lockedUntil = 0;
    };
    QHash<QString, FailedLogins> m_failedLogins;
};
