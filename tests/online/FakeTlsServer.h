/*
 * Serves canned HTTP answers over TLS on the loopback address, so that clients which insist on
 * https can be tested without a network. A test sets the handler and calls start() first, which
 * makes the certificate, adds it to the process's default TLS configuration and listens on a free
 * port. After that each connection becomes an encrypted socket, and its decrypted bytes gather in
 * a buffer of its own until a request head is complete. The head is then recorded and the
 * handler's answer is written back on the same socket.
 */
#pragma once

#include "FakeJsonServer.h"
#include "LoopbackTls.h"
#include "tests/PeerCheck.h"

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>

/// FakeJsonServer's answers over HTTPS on 127.0.0.1, with a certificate for
/// 127.0.0.1 made by openssl for the test and trusted by the process's
/// default TLS configuration (which every network access manager starts
/// from). Requests are answered like FakeJsonServer's.
class FakeTlsServer : public QTcpServer
{
public:
    std::function<FakeJsonServer::Answer(const QByteArray &target)> handler;
    QList<QByteArray> requests;

    static QString opensslPath() { return QStringLiteral("/usr/bin/openssl"); }

    /// Makes the certificate in `folder`, trusts it and listens; false (and
    /// `error`) when any step fails.
    bool start(const QString &folder, QString *error)
    {
        // Blocks until openssl ends, for up to 60 seconds. On failure the certificate and key stay
        // null, and start() returns before it changes the TLS defaults or listens.
        const LoopbackCertificate made = LoopbackCertificate::make(folder);
        if (made.isNull()) {
            *error = QStringLiteral("openssl made no certificate for 127.0.0.1");
            return false;
        }
        m_key = made.key;
        m_certificate = made.certificate;
        // This is a copy, so the added certificate counts only once the configuration is set back
        // as the default.
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.addCaCertificate(m_certificate);
        QSslConfiguration::setDefaultConfiguration(configuration);
        if (!listen(QHostAddress::LocalHost)) {
            *error = errorString();
            return false;
        }
        return true;
    }

    QString base() const { return QStringLiteral("https://127.0.0.1:%1").arg(serverPort()); }

protected:
    // Takes over the raw descriptor to wrap it in a QSslSocket, which QTcpServer would not do by
    // itself. The server is the socket's parent, so sockets still open are deleted with it.
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        // Certificate and key must be in place before startServerEncryption() begins the
        // handshake, since the server proves itself with them.
        socket->setLocalCertificate(m_certificate);
        socket->setPrivateKey(m_key);
        connect(socket, &QSslSocket::readyRead, this, [this, socket] { onRead(socket); });
        connect(socket, &QSslSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
        socket->startServerEncryption();
    }

private:
    void onRead(QSslSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        int end;
        // A head can arrive in pieces, and one read can hold several heads: an unfinished one
        // stays in the buffer for the next readyRead, and finished ones are answered in the order
        // they came.
        while ((end = buffer.indexOf("\r\n\r\n")) >= 0) {
            const QByteArray head = buffer.left(end + 4);
            buffer.remove(0, end + 4);
            requests << head;
            const FakeJsonServer::Answer answer =
                handler ? handler(head.split(' ').value(1)) : FakeJsonServer::Answer{"404 Not Found", {}, "text/plain"};
            socket->write("HTTP/1.1 " + answer.status + "\r\nContent-Type: " + answer.contentType
                          + "\r\nContent-Length: " + QByteArray::number(answer.body.size()) + "\r\n"
                          + answer.headers + "\r\n" + answer.body);
        }
    }

    QSslCertificate m_certificate;
    QSslKey m_key;
    QHash<QSslSocket *, QByteArray> m_buffers;
};
