// The online search services against a fake of each outside service on
// 127.0.0.1: the request each sends (paths, query keys, headers, counts),
// how answers become items (and which answers give none), the query
// encoding, the result-count bounds, the default services of a run, the
// media items' previews (download, redirects, cache, fallback icons), and what
// the base fetch does with hostile answers (an endless body, redirect chains,
// a downgrade from https) and services with results outside the web.
#include "app/DataPaths.h"
#include "online/BingDocumentSearchService.h"
#include "online/BingImageSearchService.h"
#include "online/DocumentData.h"
#include "online/EolSearchService.h"
#include "online/HttpRequest.h"
#include "online/ImageData.h"
#include "online/MuseumSearchService.h"
#include "online/NasaSearchService.h"
#include "online/OnlineSearchServices.h"
#include "online/OnlineSearchWorker.h"
#include "online/SearchEndpoints.h"
#include "online/ThumbnailCache.h"
#include "online/VideoData.h"
#include "online/WebPageData.h"
#include "online/WikipediaSearchService.h"
#include "online/YouTubeSearchService.h"
#include "ui/IconSet.h"
#include "tests/HostileHttpServer.h"
#include "tests/PeakMemory.h"
#include "tests/PeerCheck.h"
#include "tests/online/FakeJsonServer.h"
#include "tests/online/LoopbackTls.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>
#include <stdexcept>

namespace {

/// Answers GETs by path (the query ignored) from a table of canned answers
/// and records every request head. A path without an answer gets a 404.
class FakeServices
{
public:
    // The handler captures this and looks into m_answers at request time, so a test can add or
    // replace answers while the server is running. Only the part before the question mark is the
    // key: "/search?q=moon" finds the answer stored for "/search".
    FakeServices()
    {
        m_server.handler = [this](const QByteArray &target) {
            return m_answers.value(target.split('?').value(0), FakeJsonServer::Answer{"404 Not Found", {}, {}, {}});
        };
        QVERIFY(m_server.isListening());
    }

    QString base() const { return m_server.base(); }
    QString at(const char *path) const { return base() + QLatin1String(path); }
    // Inserting replaces an earlier answer for the same path, which tests use to change a
    // service's reply halfway. The extra headers are raw lines, so each one has to end in "\r\n".
    void answer(const QByteArray &path, const QByteArray &body, const QByteArray &status = "200 OK",
                const QByteArray &headers = {})
    {
        m_answers.insert(path, FakeJsonServer::Answer{status, body, {}, headers});
    }
    void answerJson(const QByteArray &path, const QJsonValue &json)
    {
        // A JSON document has an array or an object at its root, so the two are wrapped
        // differently. Any other value goes through toObject() and is sent as an empty object.
        answer(path, json.isArray() ? QJsonDocument(json.toArray()).toJson() : QJsonDocument(json.toObject()).toJson(),
               "200 OK", "Content-Type: application/json\r\n");
    }
    /// The request targets (path and query) in arrival order.
    QList<QByteArray> targets() const { return m_server.targets(); }
    QList<QByteArray> heads() const { return m_server.requests; }
    // Drops the answers together with the recorded requests, so a test that calls this in the
    // middle has to register again what it still needs.
    void reset()
    {
        m_answers.clear();
        m_server.requests.clear();
    }

private:
    // Declared before the server and therefore destroyed after it, so the table outlives the
    // handler that reads it.
    QHash<QByteArray, FakeJsonServer::Answer> m_answers;
    FakeJsonServer m_server;
};

// Builds an object as one expression, so that nested answers can be written in the shape they are
// sent. A name given twice keeps its last value, and QJsonObject sorts members by name, so the
// order written here is not the order sent.
QJsonObject object(std::initializer_list<QPair<QString, QJsonValue>> members)
{
    QJsonObject json;
    for (const auto &member : members)
        json.insert(member.first, member.second);
    return json;
}

// One solid colour in a lossless format: reading a single pixel, as the tests do at (1, 1), is
// enough to tell which picture arrived.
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

// Fails inside doSearch(), the part a service supplies, so that a call to the inherited search()
// shows what the base class does with an exception.
class ThrowingService : public SearchService
{
public:
    QString name() const override { return QStringLiteral("Thrower"); }
    QList<MediaDataPtr> doSearch(const QString &) override { throw std::runtime_error("broken answer"); }
};

QStringList g_log;
// Guards g_log, because Qt calls a message handler in whichever thread logs, not only in the one
// running the test.
QMutex g_logMutex;
QtMessageHandler g_previousHandler = nullptr;

// Keeps each message and passes it on, so the normal test output still shows it. The lock is
// released before the previous handler is called: if that one logged in turn, this function would
// be entered again and would block on its own mutex.
void captureLog(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        QMutexLocker lock(&g_logMutex);
        g_log << message;
    }
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// Gives null when the item is of another kind, which is how the tests check an item's type. The
// result shares ownership, so it stays valid after the list it came from is gone.
template<class Kind>
std::shared_ptr<Kind> as(const MediaDataPtr &item)
{
    return std::dynamic_pointer_cast<Kind>(item);
}

} // namespace

// Most tests here register answers in m_fake, run a service against it, then check the recorded
// requests and the items that came back. The current endpoints are shared by the whole process, so
// init() installs them again, with an emptied fake, before every test. Tests that need endless
// bodies or TLS start a server of their own.
class TestSearchServices : public QObject
{
    Q_OBJECT

private:
    FakeServices m_fake;

    // Points every service at the same fake server, where they are told apart by path alone. The
    // keys all differ, so a request carrying another service's key fails its comparison. NASA and
    // Wikipedia have an address here but no key.
    SearchEndpoints endpoints() const
    {
        SearchEndpoints all;
        all.bingDocumentsUrl = all.bingImagesUrl = all.eolUrl = all.museumUrl = all.nasaUrl = all.wikipediaUrl =
            all.wikimediaUrl = all.youtubeUrl = m_fake.base();
        all.bingDocumentsKey = QStringLiteral("0123456789abcdef0123456789abcdef");
        all.bingImagesKey = QStringLiteral("fedcba9876543210fedcba9876543210");
        all.eolKey = QStringLiteral("eolkey");
        all.museumKey = QStringLiteral("mus3um99");
        all.youtubeKey = QStringLiteral("video-key");
        return all;
    }

private slots:
    void initTestCase()
    {
        initIcons();
        // Pictures kept by an earlier run would satisfy a preview without a download, and the
        // checks on requests and cache contents would then prove nothing.
        QFile::remove(dataPath() + QStringLiteral("thumbnails.db"));
    }

    void init()
    {
        m_fake.reset();
        // Needed before each test and not just once, because theDefaultServicesFollowTheSwitches()
        // leaves a changed set behind.
        SearchEndpoints::setCurrent(endpoints());
    }

    // Counts out of range are clamped, not refused: 0 and -3 become 1, 1000 becomes 50, and 40
    // passes unchanged. A fresh YouTube service starts at its maximum of 50.
    void resultCountsStayWithinOneAndTheMaximum()
    {
        YouTubeSearchService service;
        QCOMPARE(service.resultCount(), 50);
        service.setResultCount(0);
        QCOMPARE(service.resultCount(), 1);
        service.setResultCount(-3);
        QCOMPARE(service.resultCount(), 1);
        service.setResultCount(1000);
        QCOMPARE(service.resultCount(), 50);
        service.setResultCount(40);
        QCOMPARE(service.resultCount(), 40);
    }

    void queriesAreEncodedAsOneValue_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("encoded");
        // The three rows cover a blank, a character outside ASCII (é is the two UTF-8 bytes C3 A9,
        // each escaped on its own) and the characters that structure an address. Unescaped, the
        // "&key=x" in the last row would become a parameter of its own and "#" would cut off the
        // rest of the query.
        QTest::newRow("space") << "solar system" << "solar%20system";
        QTest::newRow("accent") << QStringLiteral("caf\u00e9") << "caf%C3%A9";
        QTest::newRow("delimiters") << "a&key=x#y?z/w+v" << "a%26key%3Dx%23y%3Fz%2Fw%2Bv";
    }

    void queriesAreEncodedAsOneValue()
    {
        QFETCH(QString, query);
        QFETCH(QString, encoded);
        QCOMPARE(SearchService::encodeQuery(query), encoded);
    }

    void aThrowingSearchGivesNoItems()
    {
        ThrowingService service;
        QVERIFY(service.search(QStringLiteral("owl")).isEmpty());
    }

    void fetchReadsOnlyWebAddresses()
    {
        const QString local = QDir::temp().filePath(QStringLiteral("kl-search-local.json"));
        QFile file(local);
        // The file exists and holds valid JSON, so an empty result below means that the scheme was
        // refused, not that there was nothing to read.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"secret\":1}");
        file.close();
        YouTubeSearchService service;
        QVERIFY(service.fetch(QUrl::fromLocalFile(local)).isEmpty());
        QFile::remove(local);
    }

    // An answer that never ends: the fetch gives up at the body limit, keeps
    // little of it, and says so once, without the searched words.
    void fetchCapsAnEndlessBody()
    {
        HostileHttpServer server([](const QByteArray &) {
            HostileHttpServer::Answer answer;
            answer.kind = HostileHttpServer::Answer::Kind::Endless;
            return answer;
        });
        QVERIFY(server.isListening());
        const qint64 cap = 2 * 1024 * 1024;
        // The limit is static and so applies to later fetches as well; it has to be put back once
        // this fetch is done. 2 MiB keeps the test short and lies far below what the server is
        // ready to send.
        HttpRequest::setMaxBodyBytes(cap);
        g_previousHandler = qInstallMessageHandler(captureLog);
        g_log.clear();
        // Restarts the peak measurement here, so that memory used by earlier tests does not hide
        // growth during the fetch.
        QVERIFY(PeakMemory::reset());
        const qint64 before = PeakMemory::kib();
        YouTubeSearchService service;
        const QByteArray body = service.fetch(server.url(QStringLiteral("/search?q=secret%20words")));
        // Growth of the peak in KiB. The check below allows 2048 + 24576 = 26624 KiB, which is the
        // cap plus 24 MiB of headroom, while buffering the full gigabyte would add about a
        // million.
        const qint64 grown = PeakMemory::kib() - before;
        // The handler and the body limit are both restored before the results are checked, because
        // a failing QVERIFY returns from the function at once and would leave them in place for
        // the tests that follow.
        qInstallMessageHandler(g_previousHandler);
        HttpRequest::setMaxBodyBytes(32 * 1024 * 1024);
        QVERIFY(body.isEmpty());
        // The server sends up to 1 GiB; whatever kept it would show here.
        QVERIFY2(grown < cap / 1024 + 24 * 1024, qPrintable(QStringLiteral("%1 KiB more").arg(grown)));
        // The server notices the dropped connection some time after fetch() has returned, so this
        // waits instead of comparing once.
        QTRY_COMPARE_WITH_TIMEOUT(server.abandoned(), 1, 30000);
        QStringList told;
        {
            QMutexLocker lock(&g_logMutex);
            // Keeps only messages that name the requested path, so unrelated log lines do not
            // disturb the count of one.
            told = g_log.filter(QStringLiteral("/search"));
        }
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().contains(QLatin1String("too large")), qPrintable(told.first()));
        QVERIFY(!told.first().contains(QLatin1String("secret")));
    }

    void fetchFollowsAtMostThreeRedirects_data()
    {
        QTest::addColumn<int>("hops");
        QTest::addColumn<QByteArray>("body");
        // Each row gives the number of redirects before the final page and the body expected from
        // the fetch: the page after three, nothing after four.
        QTest::newRow("three redirects") << 3 << QByteArray("end");
        QTest::newRow("four redirects") << 4 << QByteArray();
    }

    void fetchFollowsAtMostThreeRedirects()
    {
        QFETCH(int, hops);
        QFETCH(QByteArray, body);
        // Chains the paths: with 3 hops, /hop0, /hop1 and /hop2 redirect and /hop3 answers "end".
        // The Location values are relative, so the fetch also has to resolve them against the
        // address it asked last.
        for (int hop = 0; hop < hops; ++hop)
            m_fake.answer("/hop" + QByteArray::number(hop), "moved", "302 Found",
                          "Location: /hop" + QByteArray::number(hop + 1) + "\r\n");
        m_fake.answer("/hop" + QByteArray::number(hops), "end");
        YouTubeSearchService service;
        QCOMPARE(service.fetch(QUrl(m_fake.at("/hop0"))), body);
        // Never a request past the third redirect.
        QList<QByteArray> asked;
        // Both rows end in the same four requests, /hop0 to /hop3. With 4 hops the answer of /hop3
        // is one more redirect, which is not followed, so /hop4 is never asked.
        for (int hop = 0; hop <= qMin(hops, 3); ++hop)
            asked << "/hop" + QByteArray::number(hop);
        QCOMPARE(m_fake.targets(), asked);
    }

    // A redirect from https down to http is refused, while https itself works.
    void fetchRefusesAnHttpsDowngrade()
    {
        KL_REQUIRE_PEER(PeerCheck::programExists(QStringLiteral("/usr/bin/openssl")), "openssl");
        QTemporaryDir dir;
        const LoopbackCertificate certificate = LoopbackCertificate::make(dir.path());
        QVERIFY(!certificate.isNull());

        // A real answer waits at the http address, so following the redirect would return "plain";
        // an empty body cannot be put down to a missing page.
        m_fake.answer("/landed", "plain");
        TlsHttpServer server(certificate);
        QVERIFY(server.isListening());
        const QByteArray location = m_fake.at("/landed").toLatin1();
        // Captures the address by value, so the handler does not depend on the local variable.
        server.answer = [location](const QByteArray &head) -> QByteArray {
            // The second word of the request line is the target: "GET /ok HTTP/1.1" gives "/ok".
            // The Content-Length of 6 is the length of "secure" and has to change with that text.
            if (head.split(' ').value(1) == "/ok")
                return "HTTP/1.1 200 OK\r\nContent-Length: 6\r\nConnection: close\r\n\r\nsecure";
            return "HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        };
        YouTubeSearchService service;
        QByteArray secure;
        QByteArray downgraded;
        {
            // Both fetches run while the test certificate is trusted. The first one succeeding
            // shows that the TLS connection works, so the empty result of the second comes from
            // the redirect and not from a failed handshake.
            TrustedCertificate trusted(certificate.certificate);
            secure = service.fetch(QUrl(server.base() + QStringLiteral("/ok")));
            downgraded = service.fetch(QUrl(server.base() + QStringLiteral("/down")));
        }
        QCOMPARE(secure, QByteArray("secure"));
        QCOMPARE(downgraded, QByteArray());
        // Shows that the refusal comes before any request: the http server was not contacted,
        // rather than its answer being thrown away.
        QVERIFY(m_fake.targets().isEmpty());
    }

    void resultsOutsideTheWebAreDropped()
    {
        // Four hits that differ in the scheme of their content address: http, file, data and ftp.
        // Only the http one may become an item, so the size of 1 and the title "Owl" settle all
        // four cases.
        m_fake.answerJson("/bing/v7.0/images/search",
                          object({{"value", QJsonArray{object({{"name", "Owl"}, {"contentUrl", m_fake.at("/owl.jpg")}}),
                                                        object({{"name", "Secret"}, {"contentUrl", "file:///etc/passwd"}}),
                                                        object({{"name", "Inline"}, {"contentUrl", "data:image/png;base64,iVBO"}}),
                                                        object({{"name", "Ftp"}, {"contentUrl", "ftp://127.0.0.1/a.png"}})}}}));
        // The refused document comes first in the answer, so this also shows that a dropped hit
        // does not end the reading of those after it.
        m_fake.answerJson("/bing/v5.0/search",
                          object({{"webPages", object({{"value", QJsonArray{object({{"name", "Local"}, {"url", "file:///home/x.pdf"}}),
                                                                            object({{"name", "Web"}, {"url", m_fake.at("/w.pdf")}})}}})}}));
        const QList<MediaDataPtr> images = BingImageSearchService().search(QStringLiteral("owl"));
        QCOMPARE(images.size(), 1);
        QCOMPARE(images.first()->title(), QStringLiteral("Owl"));
        const QList<MediaDataPtr> documents = BingDocumentSearchService().search(QStringLiteral("owl"));
        QCOMPARE(documents.size(), 1);
        QCOMPARE(documents.first()->contentUrl(), QUrl(m_fake.at("/w.pdf")));
    }

    void documentSearchSendsItsKeyAndCount()
    {
        // Two hits with the same address, the second without a name, to show that neither property
        // removes a document from the results.
        m_fake.answerJson("/bing/v5.0/search",
                          object({{"webPages",
                                   object({{"value", QJsonArray{object({{"name", "Planets"}, {"url", m_fake.at("/p.pdf")}}),
                                                                object({{"url", m_fake.at("/p.pdf")}})}}})}}));
        BingDocumentSearchService service;
        service.setResultCount(40);
        const QList<MediaDataPtr> items = service.search(QStringLiteral("solar system"));
        // The service puts "filetype:pdf" and an escaped blank in front of the encoded query.
        // Comparing the whole target also proves that the key is not part of the address; the next
        // check finds it in a header.
        QCOMPARE(m_fake.targets(), QList<QByteArray>{"/bing/v5.0/search?q=filetype:pdf%20solar%20system&count=40"});
        QVERIFY(m_fake.heads().first().contains("Ocp-Apim-Subscription-Key: 0123456789abcdef0123456789abcdef\r\n"));
        QCOMPARE(items.size(), 2);
        QVERIFY(as<DocumentData>(items.at(0)));
        QCOMPARE(items.at(0)->title(), QStringLiteral("Planets"));
        QCOMPARE(items.at(0)->contentUrl(), QUrl(m_fake.at("/p.pdf")));
        // Duplicates stay; a missing name is empty; a document has no preview.
        QCOMPARE(items.at(1)->title(), QString());
        QVERIFY(items.at(1)->thumbnailUrl().isEmpty());
        QVERIFY(!service.hasImageFilter());
    }

    void anAnswerWithoutTheExpectedMembersGivesNoItems()
    {
        // The answers have status 200, so the services have to judge the content: an error object,
        // text that is not JSON, and two objects that lack the list of results. Each case must end
        // in an empty list and not in an exception.
        m_fake.answer("/bing/v5.0/search", "{\"error\":\"quota\"}");
        m_fake.answer("/bing/v7.0/images/search", "not json");
        m_fake.answerJson("/youtube/v3/search", object({{"kind", "x"}}));
        m_fake.answerJson("/w/api.php", object({{"batchcomplete", ""}}));
        QVERIFY(BingDocumentSearchService().search(QStringLiteral("x")).isEmpty());
        QVERIFY(BingImageSearchService().search(QStringLiteral("x")).isEmpty());
        QVERIFY(YouTubeSearchService().search(QStringLiteral("x")).isEmpty());
        QVERIFY(WikipediaSearchService().search(QStringLiteral("x")).isEmpty());
    }

    void imageSearchRequest_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("imageType");
        QTest::addColumn<QString>("tail");
        // Levels 0, 1 and 2 map to Off, Moderate and Strict, and values outside that range, here 3
        // and -1, fall back to Off. An empty image type leaves the imageType parameter out
        // altogether instead of sending it without a value.
        QTest::newRow("off, photo") << 0 << "Photo" << "&safeSearch=Off&count=40&imageType=Photo";
        QTest::newRow("moderate, all") << 1 << "" << "&safeSearch=Moderate&count=40";
        QTest::newRow("strict") << 2 << "Clipart" << "&safeSearch=Strict&count=40&imageType=Clipart";
        QTest::newRow("3 is off") << 3 << "" << "&safeSearch=Off&count=40";
        QTest::newRow("-1 is off") << -1 << "" << "&safeSearch=Off&count=40";
    }

    void imageSearchRequest()
    {
        QFETCH(int, level);
        QFETCH(QString, imageType);
        QFETCH(QString, tail);
        BingImageSearchService service;
        // Read before any setter is called: a new service filters for photos until it is told
        // otherwise.
        QCOMPARE(service.imageType(), QStringLiteral("Photo"));
        service.setSafeSearch(level);
        service.setImageFilter(imageType);
        service.setResultCount(40);
        // No answer is registered, so the search gets a 404 and its result is ignored; only the
        // request it sent matters.
        service.search(QStringLiteral("owl"));
        // The market is asked from the service instead of written out, so the expected address
        // follows whatever value it reports where the test runs.
        const QString expected = QStringLiteral("/bing/v7.0/images/search?q=owl&mkt=") + BingImageSearchService::market() + tail;
        QCOMPARE(QString::fromLatin1(m_fake.targets().value(0)), expected);
        QVERIFY(m_fake.heads().first().contains("Ocp-Apim-Subscription-Key: fedcba9876543210fedcba9876543210\r\n"));
        QVERIFY(service.hasImageFilter());
    }

    void imageItemsFollowTheFilterNotTheFormat()
    {
        // The first hit has every member the service reads and the second only a name and an
        // address, so missing thumbnails and formats are covered by the same answer.
        m_fake.answerJson("/bing/v7.0/images/search",
                          object({{"value", QJsonArray{object({{"name", "Owl"},
                                                                {"contentUrl", m_fake.at("/owl.jpg")},
                                                                {"thumbnailUrl", m_fake.at("/owl-t.jpg")},
                                                                {"encodingFormat", "jpeg"}}),
                                                        object({{"name", "Bare"}, {"contentUrl", m_fake.at("/b.gif")}})}}}));
        BingImageSearchService service;
        service.setImageFilter(QStringLiteral("AnimatedGif"));
        const QList<MediaDataPtr> items = service.search(QStringLiteral("owl"));
        QCOMPARE(items.size(), 2);
        const auto owl = as<ImageData>(items.at(0));
        QVERIFY(owl);
        QCOMPARE(owl->title(), QStringLiteral("Owl"));
        QCOMPARE(owl->contentUrl(), QUrl(m_fake.at("/owl.jpg")));
        QCOMPARE(owl->thumbnailUrl(), QUrl(m_fake.at("/owl-t.jpg")));
        QCOMPARE(owl->encodingFormat(), QStringLiteral("jpeg"));
        // The format says jpeg and the item still counts as animated, because the filter set on
        // the service decides.
        QVERIFY(owl->isAnimated());
        QVERIFY(items.at(1)->thumbnailUrl().isEmpty());
        QVERIFY(as<ImageData>(items.at(1))->isAnimated());

        // The same answer is read again with another filter, so the change in isAnimated() can
        // come only from the filter.
        service.setImageFilter(QStringLiteral("Photo"));
        QVERIFY(!as<ImageData>(service.search(QStringLiteral("owl")).first())->isAnimated());
    }

    void encyclopediaOfLifeKeepsPagesWithAPicture()
    {
        // Three hits with the ids 7, 9 and 7. The repeated id has a different title, which makes
        // it visible which of the two is kept.
        m_fake.answerJson("/api/search/1.0.json",
                          object({{"results", QJsonArray{object({{"id", 7}, {"title", "Grey wolf"}, {"content", "Canis lupus"},
                                                                  {"link", m_fake.at("/pages/7")}}),
                                                          object({{"id", 9}, {"title", "Text only"}}),
                                                          object({{"id", 7}, {"title", "again"}})}}}));
        // Both pages are answered alike: the query decides nothing here, so
        // the second page shows the rule "no picture, no item" through its
        // own answer below.
        m_fake.answerJson(
            "/api/pages/1.0.json",
            object({{"dataObjects",
                     QJsonArray{object({{"mimeType", ""}, {"description", "ignored"}}),
                                object({{"mimeType", "text/html"}, {"description", "<p><i>Grey wolf</i></p> a < b"}}),
                                object({{"mimeType", "image/jpeg"}, {"description", ""},
                                        {"eolThumbnailURL", m_fake.at("/t.jpg")},
                                        {"eolMediaURL", m_fake.at("/m.jpg")}}),
                                object({{"mimeType", "image/jpeg"}, {"eolMediaURL", m_fake.at("/second.jpg")}})}}}));
        EolSearchService service;
        const QList<MediaDataPtr> items = service.search(QStringLiteral("grey wolf"));
        QCOMPARE(m_fake.targets().value(0), QByteArray("/api/search/1.0.json?q=grey%20wolf&key=eolkey&exact=false"));
        QCOMPARE(m_fake.targets().value(1),
                 QByteArray("/api/pages/1.0.json?id=7&key=eolkey&texts_per_page=1&images_per_page=1&details=true"));
        // One page request per distinct id.
        QCOMPARE(m_fake.targets().size(), 3);
        // Three hits give two items, because the second hit with id 7 is skipped. The hit with id
        // 9 gets the same page answer, so it has a picture and stays.
        QCOMPARE(items.size(), 2);
        const auto wolf = as<WebPageData>(items.at(0));
        QCOMPARE(wolf->contentType(), 2);
        // Comes from the first hit with id 7; the later "again" does not overwrite it.
        QCOMPARE(wolf->title(), QStringLiteral("Grey wolf"));
        // The picture's empty description replaced the text's: the hit's content stands in.
        QCOMPARE(wolf->summary(), QStringLiteral("Canis lupus"));
        QCOMPARE(wolf->thumbnailUrl(), QUrl(m_fake.at("/t.jpg")));
        QCOMPARE(wolf->contentUrl(), QUrl(m_fake.at("/pages/7")));
        // The page lists two pictures and the first one wins: /second.jpg appears nowhere in the
        // item.
        QCOMPARE(wolf->hiresImageUrl(), QUrl(m_fake.at("/m.jpg")));
        QVERIFY(wolf->extractUrl().isEmpty());
    }

    void encyclopediaOfLifeTextRules()
    {
        QCOMPARE(EolSearchService::stripTags(QStringLiteral("<p><i>Grey wolf</i></p>")), QStringLiteral("Grey wolf"));
        // A "<" that opens no tag is ordinary text, so a comparison in a description survives the
        // stripping.
        QCOMPARE(EolSearchService::stripTags(QStringLiteral("a < b")), QStringLiteral("a < b"));

        m_fake.answerJson("/api/search/1.0.json", object({{"results", QJsonArray{object({{"id", 3}, {"content", "c"}})}}}));
        m_fake.answerJson("/api/pages/1.0.json",
                          object({{"dataObjects", QJsonArray{object({{"mimeType", "text/html"}, {"description", "<b>x</b>"}})}}}));
        // The page has a description but no picture, and that alone is enough to drop the hit.
        QVERIFY(EolSearchService().search(QStringLiteral("x")).isEmpty());

        // The reverse order of the test above: the text now follows the picture, so its
        // description is the last one read and is kept, with its tags removed. The hit's own
        // content "c" is not needed then.
        m_fake.answerJson("/api/pages/1.0.json",
                          object({{"dataObjects",
                                   QJsonArray{object({{"mimeType", "image/jpeg"}, {"eolMediaURL", m_fake.at("/m.jpg")}}),
                                              object({{"mimeType", "text/html"}, {"description", "<b>Told</b>"}})}}}));
        const QList<MediaDataPtr> items = EolSearchService().search(QStringLiteral("x"));
        QCOMPARE(items.size(), 1);
        QCOMPARE(as<WebPageData>(items.first())->summary(), QStringLiteral("Told"));
    }

    void museumWorksWithPicturesAndLabels()
    {
        // The first work's detail link points back to the fake server, the same host as the
        // collection address, so it is the one link of this kind that may be followed.
        const QString self = m_fake.at("/api/en/collection/SK-1");
        // Five works, of which three become items. "Hidden" goes because hasImage is false
        // although it has a picture address, and "No picture" goes because it lacks that address
        // although hasImage is true; both conditions have to hold.
        m_fake.answerJson(
            "/api/en/collection",
            object({{"artObjects",
                     QJsonArray{object({{"title", "Night Watch"}, {"hasImage", true},
                                        {"webImage", object({{"url", m_fake.at("/img=s0")}})},
                                        {"links", object({{"self", self}, {"web", m_fake.at("/web/SK-1")}})}}),
                                object({{"title", "Hidden"}, {"hasImage", false},
                                        {"webImage", object({{"url", m_fake.at("/h=s0")}})}}),
                                object({{"title", "No picture"}, {"hasImage", true}}),
                                object({{"title", "Elsewhere"}, {"hasImage", true},
                                        {"webImage", object({{"url", m_fake.at("/e.jpg")}})},
                                        {"links", object({{"self", "http://localhost:1/steal"}, {"web", m_fake.at("/w")}})}}),
                                object({{"title", "Unlinked"}, {"hasImage", true},
                                        {"webImage", object({{"url", m_fake.at("/plain.jpg")}})}})}}}));
        m_fake.answerJson("/api/en/collection/SK-1",
                          object({{"artObject", object({{"label", object({{"description", "A militia company."}})}})}}));
        const QList<MediaDataPtr> items = MuseumSearchService().search(QStringLiteral("night watch"));
        // The exact list proves that one detail request was made for five works. The service adds
        // its key and the format to the link it was given, which is why the host of that link
        // matters.
        QCOMPARE(m_fake.targets(),
                 (QList<QByteArray>{"/api/en/collection?q=night%20watch&key=mus3um99&format=json&ps=50&imgonly=true",
                                    "/api/en/collection/SK-1?key=mus3um99&format=json"}));
        // A detail link on another host is not asked: the key stays here.
        QCOMPARE(items.size(), 3);
        // Skipping the detail request costs only the summary; the work itself stays in the list.
        QVERIFY(items.at(1)->title() == QStringLiteral("Elsewhere") && as<WebPageData>(items.at(1))->summary().isEmpty());
        const auto watch = as<WebPageData>(items.at(0));
        QCOMPARE(watch->contentType(), 3);
        QCOMPARE(watch->summary(), QStringLiteral("A militia company."));
        // The thumbnail is derived from the picture address by turning the ending "=s0" into
        // "=s128", while the large picture keeps the original address.
        QCOMPARE(watch->thumbnailUrl(), QUrl(m_fake.at("/img=s128")));
        QCOMPARE(watch->hiresImageUrl(), QUrl(m_fake.at("/img=s0")));
        QCOMPARE(watch->contentUrl(), QUrl(m_fake.at("/web/SK-1")));
        const auto unlinked = as<WebPageData>(items.last());
        QVERIFY(unlinked->summary().isEmpty());
        QVERIFY(unlinked->contentUrl().isEmpty());
        // An address that does not end in "=s0" cannot be resized this way, so both pictures use
        // it as it is.
        QCOMPARE(unlinked->thumbnailUrl(), unlinked->hiresImageUrl());
    }

    void spaceLibraryItems()
    {
        // The blank is deliberate input: the service has to escape it before it can ask for the
        // list of files.
        const QString assets = m_fake.at("/assets/moon walk.json");
        // Four entries, one for each case: an image, a sound, an entry whose data list is empty
        // and a video. The empty one is dropped, which leaves the three items counted below.
        m_fake.answerJson(
            "/search",
            object({{"collection",
                     object({{"items",
                              QJsonArray{object({{"href", m_fake.at("/assets/a.json")},
                                                 {"data", QJsonArray{object({{"title", "Apollo"}, {"description", "Landing"},
                                                                             {"media_type", "image"}})}},
                                                 {"links", QJsonArray{object({{"href", m_fake.at("/thumb a.jpg")}})}}}),
                                         object({{"href", m_fake.at("/assets/s.json")},
                                                 {"data", QJsonArray{object({{"title", "Sound"}, {"media_type", "audio"}})}},
                                                 {"links", QJsonArray{object({{"href", m_fake.at("/s.jpg")}})}}}),
                                         object({{"href", m_fake.at("/assets/empty.json")}, {"data", QJsonArray{}}}),
                                         object({{"href", assets},
                                                 {"data", QJsonArray{object({{"title", "Walk"}, {"media_type", "video"}})}}})}}})}}));
        // Registered under the escaped path because the fake compares the target as it arrives.
        // The root of this answer is an array of file addresses, not an object.
        m_fake.answerJson("/assets/moon%20walk.json",
                          QJsonArray{m_fake.at("/v/orig.mp4"), m_fake.at("/v/walk preview_thumb_00002.png")});
        const QList<MediaDataPtr> items = NasaSearchService().search(QStringLiteral("moon"));
        QCOMPARE(m_fake.targets().value(0), QByteArray("/search?q=moon"));
        QCOMPARE(items.size(), 3);
        const auto apollo = as<WebPageData>(items.at(0));
        QCOMPARE(apollo->contentType(), 4);
        QCOMPARE(apollo->summary(), QStringLiteral("Landing"));
        // Compared in fully encoded form, since the plain text form of a QUrl may show the escaped
        // blank as a blank again.
        QCOMPARE(apollo->thumbnailUrl().toString(QUrl::FullyEncoded), m_fake.at("/thumb%20a.jpg"));
        QCOMPARE(apollo->contentUrl(), QUrl(m_fake.at("/assets/a.json")));
        QCOMPARE(apollo->hiresImageUrl(), apollo->contentUrl());
        // The sound entry does carry a picture link, yet its item gets no preview.
        QVERIFY(items.at(1)->thumbnailUrl().isEmpty());
        // A video's preview is not in the search answer: it is picked from the file list behind
        // the entry's href, passing over the .mp4 that comes first there.
        QCOMPARE(items.at(2)->thumbnailUrl().toString(QUrl::FullyEncoded),
                 m_fake.at("/v/walk%20preview_thumb_00002.png"));

        // Replaces the list by one without a preview picture and calls the lookup directly; an
        // empty result is expected, not the address of the video.
        m_fake.answerJson("/assets/moon%20walk.json", QJsonArray{m_fake.at("/v/orig.mp4")});
        NasaSearchService service;
        QVERIFY(service.videoPreviewUrl(assets).isEmpty());
    }

    void encyclopediaArticlesWithTheirFirstPicture()
    {
        // One answer serves all three kinds of request: the search list, the
        // pages with images and the pages with image info.
        m_fake.answerJson(
            "/w/api.php",
            object({{"query",
                     object({{"search", QJsonArray{object({{"title", "Pyramid"}}), object({{"title", "Giza"}})}},
                             {"pages", object({{"-1", object({{"title", "none"}})},
                                               {"12", object({{"images", QJsonArray{object({{"title", "File:Great Pyramid.jpg"}})}}})},
                                               {"13", object({{"images", QJsonArray{object({{"title", "File:Other.jpg"}})}}})}})}})}}));
        // For each article found, the service asks for the pictures of its page and then for the
        // address of the first one. Page "-1" has no pictures and is passed over. Page "12" comes
        // next, as members are sorted by name, so its picture is used and "13" does not count.
        const QList<MediaDataPtr> items = WikipediaSearchService().search(QStringLiteral("great pyramid"));
        QCOMPARE(m_fake.targets().value(0),
                 QByteArray("/w/api.php?action=query&list=search&srsearch=great%20pyramid&format=json"));
        QCOMPARE(m_fake.targets().value(1), QByteArray("/w/api.php?action=query&titles=Pyramid&prop=images&format=json"));
        // The file title is escaped like a query, so its colon arrives as %3A and its blank as
        // %20.
        QCOMPARE(m_fake.targets().value(2),
                 QByteArray("/w/api.php?action=query&titles=File%3AGreat%20Pyramid.jpg&prop=imageinfo&iiprop=url&format=json"));
        QCOMPARE(items.size(), 2);
        const auto pyramid = as<WebPageData>(items.at(0));
        QCOMPARE(pyramid->contentType(), 0);
        QCOMPARE(pyramid->title(), QStringLiteral("Pyramid"));
        QCOMPARE(pyramid->summary(), QStringLiteral("File:Great Pyramid.jpg"));
        // The pages carry no "imageinfo": no file address, the item stays.
        QVERIFY(pyramid->contentUrl().isEmpty());
        QVERIFY(pyramid->hiresImageUrl().isEmpty());
        // The digest is taken of the file name without "File:" and with the blank turned into an
        // underscore. Hashing any other spelling would give another directory and so an address
        // that does not exist.
        const QString digest = QString::fromLatin1(
            QCryptographicHash::hash("Great_Pyramid.jpg", QCryptographicHash::Md5).toHex());
        // The path is built from the digest's first digit, its first two digits, the file name and
        // the name again behind "200px-". A digest starting with "a3" would give "/a/a3/".
        QCOMPARE(pyramid->thumbnailUrl().toString(),
                 QString(m_fake.at("/wikipedia/commons/thumb/") + digest.left(1) + "/" + digest.left(2)
                         + "/Great_Pyramid.jpg/200px-Great_Pyramid.jpg"));
        QCOMPARE(pyramid->extractUrl(),
                 m_fake.at("/w/api.php?format=json&action=query&prop=extracts&exintro=&explaintext=&titles=Pyramid"));
        // Both share the same first picture, so the same addresses.
        QCOMPARE(items.at(1)->thumbnailUrl(), pyramid->thumbnailUrl());
    }

    void encyclopediaArticleRules()
    {
        WikipediaSearchService service;
        // Computes the expected digest from the finished name, so the test checks how the service
        // rewrites a title and not just that it is consistent with itself.
        const auto hashed = [](const QByteArray &name) {
            return QString::fromLatin1(QCryptographicHash::hash(name, QCryptographicHash::Md5).toHex());
        };
        // A title without the "File:" prefix is accepted as well; only its blank is replaced.
        const QString plain = service.commonsThumbnailUrl(QStringLiteral("Moon map.png"));
        QVERIFY(plain.endsWith("/" + hashed("Moon_map.png").left(2) + "/Moon_map.png/200px-Moon_map.png"));
        // "File:" is taken out wherever it stands, not only at the start: "A File:B.png" becomes
        // "A B.png" and then "A_B.png".
        const QString middle = service.commonsThumbnailUrl(QStringLiteral("A File:B.png"));
        QVERIFY(middle.endsWith("/A_B.png/200px-A_B.png"));

        m_fake.answerJson("/w/api.php",
                          object({{"query", object({{"search", QJsonArray{object({{"title", "Bare"}})}},
                                                    {"pages", object({{"5", object({{"images", QJsonArray{}}})}})}})}}));
        // An article whose page lists no pictures gives no item, unlike one whose picture merely
        // has no known address.
        QVERIFY(service.search(QStringLiteral("bare")).isEmpty());
        QVERIFY(service.imageFileUrl(QString()).isEmpty());

        m_fake.answerJson("/w/api.php",
                          object({{"query", object({{"pages", object({{"1", object({{"imageinfo", QJsonArray{object(
                                                                                           {{"url", "https://m.example/f.jpg"}})}}})}})}})}}));
        // The address is returned just as the answer gives it, whichever page id it is filed
        // under.
        QCOMPARE(service.imageFileUrl(QStringLiteral("File:F.jpg")), QStringLiteral("https://m.example/f.jpg"));
    }

    void videoSearchAsksForFiftyInAnswerOrder()
    {
        // Builds one search hit; the thumbnails are passed in so that a hit without any can be
        // made too.
        const auto video = [](const char *id, const char *title, const QJsonValue &thumbnails) {
            return object({{"id", object({{"videoId", id}})},
                           {"snippet", object({{"title", title}, {"thumbnails", thumbnails}})}});
        };
        // A complete hit, the same id again without a preview, and a hit without an id. All three
        // have to come out in this order, since this service neither removes duplicates nor drops
        // incomplete hits.
        m_fake.answerJson("/youtube/v3/search",
                          object({{"items", QJsonArray{video("v1", "First", object({{"medium", object({{"url", m_fake.at("/1.jpg")}})}})),
                                                       video("v1", "First", QJsonObject()),
                                                       object({{"snippet", object({{"title", "No id"}})}})}}}));
        YouTubeSearchService service;
        // Set to 5 to show that it has no effect on the request, which still asks for
        // maxResults=50.
        service.setResultCount(5);
        const QList<MediaDataPtr> items = service.search(QStringLiteral("volcano"));
        QCOMPARE(m_fake.targets(),
                 QList<QByteArray>{"/youtube/v3/search?part=snippet&type=video&q=volcano&key=video-key&videoEmbeddable=true&maxResults=50"});
        QCOMPARE(items.size(), 3);
        const auto first = as<VideoData>(items.at(0));
        QCOMPARE(first->videoId(), QStringLiteral("v1"));
        QCOMPARE(first->title(), QStringLiteral("First"));
        QCOMPARE(first->thumbnailUrl(), QUrl(m_fake.at("/1.jpg")));
        QVERIFY(first->contentUrl().isEmpty());
        QVERIFY(items.at(1)->thumbnailUrl().isEmpty());
        QVERIFY(as<VideoData>(items.at(2))->videoId().isEmpty());
    }

    void theDefaultServicesFollowTheSwitches()
    {
        SearchProviders all;
        all.bingDocuments = all.bingImages = all.eol = all.nasa = all.museum = all.wikipedia = all.youtube = true;
        // The second argument is the safe search level and the sixth the image type; both are
        // expected to reach the Bing image service below.
        OnlineSearchWorker worker(QStringLiteral("owl"), 2, 120, 90, &all, QStringLiteral("Clipart"), QString());
        QList<SearchService *> services = makeOnlineSearchServices(worker);
        QStringList names;
        for (SearchService *service : services)
            names.append(service->name());
        // The order is fixed by makeOnlineSearchServices(), not by the order of the switches, and
        // the lookups by position below rely on it.
        QCOMPARE(names, (QStringList{"Bing Images", "Bing Documents", "YouTube", "Rijksmuseum", "Wikipedia",
                                     "Encyclopedia of Life", "NASA"}));
        // The cast is unchecked, so it depends on the comparison above having proved that the
        // first service is Bing Images.
        auto *images = static_cast<BingImageSearchService *>(services.at(0));
        // The Bing services are set to 40 results while YouTube keeps its 50.
        QCOMPARE(images->resultCount(), 40);
        QCOMPARE(images->safeSearch(), 2);
        QCOMPARE(images->imageType(), QStringLiteral("Clipart"));
        QCOMPARE(services.at(1)->resultCount(), 40);
        QCOMPARE(services.at(2)->resultCount(), 50);
        // The caller owns the services in the returned list.
        qDeleteAll(services);

        // Unconfigured providers are left out, as are switched-off ones.
        SearchEndpoints partly = endpoints();
        // A fresh SearchEndpoints holds the default address, which counts as not configured, so
        // YouTube has to be missing although its switch is on.
        partly.youtubeUrl = SearchEndpoints().youtubeUrl;
        SearchEndpoints::setCurrent(partly);
        // Switches not set here keep their defaults, and the single service expected below depends
        // on those being off.
        SearchProviders some;
        some.bingImages = false;
        some.museum = true;
        some.youtube = true;
        OnlineSearchWorker fewer(QStringLiteral("owl"), 0, 120, 90, &some, QString(), QString());
        services = makeOnlineSearchServices(fewer);
        QCOMPARE(services.size(), 1);
        QCOMPARE(services.first()->name(), QStringLiteral("Rijksmuseum"));
        qDeleteAll(services);
    }

    void aRunDeliversItemsWithTheirPreviews()
    {
        m_fake.answer("/thumb.png", pngBytes(Qt::blue), "200 OK", "Content-Type: image/png\r\n");
        m_fake.answerJson("/youtube/v3/search",
                          object({{"items", QJsonArray{object({{"id", object({{"videoId", "v9"}})},
                                                               {"snippet", object({{"title", "Volcano"},
                                                                                   {"thumbnails", object({{"medium", object({{"url", m_fake.at("/thumb.png")}})}})}})}})}}}));
        // No answer is registered for this picture, so its download ends in a 404 and the item has
        // to fall back to an icon.
        m_fake.answerJson("/api/en/collection",
                          object({{"artObjects", QJsonArray{object({{"title", "Vesuvius"}, {"hasImage", true},
                                                                    {"webImage", object({{"url", m_fake.at("/missing=s0")}})}})}}}));
        SearchProviders on;
        on.bingImages = false;
        on.youtube = true;
        on.museum = true;
        // Created without a parent because moveToThread() refuses objects that have one; the test
        // therefore has to delete it itself.
        auto *worker = new OnlineSearchWorker(QStringLiteral("volcano"), 0, 120, 90, &on, QString(), QString());
        QThread thread;
        worker->moveToThread(&thread);
        QStringList events;
        QList<MediaDataPtr> items;
        // With this as the context object the lambdas run in the test's thread, delivered by its
        // event loop, so events and items are touched by one thread only. It also means that
        // nothing is recorded until the wait below runs that loop.
        connect(worker, &OnlineSearchWorker::provider, this, [&events](const QString &name, bool) { events << name; });
        connect(worker, &OnlineSearchWorker::resultReady, this, [&](const QString &name, MediaDataPtr item) {
            events << name + QStringLiteral(": ") + item->title();
            items << item;
        });
        connect(worker, &OnlineSearchWorker::finished, this, [&events] { events << QStringLiteral("finished"); });
        thread.start();
        // The worker lives in the other thread, so the call is queued and search() runs there, not
        // here.
        QMetaObject::invokeMethod(worker, &OnlineSearchWorker::search);
        QTRY_VERIFY_WITH_TIMEOUT(events.contains(QStringLiteral("finished")), 20000);
        // Both providers are announced before the first item, the items follow in the order of the
        // services, and finished comes last. Being an exact list, it also rules out repeated
        // items.
        QCOMPARE(events, (QStringList{"YouTube", "Rijksmuseum", "YouTube: Volcano", "Rijksmuseum: Vesuvius", "finished"}));
        // The video's preview was fetched and kept; the museum's is missing,
        // so its row shows the museum icon.
        QCOMPARE(items.at(0)->icon().pixmap(4, 4).toImage().pixelColor(1, 1), QColor(Qt::blue));
        // The cache is keyed by the address of the preview as text.
        QVERIFY(ThumbnailCache().contains(m_fake.at("/thumb.png")));
        // Remembered before icon() is called, so that a download started by the view's side would
        // show as a higher count afterwards.
        const int asked = m_fake.targets().size();
        QCOMPARE(items.at(1)->icon().cacheKey(), defaultMuseumIcon->cacheKey());
        // The worker looked for it: the view does not ask again.
        QVERIFY(items.at(1)->pictureTried());
        QCOMPARE(m_fake.targets().size(), asked);
        // Queued while the thread's event loop is still there, so the worker is destroyed in its
        // own thread. The wait() is required because destroying a QThread that is still running
        // aborts the program.
        worker->deleteLater();
        thread.quit();
        thread.wait();
    }

    void endpointsFromTheDeploymentFile()
    {
        // One member for each rule: an address with a trailing slash, one that is not a web
        // address, a key with blanks around it and an address of the wrong JSON type. The slash is
        // removed because paths beginning with "/" are appended to the address; the unusable
        // values leave the default in place.
        const SearchEndpoints read = SearchEndpoints::fromJson(
            object({{"nasaUrl", "https://images.example.org/"}, {"museumUrl", "file:///etc"},
                    {"youtubeKey", " AIzaKey "}, {"eolUrl", 7}}));
        QCOMPARE(read.nasaUrl, QStringLiteral("https://images.example.org"));
        QCOMPARE(read.museumUrl, SearchEndpoints().museumUrl);
        QCOMPARE(read.eolUrl, SearchEndpoints().eolUrl);
        QCOMPARE(read.youtubeKey, QStringLiteral("AIzaKey"));
        QVERIFY(SearchEndpoints::isConfigured(read.nasaUrl));
        // The rejected address left the default behind, and a default does not count as
        // configured, so a bad entry turns its provider off.
        QVERIFY(!SearchEndpoints::isConfigured(read.museumUrl));
    }

    void itemKindsAndTheirFallbackIcons()
    {
        DocumentData document(QUrl(m_fake.at("/d.pdf")), QStringLiteral("Doc"));
        QCOMPARE(document.icon().cacheKey(), filePdfIcon->cacheKey());
        // A document has no preview, so asking for its icon must not cause a request.
        QVERIFY(m_fake.targets().isEmpty());

        // Pairs each content type with its icon. The 9 stands for a type that is not known and
        // falls back to the Wikipedia icon, like 0. The pointers are borrowed from the shared
        // icons, which keep ownership.
        const QList<QPair<int, QIcon *>> sources{{0, defaultWikiIcon.get()}, {1, defaultRssIcon.get()},
                                                 {2, defaultEolIcon.get()},  {3, defaultMuseumIcon.get()},
                                                 {4, defaultNasaIcon.get()}, {9, defaultWikiIcon.get()}};
        for (const auto &source : sources) {
            WebPageData page(source.first, "t", "s", QUrl(), QUrl(), QUrl(), QString());
            QCOMPARE(page.icon().cacheKey(), source.second->cacheKey());
        }
        ImageData image(QUrl(), QUrl(), QStringLiteral("i"), QString(), false);
        QCOMPARE(image.icon().cacheKey(), defaultOnedriveThumbnailIcon->cacheKey());
    }

    void previewsDownloadThroughRedirectsIntoTheCache()
    {
        const QByteArray png = pngBytes(Qt::green);
        m_fake.answer("/pic.png", png, "200 OK", "Content-Type: image/png\r\n");
        // /r1 leads to the picture and every later one to its predecessor, so the number in the
        // path is the number of redirects: /r3 takes three and arrives, /r4 would need four.
        for (int i = 1; i <= 4; ++i)
            m_fake.answer("/r" + QByteArray::number(i), "", "302 Found",
                          "Location: " + m_fake.base().toLatin1() + (i == 1 ? QByteArray("/pic.png") : QByteArray("/r" + QByteArray::number(i - 1))) + "\r\n");
        m_fake.answer("/error", "<html>gone</html>", "404 Not Found", "Content-Type: text/html\r\n");

        const QString three = m_fake.at("/r3");
        ImageData redirected(QUrl(), QUrl(three), QStringLiteral("r"), QString(), false);
        // Returns only when the download is over, so the icon can be checked on the next line
        // without waiting.
        redirected.loadIcon();
        QCOMPARE(redirected.icon().pixmap(4, 4).toImage().pixelColor(1, 1), QColor(Qt::green));
        // The picture is stored under the address that was asked for, /r3, and not under the one
        // it finally came from. A later lookup knows only the former.
        QCOMPARE(ThumbnailCache().getImage(three, QString()).pixelColor(1, 1), QColor(Qt::green));

        const QString four = m_fake.at("/r4");
        // The first of the three addresses is the preview, and content type 3 makes the museum
        // icon the expected fallback.
        WebPageData tooFar(3, "t", "s", QUrl(four), QUrl(), QUrl(), QString());
        tooFar.loadIcon();
        QCOMPARE(tooFar.icon().cacheKey(), defaultMuseumIcon->cacheKey());
        // A failed download leaves no entry, so the cache cannot later pass off a failure as a
        // picture.
        QVERIFY(!ThumbnailCache().contains(four));

        const QString error = m_fake.at("/error");
        VideoData broken(QStringLiteral("v"), QStringLiteral("t"), QUrl(error));
        // Empties the record so that only requests for this item are counted below; the answer for
        // /error goes with it and is registered again.
        m_fake.reset();
        m_fake.answer("/error", "<html>gone</html>", "404 Not Found", "Content-Type: text/html\r\n");
        broken.loadIcon();
        QCOMPARE(broken.icon().cacheKey(), defaultOnedriveThumbnailIcon->cacheKey());
        QVERIFY(!ThumbnailCache().contains(error));
        // A failing preview is tried again by every load (the worker's), but
        // a view's icon() never downloads.
        broken.loadIcon();
        // Two loads, two requests: a failure is not remembered as far as loadIcon() is concerned.
        QCOMPARE(m_fake.targets().size(), 2);
        broken.icon();
        QCOMPARE(m_fake.targets().size(), 2);
    }
};

// The icons and pixmaps used here need a GUI application object, which this main() creates before
// the first test runs.
QTEST_MAIN(TestSearchServices)
#include "TestSearchServices.moc"
