/*
 * Runs podcast and episode searches against servers on this machine and compares the request
 * targets, the items found, the signals and the last HTTP status. Most tests set server->handler,
 * which builds an answer from the request target, and then start a search that returns only when
 * it is over, so the spies can be read at once. The service settings and the cache are shared by
 * all service objects, which is why a second object can be answered without a request. init() and
 * cleanup() reset both around each test, so request counts start from zero. One test runs the
 * service in its own thread to interrupt it between pages.
 */
#include "app/MetaTypeRegistry.h"
#include "online/ListenNotesSearchService.h"
#include "online/PodcastCache.h"
#include "online/SearchEndpoints.h"
#include "tests/PeerCheck.h"
#include "tests/online/FakeJsonServer.h"
#include "tests/online/LoopbackTls.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

namespace {

// podcastPage(10, 10, 25, 20) holds p10 to p19, a total of 25 and a next offset of 20. The numbers
// are not checked against each other, so a test can also build a page that contradicts itself.
QByteArray podcastPage(int first, int count, int total, int nextOffset)
{
    QJsonArray results;
    for (int i = first; i < first + count; ++i)
        results.append(QJsonObject{{"id", QStringLiteral("p%1").arg(i)},
                                   {"title_original", QStringLiteral("Podcast %1").arg(i)}});
    QJsonObject top{{"results", results}, {"next_offset", nextOffset}};
    // A negative total leaves the member out, which is not the same as a total of 0.
    if (total >= 0)
        top.insert("total", total);
    return QJsonDocument(top).toJson();
}

// extra brings the members beside the list, such as the total or the next publication date. The
// list goes in last and would replace a member of the same name.
QByteArray episodePage(const QString &arrayKey, int count, const QJsonObject &extra)
{
    QJsonArray episodes;
    for (int i = 0; i < count; ++i)
        episodes.append(QJsonObject{{"title", QStringLiteral("Episode %1").arg(i)},
                                    {"audio", QStringLiteral("https://cdn.example.org/%1.mp3").arg(i)},
                                    {"thumbnail", QStringLiteral("https://img.example.org/%1.jpg").arg(i)}});
    QJsonObject top = extra;
    top.insert(arrayKey, episodes);
    return QJsonDocument(top).toJson();
}

// Keeps the order in which the signals came. The pointer is used unchecked, so each recorded
// signal must carry a podcast that is not null as its first argument.
QStringList ids(const QSignalSpy &spy)
{
    QStringList result;
    for (const QList<QVariant> &args : spy)
        result << args.at(0).value<PodcastPtr>()->id;
    return result;
}

// A next offset without a total: there is a place to go on from, but no word that more exists.
const QByteArray body0 = "{\"results\":[{\"id\":\"a\",\"title_original\":\"A\"}],\"next_offset\":1}";
// A total of 10 without any results, so a search that went by the total alone would never be done.
const QByteArray body1 = "{\"total\":10,\"next_offset\":10}";
// The first item has only "title" and the second only "title_original", to show that either can
// name an episode. The total of 2 is reached on this page.
const QByteArray body2 = "{\"total\":2,\"results\":[{\"title\":\"Plain\",\"audio\":\"https://cdn.example.org/a.mp3\",\"thumbnail\":\"https://img.example.org/a.jpg\"},{\"title_original\":\"Original\",\"audio\":\"https://cdn.example.org/b.mp3\",\"thumbnail\":\"\"}]}";

} // namespace

/// The podcast-search client against a fake service: the request form, paging,
/// the cache in front of the service, and interruption from another thread.
class TestListenNotesSearchService : public QObject
{
    Q_OBJECT

    FakeJsonServer *server = nullptr;

private slots:
    // Runs once before the first test, as the spies need the shared pointer types to be known in
    // order to record them.
    void initTestCase() { registerSharedPointerTypes(); }

    void init()
    {
        // The server has to exist before the settings are made, because base() is the address it
        // listens on.
        server = new FakeJsonServer;
        QVERIFY(server->isListening());
        ListenNotesSearchService::setSettings({server->base() + "/api/v2/", "0123456789abcdef0123456789abcdef"});
        // Drops what earlier searches left behind; a cached result would keep the requests from
        // being sent.
        PodcastCache::destroyInstance();
    }

    // Qt Test calls this even when a check in the test failed, so neither the cache nor the
    // address of a deleted server reaches the next test.
    void cleanup()
    {
        PodcastCache::destroyInstance();
        ListenNotesSearchService::setSettings({});
        delete server;
        server = nullptr;
    }

    void searchAddressCarriesSafeModeOnlyWithFilter_data()
    {
        QTest::addColumn<int>("filter");
        QTest::addColumn<QByteArray>("target");
        // The space, the ampersand and the equals sign of "big cats&x=1" must be escaped, or x
        // would become a parameter of its own. The whole target is compared, so the order of the
        // parameters counts too.
        QTest::newRow("off") << 0 << QByteArray("/api/v2/search?q=big%20cats%26x%3D1&offset=0&type=podcast");
        QTest::newRow("moderate") << 1 << QByteArray("/api/v2/search?q=big%20cats%26x%3D1&offset=0&safe_mode=1&type=podcast");
        // Filter levels 1 and 2 send the same safe_mode=1; only level 0 leaves the parameter out.
        QTest::newRow("active") << 2 << QByteArray("/api/v2/search?q=big%20cats%26x%3D1&offset=0&safe_mode=1&type=podcast");
    }
    void searchAddressCarriesSafeModeOnlyWithFilter()
    {
        QFETCH(int, filter);
        QFETCH(QByteArray, target);
        // Two results and a total of 2, so nothing is left to ask for, although the page names a
        // next offset.
        server->handler = [](const QByteArray &) { return FakeJsonServer::Answer{"200 OK", podcastPage(0, 2, 2, 2)}; };
        ListenNotesSearchService service("big cats&x=1", false);
        service.setSearchFilter(filter);
        QSignalSpy found(&service, &ListenNotesSearchService::podcastFound);
        QSignalSpy finished(&service, &ListenNotesSearchService::finished);
        service.searchPodcasts();
        // A first page whose total is reached sends exactly one request.
        QCOMPARE(server->targets(), QList<QByteArray>{target});
        // Over plain http the key stays at home.
        QVERIFY(!server->requests.at(0).contains("X-ListenAPI-Key"));
        // The podcasts are announced in the order of the page.
        QCOMPARE(ids(found), (QStringList{"p0", "p1"}));
        QCOMPARE(found.at(1).at(0).value<PodcastPtr>()->title, QString("Podcast 1"));
        QCOMPARE(finished.count(), 1);
    }

    void podcastSearchPagesUntilTotalAndIsServedFromCacheAfterwards()
    {
        // The ampersand after the number matters: without it "offset=10" would also match an
        // offset of 100. The match works because another parameter follows the offset.
        server->handler = [](const QByteArray &target) {
            if (target.contains("offset=0&"))
                return FakeJsonServer::Answer{"200 OK", podcastPage(0, 10, 25, 10)};
            if (target.contains("offset=10&"))
                return FakeJsonServer::Answer{"200 OK", podcastPage(10, 10, 25, 20)};
            // The last page brings 5, and 10 + 10 + 5 makes the total of 25. Its next offset is 0,
            // so a search that went on regardless would start over at the first page.
            return FakeJsonServer::Answer{"200 OK", podcastPage(20, 5, 25, 0)};
        };
        {
            // The block ends this object's life before the next search, so what the second one
            // finds can come only from the shared cache.
            ListenNotesSearchService service("Science", false);
            QSignalSpy found(&service, &ListenNotesSearchService::podcastFound);
            service.searchPodcasts();
            QCOMPARE(found.count(), 25);
            QCOMPARE(server->requests.count(), 3);
        }
        // Same text: no request at all.
        {
            ListenNotesSearchService service("Science", false);
            QSignalSpy found(&service, &ListenNotesSearchService::podcastFound);
            QSignalSpy finished(&service, &ListenNotesSearchService::finished);
            service.searchPodcasts();
            // A cached search gives the same signals as a fetched one, finished included, so a
            // listener need not tell them apart.
            QCOMPARE(found.count(), 25);
            QCOMPARE(finished.count(), 1);
            QCOMPARE(server->requests.count(), 3);
        }
        // Other capitals are another key.
        ListenNotesSearchService service("science", false);
        service.searchPodcasts();
        // Three more requests on top of the first three: the handler ignores the search text, so
        // only the cache key can have made the difference.
        QCOMPARE(server->requests.count(), 6);
    }

    void searchEndsOnMissingMembersAndErrorStatus_data()
    {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("found");
        // Without a total the search keeps the one podcast and stops, even though a next offset is
        // given.
        QTest::newRow("no total") << QByteArray("200 OK") << QByteArray(body0) << 1 << 1;
        // Regression: totals that promise more while pages come back empty
        // once asked for the same page for ever.
        QTest::newRow("no results but more promised") << QByteArray("200 OK") << QByteArray(body1) << 1 << 0;
        QTest::newRow("not json") << QByteArray("200 OK") << QByteArray("<html>") << 1 << 0;
        // The body is valid JSON but has no results; the status is what tells the caller why.
        QTest::newRow("quota") << QByteArray("429 Too Many Requests") << QByteArray("{}") << 1 << 0;
    }
    void searchEndsOnMissingMembersAndErrorStatus()
    {
        QFETCH(QByteArray, status);
        QFETCH(QByteArray, body);
        QFETCH(int, requests);
        QFETCH(int, found);
        // Captures by reference, which holds because the row's values outlive both searches below.
        server->handler = [&](const QByteArray &) { return FakeJsonServer::Answer{status, body}; };
        ListenNotesSearchService service("q", false);
        QSignalSpy spy(&service, &ListenNotesSearchService::podcastFound);
        service.searchPodcasts();
        QCOMPARE(server->requests.count(), requests);
        QCOMPARE(spy.count(), found);
        // The first three characters of the status line are the code: "429 Too Many Requests"
        // gives 429. It is kept even when the body could not be read.
        QCOMPARE(service.lastHttpStatus(), status.left(3).toInt());
        // An empty result is not cached: the next search asks again.
        if (found == 0) {
            // A new object with the same text, so only the cache could have spared the request.
            // The row with one result is left out, as that result may be cached.
            ListenNotesSearchService again("q", false);
            again.searchPodcasts();
            QCOMPARE(server->requests.count(), requests + 1);
        }
    }

    // Where the address and key come from: search_services.config's entries,
    // else installation.ini's [ListenNotes] group, each address with its own key.
    void settingsFromEndpointsOrInstallation_data()
    {
        // An empty iniUrl means that no installation.ini is written at all. The last column is
        // what isConfigured() must say about the resulting address.
        QTest::addColumn<QJsonObject>("endpoints");
        QTest::addColumn<QString>("iniUrl");
        QTest::addColumn<QString>("expectedUrl");
        QTest::addColumn<QString>("expectedKey");
        QTest::addColumn<bool>("configured");
        const QString ini = "https://ini.example.org/api/v2/";
        // The address comes back with the closing slash that the entry lacks, so an endpoint name
        // can be appended directly.
        QTest::newRow("the file's entries win")
            << QJsonObject{{"podcastsUrl", "https://podcasts.example.org/api/v2"}, {"podcastsKey", "filekey"}} << ini
            << "https://podcasts.example.org/api/v2/" << "filekey" << true;
        QTest::newRow("a bare host gets the API path")
            << QJsonObject{{"podcastsUrl", "https://podcasts.example.org"}, {"podcastsKey", "filekey"}} << ini
            << "https://podcasts.example.org/api/v2/" << "filekey" << true;
        // An entry for another service does not count as an address for this one.
        QTest::newRow("installation.ini without them")
            << QJsonObject{{"youtubeUrl", "https://video.example.org"}} << ini << ini << "inikey" << true;
        // Address and key are taken as a pair. Using "filekey" with the ini's address would send
        // one service the key of another.
        QTest::newRow("a key alone does not move the address")
            << QJsonObject{{"podcastsKey", "filekey"}} << ini << ini << "inikey" << true;
        // An address that is not a web address drops the key beside it as well, and the ini's pair
        // is used.
        QTest::newRow("no web address in the file")
            << QJsonObject{{"podcastsUrl", "file:///etc/passwd"}, {"podcastsKey", "filekey"}} << ini << ini
            << "inikey" << true;
        // With no source at all the address lies under .invalid, a domain reserved never to
        // resolve, and the key is empty. isConfigured() tells this case apart.
        QTest::newRow("nowhere") << QJsonObject{} << QString() << "https://listen-api.invalid/api/v2/" << QString()
                                 << false;
        // The ini's address has to be a web address too, and its key is dropped along with it.
        QTest::newRow("no web address in the ini") << QJsonObject{} << "ftp://ini.example.org/api/v2/"
                                                   << "https://listen-api.invalid/api/v2/" << QString() << false;
    }

    void settingsFromEndpointsOrInstallation()
    {
        QFETCH(QJsonObject, endpoints);
        QFETCH(QString, iniUrl);
        QFETCH(QString, expectedUrl);
        QFETCH(QString, expectedKey);
        QFETCH(bool, configured);
        QTemporaryDir dir;
        const QString iniPath = dir.filePath("installation.ini");
        if (!iniUrl.isEmpty()) {
            // QSettings writes its file when it is destroyed at the end of this block, before
            // settingsFrom() reads the path.
            QSettings ini(iniPath, QSettings::IniFormat);
            ini.setValue("ListenNotes/baseUrl", iniUrl);
            ini.setValue("ListenNotes/apiKey", "inikey");
        }
        const PodcastServiceSettings settings =
            ListenNotesSearchService::settingsFrom(SearchEndpoints::fromJson(endpoints), iniPath);
        QCOMPARE(settings.baseUrl, expectedUrl);
        QCOMPARE(settings.apiKey, expectedKey);
        QCOMPARE(SearchEndpoints::isConfigured(settings.baseUrl), configured);
    }

    // The key goes with requests to an https base, never with an http one.
    void keyTravelsOnlyOverHttps()
    {
        KL_REQUIRE_PEER(PeerCheck::programExists(QStringLiteral("/usr/bin/openssl")), "openssl");
        QTemporaryDir dir;
        const LoopbackCertificate certificate = LoopbackCertificate::make(dir.path());
        QVERIFY(!certificate.isNull());
        TlsHttpServer secure(certificate);
        QVERIFY(secure.isListening());
        // One podcast and a total of 1, so each search below ends after a single request.
        const QByteArray page = podcastPage(0, 1, 1, 0);
        // The answer is written out by hand, so Content-Length has to be the exact size of the
        // page.
        secure.answer = [page](const QByteArray &) -> QByteArray {
            return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                   + QByteArray::number(page.size()) + "\r\nConnection: close\r\n\r\n" + page;
        };
        server->handler = [page](const QByteArray &) { return FakeJsonServer::Answer{"200 OK", page}; };
        const QString key = "0123456789abcdef0123456789abcdef";
        {
            // Must live until the search is over, as the server's certificate is one made for this
            // test.
            TrustedCertificate trusted(certificate.certificate);
            ListenNotesSearchService::setSettings({secure.base() + "/api/v2/", key});
            // The two searches use different texts on purpose: with the same one the second would
            // come from the cache and never reach the http server.
            ListenNotesSearchService overTls("tls", false);
            QSignalSpy found(&overTls, &ListenNotesSearchService::podcastFound);
            overTls.searchPodcasts();
            QCOMPARE(found.count(), 1);
        }
        QCOMPARE(secure.heads.size(), 1);
        QVERIFY(secure.heads.first().contains("X-ListenAPI-Key: " + key.toLatin1() + "\r\n"));

        ListenNotesSearchService::setSettings({server->base() + "/api/v2/", key});
        ListenNotesSearchService plain("plain", false);
        QSignalSpy found(&plain, &ListenNotesSearchService::podcastFound);
        // Has to stand before the search that logs the message. Qt Test also fails the test if the
        // message never comes, so this checks that the notice is given.
        QTest::ignoreMessage(QtInfoMsg, "podcast search: the service is not reached over https, its key is not sent");
        plain.searchPodcasts();
        QCOMPARE(found.count(), 1);
        // Shows that the search did go out over http, only without its key.
        QCOMPARE(server->requests.size(), 1);
        QVERIFY(!server->requests.first().contains("X-ListenAPI-Key"));
        // Looks for the key's value anywhere in the request, so sending it under another header or
        // in the address would fail too.
        QVERIFY(!server->requests.first().contains(key.toLatin1()));
    }

    void statusMessages_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        // Success has no message, so an empty string means there is nothing to report.
        QTest::newRow("200") << 200 << QString();
        QTest::newRow("401") << 401 << "podcast search 401: wrong api key or your account is suspended";
        QTest::newRow("404") << 404 << "podcast search 404: endpoint not exist, or podcast / episode not exist";
        QTest::newRow("429") << 429 << "podcast search 429: you are using FREE plan and you exceed the quota limit";
        QTest::newRow("500") << 500 << "podcast search 500: something wrong on our end";
        // 0 is the status of a search that got no reply, and it takes the same text as a code
        // without a message of its own.
        QTest::newRow("no reply") << 0 << "podcast search: unknown http code 0";
        QTest::newRow("other") << 418 << "podcast search: unknown http code 418";
    }
    void statusMessages()
    {
        QFETCH(int, status);
        QFETCH(QString, message);
        QCOMPARE(ListenNotesSearchService::statusMessage(status), message);
    }

    void noServiceGivesStatusZeroAndNothing()
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        // Closing the probe frees a port the system has just given out, so the search meets an
        // address where nothing listens.
        probe.close();
        // Replaces the settings from init(), so the fake server takes no part in this test.
        ListenNotesSearchService::setSettings({QStringLiteral("http://127.0.0.1:%1/api/v2/").arg(port), "k"});
        ListenNotesSearchService service("q", false);
        QSignalSpy finished(&service, &ListenNotesSearchService::finished);
        QTest::ignoreMessage(QtInfoMsg, "podcast search: unknown http code 0");
        service.searchPodcasts();
        // A search that fails still ends with one finished signal, so whoever waits for it is not
        // left hanging.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(service.lastHttpStatus(), 0);
    }

    void episodeSearchReadsTitleOriginalAndCaches()
    {
        server->handler = [](const QByteArray &) {
            return FakeJsonServer::Answer{"200 OK", body2};
        };
        // The constructor's text stays empty, as an episode search takes its text from search().
        ListenNotesSearchService service(QString(), false);
        const QList<MediaDataPtr> items = service.search("moon landing");
        // Unlike a podcast search, this target has no type=podcast.
        QCOMPARE(server->targets(), QList<QByteArray>{"/api/v2/search?q=moon%20landing&offset=0"});
        QCOMPARE(items.size(), 2);
        QCOMPARE(items.at(0)->title(), QString("Plain"));
        QCOMPARE(items.at(1)->title(), QString("Original"));
        QCOMPARE(items.at(0)->contentUrl(), QUrl("https://cdn.example.org/a.mp3"));
        ListenNotesSearchService again(QString(), false);
        // Another object with the same text gets both episodes while the request count stays at 1.
        QCOMPARE(again.search("moon landing").size(), 2);
        QCOMPARE(server->requests.count(), 1);
    }

    void podcastIdIsOnePathSegment_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("plain") << "abc123XYZ" << QByteArray("/api/v2/podcasts/abc123XYZ");
        // With the slash escaped as %2F the two dots cannot climb to a parent path, and the
        // escaped ? and # cannot begin a query or a fragment. The id stays a single segment below
        // podcasts/.
        QTest::newRow("slash and query") << "../x?y=1#z" << QByteArray("/api/v2/podcasts/..%2Fx%3Fy%3D1%23z");
    }
    void podcastIdIsOnePathSegment()
    {
        QFETCH(QString, id);
        QFETCH(QByteArray, target);
        server->handler = [](const QByteArray &) {
            return FakeJsonServer::Answer{"200 OK", episodePage("episodes", 1, {{"total_episodes", 1}})};
        };
        // With true as the second argument the text is a podcast's id, and search() lists that
        // podcast's episodes.
        ListenNotesSearchService service(id, true);
        // Neither the filter nor the text given to search() may appear in the target, which is
        // compared whole.
        service.setSearchFilter(2);
        QCOMPARE(service.search("ignored").size(), 1);
        QCOMPARE(server->targets(), QList<QByteArray>{target});
    }

    void podcastEpisodesPageByPublicationDate()
    {
        // A 32-bit integer ends near 4.3 billion even without a sign, so the date would come back
        // changed if it passed through one.
        const qint64 next = 1600000000123; // beyond 32 bits
        // The first request carries no date, and that is how the handler tells the two pages
        // apart.
        server->handler = [next](const QByteArray &target) {
            if (!target.contains("next_episode_pub_date"))
                return FakeJsonServer::Answer{"200 OK", episodePage("episodes", 10, {{"total_episodes", 100},
                                                                                     {"next_episode_pub_date", next}})};
            // A publication date of 0 ends the listing although more exist.
            return FakeJsonServer::Answer{"200 OK", episodePage("episodes", 10, {{"total_episodes", 100},
                                                                                 {"next_episode_pub_date", 0}})};
        };
        ListenNotesSearchService service("pod", true);
        // Two pages of 10 make 20, although the total speaks of 100.
        QCOMPARE(service.search(QString()).size(), 20);
        QCOMPARE(server->targets(), (QList<QByteArray>{"/api/v2/podcasts/pod",
                                                       "/api/v2/podcasts/pod?next_episode_pub_date=1600000000123"}));
        ListenNotesSearchService again("pod", true);
        // The cache holds the joined list of both pages, not just the first.
        QCOMPARE(again.search(QString()).size(), 20);
        QCOMPARE(server->requests.count(), 2);
    }

    void podcastSearchStopsAtFiftyResults()
    {
        server->handler = [](const QByteArray &target) {
            // A request target is only a path with a query, so a scheme and a host are put in
            // front to make it a full address that can be parsed.
            const int offset = QUrlQuery(QUrl(QString::fromLatin1("http://x" + target))).queryItemValue("offset").toInt();
            return FakeJsonServer::Answer{"200 OK", podcastPage(offset, 20, 1000, offset + 20)};
        };
        ListenNotesSearchService service("many", false);
        QSignalSpy found(&service, &ListenNotesSearchService::podcastFound);
        service.searchPodcasts();
        // After two pages there are 40 podcasts, still below 50, so a third page is fetched. It is
        // announced whole, which makes 60 and not 50.
        QCOMPARE(server->requests.count(), 3);
        QCOMPARE(found.count(), 60);
    }

    void interruptedSearchFinishesOnceAndCachesNothing()
    {
        QThread thread;
        auto *service = new ListenNotesSearchService("slow", false);
        // Once moved, the service's slots run in the worker thread when a signal calls them, while
        // the test's own thread goes on handling events.
        service->moveToThread(&thread);
        // Both spies are connected before the thread starts, so no signal can be missed.
        QSignalSpy found(service, &ListenNotesSearchService::podcastFound);
        QSignalSpy finished(service, &ListenNotesSearchService::finished);
        int served = 0;
        server->handler = [&](const QByteArray &target) {
            ++served;
            // The interruption is asked for before the second answer goes out, so that page
            // reaches a search that already has to stop.
            if (served == 2)
                thread.requestInterruption();
            const int offset = QUrlQuery(QUrl(QString::fromLatin1("http://x" + target))).queryItemValue("offset").toInt();
            return FakeJsonServer::Answer{"200 OK", podcastPage(offset, 5, 100, offset + 5)};
        };
        connect(&thread, &QThread::started, service, &ListenNotesSearchService::searchPodcasts);
        // finished ends the thread's event loop. If an interrupted search did not send it, the
        // thread would run on and the wait below would time out.
        connect(service, &ListenNotesSearchService::finished, &thread, &QThread::quit);
        // The service belongs to the worker thread, so it is deleted there as the thread ends.
        // After that only the spies may be read, not the service.
        connect(&thread, &QThread::finished, service, &QObject::deleteLater);
        thread.start();
        QTRY_VERIFY(thread.isFinished());
        QCOMPARE(finished.count(), 1);
        QCOMPARE(found.count(), 5); // the page in flight is dropped
        QCOMPARE(served, 2);
        // A cached part of the list would be served to later searches as if it were the whole
        // result.
        QVERIFY(PodcastCache::instance()->podcastSearch("slow").isEmpty());
    }
};

QTEST_MAIN(TestListenNotesSearchService)
#include "TestListenNotesSearchService.moc"
