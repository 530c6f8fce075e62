// FileDownloader's web downloads against a loopback server of the test's own:
// redirects are followed up to three times, a fourth is an error, as are
// HTTP errors and a closed port; the body is kept only after a success.

#include "online/FileDownloader.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace {

/// Answers "/r/N" with a redirect to "/r/N-1", "/r/0" with the body "done",
/// anything else with 404.
class RedirectServer : public QTcpServer
{
public:
    RedirectServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    const QByteArray request = socket->readAll();
                    const QByteArray path = request.split(' ').value(1);
                    QByteArray reply;
                    if (path.startsWith("/r/")) {
                        const int n = path.mid(3).toInt();
                        if (n == 0)
                            reply = "HTTP/1.1 200 OK\r\nContent-Length: 4\r\nConnection: close\r\n\r\ndone";
                        else
                            reply = "HTTP/1.1 302 Found\r\nLocation: /r/" + QByteArray::number(n - 1)
                                + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
                    } else {
                        reply = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
                    }
                    socket->write(reply);
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
};

} // namespace

class TestFileDownloaderWeb : public QObject
{
    Q_OBJECT

private slots:
    void downloads_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("ok");
        QTest::newRow("no redirect") << "/r/0" << true;
        QTest::newRow("three redirects") << "/r/3" << true;
        QTest::newRow("four redirects") << "/r/4" << false;
        QTest::newRow("not found") << "/missing" << false;
    }
    void downloads()
    {
        QFETCH(QString, path);
        QFETCH(bool, ok);
        RedirectServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        FileDownloader downloader;
        QSignalSpy done(&downloader, &FileDownloader::downloaded);
        QSignalSpy failed(&downloader, &FileDownloader::downloadError);
        downloader.download(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(path)));
        QVERIFY(downloader.isBusy());
        QTRY_COMPARE_WITH_TIMEOUT(done.count() + failed.count(), 1, 10000);
        QCOMPARE(done.count(), ok ? 1 : 0);
        QCOMPARE(downloader.data(), ok ? QByteArray("done") : QByteArray());
        QCOMPARE(downloader.succeeded(), ok);
        QVERIFY(!downloader.isBusy());
    }

    void closedPortIsAnError()
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        FileDownloader downloader;
        QSignalSpy failed(&downloader, &FileDownloader::downloadError);
        downloader.download(QUrl(QStringLiteral("http://127.0.0.1:%1/r/0").arg(port)));
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 10000);
    }
};

QTEST_MAIN(TestFileDownloaderWeb)
#include "TestFileDownloaderWeb.moc"
