// The search worker with services from its maker: announcement, delivery on
// the main thread, cached pictures, the image filter re-run (also while a
// provider delivers, against a fake server whose thumbnails wait), the
// podcasts provider of the installed services; the downloader's failure path.

#include "app/DataPaths.h"
#include "app/MetaTypeRegistry.h"
#include "online/AudioData.h"
#include "online/FileDownloader.h"
#include "online/ImageData.h"
#include "online/OnlineSearchServices.h"
#include "online/OnlineSearchWorker.h"
#include "online/PodcastCache.h"
#include "online/SearchEndpoints.h"
#include "online/SearchService.h"
#include "online/ThumbnailCache.h"
#include "tests/online/FakeJsonServer.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <stdexcept>

namespace {

// Raised by loadIcon(), which the worker calls from its own thread, and read by the test on the
// main thread, hence atomic. init() sets it back to zero.
std::atomic<int> s_loadIconCalls{0};

// A result that needs no network: asking for its icon is only counted, so a test can tell which
// items the worker took from the cache.
class StubItem : public MediaData
{
public:
    StubItem(const QString &title, const QUrl &thumbnail) : MediaData(thumbnail), m_title(title) {}
    QString title() const override { return m_title; }
    QUrl contentUrl() const override { return QUrl(QStringLiteral("https://example.org/") + m_title); }
    void loadIcon() override { ++s_loadIconCalls; }

private:
    QString m_title;
};

// Returns a fixed number of items whose titles spell out how they came about: service name, query,
// position and current filter. Comparing titles thus shows which service ran, with which query and
// filter, and in what order.
class StubService : public SearchService
{
public:
    StubService(const QString &name, int count, bool filters, bool throws = false)
        : m_name(name), m_count(count), m_filters(filters), m_throws(throws)
    {
    }
    QString name() const override { return m_name; }
    bool hasImageFilter() const override { return m_filters; }
    void setImageFilter(const QString &filter) override { m_filter = filter; }
    QList<MediaDataPtr> doSearch(const QString &text) override
    {
        // Stands for a provider that breaks down. The worker has to catch this on its thread and
        // go on with the next service.
        if (m_throws)
            throw std::runtime_error("service down");
        QList<MediaDataPtr> items;
        for (int i = 0; i < m_count; ++i) {
            // The two strings are filled in together, then the position and the filter. Alpha with
            // the query "owl" gives "Alpha-owl-1" for its second item, and "Alpha-owl-1+clipart"
            // once that filter is set. With an empty query two dashes meet, as in "Podcasts--0".
            // The preview address ends in the same title.
            const QString title = QStringLiteral("%1-%2-%3%4").arg(m_name, text).arg(i).arg(m_filter);
            items.append(std::make_shared<StubItem>(title, QUrl(QStringLiteral("https://thumbs.example/") + title)));
        }
        return items;
    }

private:
    QString m_name;
    int m_count;
    bool m_filters;
    bool m_throws;
    QString m_filter;
};

// A 4 by 4 picture in a single colour, so any inner pixel tells which picture was delivered. PNG
// is lossless, which lets the tests compare the colour exactly.
QByteArray pngBytes(const QColor &color)
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

/// Pictures whose previews live on the fake server under /thumb/<run>/<title>:
/// their loading is the worker's real download.
class PictureService : public SearchService
{
public:
    PictureService(const QString &name, int count, bool filters, const QString &filter, const QString &base)
        : m_name(name), m_count(count), m_filters(filters), m_filter(filter), m_base(base)
    {
    }
    QString name() const override { return m_name; }
    bool hasImageFilter() const override { return m_filters; }
    void setImageFilter(const QString &filter) override { m_filter = filter; }
    // Ignores the query. The title is made of the first word of the name in lower case, the
    // position and the filter: "Bing Images" with "Photo" gives "bing0-Photo", "bing1-Photo" and
    // so on. The preview address is the base plus this title, so the server can pick out a single
    // picture by the end of the path.
    QList<MediaDataPtr> doSearch(const QString &) override
    {
        QList<MediaDataPtr> items;
        for (int i = 0; i < m_count; ++i) {
            const QString title = QStringLiteral("%1%2-%3").arg(m_name.section(' ', 0, 0).toLower()).arg(i).arg(m_filter);
            items.append(std::make_shared<ImageData>(QUrl(QStringLiteral("http://127.0.0.1:1/") + title),
                                                     QUrl(m_base + title), title, QStringLiteral("png"), false));
        }
        return items;
    }

private:
    QString m_name;
    int m_count;
    bool m_filters;
    QString m_filter;
    QString m_base;
};

} // namespace

// Each test builds a worker, moves it to a thread of its own, starts the search through the event
// loop and waits for "finished". The worker's signals arrive on the main thread and are written to
// m_events as text, so one list comparison covers content, order and number. Stopping the thread
// comes last. The services maker is shared by all workers, so a test that replaces it puts m_stubs
// back.
class TestOnlineSearchWorker : public QObject
{
    Q_OBJECT

private:
    QStringList m_events;
    QList<MediaDataPtr> m_items;
    // Starts as true and is only ever combined with "and", so a single item that belongs to
    // another thread leaves it false for the rest of the test.
    bool m_onMain = true;
    OnlineSearchWorker::ServicesMaker m_stubs;

    // The worker gets no parent, because an object with a parent cannot be moved to another
    // thread. Signals are connected before the thread starts, so none is missed. The search itself
    // is left to the caller, which may want to filter or interrupt first.
    OnlineSearchWorker *startWorker(QThread *thread)
    {
        auto *worker = new OnlineSearchWorker(QStringLiteral("owl"), 1, 120, 90, nullptr, QString(), QString());
        worker->moveToThread(thread);
        connect(worker, &OnlineSearchWorker::provider, this, [this](const QString &name, bool filter) {
            m_events.append(QStringLiteral("provider %1 %2").arg(name).arg(filter));
        });
        // With this as context, the lambda runs on the main thread although the worker emits
        // elsewhere. That keeps m_events and m_items free of locks. The thread check asks whether
        // the item itself was handed over to the main thread, not just the signal.
        connect(worker, &OnlineSearchWorker::resultReady, this, [this](const QString &name, MediaDataPtr item) {
            m_events.append(QStringLiteral("%1: %2").arg(name, item->title()));
            m_onMain = m_onMain && item->thread() == QThread::currentThread();
            m_items.append(item);
        });
        connect(worker, &OnlineSearchWorker::finished, this, [this] { m_events.append(QStringLiteral("finished")); });
        thread->start();
        return worker;
    }

    // The order matters. The deletion is posted while the worker's thread can still carry it out,
    // then the loop is told to end. The wait is needed because the callers keep the QThread on the
    // stack, and destroying a running one aborts the program.
    void stop(QThread *thread, OnlineSearchWorker *worker)
    {
        worker->deleteLater();
        thread->quit();
        thread->wait();
    }

private slots:
    void initTestCase()
    {
        // Pictures left over from an earlier run would be found in the cache and change the number
        // of icon loads that a test expects.
        QFile::remove(dataPath() + QStringLiteral("thumbnails.db"));
        // New services are made at each call. "Broken" stands between the other two on purpose:
        // only then does a result from "Beta" show that the run survives the exception.
        m_stubs = [](const OnlineSearchWorker &) {
            return QList<SearchService *>{new StubService(QStringLiteral("Alpha"), 2, true),
                                          new StubService(QStringLiteral("Broken"), 1, false, true),
                                          new StubService(QStringLiteral("Beta"), 1, false)};
        };
        OnlineSearchWorker::setServicesMaker(m_stubs);
    }

    // Runs before every test and every data row, so the expected lists can be written as if each
    // were the first.
    void init()
    {
        m_events.clear();
        m_items.clear();
        m_onMain = true;
        s_loadIconCalls = 0;
    }

    void aSearchAnnouncesAndDeliversEveryService()
    {
        QImage cached(3, 3, QImage::Format_ARGB32);
        cached.fill(Qt::magenta);
        // The key is the exact preview address of Alpha's second item, and the picture must be
        // stored before the search starts. The size differs from the stub's needs in nothing that
        // is checked; only the colour counts.
        ThumbnailCache().put(QStringLiteral("https://thumbs.example/Alpha-owl-1"), cached, QString());
        QThread thread;
        OnlineSearchWorker *worker = startWorker(&thread);
        QMetaObject::invokeMethod(worker, &OnlineSearchWorker::search);
        // The wait keeps the main event loop running. Without that the queued signals would never
        // reach the lambdas.
        QTRY_VERIFY_WITH_TIMEOUT(m_events.contains(QStringLiteral("finished")), 10000);
        // Every section is announced, in the run's order, before any result.
        QCOMPARE(m_events, (QStringList{"provider Alpha 1", "provider Broken 0", "provider Beta 0", "Alpha: Alpha-owl-0",
                                        "Alpha: Alpha-owl-1", "Beta: Beta-owl-0", "finished"}));
        QVERIFY(m_onMain);
        // The cached picture became the icon; the others were asked to load theirs.
        QCOMPARE(s_loadIconCalls.load(), 2);
        // Item 1 is "Alpha-owl-1", the cached one. Three items minus this one leaves the two icon
        // loads counted above.
        QCOMPARE(m_items.at(1)->icon().pixmap(3, 3).toImage().pixelColor(1, 1), QColor(Qt::magenta));
        stop(&thread, worker);
    }

    // No search ran before on this worker, so the filter alone has to be enough to run "Alpha"
    // with it. "Broken" and "Beta" must stay silent.
    void aFilterRepeatsOneProvider()
    {
        QThread thread;
        OnlineSearchWorker *worker = startWorker(&thread);
        QMetaObject::invokeMethod(worker, "applyFilter", Q_ARG(QString, QStringLiteral("Alpha")),
                                  Q_ARG(QString, QStringLiteral("+clipart")));
        QTRY_VERIFY_WITH_TIMEOUT(m_events.contains(QStringLiteral("finished")), 10000);
        // The re-run fills the section where it is: no second announcement.
        QCOMPARE(m_events, (QStringList{"Alpha: Alpha-owl-0+clipart", "Alpha: Alpha-owl-1+clipart", "finished"}));
        stop(&thread, worker);
    }

    // Filters that arrive while "Bing Images" delivers: its second preview
    // waits on the server until the filters have been sent.
    void filtersDuringDelivery_data()
    {
        // Each filter is written as provider, equals sign, filter, and is split up when it is
        // sent.
        QTest::addColumn<QStringList>("filters");
        QTest::addColumn<QStringList>("expected");
        // The waiting "bing1-Photo" is dropped along with the rest of that delivery. "Beta" still
        // gets its turn, and only then is "Bing Images" repeated from its first picture. One
        // "finished" closes the whole run.
        QTest::newRow("one filter") << QStringList{"Bing Images=Clipart"}
                                    << QStringList{"provider Bing Images 1", "provider Beta 0", "Bing Images: bing0-Photo",
                                                   "Beta: beta0-Photo", "Bing Images: bing0-Clipart",
                                                   "Bing Images: bing1-Clipart", "Bing Images: bing2-Clipart", "finished"};
        // Both filters arrive during the same delivery, and the second replaces the first: no
        // "Clipart" title appears at all.
        QTest::newRow("two filters, the later runs")
            << QStringList{"Bing Images=Clipart", "Bing Images=Line"}
            << QStringList{"provider Bing Images 1", "provider Beta 0", "Bing Images: bing0-Photo", "Beta: beta0-Photo",
                           "Bing Images: bing0-Line", "Bing Images: bing1-Line", "Bing Images: bing2-Line", "finished"};
        // The named provider is not part of this run, so the filter neither cuts the delivery
        // short nor causes a repeat.
        QTest::newRow("a provider that is off")
            << QStringList{"Wikipedia=Clipart"}
            << QStringList{"provider Bing Images 1", "provider Beta 0", "Bing Images: bing0-Photo",
                           "Bing Images: bing1-Photo", "Bing Images: bing2-Photo", "Beta: beta0-Photo", "finished"};
    }

    // The server holds back one preview, which stops the worker at a known point. The filters are
    // sent, and then the server lets go. This fixes the order of events without relying on timing.
    void filtersDuringDelivery()
    {
        QFETCH(QStringList, filters);
        QFETCH(QStringList, expected);
        FakeJsonServer server;
        // Matches the first run only. The repeat asks for "bing1-Clipart" or "bing1-Line", which
        // is answered at once, so it cannot get stuck.
        const QByteArray held = "/bing1-Photo";
        server.handler = [held](const QByteArray &target) {
            FakeJsonServer::Answer answer{"200 OK", pngBytes(Qt::cyan), "image/png"};
            // A delay of -1 keeps the answer back until release() is called.
            if (target.endsWith(held))
                answer.delayMs = -1;
            return answer;
        };
        // A fresh address per row: nothing comes from the thumbnail cache.
        const QString base = server.base() + QStringLiteral("/thumb/%1/").arg(QTest::currentDataTag()).replace(' ', '_');
        // The base is captured by value, as the maker outlives this statement. The first filter
        // comes from the worker's image type, which is why the first titles end in "Photo". In the
        // base, the row "one filter" becomes the folder "one_filter".
        OnlineSearchWorker::setServicesMaker([base](const OnlineSearchWorker &worker) {
            return QList<SearchService *>{new PictureService("Bing Images", 3, true, worker.imageType(), base),
                                          new PictureService("Beta", 1, false, worker.imageType(), base)};
        });
        QThread thread;
        // Built here and not by startWorker(), which passes an empty image type.
        auto *worker = new OnlineSearchWorker(QStringLiteral("owl"), 1, 120, 90, nullptr, QStringLiteral("Photo"),
                                              QString());
        worker->moveToThread(&thread);
        connect(worker, &OnlineSearchWorker::provider, this, [this](const QString &name, bool filter) {
            m_events.append(QStringLiteral("provider %1 %2").arg(name).arg(filter));
        });
        connect(worker, &OnlineSearchWorker::resultReady, this, [this](const QString &name, MediaDataPtr item) {
            m_events.append(QStringLiteral("%1: %2").arg(name, item->title()));
            m_onMain = m_onMain && item->thread() == QThread::currentThread();
            m_items.append(item);
        });
        connect(worker, &OnlineSearchWorker::finished, this, [this] { m_events.append(QStringLiteral("finished")); });
        thread.start();
        QMetaObject::invokeMethod(worker, &OnlineSearchWorker::search);

        // The second picture of the images is on its way when the filters come.
        QTRY_COMPARE_WITH_TIMEOUT(server.heldCount(), 1, 10000);
        // Posted to the worker's queue while the preview is still held, in the order of the row.
        // "Bing Images=Clipart" is split into "Bing Images" and "Clipart".
        for (const QString &filter : filters)
            QMetaObject::invokeMethod(worker, "applyFilter", Qt::QueuedConnection,
                                      Q_ARG(QString, filter.section('=', 0, 0)),
                                      Q_ARG(QString, filter.section('=', 1)));
        // Must come after the filters are posted; otherwise the delivery could run to its end
        // before they arrive.
        server.release();
        QTRY_VERIFY_WITH_TIMEOUT(m_events.contains(QStringLiteral("finished")), 20000);
        QCOMPARE(m_events, expected);
        QVERIFY(m_onMain);
        // Cyan is the colour the fake server sends, so each delivered item carries the picture
        // that was really downloaded.
        for (const MediaDataPtr &item : qAsConst(m_items))
            QCOMPARE(item->ownIcon().pixmap(4, 4).toImage().pixelColor(1, 1), QColor(Qt::cyan));
        // The worker's thread has ended before the server and the thread object go out of scope.
        stop(&thread, worker);
        OnlineSearchWorker::setServicesMaker(m_stubs);
    }

    // The installed services with the podcast provider configured (or not)
    // beside the video search, against one fake server for both.
    void podcastsProvider_data()
    {
        // safeMode is what the request to the podcast service should carry: nothing for 0, the
        // flag for 1 and for 2. In the last two rows no request is made, so the value is not
        // looked at.
        QTest::addColumn<bool>("switchedOn");
        QTest::addColumn<bool>("configured");
        QTest::addColumn<int>("safeSearch");
        QTest::addColumn<bool>("safeMode");
        QTest::newRow("on, safe search off") << true << true << 0 << false;
        QTest::newRow("on, moderate") << true << true << 1 << true;
        QTest::newRow("on, active") << true << true << 2 << true;
        QTest::newRow("switched off") << false << true << 2 << false;
        QTest::newRow("not configured") << true << false << 2 << false;
    }

    void podcastsProvider()
    {
        QFETCH(bool, switchedOn);
        QFETCH(bool, configured);
        QFETCH(int, safeSearch);
        QFETCH(bool, safeMode);
        registerSharedPointerTypes();
        // The number of search requests is checked below, so each row begins with a new cache
        // instance instead of the one used by the row before.
        PodcastCache::destroyInstance();
        FakeJsonServer server;
        const QString thumbs = server.base() + QStringLiteral("/thumb/podcasts-%1-").arg(QTest::currentDataTag()).replace(' ', '_');
        // One server plays all parts and tells them apart by path: the episode search, the
        // pictures, and 404 for everything else. The video search falls into the last group, so
        // YouTube is announced but brings no results.
        server.handler = [thumbs](const QByteArray &target) {
            if (target.startsWith("/api/v2/search")) {
                QJsonArray episodes;
                for (int i = 0; i < 2; ++i)
                    episodes.append(QJsonObject{{"title", QStringLiteral("Wolves %1").arg(i)},
                                                {"audio", QStringLiteral("https://cdn.example.org/%1.mp3").arg(i)},
                                                {"thumbnail", QString(thumbs + QString::number(i) + ".png")}});
                return FakeJsonServer::Answer{"200 OK",
                                              QJsonDocument(QJsonObject{{"total", 2}, {"results", episodes}}).toJson()};
            }
            if (target.startsWith("/thumb/"))
                return FakeJsonServer::Answer{"200 OK", pngBytes(Qt::darkGreen), "image/png", {}, 150};
            return FakeJsonServer::Answer{"404 Not Found", {}, "text/plain"};
        };
        SearchEndpoints endpoints;
        endpoints.youtubeUrl = server.base();
        if (configured)
            endpoints.podcastsUrl = server.base();
        // The key is given in every row, so in "not configured" it is the podcast address alone
        // that is left unset. The endpoints are in place before the worker starts.
        SearchEndpoints::setCurrent(SearchEndpoints::fromJson(
            QJsonObject{{"youtubeUrl", endpoints.youtubeUrl}, {"podcastsUrl", endpoints.podcastsUrl},
                        {"podcastsKey", "0123456789abcdef0123456789abcdef"}}));
        OnlineSearchWorker::setServicesMaker(makeOnlineSearchServices);
        // With the image search off, YouTube and the podcasts are the only sections this run can
        // show.
        SearchProviders switches;
        switches.bingImages = false;
        switches.youtube = true;
        switches.podcasts = switchedOn;

        QThread thread;
        // Takes the row's safe search level and the switches, neither of which startWorker() can
        // pass.
        auto *worker = new OnlineSearchWorker(QStringLiteral("wolves"), safeSearch, 120, 90, &switches,
                                              QStringLiteral("Photo"), QString());
        worker->moveToThread(&thread);
        connect(worker, &OnlineSearchWorker::provider, this,
                [this](const QString &name, bool) { m_events.append(QStringLiteral("provider ") + name); });
        connect(worker, &OnlineSearchWorker::resultReady, this, [this](const QString &name, MediaDataPtr item) {
            m_events.append(QStringLiteral("%1: %2").arg(name, item->title()));
            m_onMain = m_onMain && item->thread() == QThread::currentThread();
            m_items.append(item);
        });
        connect(worker, &OnlineSearchWorker::finished, this, [this] { m_events.append(QStringLiteral("finished")); });
        thread.start();
        QMetaObject::invokeMethod(worker, &OnlineSearchWorker::search);
        QTRY_VERIFY_WITH_TIMEOUT(m_events.contains(QStringLiteral("finished")), 20000);

        // Both conditions are needed: a provider that is switched on without an address is left
        // out just like one that is switched off.
        const bool announced = switchedOn && configured;
        QStringList expected{"provider YouTube"};
        if (announced)
            expected << "provider Podcasts" << "Podcasts: Wolves 0" << "Podcasts: Wolves 1";
        expected << "finished";
        QCOMPARE(m_events, expected);
        QVERIFY(m_onMain);
        // Each episode came with its picture, loaded on the worker's thread.
        for (const MediaDataPtr &item : qAsConst(m_items)) {
            // The picture must already be with the item when it is delivered. Dark green is the
            // colour the handler sends for each preview, so it cannot come from anywhere else.
            QVERIFY(item->hasPendingImage());
            QCOMPARE(item->ownIcon().pixmap(4, 4).toImage().pixelColor(1, 1), QColor(Qt::darkGreen));
        }
        // The server notes every request, pictures and video search included, so the episode
        // searches are picked out by their path.
        QList<QByteArray> searches;
        for (const QByteArray &target : server.targets())
            if (target.startsWith("/api/v2/search"))
                searches << target;
        QCOMPARE(searches.size(), announced ? 1 : 0);
        // Checked in both directions: the flag has to be there for levels 1 and 2, and has to be
        // absent for 0.
        if (announced)
            QCOMPARE(searches.first().contains("&safe_mode=1"), safeMode);

        stop(&thread, worker);
        // Endpoints, services maker and podcast cache are shared by the whole process, so later
        // tests would otherwise run against a server that is gone.
        SearchEndpoints::setCurrent(SearchEndpoints());
        OnlineSearchWorker::setServicesMaker(m_stubs);
        PodcastCache::destroyInstance();
    }

    void anInterruptedSearchOnlyFinishes()
    {
        QThread thread;
        OnlineSearchWorker *worker = startWorker(&thread);
        // startWorker() has already started the thread. That order is needed, since QThread
        // ignores the request while the thread is not running. The search is posted afterwards and
        // so finds the request already set.
        thread.requestInterruption();
        QMetaObject::invokeMethod(worker, &OnlineSearchWorker::search);
        QTRY_VERIFY_WITH_TIMEOUT(m_events.contains(QStringLiteral("finished")), 10000);
        // Not even the sections are announced, but "finished" still comes, so whoever waits for it
        // is not left hanging.
        QCOMPARE(m_events, QStringList{"finished"});
        stop(&thread, worker);
    }

    void aSingleServiceDeliversWithoutAnnouncing()
    {
        QThread thread;
        auto *service = new StubService(QStringLiteral("Podcasts"), 2, false);
        // Becomes null when the service is deleted, which lets the test see the deletion without
        // touching the object.
        QPointer<QObject> watch(service);
        // This constructor takes a ready service in place of a query, so the services maker plays
        // no part here.
        auto *worker = new OnlineSearchWorker(service);
        worker->moveToThread(&thread);
        connect(worker, &OnlineSearchWorker::provider, this,
                [this](const QString &name, bool) { m_events.append(QStringLiteral("provider ") + name); });
        connect(worker, &OnlineSearchWorker::resultReady, this, [this](const QString &name, MediaDataPtr item) {
            m_events.append(name + QStringLiteral(": ") + item->title());
        });
        connect(worker, &OnlineSearchWorker::finished, this, [this] { m_events.append(QStringLiteral("finished")); });
        thread.start();
        QMetaObject::invokeMethod(worker, &OnlineSearchWorker::searchSelectedService);
        QTRY_VERIFY_WITH_TIMEOUT(m_events.contains(QStringLiteral("finished")), 10000);
        // The episode listing gets the empty query.
        QCOMPARE(m_events, (QStringList{"Podcasts: Podcasts--0", "Podcasts: Podcasts--1", "finished"}));
        // The service is released on the thread that made it.
        QTRY_VERIFY(watch.isNull());
        // Only now is the worker deleted, so the service checked above was released while its
        // worker was still alive.
        stop(&thread, worker);
    }

    // Without an item the download must still end like any other failed one: busy at first, then
    // an error signal, then neither busy nor succeeded.
    void aDownloaderWithoutItemFails()
    {
        FileDownloader downloader;
        QSignalSpy failed(&downloader, &FileDownloader::downloadError);
        downloader.download(nullptr);
        // The error is not reported from inside download(). If it were, the signal would already
        // be over and the wait below would time out.
        QVERIFY(downloader.isBusy());
        QVERIFY(failed.wait(2000));
        QVERIFY(!downloader.succeeded());
        QVERIFY(!downloader.isBusy());
    }
};

// The icon and pixmap checks need the GUI application that this macro creates.
QTEST_MAIN(TestOnlineSearchWorker)
#include "TestOnlineSearchWorker.moc"
