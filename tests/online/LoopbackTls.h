#pragma once

// HTTPS on 127.0.0.1 for the online clients' tests: a certificate for the
// loopback address made by openssl for one test, trusted by the process while
// a TrustedCertificate lives, and a server that answers each request head.

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QString>
#include <QTcpServer>

#include <functional>

struct LoopbackCertificate
{
    QSslCertificate certificate;
    QSslKey key;

    /// Made in `folder` with /usr/bin/openssl; null members when that failed.
    static LoopbackCertificate make(const QString &folder)
    {
        LoopbackCertificate made;
        const QString keyPath = folder + QStringLiteral("/key.pem");
        const QString certPath = folder + QStringLiteral("/cert.pem");
        QProcess openssl;
        openssl.start(QStringLiteral("/usr/bin/openssl"),
                      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
                       "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", keyPath, "-out", certPath});
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
            return made;
        QFile certFile(certPath);
        QFile keyFile(keyPath);
        if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
            return made;
        made.certificate = QSslCertificate(&certFile, QSsl::Pem);
        made.key = QSslKey(&keyFile, QSsl::Rsa, QSsl::Pem);
        return made;
    }
    bool isNull() const { return certificate.isNull() || key.isNull(); }
};

/// The process trusts `certificate` while this lives.
class TrustedCertificate
{
public:
    explicit TrustedCertificate(const QSslCertificate &certificate)
        : m_previous(QSslConfiguration::defaultConfiguration())
    {
        QSslConfiguration trusting = m_previous;
        trusting.addCaCertificate(certificate);
        QSslConfiguration::setDefaultConfiguration(trusting);
    }
    ~TrustedCertificate() { QSslConfiguration::setDefaultConfiguration(m_previous); }

private:
    QSslConfiguration m_previous;
};

/// Answers every request over TLS with the whole response that `answer`
/// gives for its head (kept in `heads`), then closes the connection.
class TlsHttpServer : public QTcpServer
{
public:
    std::function<QByteArray(const QByteArray &head)> answer;
    QList<QByteArray> heads;

    explicit TlsHttpServer(const LoopbackCertificate &certificate) : m_certificate(certificate)
    {
        listen(QHostAddress::LocalHost);
    }
    QString base() const { return QStringLiteral("https://127.0.0.1:%1").arg(serverPort()); }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        socket->setLocalCertificate(m_certificate.certificate);
        socket->setPrivateKey(m_certificate.key);
        connect(socket, &QSslSocket::readyRead, socket, [this, socket] {
            m_buffers[socket] += socket->readAll();
            if (!m_buffers[socket].contains("\r\n\r\n"))
                return;
            const QByteArray head = m_buffers.take(socket);
            heads << head;
            socket->write(answer ? answer(head) : QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"));
            socket->disconnectFromHost();
        });
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        // Served here, never handed out as a pending connection.
        socket->startServerEncryption();
    }

private:
    LoopbackCertificate m_certificate;
    QHash<QSslSocket *, QByteArray> m_buffers;
};
