#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <functional>

/// A small HTTP/1.1 server on 127.0.0.1 for the online clients' tests.
///
/// Every request goes to `handler` (the request target as sent, e.g.
/// "/api/v2/search?q=x"), whose answer is sent back with its status line and
/// content type, at once or after its delay (a timer of the server's thread:
/// the thread keeps running meanwhile), or held until release(). The request
/// heads are kept in `requests` and their bodies (as long as their
/// Content-Length says) in `bodies`, oldest first.
/// Lives on the test's GUI thread; clients that block in a nested event loop
/// on the same thread are still served.
class FakeJsonServer : public QObject
{
public:
    struct Answer
    {
        QByteArray status = "200 OK";
        QByteArray body;
        QByteArray contentType = "application/json";
        /// Further header lines, each ending in "\r\n".
        QByteArray headers;
        /// Milliseconds before the answer goes out; below 0: held until release().
        int delayMs = 0;
    };
    std::function<Answer(const QByteArray &target)> handler;
    QList<QByteArray> requests;
    QList<QByteArray> bodies;

    FakeJsonServer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onRead(socket); });
                // The buffer goes with the socket, not at its disconnect: an
                // answer's flush can end the connection (the client went)
                // while onRead still reads that buffer.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QObject::destroyed, this, [this, socket] { m_buffers.remove(socket); });
            }
        });
        m_server.listen(QHostAddress::LocalHost);
    }

    bool isListening() const { return m_server.isListening(); }

    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }

    /// The request targets received so far.
    QList<QByteArray> targets() const
    {
        QList<QByteArray> result;
        for (const QByteArray &head : requests)
            result << head.split(' ').value(1);
        return result;
    }

    /// Sends every held answer whose client is still there.
    void release()
    {
        const QList<QPair<QPointer<QTcpSocket>, QByteArray>> held = m_held;
        m_held.clear();
        for (const auto &answer : held)
            send(answer.first, answer.second);
    }
    int heldCount() const { return m_held.size(); }

private:
    static int contentLength(const QByteArray &head)
    {
        for (const QByteArray &line : head.split('\n')) {
            if (line.trimmed().toLower().startsWith("content-length:"))
                return line.mid(line.indexOf(':') + 1).trimmed().toInt();
        }
        return 0;
    }

    static void send(const QPointer<QTcpSocket> &socket, const QByteArray &bytes)
    {
        if (!socket || socket->state() != QAbstractSocket::ConnectedState)
            return;
        socket->write(bytes);
        socket->flush();
    }

    void onRead(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        int end;
        while ((end = buffer.indexOf("\r\n\r\n")) >= 0) {
            const QByteArray head = buffer.left(end + 4);
            const int length = contentLength(head);
            if (buffer.size() < end + 4 + length)
                return; // the body is still on its way
            const QByteArray body = buffer.mid(end + 4, length);
            buffer.remove(0, end + 4 + length);
            requests << head;
            bodies << body;
            const Answer answer = handler ? handler(head.split(' ').value(1)) : Answer{"404 Not Found", {}, "text/plain"};
            const QByteArray type = answer.contentType.isEmpty() ? QByteArray()
                                                                  : "Content-Type: " + answer.contentType + "\r\n";
            const QByteArray bytes = "HTTP/1.1 " + answer.status + "\r\n" + type
                                     + "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n"
                                     + answer.headers + "\r\n" + answer.body;
            const QPointer<QTcpSocket> target(socket);
            if (answer.delayMs == 0)
                send(target, bytes);
            else if (answer.delayMs > 0)
                QTimer::singleShot(answer.delayMs, this, [target, bytes] { send(target, bytes); });
            else
                m_held.append({target, bytes});
        }
    }

    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<QPair<QPointer<QTcpSocket>, QByteArray>> m_held;
    QTcpServer m_server;
};
