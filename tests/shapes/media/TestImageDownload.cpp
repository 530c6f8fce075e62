/*
 * Serves pictures, error pages and broken bodies from a local HTTP server and checks what an Image
 * shape makes of them. Each test starts its own server, sets the reply in its public fields and
 * then asks for a download. The count of answers tells the test when a reply has been sent, and
 * the picture size tells whether the shape took it. All of it runs on the test's event loop, so
 * server and shape only move on while a test waits.
 */
#include "shapes/media/Image.h"
#include "ui/Utilities.h"
#include "tests/QuietWait.h"

#include <QtTest>

#include <QTcpServer>
#include <QTcpSocket>

namespace {

/// A one-route HTTP server on 127.0.0.1: answers every GET with the status
/// and body set for it, after an optional delay.
class FakeServer : public QObject
{
public:
    FakeServer()
    {
        // One signal can stand for several waiting connections, so the queue is drained until it
        // gives null.
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    // The delay is read when the request arrives, so a later change of delayMs
                    // leaves a waiting answer alone. With the socket as context, the timer does
                    // nothing once the socket is gone.
                    QTimer::singleShot(delayMs, socket, [this, socket] { answer(socket); });
                });
            }
        });
        // Without a port given, the system picks a free one, which url() reads back.
        m_server.listen(QHostAddress::LocalHost);
    }
    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(m_server.serverPort()).arg(path));
    }

    int status = 200;
    QByteArray body;
    int delayMs = 0;
    int answered = 0;

private:
    void answer(QTcpSocket *socket)
    {
        // Counted before the reply is written: a waiting test knows that it was sent, not that the
        // shape has handled it.
        ++answered;
        QByteArray reply = "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Not Found")
                           + "\r\nContent-Length: " + QByteArray::number(body.size())
                           + "\r\nConnection: close\r\n\r\n" + body;
        socket->write(reply);
        // Closes only after the bytes still waiting have been written.
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
};

QPixmap picture()
{
    // The size differs from the 8 x 8 picture the shape starts with, so size alone shows a
    // replacement.
    QPixmap pixmap(30, 20);
    pixmap.fill(Qt::magenta);
    return pixmap;
}

} // namespace

class TestImageDownload : public QObject
{
    Q_OBJECT

private slots:
    void answers_data();
    void answers();
    void replyAfterTheShapeIsGone();
};

void TestImageDownload::answers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<QString>("format");

    const QByteArray png = pixmapToBytes(picture(), "PNG");
    // The format is the upper-cased suffix of the path without the query: "pic.png?x=1" gives
    // "PNG", and "pic" gives an empty format though the picture still loads.
    QTest::newRow("a picture") << 200 << png << "pic.png?x=1" << true << "PNG";
    QTest::newRow("no suffix") << 200 << png << "pic" << true << "";
    QTest::newRow("upper-case suffix") << 200 << pixmapToBytes(picture(), "JPG") << "c.JPG" << true << "JPG";
    QTest::newRow("404") << 404 << QByteArray("<html>not found</html>") << "pic.png" << false << "";
    QTest::newRow("garbage") << 200 << QByteArray("\x01\x02 not a picture") << "pic.png" << false << "";
    QTest::newRow("empty") << 200 << QByteArray() << "pic.png" << false << "";
}

void TestImageDownload::answers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, path);
    QFETCH(bool, replaced);
    QFETCH(QString, format);

    FakeServer server;
    server.status = status;
    server.body = body;
    QPixmap before(8, 8);
    before.fill(Qt::gray);
    Image image(before, static_cast<QObject *>(nullptr));
    image.loadFromUrl(server.url(path));
    QTRY_COMPARE(server.answered, 1);
    if (replaced) {
        QTRY_COMPARE(image.picture().size(), QSize(30, 20));
        // The shape keeps the downloaded bytes as they came and does not encode the picture again.
        QCOMPARE(image.encodedData(), body);
        QCOMPARE(image.format(), format);
    } else {
        // Nothing reports a refused body here, so the old size has to hold for a while after the
        // reply.
        QVERIFY(expectQuietFor([&] { return image.picture().size() == QSize(8, 8); }, 100));
        QVERIFY(image.encodedData().isEmpty());
    }
}

void TestImageDownload::replyAfterTheShapeIsGone()
{
    FakeServer server;
    server.body = pixmapToBytes(picture(), "PNG");
    // Long enough for the block below to drop its shape while the request is still open.
    server.delayMs = 200;
    {
        auto image = std::make_shared<Image>(QPixmap(), static_cast<QObject *>(nullptr));
        image->loadFromUrl(server.url(QStringLiteral("late.png")));
    }
    QTRY_COMPARE(server.answered, 1);
    // The answer arrives and is dropped (the sanitizers watch); a download
    // asked for after it was sent comes after it.
    server.delayMs = 0;
    Image later(QPixmap(), static_cast<QObject *>(nullptr));
    later.loadFromUrl(server.url(QStringLiteral("later.png")));
    QTRY_COMPARE(later.picture().size(), QSize(30, 20));
}

QTEST_MAIN(TestImageDownload)
#include "TestImageDownload.moc"
