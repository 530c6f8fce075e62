/*
 * Runs the icon cache against a local server whose handler decides the answers. A lookup returns
 * at once: with no stored file it gives a null pixmap and queues a download, iconDownloaded tells
 * when that is done, and the same lookup then reads the file. The service address is static and
 * the files stay on disk, so both outlive a cache object; init() and cleanup() reset them around
 * each test. The server's request count shows whether a lookup went out or was answered from disk.
 */
#include "app/DataPaths.h"
#include "online/FavIconCache.h"
#include "tests/QuietWait.h"
#include "tests/online/FakeJsonServer.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The side length comes back as the pixmap's size, which lets a test recognise its own picture.
// The buffer writes into bytes and must be open before save() is called.
QByteArray pngBytes(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Drawn at 16 by 16, so a 128 pixel result can only come from rendering it larger.
const QByteArray svgBytes = R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16"><rect width="16" height="16" fill="blue"/></svg>)";

QString folder()
{
    // The result ends in a slash, so callers can append a file name directly; dataPath() must
    // therefore end in one too.
    return dataPath() + "FavIcons/";
}

} // namespace

/// Site icons: one file per host in the data folder, fetched one at a time
/// from a fake lookup service, with failed hosts never asked again.
class TestFavIconCache : public QObject
{
    Q_OBJECT

    FakeJsonServer *server = nullptr;

private slots:
    void init()
    {
        // Files left by an earlier test would answer lookups from disk, and the requests a test
        // waits for would never be sent.
        QDir(folder()).removeRecursively();
        // A fresh server for each test makes its request count start at zero.
        server = new FakeJsonServer;
        QVERIFY(server->isListening());
        FavIconCache::setServiceBase(server->base());
    }

    void cleanup()
    {
        // The address is static, so it is cleared before the server behind it goes away.
        FavIconCache::setServiceBase({});
        delete server;
        server = nullptr;
    }

    void fileNameIsTheHostWithUnderscores_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("name");
        // Only the host survives: path, query, user and port are dropped, letters become lower
        // case and dots become underscores. Text without a host leaves just the suffix.
        QTest::newRow("page") << "https://www.example.org/a/b?c=d" << "www_example_org.ico";
        QTest::newRow("port and user") << "http://me@Sub.Example.com:8080/" << "sub_example_com.ico";
        QTest::newRow("no host") << "not an address" << ".ico";
    }
    void fileNameIsTheHostWithUnderscores()
    {
        QFETCH(QString, address);
        QFETCH(QString, name);
        QCOMPARE(FavIconCache::iconFileName(address), name);
    }

    void downloadsOncePerHostAndServesTheFileAfterwards()
    {
        server->handler = [](const QByteArray &) { return FakeJsonServer::Answer{"200 OK", pngBytes(32), "image/png"}; };
        FavIconCache cache;
        QSignalSpy stored(&cache, &FavIconCache::iconDownloaded);
        // The first lookup can't wait for the network, so it returns a null pixmap and starts the
        // download.
        QVERIFY(cache.icon("https://www.example.org/one").isNull());
        QVERIFY(QFileInfo(folder()).isDir()); // made on the first lookup
        QVERIFY(stored.wait());
        // The service is sent the bare host, without the page's path.
        QCOMPARE(server->targets(), QList<QByteArray>{"/favicon/?url=www.example.org"});
        // Another page of the same host hits the same file.
        const QPixmap icon = cache.icon("https://www.example.org/two");
        QCOMPARE(icon.size(), QSize(32, 32));
        // Still one request, so the second page's icon came from the stored file.
        QCOMPARE(server->requests.count(), 1);
    }

    void requestsQueueOnceAndRunOneAtATime()
    {
        server->handler = [](const QByteArray &) { return FakeJsonServer::Answer{"200 OK", pngBytes(8), "image/png"}; };
        FavIconCache cache;
        QSignalSpy stored(&cache, &FavIconCache::iconDownloaded);
        cache.icon("https://a.example/");
        cache.icon("https://b.example/");
        cache.icon("https://b.example/");
        cache.icon("https://c.example/");
        // No event loop has run since the lookups, so nothing has finished. The first address is
        // already under way and no longer pending, and the repeated b.example was queued once.
        QCOMPARE(cache.pending(), (QStringList{"https://b.example/", "https://c.example/"}));
        QTRY_COMPARE(stored.count(), 3);
        QCOMPARE(server->targets(), (QList<QByteArray>{"/favicon/?url=a.example", "/favicon/?url=b.example",
                                                       "/favicon/?url=c.example"}));
    }

    void emptyAnswerAndFailureMarkTheHostForGood_data()
    {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<int>("emitted");
        // An empty body still counts as a finished download and is announced; an HTTP error is
        // not. Both leave the same mark on disk.
        QTest::newRow("empty body") << QByteArray("200 OK") << 1;
        QTest::newRow("not found") << QByteArray("404 Not Found") << 0;
    }
    void emptyAnswerAndFailureMarkTheHostForGood()
    {
        QFETCH(QByteArray, status);
        QFETCH(int, emitted);
        server->handler = [&](const QByteArray &) { return FakeJsonServer::Answer{status, {}, "image/png"}; };
        FavIconCache cache;
        QSignalSpy stored(&cache, &FavIconCache::iconDownloaded);
        cache.icon("https://gone.example/");
        const QString path = folder() + "gone_example.ico";
        QTRY_VERIFY(QFile::exists(path));
        // The empty file is the mark: a later lookup finds it, returns a null pixmap and asks
        // nothing.
        QCOMPARE(QFileInfo(path).size(), 0);
        QTRY_COMPARE(stored.count(), emitted);
        QVERIFY(expectQuietFor(stored));
        QVERIFY(cache.icon("https://gone.example/x").isNull());
        // The count must stay at one for the whole quiet time, as a repeated request would arrive
        // only after the lookup returns.
        QVERIFY(expectQuietFor([this] { return server->requests.count() == 1; }));
    }

    void svgAnswerIsRenderedAt128AndGarbageGivesNothing()
    {
        server->handler = [](const QByteArray &target) {
            if (target.contains("svg.example"))
                return FakeJsonServer::Answer{"200 OK", svgBytes, "image/svg+xml"};
            return FakeJsonServer::Answer{"200 OK", "no picture at all", "text/plain"};
        };
        FavIconCache cache;
        QSignalSpy stored(&cache, &FavIconCache::iconDownloaded);
        cache.icon("https://svg.example/");
        cache.icon("https://junk.example/");
        // Bytes that are no picture are announced as well, so the spy reaches two; the null pixmap
        // shows up only at the next lookup.
        QTRY_COMPARE(stored.count(), 2);
        const QPixmap svg = cache.icon("https://svg.example/");
        QCOMPARE(svg.size(), QSize(128, 128));
        // The rectangle fills the whole drawing, so the middle of the 128 pixel rendering must be
        // blue.
        QCOMPARE(svg.toImage().pixelColor(64, 64), QColor(Qt::blue));
        QVERIFY(cache.icon("https://junk.example/").isNull());
        QCOMPARE(server->requests.count(), 2);
    }

    void stoppedCacheStoresNoSuccessAndStartsNothingUntilNextLookup()
    {
        server->handler = [](const QByteArray &) { return FakeJsonServer::Answer{"200 OK", pngBytes(8), "image/png"}; };
        FavIconCache cache;
        QSignalSpy stored(&cache, &FavIconCache::iconDownloaded);
        cache.icon("https://first.example/");
        cache.icon("https://second.example/");
        // At this point the first address is under way and the second is queued. Stopping keeps
        // the queue but starts nothing from it.
        cache.stop();
        QTRY_COMPARE(server->requests.count(), 1);
        // Its answer comes and is dropped.
        QVERIFY(expectQuietFor([&] { return stored.isEmpty() && !QFile::exists(folder() + "first_example.ico"); },
                               100));
        QCOMPARE(server->requests.count(), 1);
        QCOMPARE(cache.pending(), QStringList{"https://second.example/"});
        // The next lookup of an unknown host runs the queue from its oldest address.
        cache.icon("https://third.example/");
        QTRY_COMPARE(stored.count(), 2);
        // mid(1) skips first.example, whose request had gone out before. The second address
        // precedes the third because it has waited longer.
        QCOMPARE(server->targets().mid(1), (QList<QByteArray>{"/favicon/?url=second.example",
                                                             "/favicon/?url=third.example"}));
    }

    void withoutServiceNothingIsAsked()
    {
        FavIconCache::setServiceBase({});
        FavIconCache cache;
        QVERIFY(cache.icon("https://quiet.example/").isNull());
        // Without a service the address is not kept for later either.
        QVERIFY(cache.pending().isEmpty());
        QVERIFY(expectQuietFor([this] { return server->requests.count() == 0; }));
    }
};

QTEST_MAIN(TestFavIconCache)
#include "TestFavIconCache.moc"
