// The cloud folder adapter, its items and the search worker's cloud listing,
// against a scripted drive that answers on its own (the GUI) thread and
// records any call that reaches it from another thread.

#include "app/CloudAccount.h"
#include "app/DataPaths.h"
#include "app/Settings.h"
#include "files/CloudDrive.h"
#include "files/CloudDriveService.h"
#include "files/CloudFileData.h"
#include "online/FileDownloader.h"
#include "online/OnlineSearchWorker.h"
#include "online/ThumbnailCache.h"
#include "ui/IconSet.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

// Encodes an 8x8 picture of a single colour in memory. PNG keeps colours exactly, so a test can
// compare one decoded pixel with the colour it passed in, whichever pixel it picks.
QByteArray pngBytes(const QColor &colour)
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// The address carries its own payload, so a request for it succeeds without a server, while
// ScriptedDrive::authorizedGet() still counts it as a fetch.
QString dataUrl(const QByteArray &bytes, const char *type = "image/png")
{
    return QStringLiteral("data:%1;base64,%2").arg(QLatin1String(type), QString::fromLatin1(bytes.toBase64()));
}

// The modified time need not be a real date here: the tests use it as a version mark, such as "t1"
// against "t2", to decide whether a cached thumbnail still fits the file.
CloudFile fileOf(const QString &id, const QString &name, const QString &modified, const QString &link)
{
    CloudFile file;
    file.id = id;
    file.name = name;
    file.mimeType = QStringLiteral("image/png");
    file.modifiedTime = modified;
    file.thumbnailLink = link;
    return file;
}

// A local port nobody listens on.
quint16 closedPort()
{
    // Port 0 lets the system pick a free port. The server is destroyed on return, which closes the
    // port again, so a later connection to that number is refused at once instead of timing out.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

} // namespace

// Stands in for a real cloud drive. Answers go through zero timers on the drive's own thread, so a
// callback comes from the event loop after the call has returned, as a network answer would. The
// fields set what is answered, and the counters tell a test how far the caller has got. A call
// from a foreign thread is noted rather than refused, and TestCloudDriveService::cleanup() turns
// the note into a failure.
class ScriptedDrive : public CloudDrive
{
public:
    explicit ScriptedDrive(CloudAccount *account) : CloudDrive(account, CloudProvider::Microsoft, nullptr) {}

    QList<CloudFile> listing;
    QMap<QString, CloudFile> infos;
    QByteArray content;
    bool contentOk = true;
    // With this set, listFolder() and fileInfo() still count the call but never call back, which
    // leaves the caller waiting. silentInfo holds back only the look-ups, so a listing still
    // succeeds.
    bool silent = false;
    bool silentInfo = false;
    // The counters and wrongThread are atomic because a call on the wrong thread, the very case to
    // be caught, would otherwise race with the test thread reading them.
    std::atomic<int> listCalls{0};
    std::atomic<int> infoCalls{0};
    std::atomic<int> getCalls{0};
    std::atomic<bool> wrongThread{false};
    QString lastQuery;

    QString name() const override { return QStringLiteral("Scripted"); }
    void listFolder(const QString &query, const QString &folderId, ListCallback callback,
                    FailureCallback onFailure) override
    {
        Q_UNUSED(folderId)
        Q_UNUSED(onFailure)
        check();
        ++listCalls;
        lastQuery = query;
        // The drive is the timer's context object, so an answer still pending when the drive is
        // destroyed is dropped. The listing is read when the timer fires, not when the call is
        // made.
        if (!silent)
            QTimer::singleShot(0, this, [this, callback] { callback(listing); });
    }
    void fileInfo(const QString &fileId, FileCallback callback) override
    {
        check();
        ++infoCalls;
        // An id that is not in infos yields a default CloudFile, not a missing answer.
        if (!silent && !silentInfo)
            QTimer::singleShot(0, this, [this, fileId, callback] { callback(infos.value(fileId)); });
    }
    void downloadWithProgress(const QString &, qint64, DownloadCallback callback) override
    {
        check();
        QTimer::singleShot(0, this, [this, callback] { callback(contentOk ? content : QByteArray(), contentOk); });
    }
    void upload(QByteArray, const QString &, const QString &, const QString &, UploadCallback,
                FailureCallback onFailure) override
    {
        check();
        QTimer::singleShot(0, this, onFailure);
    }
    CloudFile cachedFile(const QString &, const QString &) const override { return {}; }
    void setThumbnail(const QString &, const QPixmap &) override {}
    QNetworkReply *authorizedGet(const QUrl &url) override
    {
        check();
        ++getCalls;
        // The manager belongs to the thread the drive was created on and may only be used there,
        // which is one reason why a call from the worker thread has to be caught.
        return m_network.get(QNetworkRequest(url));
    }

protected:
    void emitAccessGranted() override {}
    void emitAccessDenied() override {}
    QAbstractOAuthReplyHandler *makeGrantHandler(quint16) override { return nullptr; }

private:
    void check()
    {
        // Compares with the thread this object lives in, not with a fixed main thread. The flag is
        // never cleared, so one stray call marks the drive until init() makes a new one.
        if (QThread::currentThread() != thread())
            wrongThread = true;
    }
    QNetworkAccessManager m_network;
};

// Two threads work together here. The test thread owns the account and the drive and runs the
// event loop that fires the drive's answers, while m_worker runs the service calls that wait for
// them. Account and drive are new for each test, but the thumbnail cache is shared by the whole
// run, so every test uses file ids of its own; a reused id could turn an expected miss into a hit.
class TestCloudDriveService : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<CloudAccount> m_account;
    std::unique_ptr<ScriptedDrive> m_drive;
    QThread m_worker;
    QObject *m_context = nullptr;

    // Runs f on the worker thread while this thread serves the drive.
    void onWorker(const std::function<void()> &f)
    {
        std::atomic<bool> done{false};
        QMetaObject::invokeMethod(m_context, [&] {
            f();
            done = true;
        });
        // The macro keeps processing this thread's events while it polls. A plain blocking wait
        // would stop the drive's timers, and f would never get its answer.
        QTRY_VERIFY_WITH_TIMEOUT(done.load(), 30000);
    }

    QList<MediaDataPtr> search(const QString &text = QStringLiteral("images"))
    {
        QList<MediaDataPtr> items;
        onWorker([&] {
            CloudDriveService service(m_drive.get(), QStringLiteral("root"));
            items = service.search(text);
            for (const MediaDataPtr &item : items) {
                // Loading the icon here puts any look-up or fetch on the worker, so the calls a
                // test counts have been made by the time search() returns.
                item->loadIcon();
                // A QObject can only be pushed to another thread from the one it lives in, so the
                // move has to happen here, before the test thread touches the item.
                item->moveToThread(QCoreApplication::instance()->thread());
            }
        });
        return items;
    }

    // Copies of a QIcon share one cache key, so this asks whether it is the very same icon, not
    // whether it looks alike.
    static bool isDefaultIcon(const QIcon &icon) { return icon.cacheKey() == defaultOnedriveThumbnailIcon->cacheKey(); }

private slots:
    void initTestCase()
    {
        // Has to come before any use of isDefaultIcon(), which dereferences the default icon's
        // pointer.
        initIcons();
        QVERIFY(defaultOnedriveThumbnailIcon);
        // Pictures cached by an earlier run would turn misses into hits.
        QFile::remove(dataPath() + QStringLiteral("thumbnails.db"));
        m_worker.start();
        // Created without a parent, since an object with a parent cannot be moved to another
        // thread. The thread it lives in decides where the functions passed to invokeMethod() run.
        m_context = new QObject;
        m_context->moveToThread(&m_worker);
    }

    void cleanupTestCase()
    {
        // The deletion is posted before quit(), so it is carried out on the worker thread, at the
        // latest as that thread finishes. wait() is needed because a QThread must not be destroyed
        // while it runs.
        m_context->deleteLater();
        m_worker.quit();
        m_worker.wait();
    }

    void init()
    {
        // The time-out is static and outlives a test. Some tests set 300 or 120000 ms, so each
        // test starts again from 30 s.
        SearchService::setFetchTimeoutMs(30000);
        m_account = std::make_unique<CloudAccount>();
        m_account->setDriveName(QStringLiteral("Year 5 cloud"));
        m_account->setDriveType(CloudAccount::OneDriveType);
        m_drive = std::make_unique<ScriptedDrive>(m_account.get());
    }

    void cleanup()
    {
        // Tests that remove the account themselves leave no drive here, so the one that searches
        // from a worker checks wrongThread before it does so.
        if (m_drive)
            QVERIFY2(!m_drive->wrongThread, "a drive call ran on another thread than the drive's");
        // The drive was given a plain pointer to the account, so it goes first.
        m_drive.reset();
        m_account.reset();
    }

    void listsInTheDrivesOrder()
    {
        // An empty listing is a valid answer: the drive is asked once and the result is simply
        // empty.
        QVERIFY(search().isEmpty());
        QCOMPARE(m_drive->listCalls.load(), 1);

        const QString link = dataUrl(pngBytes(Qt::red));
        CloudFile folder = fileOf(QStringLiteral("f"), QStringLiteral("A folder"), QStringLiteral("t"), link);
        folder.mimeType.clear();
        // The ids run 3, f, 1 and the names c, A, a, so sorting by either would change the order
        // and show up in the titles below. The folder, which has no MIME type, has to keep its
        // place in the middle.
        m_drive->listing = {fileOf("3", "c.png", "t", link), folder, fileOf("1", "a.png", "t", link)};
        const QList<MediaDataPtr> items = search(QStringLiteral("kelpa"));
        QCOMPARE(m_drive->lastQuery, QStringLiteral("kelpa"));
        QStringList titles;
        for (const MediaDataPtr &item : items) {
            titles.append(item->title());
            QVERIFY(item->contentUrl().isEmpty());
            QVERIFY(dynamic_cast<CloudFileData *>(item.get()));
        }
        QCOMPARE(titles, (QStringList{"c.png", "A folder", "a.png"}));
        QCOMPARE(CloudDriveService(m_drive.get(), QStringLiteral("root")).name(), QStringLiteral("Year 5 cloud"));
    }

    void aCachedThumbnailCostsNoRequest()
    {
        QImage cached(4, 4, QImage::Format_ARGB32);
        cached.fill(Qt::green);
        // Stored under the same time the listing gives, so it counts as current. The cached
        // picture is green and the linked one red, so the pixel tells which of the two was used.
        ThumbnailCache().put(QStringLiteral("hit"), cached, QStringLiteral("2026-01-02T00:00:00Z"));
        m_drive->listing = {fileOf("hit", "hit.png", "2026-01-02T00:00:00Z", dataUrl(pngBytes(Qt::red)))};
        const QList<MediaDataPtr> items = search();
        QCOMPARE(items.size(), 1);
        // A hit leaves the thumbnail address empty although the listing supplied a link, so there
        // is nothing to fetch.
        QVERIFY(items.first()->thumbnailUrl().isEmpty());
        const QIcon icon = items.first()->icon();
        QVERIFY(!icon.isNull());
        QVERIFY(!isDefaultIcon(icon));
        QCOMPARE(icon.pixmap(4, 4).toImage().pixelColor(1, 1), QColor(Qt::green));
        QCOMPARE(m_drive->getCalls.load(), 0);
        QCOMPARE(m_drive->infoCalls.load(), 0);
    }

    void aChangedFileIsFetchedAndStoredUnderItsNewTime()
    {
        QImage old(4, 4, QImage::Format_ARGB32);
        old.fill(Qt::green);
        ThumbnailCache().put(QStringLiteral("chg"), old, QStringLiteral("t1"));
        const QString link = dataUrl(pngBytes(Qt::blue));
        // The cache holds "chg" as of t1 while the drive now reports t2, so the green picture is
        // stale and the blue one has to be fetched, with exactly one request.
        m_drive->listing = {fileOf("chg", "changed.png", "t2", link)};
        const QList<MediaDataPtr> items = search();
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first()->thumbnailUrl(), QUrl(link, QUrl::TolerantMode));
        QCOMPARE(m_drive->getCalls.load(), 1);
        QCOMPARE(items.first()->icon().pixmap(8, 8).toImage().pixelColor(2, 2), QColor(Qt::blue));
        ThumbnailCache cache;
        // The new picture takes the place of the old entry: asking for t1 now finds nothing, and
        // t2 gives blue.
        QVERIFY(cache.getImage(QStringLiteral("chg"), QStringLiteral("t1")).isNull());
        QCOMPARE(cache.getImage(QStringLiteral("chg"), QStringLiteral("t2")).pixelColor(0, 0), QColor(Qt::blue));
        // Asked again, the icon is not fetched twice.
        items.first()->loadIcon();
        QCOMPARE(m_drive->getCalls.load(), 1);
    }

    void aFileWithoutThumbnailLinkIsLookedUpOnce()
    {
        // Neither file has a link, so each costs one fileInfo() call, two in all. The answer for
        // "nolink" has no link either, so it keeps the default icon without a fetch. The answer
        // for "later" brings a yellow picture, which accounts for the single authorizedGet().
        m_drive->listing = {fileOf("nolink", "n.png", "t", QString()), fileOf("later", "l.png", "t", QString())};
        m_drive->infos.insert(QStringLiteral("nolink"), fileOf("nolink", "n.png", "t", QString()));
        m_drive->infos.insert(QStringLiteral("later"),
                              fileOf("later", "l.png", "t", dataUrl(pngBytes(Qt::yellow))));
        const QList<MediaDataPtr> items = search();
        QCOMPARE(m_drive->infoCalls.load(), 2);
        QCOMPARE(items.size(), 2);
        QVERIFY(isDefaultIcon(items.at(0)->icon()));
        QCOMPARE(items.at(1)->icon().pixmap(8, 8).toImage().pixelColor(1, 1), QColor(Qt::yellow));
        QCOMPARE(m_drive->getCalls.load(), 1);
    }

    void unusableThumbnails_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("stored");
        // The two rows fail at different points. Here the connection is refused, so nothing was
        // received and nothing may be stored. In the next row the request succeeds but its bytes
        // are no picture, and the cache keeps an entry for the id all the same.
        QTest::newRow("error") << QStringLiteral("http://127.0.0.1:%1/thumb?sig=x").arg(closedPort()) << false;
        QTest::newRow("no picture") << dataUrl("plain words, no picture", "text/plain") << true;
    }

    void unusableThumbnails()
    {
        QFETCH(QString, link);
        QFETCH(bool, stored);
        // The row's name is part of the id, so an entry stored by one row cannot be found by the
        // other.
        const QString id = QStringLiteral("bad-%1").arg(QTest::currentDataTag());
        m_drive->listing = {fileOf(id, "bad.png", "t", link)};
        const QList<MediaDataPtr> items = search();
        QCOMPARE(items.size(), 1);
        QVERIFY(isDefaultIcon(items.first()->icon()));
        QCOMPARE(ThumbnailCache().contains(id), stored);
    }

    void aSilentDriveEndsTheWaitAtTheTimeOut()
    {
        // Not before its time-out, and not at the default one of 30 s
        // (bench_cloud_transfer measures how close to it).
        SearchService::setFetchTimeoutMs(300);
        m_drive->silent = true;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(search().isEmpty());
        // The bound is 50 ms below the 300 ms set, which leaves room for a timer that fires
        // slightly early.
        QVERIFY(clock.elapsed() >= 250);
        QVERIFY2(clock.elapsed() < 30000, "hung: the time-out set was not kept");
    }

    void interruptionEndsTheWaitQuickly()
    {
        // The time-out lies far beyond the hung limit: only the interruption
        // ends the wait in time (bench_cloud_transfer measures how soon).
        SearchService::setFetchTimeoutMs(120000);
        m_drive->silent = true;
        // An interruption request stays set until the thread's run ends, so this test uses a
        // thread of its own and leaves m_worker fit for the other tests.
        QThread thread;
        QObject context;
        context.moveToThread(&thread);
        thread.start();
        // -1 means that search() has not returned yet; any value from 0 up is the time it took to
        // return after the request.
        std::atomic<qint64> waited{-1};
        QElapsedTimer sinceRequest;
        QMetaObject::invokeMethod(&context, [&] {
            CloudDriveService service(m_drive.get(), QStringLiteral("root"));
            service.search(QStringLiteral("images"));
            waited = sinceRequest.elapsed();
        });
        // Once the drive has been called, the worker is past its start, so the interruption meets
        // a search under way and not one that has yet to begin.
        QTRY_COMPARE(m_drive->listCalls.load(), 1);
        sinceRequest.start();
        thread.requestInterruption();
        QTRY_VERIFY_WITH_TIMEOUT(waited.load() >= 0, 30000);
        // The context is a local object living in the other thread. Only that thread can hand it
        // back, and the blocking call makes sure this is done before the thread ends and the
        // object is destroyed here.
        QMetaObject::invokeMethod(&context, [&] { context.moveToThread(QCoreApplication::instance()->thread()); },
                                  Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }

    void fetchLogsHostAndPathOnly()
    {
        const QString url = QStringLiteral("http://127.0.0.1:%1/thumbs/x.png?sig=secret").arg(closedPort());
        // The expected text leaves out the port and the query, so "sig=secret" must not reach the
        // log. The test also fails if this message never appears.
        QTest::ignoreMessage(QtInfoMsg, "empty response from network, url: 127.0.0.1/thumbs/x.png");
        // Starts non-empty, so the check below proves that fetch() returned an empty array.
        QByteArray bytes = "x";
        onWorker([&] { bytes = CloudDriveService(m_drive.get(), QStringLiteral("root")).fetch(QUrl(url)); });
        QVERIFY(bytes.isEmpty());
    }

    void itemsDownloadThroughTheirDrive()
    {
        m_drive->content = "the lesson";
        auto item = std::make_shared<CloudFileData>(m_drive.get(), fileOf("d", "d.klp", "t", QString()), QUrl());
        FileDownloader downloader;
        QSignalSpy done(&downloader, &FileDownloader::downloaded);
        downloader.download(item.get());
        // The drive answers from a timer, so the downloader is still busy when download() returns.
        QVERIFY(downloader.isBusy());
        QVERIFY(done.wait(5000));
        QVERIFY(!downloader.isBusy());
        QVERIFY(downloader.succeeded());
        QCOMPARE(downloader.data(), QByteArray("the lesson"));

        // The second run reuses the downloader to show that nothing is left over from the first:
        // the count of successes stays at 1, and "the lesson" is gone from data().
        m_drive->contentOk = false;
        QSignalSpy failed(&downloader, &FileDownloader::downloadError);
        downloader.download(item.get());
        QVERIFY(failed.wait(5000));
        QCOMPARE(done.count(), 1);
        QVERIFY(!downloader.succeeded());
        QVERIFY(downloader.data().isEmpty());
    }

    void anItemOutlivesItsAccount()
    {
        auto item = std::make_shared<CloudFileData>(m_drive.get(), fileOf("o", "o.png", "t", dataUrl(pngBytes(Qt::red))),
                                                    QUrl(dataUrl(pngBytes(Qt::red))));
        // The item now refers to a drive that no longer exists. It must still give its default
        // icon, and a download must end in an error instead of calling into the drive.
        m_drive.reset();
        m_account.reset();
        QVERIFY(isDefaultIcon(item->icon()));
        FileDownloader downloader;
        QSignalSpy done(&downloader, &FileDownloader::downloaded);
        QSignalSpy failed(&downloader, &FileDownloader::downloadError);
        downloader.download(item.get());
        // wait() only sees signals that arrive after it starts, so the error has to come through
        // the event loop and not from inside download().
        QVERIFY(failed.wait(5000));
        QCOMPARE(done.count(), 0);
        QVERIFY(!downloader.succeeded());
    }

    // ---- the search worker

    void theWorkerDeliversEachItemOnTheMainThread()
    {
        m_drive->listing = {fileOf("w1", "one.png", "t", dataUrl(pngBytes(Qt::red))),
                            fileOf("w2", "two.png", "t", dataUrl(pngBytes(Qt::blue)))};
        QThread thread;
        auto *worker = new OnlineSearchWorker(QStringLiteral("images"), 0, 100, 100, nullptr, QString(),
                                              QStringLiteral("root"));
        worker->moveToThread(&thread);
        QStringList events;
        QList<MediaDataPtr> delivered;
        bool onMain = true;
        // With the test object as receiver, these functions run on the main thread, so events and
        // delivered need no lock. The same holds for the other tests that collect events.
        connect(worker, &OnlineSearchWorker::provider, this, [&](const QString &name, bool filter) {
            events.append(QStringLiteral("provider %1 %2").arg(name).arg(filter));
        });
        connect(worker, &OnlineSearchWorker::resultReady, this, [&](const QString &name, MediaDataPtr item) {
            events.append(QStringLiteral("item %1 %2").arg(name, item->title()));
            // One item that arrives while still belonging to another thread makes this false for
            // good.
            onMain = onMain && item->thread() == QThread::currentThread();
            delivered.append(item);
        });
        connect(worker, &OnlineSearchWorker::finished, this, [&] { events.append(QStringLiteral("finished")); });
        thread.start();
        QMetaObject::invokeMethod(worker, [worker, drive = m_drive.get()] { worker->searchCloudDrive(drive); });
        QTRY_VERIFY_WITH_TIMEOUT(events.contains(QStringLiteral("finished")), 10000);
        // The drive's name is announced before its items, with the filter flag false, printed as
        // 0. The items then follow in listing order, and finished comes last.
        QCOMPARE(events, (QStringList{"provider Year 5 cloud 0", "item Year 5 cloud one.png", "item Year 5 cloud two.png",
                                      "finished"}));
        QVERIFY(onMain);
        QCOMPARE(delivered.at(1)->icon().pixmap(8, 8).toImage().pixelColor(1, 1), QColor(Qt::blue));
        worker->deleteLater();
        thread.quit();
        thread.wait();
    }

    // The account (and its drive) is removed on this thread while the worker
    // is about to list it, lists it, or looks up an item's thumbnail: the
    // worker, which only ever held the guard taken here, ends its run with
    // what it has, and nothing reaches the drive after it is gone.
    void anAccountRemovedMidSearchEndsTheRun_data()
    {
        QTest::addColumn<QString>("stage");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("before the run") << "before" << QStringList{"finished"};
        // The name goes out before the listing is answered, so it is already announced when the
        // drive disappears. In the look-up stage the listing has come too, so its item is still
        // delivered, only without a picture.
        QTest::newRow("while listing") << "listing" << QStringList{"provider Year 5 cloud 0", "finished"};
        QTest::newRow("while looking up a thumbnail")
            << "lookup" << QStringList{"provider Year 5 cloud 0", "item Year 5 cloud one.png", "finished"};
    }
    void anAccountRemovedMidSearchEndsTheRun()
    {
        QFETCH(QString, stage);
        m_drive->listing = {fileOf("gone1", "one.png", "t", QString())}; // no link: a look-up follows
        m_drive->silent = stage == QLatin1String("listing");
        m_drive->silentInfo = stage == QLatin1String("lookup");
        QThread thread;
        auto *worker = new OnlineSearchWorker(QStringLiteral("images"), 0, 100, 100, nullptr, QString(),
                                              QStringLiteral("root"));
        worker->moveToThread(&thread);
        QStringList events;
        QList<MediaDataPtr> delivered;
        connect(worker, &OnlineSearchWorker::provider, this, [&](const QString &name, bool filter) {
            events.append(QStringLiteral("provider %1 %2").arg(name).arg(filter));
        });
        connect(worker, &OnlineSearchWorker::resultReady, this, [&](const QString &name, MediaDataPtr item) {
            events.append(QStringLiteral("item %1 %2").arg(name, item->title()));
            delivered.append(item);
        });
        connect(worker, &OnlineSearchWorker::finished, this, [&] { events.append(QStringLiteral("finished")); });
        thread.start();
        // Before the run the worker is busy with something else until the account is gone.
        QSemaphore busy;
        // The semaphore starts at zero, so this blocks the worker thread until release(). The
        // search queued next cannot begin before the drive is gone.
        if (stage == QLatin1String("before"))
            QMetaObject::invokeMethod(worker, [&busy] { busy.acquire(); });
        // A QPointer becomes null when its object is destroyed, so the worker can tell that the
        // drive has gone, where a plain pointer would dangle.
        const QPointer<CloudDrive> guarded(m_drive.get());
        QMetaObject::invokeMethod(worker, [worker, guarded] { worker->searchCloudDrive(guarded); });
        // Waiting for the matching call puts the worker in the intended stage before the drive is
        // removed. The "before" row needs no wait, as its worker is held by the semaphore.
        if (stage == QLatin1String("listing"))
            QTRY_COMPARE(m_drive->listCalls.load(), 1);
        else if (stage == QLatin1String("lookup"))
            QTRY_COMPARE(m_drive->infoCalls.load(), 1);
        // Has to be checked now, because cleanup() will find no drive to ask.
        QVERIFY2(!m_drive->wrongThread, "a drive call ran on another thread than the drive's");
        m_drive.reset();
        m_account.reset();
        busy.release();
        QTRY_VERIFY_WITH_TIMEOUT(events.contains(QStringLiteral("finished")), 10000);
        QTEST(events, "expected");
        // Only the look-up stage delivers an item. Its look-up was never answered, so it must show
        // the default icon.
        for (const MediaDataPtr &item : qAsConst(delivered))
            QVERIFY(isDefaultIcon(item->icon()));
        worker->deleteLater();
        thread.quit();
        thread.wait();
    }

    void anInterruptedWorkerOnlyFinishes()
    {
        m_drive->listing = {fileOf("i1", "one.png", "t", QString())};
        QThread thread;
        auto *worker = new OnlineSearchWorker(QStringLiteral("images"), 0, 100, 100, nullptr, QString(),
                                              QStringLiteral("root"));
        worker->moveToThread(&thread);
        QStringList events;
        connect(worker, &OnlineSearchWorker::provider, this, [&] { events.append(QStringLiteral("provider")); });
        connect(worker, &OnlineSearchWorker::resultReady, this, [&] { events.append(QStringLiteral("item")); });
        connect(worker, &OnlineSearchWorker::finished, this, [&] { events.append(QStringLiteral("finished")); });
        thread.start();
        // Requested after start(), since a thread that is not running ignores the request, and
        // before the search is queued, so the flag is already set when searchCloudDrive() begins.
        thread.requestInterruption();
        QMetaObject::invokeMethod(worker, [worker, drive = m_drive.get()] { worker->searchCloudDrive(drive); });
        QTRY_VERIFY_WITH_TIMEOUT(events.contains(QStringLiteral("finished")), 10000);
        QCOMPARE(events, QStringList{"finished"});
        // The worker gives up before it asks the drive for anything, and still reports finished so
        // that a listener is not left waiting.
        QCOMPARE(m_drive->listCalls.load(), 0);
        worker->deleteLater();
        thread.quit();
        thread.wait();
    }
};

// Supplies the application object that icons and pixmaps need, and whose event loop delivers the
// drive's timers and the queued signals.
QTEST_MAIN(TestCloudDriveService)
#include "TestCloudDriveService.moc"
