// FileDownloader's web downloads against a loopback server of the test's own:
// redirects are followed up to three times, a fourth is an error, as are
// HTTP errors and a closed port; the body is kept only after a success.
// Addresses that are not on the web fail without a transfer; a stalled or
// dripped answer fails at its time-out or deadline, and the downloader goes
// on with the next download; a source that never answers fails at the
// deadline too.

#include "online/FileDownloader.h"
#include "online/HttpRequest.h"
#include "tests/HostileHttpServer.h"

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
                    if (path == "/to-file") {
                        reply = "HTTP/1.1 302 Found\r\nLocation: file:///etc/hostname\r\nContent-Length: 0\r\n"
                                "Connection: close\r\n\r\n";
                    } else if (path.startsWith("/r/")) {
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

/// A source that keeps its callback and answers only when told.
class SilentSource : public DownloadableMedia
{
public:
    void download(Callback callback) override { pending = std::move(callback); }
    Callback pending;
};

} // namespace

class TestFileDownloaderWeb : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        HttpRequest::setTransferTimeoutMs(30000);
        FileDownloader::setDefaultDeadlineMs(10 * 60 * 1000);
    }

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

    void onlyWebAddressesAreRead_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("local file") << "file:///etc/hostname";
        QTest::newRow("data") << "data:text/plain,x";
        QTest::newRow("ftp") << "ftp://127.0.0.1/x";
        QTest::newRow("no host") << "http:///r/0";
        QTest::newRow("redirect to a local file") << "/to-file";
    }
    void onlyWebAddressesAreRead()
    {
        QFETCH(QString, address);
        RedirectServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        const QUrl url = address.startsWith(QLatin1Char('/'))
                             ? QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(address))
                             : QUrl(address);
        FileDownloader downloader;
        QSignalSpy done(&downloader, &FileDownloader::downloaded);
        QSignalSpy failed(&downloader, &FileDownloader::downloadError);
        downloader.download(url);
        // Reported later, as any other failure, so a queue can go on from there.
        QCOMPARE(failed.count(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 10000);
        QCOMPARE(done.count(), 0);
        QVERIFY(downloader.data().isEmpty());
        QVERIFY(!downloader.succeeded());
        QVERIFY(!downloader.isBusy());
    }

    void aSlowAnswerFailsAndTheNextDownloadRuns_data()
    {
        QTest::addColumn<int>("intervalMs");
        QTest::addColumn<int>("transferTimeoutMs");
        QTest::addColumn<int>("deadlineMs");
        // The head, then silence past the transfer time-out.
        QTest::newRow("stalled") << 5000 << 300 << 60000;
        // A byte every 50 ms never stalls; the whole would take 50 s.
        QTest::newRow("dripped past the deadline") << 50 << 2000 << 600;
    }
    void aSlowAnswerFailsAndTheNextDownloadRuns()
    {
        QFETCH(int, intervalMs);
        QFETCH(int, transferTimeoutMs);
        QFETCH(int, deadlineMs);
        HostileHttpServer server([intervalMs](const QByteArray &target) {
            HostileHttpServer::Answer answer;
            if (target == "/slow") {
                answer.kind = HostileHttpServer::Answer::Kind::Drip;
                answer.dripBytes = 1000;
                answer.intervalMs = intervalMs;
            } else {
                answer.body = "next";
            }
            return answer;
        });
        QVERIFY(server.isListening());
        HttpRequest::setTransferTimeoutMs(transferTimeoutMs);
        FileDownloader::setDefaultDeadlineMs(deadlineMs);
        FileDownloader downloader;
        QSignalSpy done(&downloader, &FileDownloader::downloaded);
        QSignalSpy failed(&downloader, &FileDownloader::downloadError);
        downloader.download(server.url(QStringLiteral("/slow")));
        QVERIFY(failed.wait(30000));
        QCOMPARE(done.count(), 0);
        QVERIFY(downloader.data().isEmpty());
        QVERIFY(!downloader.isBusy());
        QTRY_COMPARE_WITH_TIMEOUT(server.abandoned(), 1, 30000);

        // As a queue does after a failure: the next item downloads.
        downloader.download(server.url(QStringLiteral("/next")));
        QVERIFY(done.wait(30000));
        QCOMPARE(downloader.data(), QByteArray("next"));
        QCOMPARE(failed.count(), 1);
    }

    // Whatever goes wrong, the end is one downloadError() and no
    // downloaded(): a caller that listens to downloaded() alone never takes
    // a failure for a file.
    void everyFailureIsOneDownloadError_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("source could not deliver") << "source";
        QTest::newRow("source could not deliver, later") << "late source";
        QTest::newRow("no item") << "null";
        QTest::newRow("http error") << "/missing";
        QTest::newRow("refused address") << "file:///etc/hostname";
    }
    void everyFailureIsOneDownloadError()
    {
        QFETCH(QString, kind);
        RedirectServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        FileDownloader downloader;
        QSignalSpy done(&downloader, &FileDownloader::downloaded);
        QSignalSpy failed(&downloader, &FileDownloader::downloadError);
        SilentSource source;
        if (kind == QLatin1String("source") || kind == QLatin1String("late source")) {
            downloader.download(&source);
            QVERIFY(source.pending);
            if (kind == QLatin1String("source")) {
                source.pending(QByteArray("partial"), false);
            } else {
                QTimer::singleShot(10, [&source] { source.pending(QByteArray("partial"), false); });
            }
        } else if (kind == QLatin1String("null")) {
            downloader.download(static_cast<DownloadableMedia *>(nullptr));
        } else if (kind.startsWith(QLatin1Char('/'))) {
            downloader.download(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(kind)));
        } else {
            downloader.download(QUrl(kind));
        }
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 10000);
        QCOMPARE(done.count(), 0);
        QVERIFY(!downloader.succeeded());
        QVERIFY(downloader.data().isEmpty());
        QVERIFY(!downloader.isBusy());
    }

    void aSourceThatNeverAnswersFailsAtTheDeadline()
    {
        FileDownloader downloader;
        downloader.setDeadlineMs(200);
        QSignalSpy done(&downloader, &FileDownloader::downloaded);
        QSignalSpy failed(&downloader, &FileDownloader::downloadError);
        SilentSource source;
        downloader.download(&source);
        QVERIFY(source.pending);
        QVERIFY(failed.wait(30000));
        QVERIFY(!downloader.isBusy());
        // Its answer after all comes too late and changes nothing.
        source.pending(QByteArray("late"), true);
        QCOMPARE(done.count(), 0);
        QCOMPARE(failed.count(), 1);
        QVERIFY(downloader.data().isEmpty());
        QVERIFY(!downloader.succeeded());
    }
};

QTEST_MAIN(TestFileDownloaderWeb)
#include "TestFileDownloaderWeb.moc"
