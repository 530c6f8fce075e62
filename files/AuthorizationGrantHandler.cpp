#include "files/AuthorizationGrantHandler.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <QVariantMap>

namespace {

Q_LOGGING_CATEGORY(lcGrant, "kelpalumo.files.grant")

QAtomicInt s_clientTimeoutMs(10000);

QByteArray page(const QString &title, const QString &text)
{
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title.toHtmlEscaped().toUtf8()
           + "</title></head><body><p>" + text.toHtmlEscaped().toUtf8() + "</p></body></html>";
}

} // namespace

AuthorizationGrantHandler::AuthorizationGrantHandler(quint16 port, QObject *parent, CallbackHost host)
    : QOAuthOobReplyHandler(parent),
      m_host(host == CallbackHost::Name ? QStringLiteral("http://localhost") : QStringLiteral("http://127.0.0.1")),
      m_text(tr("Callback received. Feel free to close this page."))
{
    connect(&m_server, &QTcpServer::newConnection, this, &AuthorizationGrantHandler::clientConnected);
    if (m_server.listen(QHostAddress::LocalHost, port))
        m_port = m_server.serverPort();
}

AuthorizationGrantHandler::~AuthorizationGrantHandler()
{
    // The sockets are the server's children; their handlers must not run on
    // a half-destroyed object.
    for (auto it = m_clients.cbegin(); it != m_clients.cend(); ++it) {
        it.key()->disconnect(this);
        it->timer->disconnect(this);
    }
    m_clients.clear();
}

QString AuthorizationGrantHandler::callback() const
{
    const QUrl url(QStringLiteral("%1:%2/%3").arg(m_host).arg(m_port).arg(m_path));
    return url.toString(QUrl::EncodeDelimiters);
}

void AuthorizationGrantHandler::setCallbackPath(const QString &path)
{
    QString trimmed = path;
    while (trimmed.startsWith(QLatin1Char('/')))
        trimmed.remove(0, 1);
    m_path = trimmed;
}

void AuthorizationGrantHandler::setCallbackText(const QString &text)
{
    m_text = text;
}

void AuthorizationGrantHandler::setExpectedState(const QString &state)
{
    m_expectedState = state;
}

void AuthorizationGrantHandler::close()
{
    m_server.close();
    // Clients still sending are dropped; an answer already given is still
    // delivered (its client's timer ends it at the latest).
    for (auto it = m_clients.cbegin(); it != m_clients.cend();) {
        QTcpSocket *socket = it.key();
        const bool answered = it->answered;
        ++it;
        if (!answered)
            drop(socket);
    }
}

int AuthorizationGrantHandler::clientTimeoutMs()
{
    return s_clientTimeoutMs.loadRelaxed();
}

void AuthorizationGrantHandler::setClientTimeoutMs(int milliseconds)
{
    s_clientTimeoutMs.storeRelaxed(milliseconds);
}

void AuthorizationGrantHandler::clientConnected()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        if (m_done || m_clients.size() >= maxClients) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Qt reads no more from the system than the head may hold.
        socket->setReadBufferSize(maxHeadBytes);
        Client &client = m_clients[socket];
        client.timer = new QTimer(socket);
        client.timer->setSingleShot(true);
        connect(client.timer, &QTimer::timeout, this, [this, socket] {
            qCInfo(lcGrant) << "dropped a sign-in listener client that sent no whole request in time";
            drop(socket);
        });
        client.timer->start(clientTimeoutMs());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readClient(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            forget(socket);
            socket->deleteLater();
        });
        if (socket->bytesAvailable() > 0)
            readClient(socket);
    }
}

void AuthorizationGrantHandler::readClient(QTcpSocket *socket)
{
    auto it = m_clients.find(socket);
    if (it == m_clients.end())
        return;
    QByteArray &head = it->head;
    while (socket->bytesAvailable() > 0) {
        head += socket->read(maxHeadBytes + 1 - head.size());
        const int end = head.indexOf("\r\n\r\n");
        if (end >= 0 && end + 4 <= maxHeadBytes) {
            const QByteArray complete = head.left(end);
            // Anything after the head (a body, a second request) is not read.
            disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
            answer(socket, complete);
            return;
        }
        if (head.size() > maxHeadBytes) {
            qCInfo(lcGrant) << "dropped a sign-in listener client whose request passed" << maxHeadBytes << "bytes";
            drop(socket);
            return;
        }
    }
}

void AuthorizationGrantHandler::answer(QTcpSocket *socket, const QByteArray &head)
{
    const QList<QByteArray> parts = head.left(head.indexOf("\r\n") < 0 ? head.size() : head.indexOf("\r\n")).split(' ');
    if (parts.size() != 3 || !parts.at(2).startsWith("HTTP/1.")) {
        drop(socket);
        return;
    }
    const QByteArray &method = parts.at(0);
    const QByteArray &target = parts.at(1);
    if (method != "GET") {
        reply(socket, "405 Method Not Allowed", page(QCoreApplication::applicationName(), tr("Not allowed.")));
        return;
    }
    // Read as Qt's own listener reads it: an address on this host.
    const QUrl url(QStringLiteral("http://127.0.0.1:%1").arg(m_port) + QString::fromUtf8(target), QUrl::StrictMode);
    const QUrlQuery query(url.query());
    const QString state = QUrl::fromPercentEncoding(query.queryItemValue(QStringLiteral("state")).toUtf8());
    const bool callbackPath = target.startsWith('/') && url.isValid()
                              && url.path() == QLatin1Char('/') + m_path;
    if (m_done || !callbackPath || m_expectedState.isEmpty() || state != m_expectedState) {
        // A stray tab, a favicon request or a forged answer: the sign-in
        // goes on waiting for its own redirect.
        qCInfo(lcGrant) << "answered 404 to a request that is not this sign-in's redirect";
        reply(socket, "404 Not Found", page(QCoreApplication::applicationName(), tr("Not found.")));
        return;
    }
    m_done = true;
    reply(socket, "200 OK", page(QCoreApplication::applicationName(), m_text));
    QVariantMap data;
    const auto items = query.queryItems();
    for (const auto &item : items)
        data.insert(item.first, item.second);
    // One answer ends the listening; the address stays known to callback().
    m_server.close();
    emit callbackReceived(data);
}

void AuthorizationGrantHandler::reply(QTcpSocket *socket, const QByteArray &status, const QByteArray &html)
{
    socket->write("HTTP/1.1 " + status + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: "
                  + QByteArray::number(html.size()) + "\r\nConnection: close\r\nCache-Control: no-store\r\n\r\n"
                  + html);
    socket->flush();
    // A peer that does not take the answer is dropped when its time is up.
    auto it = m_clients.find(socket);
    if (it != m_clients.end()) {
        it->answered = true;
        it->timer->start(clientTimeoutMs());
    }
    socket->disconnectFromHost();
}

void AuthorizationGrantHandler::drop(QTcpSocket *socket)
{
    forget(socket);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void AuthorizationGrantHandler::forget(QTcpSocket *socket)
{
    auto it = m_clients.find(socket);
    if (it == m_clients.end())
        return;
    // Not deleted at once: forget() may run inside the timer's own signal.
    it->timer->stop();
    it->timer->deleteLater();
    m_clients.erase(it);
}
