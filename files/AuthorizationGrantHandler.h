#pragma once

#include <QHash>
#include <QOAuthOobReplyHandler>
#include <QString>
#include <QTcpServer>

class QTcpSocket;
class QTimer;

/// The local listener of a browser grant: a small HTTP server on the
/// loopback interface (127.0.0.1) that waits for the service's redirect to
/// "http://<host>:<port>/<callback path>", the host named as the service
/// has it registered ("localhost", or the numeric 127.0.0.1).
///
/// Every program on the machine can reach the port, so every request is
/// judged: a client whose request line and headers pass maxHeadBytes, or
/// that has not sent them whole within clientTimeoutMs(), is dropped; at
/// most maxClients are served at once. A GET of another path, or one whose
/// "state" is not the one set with setExpectedState(), is answered 404 and
/// the listener keeps waiting. The one matching request is answered with
/// the callback text, handed on through callbackReceived() (its query items,
/// as Qt's own listener hands them) and ends the listening.
///
/// isListening() is false when the port is taken. The code exchange's answer
/// is read as QOAuthOobReplyHandler reads it. GUI thread.
class AuthorizationGrantHandler : public QOAuthOobReplyHandler
{
    Q_OBJECT

public:
    /// How the redirect address names the loopback host.
    enum class CallbackHost {
        Name,    ///< "localhost"
        Address, ///< "127.0.0.1"
    };

    /// Largest request line and headers taken, bytes.
    static constexpr int maxHeadBytes = 8 * 1024;
    /// Clients served at once; one more is closed at once.
    static constexpr int maxClients = 16;

    /// Listens on 127.0.0.1:`port` (0: any free port).
    AuthorizationGrantHandler(quint16 port, QObject *parent, CallbackHost host = CallbackHost::Name);
    ~AuthorizationGrantHandler() override;

    /// "http://<host>:<port>/<callback path>", also after the listening ended.
    QString callback() const override;

    QString callbackPath() const { return m_path; }
    void setCallbackPath(const QString &path);
    /// The text of the page the browser shows after the redirect.
    QString callbackText() const { return m_text; }
    void setCallbackText(const QString &text);
    /// The "state" the redirect must carry; until it is set, every request
    /// is answered 404.
    void setExpectedState(const QString &state);

    /// The port listened on (kept after close()); 0 when none was bound.
    quint16 port() const { return m_port; }
    bool isListening() const { return m_server.isListening(); }
    /// Stops listening and drops the clients still sending (an answer
    /// already given still reaches its browser).
    void close();

    /// How long a client may take to send its request line and headers, ms
    /// (10 s unless set).
    static int clientTimeoutMs();
    static void setClientTimeoutMs(int milliseconds);

private:
    struct Client
    {
        QByteArray head;
        QTimer *timer = nullptr;
        bool answered = false;
    };

    void clientConnected();
    void readClient(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const QByteArray &head);
    void reply(QTcpSocket *socket, const QByteArray &status, const QByteArray &html);
    void drop(QTcpSocket *socket);
    void forget(QTcpSocket *socket);

    QTcpServer m_server;
    QHash<QTcpSocket *, Client> m_clients;
    QString m_host;
    QString m_path;
    QString m_text;
    QString m_expectedState;
    quint16 m_port = 0;
    bool m_done = false;
};
