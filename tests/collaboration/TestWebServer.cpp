// The phone web server: routing, the PIN login, static files of the www folder,
// the offered-item list and items, uploads into the Received folder, and one
// round over real HTTP on 127.0.0.1.

#include "collaboration/MobileCollabSharedFile.h"
#include "collaboration/MobileCollaboration.h"
#include "collaboration/RtspServer.h"
#include "collaboration/WebServer.h"
#include "tests/PeerCheck.h"
#include "tests/TestFolders.h"

#include <QBuffer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHttpMultiPart>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray pngBytes()
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class TestWebServer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void routesForStrangersAndMethods_data();
    void routesForStrangersAndMethods();
    void loginNeedsTheExactPin();
    void repeatedWrongPinsLockTheAddress();
    void twoLoginsFromOneAddressAndLogout();
    void localipCountsOnlyForThePeerItself();
    void staticFilesStayInsideWww_data();
    void staticFilesStayInsideWww();
    void itemListsAndItems();
    void itemFromADeletedFileIsNotFound();
    void uploadsAreStoredWithCounters();
    void uploadsAreRefusedWhileTheBoardTakesNoFiles();
    void screenPictureIsReusedFor100Ms();
    void realHttpRoundTrip();
    void phonePagesRunInChromium();
    void firstRequestStartsTheRtspStream();

private:
    WebServer::Response get(const QString &pathAndQuery, const QByteArray &method = "GET",
                            const QString &peer = QStringLiteral("10.0.0.5"));
    MobileCollabClientPtr logIn(const QString &name, const QString &peer = QStringLiteral("10.0.0.5"));
    QByteArray multipart(const QList<QPair<QString, QByteArray>> &files, QByteArray *contentType);

    QTemporaryDir m_dir;
    QString m_www;
    QString m_received;
    MobileCollaboration *m_service = nullptr;
    std::unique_ptr<WebServer> m_server;
    qint64 m_now = 1000000;
};

void TestWebServer::init()
{
    MobileCollaboration::startService();
    m_service = MobileCollaboration::instance();
    QVERIFY(m_service);
    m_www = m_dir.filePath(QStringLiteral("www"));
    m_received = m_dir.filePath(QStringLiteral("Received/"));
    writeFile(m_www + QStringLiteral("/mc.html"), "<html>board</html>");
    writeFile(m_www + QStringLiteral("/mc.css"), "body{}");
    writeFile(m_www + QStringLiteral("/mclogin.html"), "<p>[[HOST]]:[[PORT]]</p>");
    writeFile(m_dir.filePath(QStringLiteral("secret.txt")), "secret");
    writeFile(m_dir.filePath(QStringLiteral("www2/other.html")), "other");
    m_server = std::make_unique<WebServer>(m_service);
    m_server->setWwwPath(m_www);
    m_server->setReceivedPath(m_received);
    m_server->setTimeSource([this] { return m_now; });
    m_server->setStreamPort(0);
    // Queued, as from the worker thread to the service.
    connect(m_server.get(), &WebServer::clientAuthorized, m_service, &MobileCollaboration::addClient, Qt::QueuedConnection);
    connect(m_server.get(), &WebServer::clientLoggedOut, m_service, &MobileCollaboration::removeClient, Qt::QueuedConnection);
}

void TestWebServer::cleanup()
{
    m_server.reset();
    MobileCollaboration::stopService();
    MobileCollaboration::setAcceptsFiles(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QDir(m_dir.path()).removeRecursively();
    QDir().mkpath(m_dir.path());
}

WebServer::Response TestWebServer::get(const QString &pathAndQuery, const QByteArray &method, const QString &peer)
{
    WebServer::Request request;
    request.method = method;
    request.url = QStringLiteral("http://10.0.0.1:8080") + pathAndQuery;
    request.peerAddress = peer;
    return m_server->handleRequest(request);
}

MobileCollabClientPtr TestWebServer::logIn(const QString &name, const QString &peer)
{
    QSignalSpy authorized(m_server.get(), &WebServer::clientAuthorized);
    const WebServer::Response response =
        get(QStringLiteral("/kmc/?action=login&username=%1&password=%2").arg(name).arg(m_service->pin()), "POST", peer);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    if (response.status != 200 || authorized.size() != 1)
        return nullptr;
    return authorized.first().first().value<MobileCollabClientPtr>();
}

void TestWebServer::routesForStrangersAndMethods_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<int>("status");
    QTest::newRow("post to the root") << "/" << QByteArray("POST") << 401;
    QTest::newRow("put") << "/" << QByteArray("PUT") << 405;
    QTest::newRow("style sheet") << "/mc.css" << QByteArray("GET") << 200;
    QTest::newRow("style sheet with a query") << "/mc.css?v=2" << QByteArray("GET") << 401;
    QTest::newRow("phone page") << "/mc.html" << QByteArray("GET") << 401;
    QTest::newRow("control page") << "/cp.html" << QByteArray("GET") << 404;
    QTest::newRow("page=mc") << "/?page=mc" << QByteArray("GET") << 404;
    QTest::newRow("mouse") << "/kmc/?action=mouse" << QByteArray("GET") << 404;
    QTest::newRow("upload form without action") << "/?s=b" << QByteArray("POST") << 404;
    QTest::newRow("items") << "/temp/" << QByteArray("GET") << 401;
    QTest::newRow("screen") << "/kmc/?action=getScreenCapture" << QByteArray("GET") << 401;
}

void TestWebServer::routesForStrangersAndMethods()
{
    QFETCH(QString, url);
    QFETCH(QByteArray, method);
    QFETCH(int, status);
    const WebServer::Response response = get(url, method);
    QCOMPARE(response.status, status);
    if (status == 401) {
        QCOMPARE(response.contentType, QByteArray("text/html"));
        QVERIFY(response.body.startsWith("<p>"));
        QVERIFY(!response.body.contains("[[HOST]]"));
        QVERIFY(!response.body.contains("[[PORT]]"));
    }
}

void TestWebServer::loginNeedsTheExactPin()
{
    const QString pin = QString::number(m_service->pin());
    QVERIFY(m_service->pin() >= 1000 && m_service->pin() <= 9999);
    QSignalSpy authorized(m_server.get(), &WebServer::clientAuthorized);
    QCOMPARE(get(QStringLiteral("/?action=login&username=a&password=%1").arg(pin + QStringLiteral("7"))).status, 401);
    QCOMPARE(get(QStringLiteral("/?action=login&username=a&password=1&x=%1").arg(pin)).status, 401);
    QCOMPARE(authorized.size(), 0);

    const WebServer::Response ok = get(QStringLiteral("/?action=login&username=Ann%20B&password=%1").arg(pin));
    QCOMPARE(ok.status, 200);
    QCOMPARE(ok.body, QByteArray(R"({"site":"/mc.html"})"));
    QCOMPARE(authorized.size(), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    const auto client = authorized.first().first().value<MobileCollabClientPtr>();
    QCOMPARE(client->name, QStringLiteral("Ann B"));
    QCOMPARE(client->address, QStringLiteral("10.0.0.5"));
    // Now the phone page is served; the root gives mc.html.
    QCOMPARE(get(QStringLiteral("/")).body, QByteArray("<html>board</html>"));
    QCOMPARE(get(QStringLiteral("/mc.html")).status, 200);
    // Another address is still a stranger.
    QCOMPARE(get(QStringLiteral("/mc.html"), "GET", QStringLiteral("10.0.0.6")).status, 401);
}

void TestWebServer::repeatedWrongPinsLockTheAddress()
{
    const int wrong = m_service->pin() == 1000 ? 1001 : 1000;
    for (int i = 0; i < WebServer::maxFailedLogins; ++i)
        QCOMPARE(get(QStringLiteral("/?action=login&username=a&password=%1").arg(wrong)).status, 401);
    // Locked: even the right PIN is not looked at, but another address may log in.
    QVERIFY(!logIn(QStringLiteral("a")));
    QVERIFY(logIn(QStringLiteral("b"), QStringLiteral("10.0.0.7")));
    m_now += WebServer::loginLockMs + 1;
    QVERIFY(logIn(QStringLiteral("a")));
}

void TestWebServer::twoLoginsFromOneAddressAndLogout()
{
    // Both logins arrive before the service has listed the first.
    QSignalSpy authorized(m_server.get(), &WebServer::clientAuthorized);
    const QString login = QStringLiteral("/?action=login&username=u&password=%1").arg(m_service->pin());
    QCOMPARE(get(login).status, 200);
    QCOMPARE(get(login).status, 200);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    QCOMPARE(m_service->clients().size(), 2);
    const auto second = authorized.at(1).first().value<MobileCollabClientPtr>();
    QSignalSpy removed(m_service, &MobileCollaboration::clientRemoved);
    QCOMPARE(get(QStringLiteral("/kmc/?action=logout")).status, 200);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    QCOMPARE(removed.size(), 1);
    QCOMPARE(m_service->clients(), QList<MobileCollabClientPtr>{second});
}

void TestWebServer::localipCountsOnlyForThePeerItself()
{
    const QString pin = QString::number(m_service->pin());
    QSignalSpy authorized(m_server.get(), &WebServer::clientAuthorized);
    get(QStringLiteral("/?action=login&username=a&password=%1&localip=10.0.0.5:8081").arg(pin));
    get(QStringLiteral("/?action=login&username=b&password=%1&localip=10.0.0.99:8081").arg(pin));
    QCOMPARE(authorized.size(), 2);
    QCOMPARE(authorized.at(0).first().value<MobileCollabClientPtr>()->address, QStringLiteral("10.0.0.5:8081"));
    QCOMPARE(authorized.at(1).first().value<MobileCollabClientPtr>()->address, QStringLiteral("10.0.0.5"));
}

void TestWebServer::staticFilesStayInsideWww_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("status");
    QTest::newRow("inside") << "/mc.css" << 200;
    QTest::newRow("dot-dot to a file outside") << "/../secret.txt?x=1.css" << 403;
    QTest::newRow("sibling folder starting with www") << "/../www2/other.html" << 403;
    QTest::newRow("missing before the folder test") << "/../nothing.html" << 404;
}

void TestWebServer::staticFilesStayInsideWww()
{
    QFETCH(QString, url);
    QFETCH(int, status);
    QVERIFY(logIn(QStringLiteral("a")));
    WebServer::Request request;
    request.method = "GET";
    // The path goes as the server gets it: decoded, dot-dot segments kept.
    request.url = QStringLiteral("http://10.0.0.1:8080") + url;
    request.peerAddress = QStringLiteral("10.0.0.5");
    QCOMPARE(m_server->handleRequest(request).status, status);
}

void TestWebServer::itemListsAndItems()
{
    // Loopback peers: the notifications of the offers go to closed ports here.
    const QString peerA = QStringLiteral("127.0.0.2");
    const QString peerB = QStringLiteral("127.0.0.3");
    const auto a = logIn(QStringLiteral("a"), peerA);
    const auto b = logIn(QStringLiteral("b"), peerB);
    QVERIFY(a && b);
    QCOMPARE(get(QStringLiteral("/temp/"), "GET", peerA).body, QByteArray());
    QCOMPARE(get(QStringLiteral("/temp/"), "GET", peerA).status, 200);

    auto first = std::make_shared<MobileCollabSharedFile>(pngBytes());
    auto second = std::make_shared<MobileCollabSharedFile>(QByteArray("plain words"));
    auto own = std::make_shared<MobileCollabSharedFile>(QByteArray("%PDF-1.4 own"));
    m_service->sendToAllClients(first);
    m_service->sendToAllClients(second);
    m_service->sendToClients(own, QList<MobileCollabClientPtr>{a});

    WebServer::Response answer = get(QStringLiteral("/temp/"), "GET", peerA);
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.contentType, QByteArray("text/html"));
    QCOMPARE(QString::fromUtf8(answer.body),
             QStringList({first->fileName(), second->fileName(), own->fileName()}).join(QLatin1Char('~')));
    QCOMPARE(QString::fromUtf8(get(QStringLiteral("/temp/"), "GET", peerB).body),
             first->fileName() + QLatin1Char('~') + second->fileName());

    QVERIFY(first->fileName().startsWith(QLatin1String("SendToClient")));
    QVERIFY(first->fileName().endsWith(QLatin1String(".png")));
    QCOMPARE(first->id().size(), 32);
    answer = get(QStringLiteral("/temp/") + first->fileName(), "GET", peerA);
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.contentType, QByteArray("image/png"));
    QCOMPARE(answer.body, pngBytes());
    QCOMPARE(get(QStringLiteral("/temp/") + own->fileName() + QStringLiteral("&t=5"), "GET", peerA).body,
             QByteArray("%PDF-1.4 own"));
    QCOMPARE(get(QStringLiteral("/temp/") + own->fileName(), "GET", peerB).status, 404);
    QCOMPARE(get(QStringLiteral("/temp/") + own->fileName() + QStringLiteral("?x=1"), "GET", peerA).status, 404);

    // Removing a client drops its own items; those for all stay.
    m_service->removeClient(a);
    QCOMPARE(m_service->sharedFiles(a).size(), 2);
    QCOMPARE(m_service->sharedFiles(b).size(), 2);
    QCOMPARE(get(QStringLiteral("/temp/"), "GET", peerA).status, 401);
}

void TestWebServer::itemFromADeletedFileIsNotFound()
{
    const QString peer = QStringLiteral("127.0.0.2");
    const auto a = logIn(QStringLiteral("a"), peer);
    QVERIFY(a);
    const QString path = m_dir.filePath(QStringLiteral("movie.txt"));
    writeFile(path, "frames");
    auto item = std::make_shared<MobileCollabSharedFile>(MobileCollabSharedFile::fromFile(path));
    QCOMPARE(item->mimeType(), QStringLiteral("text/plain"));
    QVERIFY(item->fileName().endsWith(QLatin1String(".txt")));
    m_service->sendToClients(item, QList<MobileCollabClientPtr>{a});
    const QString url = QStringLiteral("/temp/") + item->fileName();
    QCOMPARE(get(url, "GET", peer).body, QByteArray("frames"));
    QFile::remove(path);
    QCOMPARE(get(url, "GET", peer).status, 404);
}

QByteArray TestWebServer::multipart(const QList<QPair<QString, QByteArray>> &files, QByteArray *contentType)
{
    const QByteArray boundary = "----kelpaBoundary7MA4YWxk";
    *contentType = "multipart/form-data; boundary=" + boundary;
    QByteArray body;
    int index = 0;
    for (const auto &file : files) {
        body += "--" + boundary + "\r\n";
        body += "Content-Disposition: form-data; name=\"file" + QByteArray::number(index++) + "\"; filename=\""
            + file.first.toUtf8() + "\"\r\n";
        body += "Content-Type: application/octet-stream\r\n\r\n";
        body += file.second + "\r\n";
    }
    body += "--" + boundary + "--\r\n";
    return body;
}

void TestWebServer::uploadsAreStoredWithCounters()
{
    MobileCollaboration::setAcceptsFiles(true);
    QVERIFY(logIn(QStringLiteral("Tab")));
    QSignalSpy received(m_server.get(), &WebServer::fileReceived);
    WebServer::Request request;
    request.method = "POST";
    request.url = QStringLiteral("http://10.0.0.1:8080/?s=b&action=fileUpload");
    request.peerAddress = QStringLiteral("10.0.0.5");
    QByteArray type;
    request.body = multipart({{QStringLiteral("photo.png"), pngBytes()},
                              {QStringLiteral("../x.png"), pngBytes()},
                              {QString(), pngBytes()},
                              {QStringLiteral("empty.png"), QByteArray()}},
                             &type);
    request.headers.insert("Content-Type", type);
    request.headers.insert("Host", "10.0.0.1:8080");
    QCOMPARE(m_server->handleRequest(request).status, 200);
    QCOMPARE(m_server->handleRequest(request).status, 200);
    const QStringList expected = {m_received + QStringLiteral("photo.png1.png"), m_received + QStringLiteral("x.png1.png"),
                                  m_received + QStringLiteral("Tab1.png"), m_received + QStringLiteral("photo.png2.png"),
                                  m_received + QStringLiteral("x.png2.png"), m_received + QStringLiteral("Tab2.png")};
    QCOMPARE(received.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(received.at(i).first().toString(), expected.at(i));
        QFile file(expected.at(i));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), pngBytes());
    }
    QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("x.png1.png"))));

    // A stranger's upload is answered but stored nowhere.
    request.peerAddress = QStringLiteral("10.0.0.9");
    QCOMPARE(m_server->handleRequest(request).status, 200);
    QCOMPARE(received.size(), expected.size());
}

void TestWebServer::uploadsAreRefusedWhileTheBoardTakesNoFiles()
{
    QVERIFY(logIn(QStringLiteral("Tab")));
    QSignalSpy received(m_server.get(), &WebServer::fileReceived);
    WebServer::Request request;
    request.method = "POST";
    request.url = QStringLiteral("http://10.0.0.1:8080/?s=b&action=fileUpload");
    request.peerAddress = QStringLiteral("10.0.0.5");
    QByteArray type;
    request.body = multipart({{QStringLiteral("photo.png"), pngBytes()}}, &type);
    request.headers.insert("Content-Type", type);
    QCOMPARE(m_server->handleRequest(request).status, 403);
    QCOMPARE(received.size(), 0);
    QVERIFY(!QFileInfo::exists(m_received));
}

void TestWebServer::screenPictureIsReusedFor100Ms()
{
    QVERIFY(logIn(QStringLiteral("a")));
    const WebServer::Response first = get(QStringLiteral("/kmc/?action=getScreenCapture"));
    QCOMPARE(first.status, 200);
    QCOMPARE(first.contentType, QByteArray("image/jpeg"));
    QVERIFY(first.body.startsWith("\xFF\xD8"));
    m_now += 50;
    QCOMPARE(get(QStringLiteral("/kmc/?action=getScreenCapture")).body, first.body);
    m_now += 100;
    // A fresh grab: the same screen may give the same bytes, so watch the grab itself.
    QVERIFY(get(QStringLiteral("/kmc/?action=getScreenCapture")).body.startsWith("\xFF\xD8"));
}

void TestWebServer::realHttpRoundTrip()
{
    WebServer server(m_service);
    server.setStreamPort(0);
    server.setWwwPath(m_www);
    server.setReceivedPath(m_received);
    server.setListenAddress(QStringLiteral("127.0.0.1"));
    // Queued, as from the worker thread: the login is known once the loop ran.
    connect(&server, &WebServer::clientAuthorized, m_service, &MobileCollaboration::addClient, Qt::QueuedConnection);
    server.startServer();
    // The service's own server, started on its thread, may publish its address
    // later; this one is reached through its own port.
    QVERIFY(server.listeningPort() > 0);
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.listeningPort());

    QNetworkAccessManager network;
    auto run = [&network](QNetworkReply *reply) {
        QEventLoop loop;
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        reply->deleteLater();
        return reply;
    };
    QNetworkReply *page = run(network.get(QNetworkRequest(QUrl(base + QStringLiteral("/")))));
    QCOMPARE(page->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 401);
    const QByteArray loginPage = page->readAll();
    QVERIFY(loginPage.startsWith("<p>"));
    QVERIFY(!loginPage.contains("[[PORT]]"));

    QNetworkRequest loginRequest(QUrl(base + QStringLiteral("/kmc/?action=login&username=Kim&password=%1").arg(m_service->pin())));
    loginRequest.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/plain"));
    QNetworkReply *login = run(network.post(loginRequest, QByteArray()));
    QCOMPARE(login->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    QCOMPARE(login->header(QNetworkRequest::ContentTypeHeader).toString(), QStringLiteral("application/json"));
    QTRY_COMPARE(m_service->clients().size(), 1);

    MobileCollaboration::setAcceptsFiles(true);
    auto *parts = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"f\"; filename=\"pic.png\""));
    part.setBody(pngBytes());
    parts->append(part);
    QSignalSpy received(&server, &WebServer::fileReceived);
    QNetworkReply *upload = run(network.post(QNetworkRequest(QUrl(base + QStringLiteral("/?s=b&action=fileUpload"))), parts));
    parts->setParent(upload);
    QCOMPARE(upload->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    QCOMPARE(received.size(), 1);
    QFile stored(m_received + QStringLiteral("pic.png1.png"));
    QVERIFY(stored.open(QIODevice::ReadOnly));
    QCOMPARE(stored.readAll(), pngBytes());

    QElapsedTimer stopping;
    stopping.start();
    server.stopServer();
    QVERIFY2(stopping.elapsed() < 1500, "civetweb is woken up to stop");
}

void TestWebServer::phonePagesRunInChromium()
{
    const QString chromium = QStringLiteral("/usr/bin/chromium");
    KL_REQUIRE_PEER(PeerCheck::programExists(chromium), "Debian's chromium is not installed");
    // The phone pages delivered beside the programs.
    WebServer server(m_service);
    server.setStreamPort(0);
    server.setWwwPath(TestFolders::program(QStringLiteral("www")));
    server.setListenAddress(QStringLiteral("127.0.0.1"));
    connect(&server, &WebServer::clientAuthorized, m_service, &MobileCollaboration::addClient, Qt::QueuedConnection);
    server.startServer();
    QVERIFY(server.listeningPort() > 0);
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.listeningPort());

    auto dumpDom = [&](const QString &url) {
        QProcess browser;
        browser.start(chromium, {QStringLiteral("--headless=new"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                                 QStringLiteral("--user-data-dir=") + m_dir.filePath(QStringLiteral("chromium")),
                                 QStringLiteral("--virtual-time-budget=3000"), QStringLiteral("--dump-dom"), url});
        QEventLoop loop;
        connect(&browser, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), &loop, &QEventLoop::quit);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
        return QString::fromUtf8(browser.readAllStandardOutput());
    };
    // Not logged in: the login page with the board's published address filled in.
    const QString login = dumpDom(base + QStringLiteral("/"));
    QVERIFY2(login.contains(QLatin1String("Board: http://")) && !login.contains(QLatin1String("[[")), qPrintable(login));
    QVERIFY(login.contains(QLatin1String("id=\"password\"")));

    // Logged in from this machine, mc.js lists the offered items.
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(base + QStringLiteral("/kmc/?action=login&username=c&password=%1").arg(m_service->pin())));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/plain"));
    QNetworkReply *reply = network.post(request, QByteArray());
    QTRY_VERIFY(reply->isFinished());
    reply->deleteLater();
    QTRY_COMPARE(m_service->clients().size(), 1);
    auto item = std::make_shared<MobileCollabSharedFile>(pngBytes());
    m_service->sendToAllClients(item);
    const QString page = dumpDom(base + QStringLiteral("/"));
    QVERIFY2(page.contains(QStringLiteral(">%1</a>").arg(item->fileName())), qPrintable(page));
    server.stopServer();
}

void TestWebServer::firstRequestStartsTheRtspStream()
{
    WebServer server(m_service);
    server.setStreamPort(0);
    server.setListenAddress(QStringLiteral("127.0.0.1"));
    server.setWwwPath(m_www);
    QVERIFY(!server.stream());
    WebServer::Request request;
    request.method = "GET";
    request.url = QStringLiteral("http://127.0.0.1/mc.css");
    request.peerAddress = QStringLiteral("127.0.0.1");
    QCOMPARE(server.handleRequest(request).status, 200);
    RtspServer *stream = server.stream();
    QVERIFY(stream && stream->isRunning());
    QCOMPARE(server.handleRequest(request).status, 200);
    QCOMPARE(server.stream(), stream);
    QVERIFY(RtspServer::launchDescription().contains(QLatin1String("rtph264pay config-interval=0 name=pay0 pt=96")));

    // A real RTSP exchange, at the root and below it.
    for (const char *path : {"/", "/any/path"}) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(stream->boundPort()));
        QVERIFY(socket.waitForConnected(5000));
        socket.write(QByteArray("OPTIONS rtsp://127.0.0.1:") + QByteArray::number(stream->boundPort()) + path
                     + " RTSP/1.0\r\nCSeq: 1\r\n\r\n");
        QByteArray answer;
        while (!answer.contains("\r\n\r\n") && socket.waitForReadyRead(5000))
            answer += socket.readAll();
        QVERIFY2(answer.startsWith("RTSP/1.0 200 OK"), answer.constData());
        QVERIFY(answer.contains("DESCRIBE"));
    }

    // The port taken: the start fails quietly and is tried again later.
    RtspServer second(QStringLiteral("127.0.0.1"), stream->boundPort());
    QVERIFY(!second.start());
    server.stopServer();
    QVERIFY(!server.stream());
}

QTEST_MAIN(TestWebServer)
#include "TestWebServer.moc"
