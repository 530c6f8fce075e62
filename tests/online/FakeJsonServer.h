#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <functional>

/// A small HTTP/1.1 server on 127.0.0.1 for the online clients' tests.
///
/// Every GET goes to `handler` (the request target as sent, e.g.
/// "/api/v2/search?q=x"), whose answer is sent back with its status line and
/// content type. The request heads are kept in `requests`, oldest first.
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
    };
    std::function<Answer(const QByteArray &target)> handler;
    QList<QByteArray> requests;

    FakeJsonServer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onRead(socket); });
                connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                    m_buffers.remove(socket);
                    socket->deleteLater();
                });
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

private:
    void onRead(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        int end;
        while ((end = buffer.indexOf("\r\n\r\n")) >= 0) {
            const QByteArray head = buffer.left(end + 4);
            buffer.remove(0, end + 4);
            requests << head;
            const Answer answer = handler ? handler(head.split(' ').value(1)) : Answer{"404 Not Found", {}, "text/plain"};
            const QByteArray type = answer.contentType.isEmpty() ? QByteArray()
                                                                  : "Content-Type: " + answer.contentType + "\r\n";
            socket->write("HTTP/1.1 " + answer.status + "\r\n" + type
                          + "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n" + answer.headers
                          + "\r\n" + answer.body);
            socket->flush();
        }
    }

    QHash<QTcpSocket *, QByteArray> m_buffers;
    QTcpServer m_server;
};
