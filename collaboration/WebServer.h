#pragma once

#include "collaboration/LoginLockout.h"
#include "collaboration/MobileCollabClient.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class MobileCollaboration;
class RtspServer;
class ServerSockets;
struct mg_context;
struct mg_connection;

// The HTTP server that phones and tablets on the local network open in their
// browser. It listens on one address of the board (the collaboration listen
// address setting, else the first non-loopback IPv4 address) on a port the
// system chooses, lets a phone log in with the service's PIN, then serves the
// phone pages of the www folder beside the program, pictures of the board's
// screen, the items offered to the phone, and takes the files it uploads.
//
// A login gives the phone a session token in the kl_session cookie; every
// route beyond the public style sheets and scripts, the login and the login
// page needs the cookie of a listed client. Wrong PINs lock the connecting
// peer out for a while. An upload is judged (session, the board's switch,
// length, type) before any byte of its body is read, and is streamed into the
// Received folder; it is stored whole or not at all.
//
// The object lives on the collaboration service's worker thread; civetweb
// answers on threads of its own, several requests at a time.
class WebServer : public QObject
{
    Q_OBJECT

public:
    // One request as the server sees it (the body stays on the connection).
    struct Request {
        QByteArray method;
        QString url;         // scheme, host, port, path and query
        QString peerAddress; // the connection's peer address as text
        QMap<QByteArray, QByteArray> headers;
    };
    struct Response {
        int status = 200;
        QByteArray contentType;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        // The request is an upload that may be read: its body is streamed
        // for this client (status and body are then those of the storing).
        bool readUpload = false;
        MobileCollabClientPtr uploader;
    };

    explicit WebServer(MobileCollaboration *service);
    ~WebServer() override;

    // Answers one request without its body (any thread).
    Response handleRequest(const Request &request);

    // The address and port the last started server listens on (port −1 until
    // it listens, and when listening failed, with the reason). Any thread.
    static QString address();
    static int port();
    static QString listenError();
    // The port this server listens on (−1 while it does not).
    int listeningPort() const { return m_port; }

    // The first IPv4 address of this machine that is not a loopback address;
    // "127.0.0.1" when there is none.
    static QString localAddress();

    // The folder of the phone pages; "www" beside the program unless set.
    QString wwwPath() const { return m_www; }
    void setWwwPath(const QString &path) { m_www = path; }
    // The address to listen on (an IP literal) instead of localAddress()
    // (empty: localAddress()).
    void setListenAddress(const QString &address) { m_listenAddress = address; }
    // Where uploads are stored; receivedLessonsPath() unless set.
    void setReceivedPath(const QString &path) { m_receivedPath = path; }
    // The port of the RTSP screen stream (5554; 0: one the system chooses).
    void setStreamPort(int port) { m_streamPort = port; }
    // The stream, started by the first successful login; null before it and
    // while its start fails.
    RtspServer *stream() const;
    // Milliseconds since the epoch; the wall clock unless set (tests).
    void setTimeSource(std::function<qint64()> source) { m_now = std::move(source); }
    // The largest upload body (Content-Length) accepted.
    void setMaxUploadBytes(qint64 bytes) { m_maxUploadBytes = bytes; }
    qint64 maxUploadBytes() const { return m_maxUploadBytes; }
    // civetweb's worker threads and its time for a request's head, set
    // before startServer.
    void setThreadCount(int threads) { m_threads = threads; }
    void setRequestTimeoutMs(int milliseconds) { m_requestTimeoutMs = milliseconds; }

    // Body bytes read from all uploads so far.
    qint64 bodyBytesRead() const { return m_bodyBytesRead.load(); }
    // Peers with wrong PINs on record.
    int peersWithWrongPins() const;
    // Screen pictures taken so far (phones polling together share one).
    int screenGrabs() const { return m_screenGrabs.load(); }

    static constexpr int defaultThreadCount = 32;
    static constexpr int defaultRequestTimeoutMs = 5000;
    // Connections one peer may hold at a time; more are refused with 503.
    static constexpr int connectionsPerPeer = 8;
    static constexpr qint64 defaultMaxUploadBytes = 512LL * 1024 * 1024;

public slots:
    void startServer();
    void stopServer();

signals:
    // A phone logged in (already listed) or ended its session (already removed).
    void clientAuthorized(const MobileCollabClientPtr &client);
    void clientLoggedOut(const MobileCollabClientPtr &client);
    void fileReceived(const QString &filePath);
    // After startServer: where it listens, or port -1 and why it cannot.
    void listening(const QString &address, int port, const QString &error);

private:
    void stopListening();
    static int onRequest(mg_connection *connection, void *self);
    int answer(mg_connection *connection);
    void send(mg_connection *connection, const Request &request, const Response &response);
    void connectionOpened();
    void connectionClosed();
    void ensureStream();
    void dropUnlistedStreamClients();

    MobileCollabClientPtr sessionClient(const Request &request) const;

    Response serveFile(const QString &path) const;
    Response loginPage() const;
    Response login(const Request &request, const QString &username, const QString &password, const QString &localip);
    Response logout(const MobileCollabClientPtr &client);
    Response screenCapture();
    Response sharedFileList(const MobileCollabClientPtr &client) const;
    Response sharedFile(const QString &url, const MobileCollabClientPtr &client) const;
    Response judgeUpload(const Request &request, const MobileCollabClientPtr &client) const;
    Response receiveUpload(mg_connection *connection, const MobileCollabClientPtr &client);

    MobileCollaboration *m_service = nullptr;
    mg_context *m_context = nullptr;
    int m_port = -1;
    int m_streamPort;
    int m_threads = defaultThreadCount;
    int m_requestTimeoutMs = defaultRequestTimeoutMs;
    qint64 m_maxUploadBytes = defaultMaxUploadBytes;
    mutable QMutex m_streamMutex;
    std::unique_ptr<RtspServer> m_rtsp;
    QString m_www;
    QString m_listenAddress;
    QString m_listenHost;
    QString m_receivedPath;
    std::function<qint64()> m_now;
    QMutex m_captureMutex;
    QByteArray m_capture;
    qint64 m_captureTime = 0;
    mutable QMutex m_loginMutex;
    LoginLockout m_lockout;
    std::unique_ptr<ServerSockets> m_sockets;
    std::atomic<int> m_openConnections{0};
    std::atomic<bool> m_stopping{false};
    std::atomic<qint64> m_bodyBytesRead{0};
    std::atomic<int> m_screenGrabs{0};
};
