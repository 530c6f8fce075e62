// The phone web server: routing, session cookies, the wrong-PIN lockout, the
// phone's notification endpoint, static files of the www folder, the offered
// items, uploads over real HTTP (judged before their body, stored whole or not
// at all), slow peers, the RTSP stream for logged-in peers only, and the phone
// pages in Chromium. Everything binds and connects on 127.0.0.0/8.

#include "app/DataPaths.h"
#include "app/Settings.h"
#include "collaboration/MobileCollabSharedFile.h"
#include "collaboration/MobileCollaboration.h"
#include "collaboration/RtspServer.h"
#include "collaboration/WebServer.h"
#include "tests/HangLimit.h"
#include "tests/PeerCheck.h"
#include "tests/TestFolders.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QHttpMultiPart>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>

#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The bytes are the same on each call, which lets tests compare a stored or served picture with a
// fresh one.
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

// Makes missing parent folders and replaces an existing file; the bytes are written out when the
// QFile goes out of scope.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The session token from Set-Cookie, or an empty string when there is none. The name with its
// equals sign has 11 characters: in "kl_session=ab12; HttpOnly" the semicolon is at 15, so 15 - 11
// = 4 characters are taken.
QString cookieOf(const WebServer::Response &response)
{
    for (const auto &line : response.headers) {
        if (line.first == "Set-Cookie" && line.second.startsWith("kl_session="))
            return QString::fromLatin1(line.second.mid(11, line.second.indexOf(';') - 11));
    }
    return QString();
}

// The first header of exactly this spelling. A missing header and an empty one both give an empty
// result.
QByteArray headerOf(const WebServer::Response &response, const QByteArray &name)
{
    for (const auto &line : response.headers) {
        if (line.first == name)
            return line.second;
    }
    return QByteArray();
}

// Messages written through Qt's logging while a test runs.
QStringList &logLines()
{
    static QStringList lines;
    return lines;
}

// Keeps the text and passes nothing on, so these messages do not appear in the test's output;
// tests look for them in logLines().
void recordMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    logLines() << message;
}

// One HTTP exchange over a plain socket from `source`: the head, then the body
// (its first `sendBytes` bytes, all when negative; `repeat` times over), then
// the sending side is closed and the answer read until the server closes.
struct Exchange {
    // Stays 0 when the connection failed or no status line came back.
    int status = 0;
    QByteArray answer;
};

// Binds the near end to source, so the server sees that loopback address as its peer; this is how
// one machine plays several phones. The local port is left 0, so the system picks a free one. The
// caller closes the descriptor.
int connectFrom(const char *source, quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, source, &local.sin_addr);
    ::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&remote), sizeof remote) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends until everything is out, since one send() may take only a part. MSG_NOSIGNAL turns a
// connection closed by the server into a false result; without it SIGPIPE would end the test
// program.
bool sendAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= sent;
    }
    return true;
}

// Reads until the server closes; 30 s without a byte counts as hung.
QByteArray readToEnd(int fd)
{
    QByteArray answer;
    char buffer[65536];
    for (;;) {
        pollfd wait{fd, POLLIN, 0};
        // A time-out and an error end the loop alike, and what has arrived so far is returned.
        if (::poll(&wait, 1, 30000) <= 0)
            break;
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        answer.append(buffer, int(got));
    }
    return answer;
}

Exchange exchange(quint16 port, const QByteArray &head, const QByteArray &body = QByteArray(),
                  const char *source = "127.0.0.1", qint64 sendBytes = -1, int repeat = 1,
                  const std::function<void()> &whileSending = {})
{
    Exchange result;
    const int fd = connectFrom(source, port);
    if (fd < 0)
        return result;
    bool open = sendAll(fd, head.constData(), head.size());
    // A given sendBytes is the total over all repeats. With 5000000 and a longer body the first
    // pass sends 5000000 bytes and leaves 0, so the loop ends with the body cut short.
    qint64 left = sendBytes < 0 ? qint64(body.size()) * repeat : sendBytes;
    for (int i = 0; open && i < repeat && left > 0; ++i) {
        const qint64 size = qMin(left, qint64(body.size()));
        // A failed send stops the sending only. The answer is still read below, because the server
        // may refuse an upload and close before it has taken the whole body.
        open = sendAll(fd, body.constData(), size);
        left -= size;
        if (whileSending)
            whileSending();
    }
    ::shutdown(fd, SHUT_WR);
    result.answer = readToEnd(fd);
    ::close(fd);
    // In "HTTP/1.1 200 OK" the characters 9 to 11 are the status; an empty answer gives 0.
    result.status = result.answer.mid(9, 3).toInt();
    return result;
}

// Builds the form body with the parts named file0, file1 and so on. Without the closing boundary
// the parts are complete but the form never ends, as when a sender stops between two parts.
QByteArray multipartBody(const QList<QPair<QByteArray, QByteArray>> &files, const QByteArray &boundary,
                         bool closing = true)
{
    QByteArray body;
    int index = 0;
    for (const auto &file : files) {
        body += "--" + boundary + "\r\n";
        body += "Content-Disposition: form-data; name=\"file" + QByteArray::number(index++) + "\"; filename=\""
            + file.first + "\"\r\n";
        body += "Content-Type: application/octet-stream\r\n\r\n";
        body += file.second + "\r\n";
    }
    if (closing)
        body += "--" + boundary + "--\r\n";
    return body;
}

// A negative length leaves out Content-Length and an empty token the cookie. The extra header
// lines must bring their own line ends, because the blank line that ends the head follows them
// directly.
QByteArray uploadHead(qint64 length, const QString &token, const QByteArray &boundary,
                      const QByteArray &extra = QByteArray())
{
    QByteArray head = "POST /?s=b&action=fileUpload HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (!token.isEmpty())
        head += "Cookie: kl_session=" + token.toLatin1() + "\r\n";
    if (length >= 0)
        head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    head += "Content-Type: multipart/form-data; boundary=" + boundary + "\r\n" + extra + "\r\n";
    return head;
}

// The process's resident memory, read without allocating (the sampling
// must not grow what it measures).
qint64 residentBytes()
{
    char text[4096];
    const int fd = ::open("/proc/self/status", O_RDONLY);
    if (fd < 0)
        return 0;
    // One byte of the buffer is kept free for the terminating zero that strstr needs.
    const ssize_t length = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (length <= 0)
        return 0;
    text[length] = 0;
    const char *line = std::strstr(text, "VmRSS:");
    // The kernel gives VmRSS in kB, so 2048 there means 2048 * 1024 = 2097152 bytes. The 6 skips
    // the label and atoll the blanks after it.
    return line ? std::atoll(line + 6) * 1024 : 0;
}

// Hidden files are listed too, so that leftovers of an upload cannot escape a test. A missing
// folder gives an empty list, and the names come sorted.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// A connection from `source` that has sent an RTSP request (its answer not
// read); -1 when it could not connect.
int sendRtspRequest(quint16 port, const char *source, const QByteArray &method)
{
    const int fd = connectFrom(source, port);
    if (fd < 0)
        return -1;
    // The CSeq line is part of every RTSP request, and DESCRIBE also says that it takes SDP.
    const QByteArray request = method + " rtsp://127.0.0.1:" + QByteArray::number(port) + "/ RTSP/1.0\r\nCSeq: 1\r\n"
        + (method == "DESCRIBE" ? "Accept: application/sdp\r\n" : "") + "\r\n";
    // The result is not looked at: the server may close on a stranger while this is sent, and the
    // reader of the connection notices that.
    sendAll(fd, request.constData(), request.size());
    return fd;
}

// Whether the server closes the connection (whatever it sent before) within
// 30 s; the connection is closed either way.
bool closedByServer(int fd)
{
    char buffer[4096];
    bool closed = false;
    for (;;) {
        pollfd wait{fd, POLLIN, 0};
        // Silence for 30 s leaves closed at false, so a connection that merely hangs does not pass
        // for a closed one.
        if (::poll(&wait, 1, 30000) <= 0)
            break;
        // An orderly end and a reset both count as closed; bytes that came before are thrown away.
        if (::recv(fd, buffer, sizeof buffer, 0) <= 0) {
            closed = true;
            break;
        }
    }
    ::close(fd);
    return closed;
}

// An RTSP request on a fresh connection from `source`; the answer, empty when
// the server closed the connection without one.
QByteArray rtspRequest(quint16 port, const char *source, const QByteArray &method)
{
    const int fd = sendRtspRequest(port, source, method);
    if (fd < 0)
        return QByteArray();
    QByteArray answer;
    char buffer[4096];
    for (;;) {
        pollfd wait{fd, POLLIN, 0};
        if (::poll(&wait, 1, 30000) <= 0)
            break;
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        answer.append(buffer, int(got));
        const int end = answer.indexOf("\r\n\r\n");
        // The RTSP connection stays open after an answer, so reading to the end would wait for the
        // time-out. The loop stops as soon as the answer is complete instead.
        if (end >= 0) {
            const QRegularExpressionMatch length =
                QRegularExpression(QStringLiteral("Content-Length: (\\d+)")).match(QString::fromLatin1(answer));
            // Without a Content-Length the head is the whole answer. Otherwise, with the blank
            // line at 100 and a length of 300, 100 + 4 + 300 = 404 bytes are needed.
            if (!length.hasMatch() || answer.size() >= end + 4 + length.captured(1).toInt())
                break;
        }
    }
    ::close(fd);
    return answer;
}

} // namespace

// The file parts of an upload: name and bytes.
using UploadFiles = QList<QPair<QByteArray, QByteArray>>;
// Qt Test keeps table columns as QVariant, so the type has to be known to the meta-type system.
Q_DECLARE_METATYPE(UploadFiles)

class TestWebServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void routesForStrangersAndMethods_data();
    void routesForStrangersAndMethods();
    void loginGivesASessionCookie();
    void sessionsGuardThePrivateRoutes_data();
    void sessionsGuardThePrivateRoutes();
    void sessionsBelongToOneDevice();
    void wrongPinsLockTheSocketPeer();
    void lockoutsGrowAndAreForgotten();
    void lockoutTableStaysBounded();
    void localipIsTheStrictPeerEndpoint_data();
    void localipIsTheStrictPeerEndpoint();
    void notificationsNeverLeaveThePeer();
    void staticFilesStayInsideWww_data();
    void staticFilesStayInsideWww();
    void itemListsAndItems();
    void itemFromADeletedFileIsNotFound();
    void uploadsAreJudgedBeforeTheirBody_data();
    void uploadsAreJudgedBeforeTheirBody();
    void uploadsOverHttp_data();
    void uploadsOverHttp();
    void uploadsCountOnAfterExistingFiles();
    void largeUploadStreamsToDisk();
    void screenPictureIsReusedFor100Ms();
    void slowPeersCannotStallThePhones_data();
    void slowPeersCannotStallThePhones();
    void streamOnlyForLoggedInPeers();
    void stopEndsSlowPeersAndUploadsInFlight();
    void realHttpRoundTrip();
    void phonePagesRunInChromium();

private:
    // Asks m_server directly without a socket; the peer address is whatever the test claims it to
    // be.
    WebServer::Response get(const QString &pathAndQuery, const QByteArray &method = "GET",
                            const QString &peer = QStringLiteral("10.0.0.5"), const QString &token = QString());
    // Null when the login was refused, was not announced exactly once, or the cookie is not the
    // client's token.
    MobileCollabClientPtr logIn(const QString &name, const QString &peer = QStringLiteral("10.0.0.5"),
                                const QString &localip = QString());
    // A server of the test's own on 127.0.0.1.
    WebServer &http();
    // The same over a real connection to http(); the source address becomes the peer that the
    // server knows the phone by.
    QString httpLogIn(const QString &name, const char *source = "127.0.0.1");

    QTemporaryDir m_dir;
    QString m_www;
    QString m_received;
    // Not owned here: init() starts the service and cleanup() stops it, so the pointer is good
    // within one test.
    MobileCollaboration *m_service = nullptr;
    // Never started: the tests hand it requests through get(), with peer addresses of their choice
    // and m_now as its clock.
    std::unique_ptr<WebServer> m_server;
    // Made by the first http() call of a test and listening on a real port; it is not given the
    // test's clock.
    std::unique_ptr<WebServer> m_http;
    // The clock of m_server in milliseconds. Tests move it forward instead of waiting, and it is
    // not set back between tests.
    qint64 m_now = 1000000;
};

void TestWebServer::initTestCase()
{
    // The service's own server listens here only.
    setCollaborationListenAddress(QStringLiteral("127.0.0.1"));
    // From here on messages go to logLines(), which the lockout tests and cleanup() search.
    qInstallMessageHandler(recordMessage);
}

void TestWebServer::init()
{
    logLines().clear();
    // The servers below are built on the service, so it has to run first.
    MobileCollaboration::startService();
    m_service = MobileCollaboration::instance();
    QVERIFY(m_service);
    m_www = m_dir.filePath(QStringLiteral("www"));
    m_received = m_dir.filePath(QStringLiteral("Received/"));
    writeFile(m_www + QStringLiteral("/mc.html"), "<html>board</html>");
    writeFile(m_www + QStringLiteral("/mc.css"), "body{}");
    // The placeholders let the tests see whether the server filled in host and port before it sent
    // the login page.
    writeFile(m_www + QStringLiteral("/mclogin.html"), "<p>[[HOST]]:[[PORT]]</p>");
    writeFile(m_dir.filePath(QStringLiteral("secret.txt")), "secret");
    writeFile(m_dir.filePath(QStringLiteral("www2/other.html")), "other");
    m_server = std::make_unique<WebServer>(m_service);
    m_server->setWwwPath(m_www);
    m_server->setReceivedPath(m_received);
    // The server asks this for the time on every use, so a change of m_now takes effect at the
    // next request.
    m_server->setTimeSource([this] { return m_now; });
    // Port 0 leaves the choice to the system, so test runs do not fight over a fixed stream port.
    m_server->setStreamPort(0);
}

void TestWebServer::cleanup()
{
    // The servers were given the service, so they go before it is stopped.
    m_http.reset();
    m_server.reset();
    MobileCollaboration::stopService();
    // The switch is static and outlasts the service; left on, it would carry over into the next
    // test.
    MobileCollaboration::setAcceptsFiles(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // QTemporaryDir makes its folder once, so the contents are removed and the empty folder is put
    // back for the next test.
    QDir(m_dir.path()).removeRecursively();
    QDir().mkpath(m_dir.path());
    // A thread that had to be ended by force would show up in the log; this check covers every
    // test.
    QVERIFY(logLines().filter(QStringLiteral("terminated")).isEmpty());
}

WebServer::Response TestWebServer::get(const QString &pathAndQuery, const QByteArray &method, const QString &peer,
                                       const QString &token)
{
    WebServer::Request request;
    request.method = method;
    request.url = QStringLiteral("http://10.0.0.1:8080") + pathAndQuery;
    request.peerAddress = peer;
    // The session stands second among the cookies, so the server has to find it by name and not
    // take the header as a whole.
    if (!token.isEmpty())
        request.headers.insert("Cookie", "theme=dark; kl_session=" + token.toLatin1());
    return m_server->handleRequest(request);
}

MobileCollabClientPtr TestWebServer::logIn(const QString &name, const QString &peer, const QString &localip)
{
    // The client object does not come with the answer; the signal is where the test gets it from.
    QSignalSpy authorized(m_server.get(), &WebServer::clientAuthorized);
    QString url = QStringLiteral("/kmc/?action=login&username=%1&password=%2").arg(name).arg(m_service->pin());
    // Encoded so that characters such as @, / and : reach the server as part of localip and do not
    // split the query.
    if (!localip.isEmpty())
        url += QStringLiteral("&localip=") + QString::fromLatin1(QUrl::toPercentEncoding(localip));
    const WebServer::Response response = get(url, "POST", peer);
    if (response.status != 200 || authorized.size() != 1)
        return nullptr;
    const auto client = authorized.first().first().value<MobileCollabClientPtr>();
    // Ties the two ends together: the cookie the phone received has to be the token of the client
    // that was announced.
    return cookieOf(response) == client->token ? client : nullptr;
}

WebServer &TestWebServer::http()
{
    // Later calls give the same server, so settings a test makes on it stay in force until
    // cleanup().
    if (!m_http) {
        m_http = std::make_unique<WebServer>(m_service);
        m_http->setStreamPort(0);
        m_http->setWwwPath(m_www);
        m_http->setReceivedPath(m_received);
        // Set, like the paths and the stream port, before startServer() opens the port.
        m_http->setListenAddress(QStringLiteral("127.0.0.1"));
        m_http->startServer();
    }
    return *m_http;
}

QString TestWebServer::httpLogIn(const QString &name, const char *source)
{
    const Exchange login = exchange(quint16(http().listeningPort()),
                                    QStringLiteral("POST /kmc/?action=login&username=%1&password=%2 HTTP/1.1\r\n"
                                                   "Host: 127.0.0.1\r\nContent-Length: 0\r\n\r\n")
                                        .arg(name)
                                        .arg(m_service->pin())
                                        .toLatin1(),
                                    QByteArray(), source);
    // A token is 32 hexadecimal digits; any other form counts as a failed login and gives an empty
    // string.
    const QRegularExpressionMatch cookie =
        QRegularExpression(QStringLiteral("Set-Cookie: kl_session=([0-9a-f]{32});")).match(QString::fromLatin1(login.answer));
    return cookie.hasMatch() ? cookie.captured(1) : QString();
}

void TestWebServer::routesForStrangersAndMethods_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<int>("status");
    // The login page is the answer to a stranger here too, whereas PUT in the next row is refused
    // as a method.
    QTest::newRow("post to the root") << "/" << QByteArray("POST") << 401;
    QTest::newRow("put") << "/" << QByteArray("PUT") << 405;
    QTest::newRow("style sheet") << "/mc.css" << QByteArray("GET") << 200;
    // The public files are told by their path, whatever the query says.
    QTest::newRow("style sheet with a query") << "/mc.css?v=2" << QByteArray("GET") << 200;
    QTest::newRow("page behind a query ending in .css") << "/mc.html?x.css" << QByteArray("GET") << 401;
    QTest::newRow("any path behind a query ending in .js") << "/x?anything.js" << QByteArray("GET") << 401;
    QTest::newRow("phone page") << "/mc.html" << QByteArray("GET") << 401;
    // Unlike the phone page above, which asks for a login, this and the next three are not served
    // at all, so a stranger gets 404 and not 401.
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
    // Every 401 of the table brings the login page itself, with its placeholders already replaced.
    if (status == 401) {
        QCOMPARE(response.contentType, QByteArray("text/html"));
        QVERIFY(response.body.startsWith("<p>"));
        QVERIFY(!response.body.contains("[[HOST]]"));
        QVERIFY(!response.body.contains("[[PORT]]"));
    }
}

void TestWebServer::loginGivesASessionCookie()
{
    const QString pin = QString::number(m_service->pin());
    QVERIFY(m_service->pin() >= 1000 && m_service->pin() <= 9999);
    QSignalSpy authorized(m_server.get(), &WebServer::clientAuthorized);
    // One digit too many: a PIN of 1234 is tried as 12347, which a comparison of the beginning
    // alone would accept.
    QCOMPARE(get(QStringLiteral("/?action=login&username=a&password=%1").arg(pin + QStringLiteral("7"))).status, 401);
    // The right PIN under another name in the query must not count; only the password field is
    // judged.
    QCOMPARE(get(QStringLiteral("/?action=login&username=a&password=1&x=%1").arg(pin)).status, 401);
    // Neither failed attempt may have announced a client.
    QCOMPARE(authorized.size(), 0);

    const WebServer::Response ok = get(QStringLiteral("/?action=login&username=Ann%20B&password=%1").arg(pin));
    QCOMPARE(ok.status, 200);
    QCOMPARE(ok.body, QByteArray(R"({"site":"/mc.html"})"));
    const QByteArray setCookie = headerOf(ok, "Set-Cookie");
    // HttpOnly keeps the token from scripts, SameSite=Strict from requests that other sites start,
    // and Path=/ sends it with every route.
    QVERIFY2(QRegularExpression(QStringLiteral("^kl_session=[0-9a-f]{32}; HttpOnly; SameSite=Strict; Path=/$"))
                 .match(QString::fromLatin1(setCookie))
                 .hasMatch(),
             setCookie.constData());
    QCOMPARE(authorized.size(), 1);
    const auto client = authorized.first().first().value<MobileCollabClientPtr>();
    // The %20 of the query arrives as a blank, so the name is decoded before it is stored.
    QCOMPARE(client->name, QStringLiteral("Ann B"));
    // Without a localip in the login, address and peer are both the address the request came from.
    QCOMPARE(client->address, QStringLiteral("10.0.0.5"));
    QCOMPARE(client->peer, QStringLiteral("10.0.0.5"));
    // Listed at once, before the event loop has run.
    QCOMPARE(m_service->clients(), QList<MobileCollabClientPtr>{client});
    const QString token = cookieOf(ok);
    QCOMPARE(get(QStringLiteral("/"), "GET", QStringLiteral("10.0.0.5"), token).body, QByteArray("<html>board</html>"));
    // The cookie is the session, wherever it comes from; its absence is none.
    QCOMPARE(get(QStringLiteral("/mc.html"), "GET", QStringLiteral("10.0.0.6"), token).status, 200);
    QCOMPARE(get(QStringLiteral("/mc.html"), "GET", QStringLiteral("10.0.0.5")).status, 401);
    // Two logins draw two tokens.
    const auto second = logIn(QStringLiteral("c"), QStringLiteral("10.0.0.7"));
    // The second login comes from another address, so it stands beside the first and does not
    // replace it.
    QVERIFY(second && second->token != token);
}

void TestWebServer::sessionsGuardThePrivateRoutes_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("cookie"); // none, forged, own
    QTest::addColumn<int>("status");
    const QStringList routes = {QStringLiteral("/kmc/?action=getScreenCapture"), QStringLiteral("/temp/"),
                                QStringLiteral("/temp/ITEM"), QStringLiteral("/mc.html"), QStringLiteral("/")};
    // Five routes with three kinds of cookie give 15 rows, each route refusing two of them and
    // serving the third.
    for (const QString &route : routes) {
        QTest::addRow("%s without a cookie", qPrintable(route)) << route << "none" << 401;
        QTest::addRow("%s with a forged cookie", qPrintable(route)) << route << "forged" << 401;
        QTest::addRow("%s with the phone's cookie", qPrintable(route)) << route << "own" << 200;
    }
    QTest::newRow("upload without a cookie") << "/?s=b&action=fileUpload" << "none" << 401;
}

void TestWebServer::sessionsGuardThePrivateRoutes()
{
    QFETCH(QString, url);
    QFETCH(QString, cookie);
    QFETCH(int, status);
    const auto phone = logIn(QStringLiteral("a"), QStringLiteral("127.0.0.1"));
    QVERIFY(phone);
    // Offered to the phone beforehand, so that the ITEM route has something to serve and its 401
    // rows cannot come from a missing item.
    auto item = std::make_shared<MobileCollabSharedFile>(pngBytes());
    m_service->sendToClients(item, QList<MobileCollabClientPtr>{phone});
    // The item's file name is known only now, so the table holds a placeholder for it.
    url.replace(QLatin1String("ITEM"), item->fileName());
    const QString token = cookie == QLatin1String("own") ? phone->token
        : cookie == QLatin1String("forged")            ? QString(32, QLatin1Char('0'))
                                                       : QString();
    const WebServer::Response response = get(url, "GET", QStringLiteral("127.0.0.1"), token);
    QCOMPARE(response.status, status);
    // A refused upload is left out because its answer need not be the login page.
    if (status == 401 && !url.contains(QLatin1String("fileUpload")))
        QVERIFY(response.body.startsWith("<p>"));
}

void TestWebServer::sessionsBelongToOneDevice()
{
    const auto a = logIn(QStringLiteral("a"), QStringLiteral("127.0.0.2"));
    const auto b = logIn(QStringLiteral("b"), QStringLiteral("127.0.0.3"));
    QVERIFY(a && b);
    // Meant for a alone, so the two lists below differ and show whose session the server went by.
    auto own = std::make_shared<MobileCollabSharedFile>(QByteArray("for a"));
    m_service->sendToClients(own, QList<MobileCollabClientPtr>{a});
    // Another client's token sees that client's items only.
    QCOMPARE(get(QStringLiteral("/temp/"), "GET", QStringLiteral("127.0.0.2"), b->token).body, QByteArray());
    // The token and not the address decides: a's token brings a's item even from b's address, as
    // b's token brought an empty list from a's.
    QCOMPARE(QString::fromUtf8(get(QStringLiteral("/temp/"), "GET", QStringLiteral("127.0.0.3"), a->token).body),
             own->fileName());
    // A second device behind a's address, without a cookie: the login page.
    QCOMPARE(get(QStringLiteral("/temp/"), "GET", QStringLiteral("127.0.0.2")).status, 401);
    // A logout without a cookie ends nothing; with a's token it ends a alone.
    QSignalSpy removed(m_service, &MobileCollaboration::clientRemoved);
    // The logout answers 200 without a session as well, so the client count is what shows that
    // nobody was logged out.
    QCOMPARE(get(QStringLiteral("/kmc/?action=logout"), "GET", QStringLiteral("127.0.0.2")).status, 200);
    QCOMPARE(m_service->clients().size(), 2);
    const WebServer::Response out = get(QStringLiteral("/kmc/?action=logout"), "GET", QStringLiteral("127.0.0.3"), a->token);
    QCOMPARE(out.status, 200);
    // An empty value with Max-Age=0 makes the browser drop the cookie at once.
    QVERIFY(headerOf(out, "Set-Cookie").startsWith("kl_session=; Max-Age=0"));
    QCOMPARE(m_service->clients(), QList<MobileCollabClientPtr>{b});
    // a's old token is refused at a's own address too; the session is gone on the server, not just
    // in the browser.
    QCOMPARE(get(QStringLiteral("/mc.html"), "GET", QStringLiteral("127.0.0.2"), a->token).status, 401);
    // The list is already changed at this point, while the signal is given time to arrive.
    QTRY_COMPARE_WITH_TIMEOUT(removed.size(), 1, HangLimit::kMs);
    QCOMPARE(removed.first().first().value<MobileCollabClientPtr>(), a);

    // A second login from one address replaces the record, keeping its own
    // items; the first token is then void, so the phone that logs out is out.
    auto kept = std::make_shared<MobileCollabSharedFile>(QByteArray("for b"));
    m_service->sendToClients(kept, QList<MobileCollabClientPtr>{b});
    // The same peer address as b, which is what makes this a replacement and not a third client.
    const auto again = logIn(QStringLiteral("b2"), QStringLiteral("127.0.0.3"));
    QVERIFY(again);
    QCOMPARE(m_service->clients(), QList<MobileCollabClientPtr>{again});
    // The item offered to the first record is still there for the new one, although the token
    // changed.
    QCOMPARE(m_service->sharedFiles(again), QList<std::shared_ptr<MobileCollabSharedFile>>{kept});
    QCOMPARE(get(QStringLiteral("/temp/"), "GET", QStringLiteral("127.0.0.3"), b->token).status, 401);
    get(QStringLiteral("/kmc/?action=logout"), "GET", QStringLiteral("127.0.0.3"), again->token);
    QVERIFY(m_service->clients().isEmpty());
}

void TestWebServer::wrongPinsLockTheSocketPeer()
{
    // 1000 unless that is the PIN itself, so the attempt has four digits and is certain to be
    // wrong.
    const int wrong = m_service->pin() == 1000 ? 1001 : 1000;
    auto attempt = [this](int pin, const QString &peer, const QString &localip = QString()) {
        QString url = QStringLiteral("/?action=login&username=a&password=%1").arg(pin);
        if (!localip.isEmpty())
            url += QStringLiteral("&localip=") + localip;
        return get(url, "POST", peer);
    };
    // One attempt short of the limit: up to here each answer is a plain 401, and the next wrong
    // PIN locks.
    for (int i = 1; i < LoginLockout::maxFailures; ++i)
        QCOMPARE(attempt(wrong, QStringLiteral("127.0.0.1")).status, 401);
    const WebServer::Response locking = attempt(wrong, QStringLiteral("127.0.0.1"));
    QCOMPARE(locking.status, 429);
    // The first lockout lasts 60 seconds, counted from the attempt that caused it.
    QCOMPARE(headerOf(locking, "Retry-After"), QByteArray("60"));
    // One line for the lockout, and no PIN in it.
    const QStringList lines = logLines().filter(QStringLiteral("refused"));
    QCOMPARE(lines.size(), 1);
    // Neither the right PIN nor the tried one may be written to the log.
    QVERIFY(!lines.first().contains(QString::number(m_service->pin())));
    QVERIFY(!lines.first().contains(QString::number(wrong)));

    // Locked: even the right PIN is not looked at, whatever localip says.
    const WebServer::Response right = attempt(m_service->pin(), QStringLiteral("127.0.0.1"));
    QCOMPARE(right.status, 429);
    QCOMPARE(headerOf(right, "Retry-After"), QByteArray("60"));
    // A different localip each time would look like 20 different phones if the server counted by
    // what the request says; the lock holds because it goes by the socket's peer.
    for (int port = 1; port <= 20; ++port)
        QCOMPARE(attempt(m_service->pin(), QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1:%1").arg(port)).status, 429);
    QVERIFY(m_service->clients().isEmpty());
    // Another peer is not affected.
    QVERIFY(logIn(QStringLiteral("b"), QStringLiteral("127.0.0.2")));
    m_now += 30000;
    // After 30 of the 60 seconds 30 are left. The attempts made meanwhile, right PIN or not, did
    // not lengthen the lock.
    QCOMPARE(headerOf(attempt(m_service->pin(), QStringLiteral("127.0.0.1")), "Retry-After"), QByteArray("30"));
    m_now += 30000;
    // Now the full 60 seconds have passed and the right PIN is looked at again.
    QVERIFY(logIn(QStringLiteral("a"), QStringLiteral("127.0.0.1")));
    // Still a single line: attempts during the lockout and its end add none.
    QCOMPARE(logLines().filter(QStringLiteral("refused")).size(), 1);
}

void TestWebServer::lockoutsGrowAndAreForgotten()
{
    const int wrong = m_service->pin() == 1000 ? 1001 : 1000;
    // Uses up a full set of wrong PINs and gives the seconds the last answer asks to wait, or 0
    // when it did not lock. It has to start outside a lockout.
    auto lockOut = [&]() {
        WebServer::Response last;
        for (int i = 0; i < LoginLockout::maxFailures; ++i)
            last = get(QStringLiteral("/?action=login&username=a&password=%1").arg(wrong), "POST", QStringLiteral("127.0.0.1"));
        return last.status == 429 ? headerOf(last, "Retry-After").toInt() : 0;
    };
    // Each further lockout doubles, up to 15 minutes; a wrong PIN shortly
    // before each lockout ends keeps the record.
    for (const int seconds : {60, 120, 240, 480, 900, 900}) {
        QCOMPARE(lockOut(), seconds);
        // Stops one second before the lock ends. For 60 seconds that is 59000 ms, then the wrong
        // PIN, then the last 1000 ms, so the next round starts just as the lock is over.
        m_now += seconds * 1000 - 1000;
        QCOMPARE(get(QStringLiteral("/?action=login&username=a&password=%1").arg(wrong), "POST", QStringLiteral("127.0.0.1")).status, 429);
        m_now += 1000;
    }
    // 15 minutes without a wrong PIN: the peer starts afresh.
    m_now += LoginLockout::forgetAfterMs;
    // The last wrong PIN was one second before the lock ended, so the quiet time is longer than
    // forgetAfterMs and the lockouts begin again at 60 seconds.
    QCOMPARE(lockOut(), 60);
    // A right PIN clears the record too.
    m_now += 60000;
    // The 60 seconds of that lockout are over, so the right PIN is accepted and takes the record
    // with it.
    QVERIFY(logIn(QStringLiteral("a"), QStringLiteral("127.0.0.1")));
    QCOMPARE(m_server->peersWithWrongPins(), 0);
}

void TestWebServer::lockoutTableStaysBounded()
{
    // What the request says of itself makes no new record...
    for (int i = 0; i < 10000; ++i)
        get(QStringLiteral("/?action=login&username=a&password=0&localip=127.0.%1.%2:%3").arg(i / 250).arg(i % 250).arg(i),
            "POST", QStringLiteral("127.0.0.1"));
    // Ten thousand different localip values from one peer leave one record, so a single phone
    // cannot fill the table.
    QCOMPARE(m_server->peersWithWrongPins(), 1);
    // ...and peers beyond the bound push the oldest out.
    for (int i = 0; i < LoginLockout::maxPeers + 100; ++i) {
        // One millisecond per peer gives the records different ages, so there is an oldest one to
        // push out.
        ++m_now;
        get(QStringLiteral("/?action=login&username=a&password=0"), "POST",
            QStringLiteral("10.%1.%2.%3").arg(i / 65536).arg(i / 256 % 256).arg(i % 256));
    }
    // More peers than the bound have tried, yet the table holds exactly the bound.
    QCOMPARE(m_server->peersWithWrongPins(), LoginLockout::maxPeers);
}

void TestWebServer::localipIsTheStrictPeerEndpoint_data()
{
    QTest::addColumn<QString>("localip");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("notification");
    // The address used when localip is missing or refused: the socket's peer on the default port
    // of HTTP.
    const QString peer = QStringLiteral("http://127.0.0.1/sendfile");
    QTest::newRow("none") << QString() << "127.0.0.1" << peer;
    // The one row in which localip changes the result: it names the peer itself and adds a valid
    // port.
    QTest::newRow("the peer with a port") << "127.0.0.1:8080" << "127.0.0.1:8080" << "http://127.0.0.1:8080/sendfile";
    QTest::newRow("the peer alone") << "127.0.0.1" << "127.0.0.1" << peer;
    QTest::newRow("user information and another host") << "127.0.0.1:80@127.0.0.2:8099" << "127.0.0.1" << peer;
    QTest::newRow("a path") << "127.0.0.1:80/x" << "127.0.0.1" << peer;
    QTest::newRow("port 0") << "127.0.0.1:0" << "127.0.0.1" << peer;
    // Ports end at 65535, and port 0 in the row above cannot be connected to either.
    QTest::newRow("port 99999") << "127.0.0.1:99999" << "127.0.0.1" << peer;
    QTest::newRow("IPv6 loopback") << "::1" << "127.0.0.1" << peer;
    QTest::newRow("another IPv4 address") << "127.0.0.2:8080" << "127.0.0.1" << peer;
    // Some parsers read numbers with leading zeros as octal, so the same text could mean another
    // address; only the plain spelling is taken.
    QTest::newRow("leading zeros") << "127.000.0.01:8080" << "127.0.0.1" << peer;
    QTest::newRow("a host name") << "localhost:8080" << "127.0.0.1" << peer;
}

void TestWebServer::localipIsTheStrictPeerEndpoint()
{
    QFETCH(QString, localip);
    QFETCH(QString, address);
    QFETCH(QString, notification);
    const auto client = logIn(QStringLiteral("a"), QStringLiteral("127.0.0.1"), localip);
    QVERIFY(client);
    // A refused localip does not fail the login; the client simply keeps the peer's address.
    QCOMPARE(client->address, address);
    const MobileCollabSharedFile item(pngBytes());
    const QList<QUrl> urls = MobileCollaboration::notificationUrls(item, *client);
    QCOMPARE(urls.size(), 1);
    // The query is left out of the comparison, since this test is about host, port and path.
    QCOMPARE(urls.first().toString(QUrl::RemoveQuery), notification);
}

void TestWebServer::notificationsNeverLeaveThePeer()
{
    const QString python = PeerCheck::python3();
    KL_REQUIRE_PEER(PeerCheck::programExists(python), "Debian's python3 is not installed");
    // A listener on another loopback address, where a crafted localip aims.
    QProcess other;
    // -u and the flushes bring the port line out at once. Port 0 lets the system choose, so the
    // script has to print what it got.
    other.start(python, {QStringLiteral("-u"), QStringLiteral("-c"), QStringLiteral(R"(
import http.server, sys
class H(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        print("POST", self.path, flush=True); self.send_response(200); self.end_headers()
    def log_message(self, *a): pass
s = http.server.HTTPServer(("127.0.0.2", 0), H)
print("port", s.server_port, flush=True)
s.serve_forever()
)")});
    QByteArray started;
    // Collects output until a full line is there; if the script ends or stays silent for 30 s the
    // loop stops and the check below shows what it wrote.
    while (!started.contains('\n') && other.waitForReadyRead(30000))
        started += other.readAllStandardOutput();
    // From "port 40123" this takes 40123; without a number toInt gives 0 and the test stops here.
    const QByteArray otherPort = started.trimmed().split(' ').last();
    QVERIFY2(otherPort.toInt() > 0, QByteArray(started + other.readAllStandardError()).constData());
    // The phone's own endpoint on its peer address.
    QTcpServer phone;
    // No port is given, so the system picks one; the logins below pass it on as the phone's own.
    QVERIFY(phone.listen(QHostAddress(QStringLiteral("127.0.0.1"))));
    QStringList received;
    connect(&phone, &QTcpServer::newConnection, &phone, [&] {
        while (QTcpSocket *socket = phone.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, socket, [&received, socket] {
                const QByteArray data = socket->readAll();
                // The request line is enough to tell which notification it was.
                received << QString::fromLatin1(data.left(data.indexOf("\r\n")));
                // A complete answer with no body, so that the service's request ends properly
                // instead of waiting.
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                socket->disconnectFromHost();
            });
        }
    });
    // Three ways to aim at the other listener: the peer as user information, the other address
    // outright, and the peer with a path that contains the other address.
    for (const QString &hostile : {QStringLiteral("127.0.0.1:%1@127.0.0.2:%2").arg(phone.serverPort()).arg(QString::fromLatin1(otherPort)),
                                   QStringLiteral("127.0.0.2:%1").arg(QString::fromLatin1(otherPort)),
                                   QStringLiteral("127.0.0.1:%1/@127.0.0.2:%2").arg(phone.serverPort()).arg(QString::fromLatin1(otherPort))})
        QVERIFY(logIn(QStringLiteral("x"), QStringLiteral("127.0.0.1"), hostile));
    // The honest login with the phone's real port; notifications for it reach the listener above.
    QVERIFY(logIn(QStringLiteral("p"), QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1:%1").arg(phone.serverPort())));
    auto item = std::make_shared<MobileCollabSharedFile>(pngBytes());
    // The item's own link names the other listener too. It is meant for the phone to open, so the
    // service must pass it on without calling it.
    item->setUrl(QStringLiteral("http://127.0.0.2:%1/").arg(QString::fromLatin1(otherPort)));
    m_service->sendToAllClients(item);
    // Posted after the others: once the phone has both, the others went out.
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), 2, 30000);
    // The link travels percent-encoded in the query of a request to the phone: it is data there
    // and not a destination.
    QCOMPARE(received.filter(QStringLiteral("POST /sendURL?path=http%3A%2F%2F127.0.0.2")).size(), 1);
    other.kill();
    other.waitForFinished(30000);
    // The port line was read earlier, so a single POST to the other listener would make this
    // output non-empty.
    QCOMPARE(QString::fromLatin1(other.readAllStandardOutput()), QString());
}

void TestWebServer::staticFilesStayInsideWww_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("status");
    QTest::newRow("inside") << "/mc.css" << 200;
    // The file exists, so the refusal comes from its place outside www; the .css at the end of the
    // query does not make it a public file.
    QTest::newRow("dot-dot to a file outside") << "/../secret.txt?x=1.css" << 403;
    QTest::newRow("dot-dot behind a query ending in .css") << "/../secret.txt?x.css" << 403;
    // The path begins with the text of the www folder without lying in it, so comparing the
    // beginnings without a separator would let it through.
    QTest::newRow("sibling folder starting with www") << "/../www2/other.html" << 403;
    // The target does not exist, and that is found before the place is judged, hence 404 instead
    // of 403.
    QTest::newRow("missing before the folder test") << "/../nothing.html" << 404;
}

void TestWebServer::staticFilesStayInsideWww()
{
    QFETCH(QString, url);
    QFETCH(int, status);
    // Logged in, so that the answers of the table come from the path rules and not from a missing
    // session.
    const auto client = logIn(QStringLiteral("a"));
    QVERIFY(client);
    // The path goes as the server gets it: decoded, dot-dot segments kept.
    QCOMPARE(get(url, "GET", QStringLiteral("10.0.0.5"), client->token).status, status);
    // A stranger meets the login page before any file.
    QCOMPARE(get(url, "GET", QStringLiteral("10.0.0.5")).status, url.endsWith(QLatin1String("mc.css")) ? 200 : 401);
}

void TestWebServer::itemListsAndItems()
{
    // Loopback peers: the notifications of the offers go to closed ports here.
    const auto a = logIn(QStringLiteral("a"), QStringLiteral("127.0.0.2"));
    const auto b = logIn(QStringLiteral("b"), QStringLiteral("127.0.0.3"));
    QVERIFY(a && b);
    // Each shorthand pairs a phone's address with its own token, so the two lists can be asked for
    // side by side.
    auto asA = [&](const QString &url) { return get(url, "GET", QStringLiteral("127.0.0.2"), a->token); };
    auto asB = [&](const QString &url) { return get(url, "GET", QStringLiteral("127.0.0.3"), b->token); };
    QCOMPARE(asA(QStringLiteral("/temp/")).body, QByteArray());
    // An empty list is a proper answer and not an error.
    QCOMPARE(asA(QStringLiteral("/temp/")).status, 200);

    auto first = std::make_shared<MobileCollabSharedFile>(pngBytes());
    auto second = std::make_shared<MobileCollabSharedFile>(QByteArray("plain words"));
    auto own = std::make_shared<MobileCollabSharedFile>(QByteArray("%PDF-1.4 own"));
    m_service->sendToAllClients(first);
    m_service->sendToAllClients(second);
    // For a alone, which is what makes the two lists differ below.
    m_service->sendToClients(own, QList<MobileCollabClientPtr>{a});

    WebServer::Response answer = asA(QStringLiteral("/temp/"));
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.contentType, QByteArray("text/html"));
    // The names are joined with ~ in the order the items were offered, those for everybody and a's
    // own in one list.
    QCOMPARE(QString::fromUtf8(answer.body),
             QStringList({first->fileName(), second->fileName(), own->fileName()}).join(QLatin1Char('~')));
    QCOMPARE(QString::fromUtf8(asB(QStringLiteral("/temp/")).body), first->fileName() + QLatin1Char('~') + second->fileName());

    QVERIFY(first->fileName().startsWith(QLatin1String("SendToClient")));
    // The item was made from bytes without a name, so the ending comes from its contents.
    QVERIFY(first->fileName().endsWith(QLatin1String(".png")));
    QCOMPARE(first->id().size(), 32);
    answer = asA(QStringLiteral("/temp/") + first->fileName());
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.contentType, QByteArray("image/png"));
    QCOMPARE(answer.body, pngBytes());
    // What follows an & after the name is ignored, so a page can vary the address of the same
    // item.
    QCOMPARE(asA(QStringLiteral("/temp/") + own->fileName() + QStringLiteral("&t=5")).body, QByteArray("%PDF-1.4 own"));
    // Another phone's item is answered like one that does not exist, so the answer does not tell b
    // that it is there.
    QCOMPARE(asB(QStringLiteral("/temp/") + own->fileName()).status, 404);
    // A query behind a question mark is not cut off in the way &t=5 is, so no item matches.
    QCOMPARE(asA(QStringLiteral("/temp/") + own->fileName() + QStringLiteral("?x=1")).status, 404);

    // Removing a client drops its own items; those for all stay.
    m_service->removeClient(a);
    // a's list is down from three to two, the items for everybody, and b's is as before.
    QCOMPARE(m_service->sharedFiles(a).size(), 2);
    QCOMPARE(m_service->sharedFiles(b).size(), 2);
    // Removing the client ends its session as well, so the token no longer opens the list.
    QCOMPARE(asA(QStringLiteral("/temp/")).status, 401);
}

void TestWebServer::itemFromADeletedFileIsNotFound()
{
    const auto a = logIn(QStringLiteral("a"), QStringLiteral("127.0.0.2"));
    QVERIFY(a);
    const QString path = m_dir.filePath(QStringLiteral("movie.txt"));
    writeFile(path, "frames");
    // Made from a path and not from bytes; type and ending fit the text file.
    auto item = std::make_shared<MobileCollabSharedFile>(MobileCollabSharedFile::fromFile(path));
    QCOMPARE(item->mimeType(), QStringLiteral("text/plain"));
    QVERIFY(item->fileName().endsWith(QLatin1String(".txt")));
    m_service->sendToClients(item, QList<MobileCollabClientPtr>{a});
    const QString url = QStringLiteral("/temp/") + item->fileName();
    QCOMPARE(get(url, "GET", QStringLiteral("127.0.0.2"), a->token).body, QByteArray("frames"));
    QFile::remove(path);
    // The first request was answered well, so this shows that the contents are not kept from it:
    // without the file the item is not found.
    QCOMPARE(get(url, "GET", QStringLiteral("127.0.0.2"), a->token).status, 404);
}

void TestWebServer::uploadsAreJudgedBeforeTheirBody_data()
{
    QTest::addColumn<bool>("session");
    QTest::addColumn<bool>("accepting");
    QTest::addColumn<QByteArray>("transfer");
    QTest::addColumn<QByteArray>("length");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<int>("status"); // 0: the body may be read
    const QByteArray multipart = "multipart/form-data; boundary=x";
    // The limit itself and one byte more, to find the exact edge.
    const QByteArray cap = QByteArray::number(WebServer::defaultMaxUploadBytes);
    const QByteArray over = QByteArray::number(WebServer::defaultMaxUploadBytes + 1);
    // In the order they are judged: each row breaks only the first rule it names.
    QTest::newRow("no session") << false << false << QByteArray("chunked") << over << QByteArray() << 401;
    QTest::newRow("switch off") << true << false << QByteArray("chunked") << over << QByteArray() << 403;
    // Chunked stands second in the list and with a capital letter, so the header has to be
    // searched without regard to case. The length given with it is over the limit, yet 411 comes
    // first.
    QTest::newRow("chunked") << true << true << QByteArray("gzip, Chunked") << over << QByteArray() << 411;
    QTest::newRow("no length") << true << true << QByteArray() << QByteArray() << multipart << 411;
    QTest::newRow("over the limit") << true << true << QByteArray() << over << QByteArray("text/plain") << 413;
    // The length is exactly the limit and passes, so the judgement gets as far as the content
    // type.
    QTest::newRow("not a form") << true << true << QByteArray() << cap << QByteArray("text/plain") << 400;
    // The limit is included: a body of exactly this size may be read.
    QTest::newRow("at the limit") << true << true << QByteArray() << cap << multipart << 0;
}

void TestWebServer::uploadsAreJudgedBeforeTheirBody()
{
    QFETCH(bool, session);
    QFETCH(bool, accepting);
    QFETCH(QByteArray, transfer);
    QFETCH(QByteArray, length);
    QFETCH(QByteArray, type);
    QFETCH(int, status);
    const auto client = logIn(QStringLiteral("Tab"));
    QVERIFY(client);
    MobileCollaboration::setAcceptsFiles(accepting);
    WebServer::Request request;
    request.method = "POST";
    request.url = QStringLiteral("http://10.0.0.1:8080/?s=b&action=fileUpload");
    request.peerAddress = QStringLiteral("10.0.0.5");
    // The names here are lower case while the length and type below are capitalised, so the server
    // has to look headers up without regard to case.
    if (session)
        request.headers.insert("cookie", "kl_session=" + client->token.toLatin1());
    if (!transfer.isEmpty())
        request.headers.insert("transfer-encoding", transfer);
    if (!length.isEmpty())
        request.headers.insert("Content-Length", length);
    if (!type.isEmpty())
        request.headers.insert("Content-Type", type);
    const WebServer::Response response = m_server->handleRequest(request);
    // No body is handed over in this test. The server decides from the head alone and says through
    // readUpload whether the body may follow.
    QCOMPARE(response.readUpload, status == 0);
    if (status != 0)
        QCOMPARE(response.status, status);
    else
        QCOMPARE(response.uploader, client);
}

void TestWebServer::uploadsOverHttp_data()
{
    QTest::addColumn<UploadFiles>("files");
    QTest::addColumn<QString>("how"); // whole, cut, open-ended, chunked, stranger, off, small-limit
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("stored");
    using Files = UploadFiles;
    const QByteArray png = pngBytes();
    // 5000000 bytes, well over the small limit of one row and half of the movie in the cut one.
    const QByteArray big(5 * 1000 * 1000, 'x');
    // The stored name is the sent one, a running number and the ending of the detected type:
    // photo.png becomes photo.png1.png.
    QTest::newRow("two parts in order") << Files{{"photo.png", png}, {"notes.txt", "some words"}} << "whole" << 200
                                        << QStringList{QStringLiteral("photo.png1.png"), QStringLiteral("notes.txt1.txt")};
    QTest::newRow("UTF-8 name kept") << Files{{"Grüße ☀.png", png}} << "whole" << 200
                                     << QStringList{QStringLiteral("Grüße ☀.png1.png")};
    // Nothing usable is left of this name, so the user's name Tab stands in for it.
    QTest::newRow("dot-dot") << Files{{"..", png}} << "whole" << 200 << QStringList{QStringLiteral("Tab1.png")};
    QTest::newRow("folders dropped") << Files{{"a/../b", png}} << "whole" << 200 << QStringList{QStringLiteral("b1.png")};
    QTest::newRow("backslash folders dropped") << Files{{"\\x", png}} << "whole" << 200 << QStringList{QStringLiteral("x1.png")};
    // First the folder goes, then the leading dot, so the file cannot end up hidden; the words are
    // stored as text.
    QTest::newRow("hidden name shown") << Files{{"../.profile", "words"}} << "whole" << 200
                                       << QStringList{QStringLiteral("profile1.txt")};
    // The second part has a name but no bytes and leaves no file, and the upload still succeeds.
    QTest::newRow("empty name: the user's") << Files{{"", png}, {"empty.png", ""}} << "whole" << 200
                                            << QStringList{QStringLiteral("Tab1.png")};
    // Linux file systems commonly allow 255 bytes in a name, so this file cannot be created.
    QTest::newRow("a name of 300 bytes") << Files{{QByteArray(300, 'n'), png}} << "whole" << 500 << QStringList{};
    // The answer is an error although the first file was stored; a complete file is not taken back
    // because of a later one.
    QTest::newRow("one of two names too long") << Files{{"fine.png", png}, {QByteArray(300, 'n'), png}} << "whole" << 500
                                               << QStringList{QStringLiteral("fine.png1.png")};
    QTest::newRow("no file part") << Files{} << "whole" << 400 << QStringList{};
    // The head announces the whole body of over 10000000 bytes and the connection ends after
    // 5000000, so the partial file has to go.
    QTest::newRow("cut after 5 MB") << Files{{"movie.mp4", big + big}} << "cut" << 400 << QStringList{};
    // Both parts are there in full, but without the closing boundary the form is not complete and
    // neither is kept.
    QTest::newRow("no closing boundary") << Files{{"first.png", png}, {"second.png", png}} << "open-ended" << 400
                                         << QStringList{};
    QTest::newRow("chunked") << Files{{"photo.png", png}} << "chunked" << 411 << QStringList{};
    QTest::newRow("no session") << Files{{"photo.png", big}} << "stranger" << 401 << QStringList{};
    QTest::newRow("switch off") << Files{{"photo.png", png}} << "off" << 403 << QStringList{};
    QTest::newRow("over the limit") << Files{{"photo.png", big}} << "small-limit" << 413 << QStringList{};
}

void TestWebServer::uploadsOverHttp()
{
    QFETCH(UploadFiles, files);
    QFETCH(QString, how);
    QFETCH(int, status);
    QFETCH(QStringList, stored);
    MobileCollaboration::setAcceptsFiles(how != QLatin1String("off"));
    WebServer &server = http();
    if (how == QLatin1String("small-limit"))
        server.setMaxUploadBytes(1000 * 1000);
    // The login is done in every row; the stranger merely leaves the token out of the upload.
    const QString token = httpLogIn(QStringLiteral("Tab"));
    QVERIFY(!token.isEmpty());
    QSignalSpy received(&server, &WebServer::fileReceived);
    const QByteArray boundary = "----kelpaBoundary7MA4YWxk";
    const QByteArray body = multipartBody(files, boundary, how != QLatin1String("open-ended"));
    QByteArray head;
    qint64 send = -1;
    if (how == QLatin1String("chunked")) {
        // The chunked head gives no length. The body that follows is not in chunks, which does not
        // matter as the head is refused already.
        head = uploadHead(-1, token, boundary, "Transfer-Encoding: chunked\r\n");
    } else {
        // The length is that of the whole body, also when it is cut, so the server can tell that
        // bytes are missing.
        head = uploadHead(body.size(), how == QLatin1String("stranger") ? QString() : token, boundary);
        if (how == QLatin1String("cut"))
            send = 5 * 1000 * 1000;
    }
    const Exchange answer = exchange(quint16(server.listeningPort()), head, body, "127.0.0.1", send);
    // The beginning of the answer is printed on failure, since the status alone would not explain
    // it.
    QVERIFY2(answer.status == status, answer.answer.left(200).constData());
    // These refusals rest on the head, so not a single byte of the body may have been read.
    if (status == 401 || status == 403 || status == 411 || status == 413)
        QCOMPARE(server.bodyBytesRead(), 0);
    // Stored whole, named in the parts' order, and nothing else left behind.
    QStringList paths;
    for (const QString &name : stored)
        paths << m_received + name;
    QStringList announced;
    for (const QList<QVariant> &signal : qAsConst(received))
        announced << signal.first().toString();
    // The signals give full paths in the order of the parts; the folder listing below is sorted
    // and could not show that order.
    QCOMPARE(announced, paths);
    QStringList expectedFiles = stored;
    expectedFiles.sort();
    QCOMPARE(filesIn(m_received), expectedFiles);
    for (int i = 0; i < stored.size(); ++i) {
        QFile file(paths.at(i));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // When fewer files were stored than parts were sent, the same index need not mean the same
        // part, so the contents are compared only when the numbers agree.
        QVERIFY(file.readAll() == files.at(i).second || stored.size() < files.size());
    }
}

void TestWebServer::uploadsCountOnAfterExistingFiles()
{
    MobileCollaboration::setAcceptsFiles(true);
    const QString token = httpLogIn(QStringLiteral("Tab"));
    const QByteArray boundary = "b0undary";
    // Two parts of one name in one upload, sent twice: the number has to go on within an upload as
    // well as after the files already in the folder, giving 1 to 4.
    const QByteArray body = multipartBody({{"photo.png", pngBytes()}, {"photo.png", pngBytes()}}, boundary);
    for (int i = 0; i < 2; ++i)
        QCOMPARE(exchange(quint16(http().listeningPort()), uploadHead(body.size(), token, boundary), body).status, 200);
    QCOMPARE(filesIn(m_received), (QStringList{QStringLiteral("photo.png1.png"), QStringLiteral("photo.png2.png"),
                                               QStringLiteral("photo.png3.png"), QStringLiteral("photo.png4.png")}));
}

void TestWebServer::largeUploadStreamsToDisk()
{
    MobileCollaboration::setAcceptsFiles(true);
    const QString token = httpLogIn(QStringLiteral("Tab"));
    const QByteArray boundary = "b0undary";
    // 1 << 20 is 1048576 bytes, so 400 of them make 419430400 bytes, sent from one block that is
    // allocated before the measurement starts.
    const QByteArray chunk(1 << 20, 'z');
    const int megabytes = 400;
    const QByteArray partHead = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"f\"; filename=\"big.bin\"\r\n"
                                                  "Content-Type: application/octet-stream\r\n\r\n";
    const QByteArray partTail = "\r\n--" + boundary + "--\r\n";
    // The length has to be known before the first byte goes out, so it is added up from the part's
    // head, the blocks and the tail.
    const qint64 length = partHead.size() + qint64(megabytes) * chunk.size() + partTail.size();
    const int fd = connectFrom("127.0.0.1", quint16(http().listeningPort()));
    QVERIFY(fd >= 0);
    const QByteArray head = uploadHead(length, token, boundary) + partHead;
    QVERIFY(sendAll(fd, head.constData(), head.size()));
    // Taken after login and head, so that memory used for setting up does not count as growth.
    const qint64 before = residentBytes();
    qint64 peak = before;
    for (int i = 0; i < megabytes; ++i) {
        QVERIFY(sendAll(fd, chunk.constData(), chunk.size()));
        // The server runs in this same process, so a body collected in memory would show here.
        // Sampling after each block catches a peak that is freed again before the end.
        peak = qMax(peak, residentBytes());
    }
    QVERIFY(sendAll(fd, partTail.constData(), partTail.size()));
    ::shutdown(fd, SHUT_WR);
    const QByteArray answer = readToEnd(fd);
    ::close(fd);
    QVERIFY2(answer.startsWith("HTTP/1.1 200"), answer.constData());
    // Letters only: stored as text.
    QCOMPARE(filesIn(m_received), QStringList{QStringLiteral("big.bin1.txt")});
    // The stored size is the blocks alone, without the part's head or the boundary.
    QCOMPARE(QFileInfo(m_received + QStringLiteral("big.bin1.txt")).size(), qint64(megabytes) * chunk.size());
    // 16 MB of growth against 400 MB of upload leaves room for buffers but not for the body.
    QVERIFY2(peak - before < 16 * 1024 * 1024,
             qPrintable(QStringLiteral("resident memory grew by %1 MB").arg((peak - before) / 1048576.0)));
}

void TestWebServer::screenPictureIsReusedFor100Ms()
{
    const auto client = logIn(QStringLiteral("a"));
    QVERIFY(client);
    auto capture = [&] { return get(QStringLiteral("/kmc/?action=getScreenCapture"), "GET", QStringLiteral("10.0.0.5"), client->token); };
    const WebServer::Response first = capture();
    QCOMPARE(first.status, 200);
    QCOMPARE(first.contentType, QByteArray("image/jpeg"));
    // A JPEG starts with the bytes FF D8.
    QVERIFY(first.body.startsWith("\xFF\xD8"));
    m_now += 50;
    // 50 ms after the first grab the same picture is handed out again.
    QCOMPARE(capture().body, first.body);
    // 150 ms since the first grab, which is past the 100 ms a picture is kept.
    m_now += 100;
    // A fresh grab: the same screen may give the same bytes, so watch the grab itself.
    QVERIFY(capture().body.startsWith("\xFF\xD8"));
}

void TestWebServer::slowPeersCannotStallThePhones_data()
{
    QTest::addColumn<int>("connections");
    // Both rows are above the limit for one peer, the first just a little and the second far over
    // it.
    QTest::newRow("9 from one peer") << 9;
    QTest::newRow("40 from one peer") << 40;
}

void TestWebServer::slowPeersCannotStallThePhones()
{
    QFETCH(int, connections);
    // Slow heads are not cut by the time-out while the test runs.
    auto server = std::make_unique<WebServer>(m_service);
    server->setStreamPort(0);
    server->setWwwPath(m_www);
    server->setListenAddress(QStringLiteral("127.0.0.1"));
    // With the usual time-out the server might drop the slow heads itself, and the count of
    // refused connections would no longer be that of the limit.
    server->setRequestTimeoutMs(120000);
    server->startServer();
    // Puts this server in the place of the shared one, so http() and httpLogIn() use it and
    // cleanup() ends it.
    std::swap(m_http, server);
    const QString token = httpLogIn(QStringLiteral("probe"));
    QVERIFY(!token.isEmpty());
    std::vector<std::unique_ptr<QTcpSocket>> slow;
    for (int i = 0; i < connections; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        QVERIFY(socket->bind(QHostAddress(QStringLiteral("127.0.0.2"))));
        socket->connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), quint16(http().listeningPort()));
        QVERIFY(socket->waitForConnected(30000));
        // One header line of a request that never ends.
        socket->write("GET /mc.html HTTP/1.1\r\nHost: 127.0.0.1\r\n");
        // Kept to the end of the test, since a socket that is destroyed would free its place with
        // the server.
        slow.push_back(std::move(socket));
    }
    // The connections beyond the limit are the ones that have to be refused; the rest may hang on.
    const int surplus = connections - WebServer::connectionsPerPeer;
    auto refused = [&slow] {
        int count = 0;
        for (const auto &socket : slow)
            count += socket->state() == QAbstractSocket::UnconnectedState;
        return count;
    };
    // The waiting runs the event loop, without which the sockets would not notice that they were
    // closed.
    QTRY_COMPARE_WITH_TIMEOUT(refused(), surplus, 30000);
    // Told they are refused, when the reset of the cut connection does not
    // overtake the answer.
    for (const auto &socket : slow) {
        if (socket->state() == QAbstractSocket::UnconnectedState) {
            const QByteArray answer = socket->readAll();
            // An empty answer is allowed because a reset can discard bytes that have not been read
            // yet.
            QVERIFY2(answer.isEmpty() || answer.startsWith("HTTP/1.1 503"), answer.constData());
        }
    }
    // A phone is answered while the peer's connections at the cap still hang.
    const Exchange probe = exchange(quint16(http().listeningPort()),
                                    "GET /mc.html HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: kl_session=" + token.toLatin1()
                                        + "\r\n\r\n");
    QCOMPARE(probe.status, 200);
    QVERIFY(probe.answer.endsWith("<html>board</html>"));
    QCoreApplication::processEvents();
    // The count is unchanged, so the phone was not served by dropping one of the hanging
    // connections.
    QCOMPARE(refused(), surplus);
    // One more from that peer is refused too.
    const Exchange more = exchange(quint16(http().listeningPort()), "GET / HTTP/1.1\r\n\r\n", QByteArray(), "127.0.0.2");
    QCOMPARE(more.status, 503);
}

void TestWebServer::streamOnlyForLoggedInPeers()
{
    WebServer &server = http();
    QVERIFY(!server.stream());
    // A stranger's request does not start it.
    QCOMPARE(exchange(quint16(server.listeningPort()), "GET / HTTP/1.1\r\n\r\n").status, 401);
    QVERIFY(!server.stream());
    // At most 25 frames lie between two key frames, so a phone that joins later does not wait long
    // for a picture it can decode.
    QVERIFY(RtspServer::launchDescription().contains(QLatin1String("key-int-max=25")));

    const QString token = httpLogIn(QStringLiteral("watcher"));
    QVERIFY(!token.isEmpty());
    RtspServer *stream = server.stream();
    // The first login starts the stream, before anybody has asked for it by RTSP.
    QVERIFY(stream && stream->isRunning());
    const quint16 port = quint16(stream->boundPort());
    QVERIFY(httpLogIn(QStringLiteral("second"), "127.0.0.3").size() == 32);
    // A second login uses the running stream; a new one would cut off those who are watching.
    QCOMPARE(server.stream(), stream);

    QVERIFY(rtspRequest(port, "127.0.0.1", "OPTIONS").startsWith("RTSP/1.0 200 OK"));
    const QByteArray sdp = rtspRequest(port, "127.0.0.1", "DESCRIBE");
    // The answer has to describe an H264 stream, which shows that the pipeline works and not just
    // that the port is open.
    QVERIFY2(sdp.startsWith("RTSP/1.0 200 OK") && sdp.contains("application/sdp") && sdp.contains("H264"), sdp.constData());
    // A peer that has not logged in is disconnected without an answer.
    QCOMPARE(rtspRequest(port, "127.0.0.2", "OPTIONS"), QByteArray());

    // Logged out: that peer's connections are refused as well, and those it
    // has open are closed, also with a request still being answered (closing
    // them cut the stream off for the other phones once).
    std::vector<int> open;
    for (int i = 0; i < 3; ++i)
        open.push_back(sendRtspRequest(port, "127.0.0.1", "OPTIONS"));
    exchange(quint16(server.listeningPort()),
             "GET /kmc/?action=logout HTTP/1.1\r\nCookie: kl_session=" + token.toLatin1() + "\r\n\r\n");
    // The same address was answered above, so it is the logout that turns it into a stranger.
    QCOMPARE(rtspRequest(port, "127.0.0.1", "OPTIONS"), QByteArray());
    // The other phone is still logged in, and its access does not suffer from the closing of its
    // neighbour's connections.
    QVERIFY(rtspRequest(port, "127.0.0.3", "OPTIONS").startsWith("RTSP/1.0 200 OK"));
    for (const int fd : open)
        QVERIFY(fd >= 0 && closedByServer(fd));
    // A phone that asks for the stream after the first look has gone still
    // gets it (the stream once stayed shut for everyone after that).
    const QByteArray again = rtspRequest(port, "127.0.0.3", "DESCRIBE");
    QVERIFY2(again.startsWith("RTSP/1.0 200 OK") && again.contains("H264"), again.constData());

    // The port taken: a start fails quietly.
    RtspServer second(QStringLiteral("127.0.0.1"), port);
    // The first server still holds the port, so start() has to report failure.
    QVERIFY(!second.start());
    server.stopServer();
    // Stopping the web server takes the stream with it.
    QVERIFY(!server.stream());
}

void TestWebServer::stopEndsSlowPeersAndUploadsInFlight()
{
    // The service's own server: its worker thread must end by itself.
    m_server.reset();
    MobileCollaboration::setAcceptsFiles(true);
    // The server opens its port in its own thread, so the port may not be there straight after the
    // start.
    QTRY_VERIFY_WITH_TIMEOUT(m_service->webServer()->listeningPort() > 0, HangLimit::kMs);
    const quint16 port = quint16(m_service->webServer()->listeningPort());
    // The service's server writes to the folder from the settings and not to the one of this test,
    // so it is emptied first.
    const QString received = receivedLessonsPath();
    QDir(received).removeRecursively();
    std::vector<std::unique_ptr<QTcpSocket>> slow;
    // 40 slow heads from five peers (each within its cap).
    for (int i = 0; i < 40; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        QVERIFY(socket->bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(2 + i / WebServer::connectionsPerPeer))));
        socket->connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), port);
        QVERIFY(socket->waitForConnected(30000));
        // The blank line never comes, so the server is left waiting for the rest of the head.
        socket->write("GET / HTTP/1.1\r\n");
        slow.push_back(std::move(socket));
    }
    // An upload in flight from a logged-in phone.
    const Exchange login = exchange(port, QStringLiteral("POST /kmc/?action=login&username=u&password=%1 HTTP/1.1\r\n\r\n")
                                              .arg(m_service->pin())
                                              .toLatin1());
    const QString token = QRegularExpression(QStringLiteral("kl_session=([0-9a-f]{32})"))
                              .match(QString::fromLatin1(login.answer))
                              .captured(1);
    QVERIFY(!token.isEmpty());
    const QByteArray boundary = "b0undary";
    const QByteArray partHead = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"f\"; filename=\"half.bin\"\r\n\r\n";
    const int upload = connectFrom("127.0.0.1", port);
    QVERIFY(upload >= 0);
    // Announces 100000000 bytes and sends about 1 MB of them, so the server stays in the middle of
    // the file.
    const QByteArray head = uploadHead(100 * 1000 * 1000, token, boundary) + partHead + QByteArray(1 << 20, 'h');
    QVERIFY(sendAll(upload, head.constData(), head.size()));
    QTRY_COMPARE_WITH_TIMEOUT(filesIn(received).size(), 1, 30000);
    // An upload under way has a name ending in .part; this shows that there is a partial file for
    // the stop to remove.
    QVERIFY(filesIn(received).first().endsWith(QLatin1String(".part")));
    // The spy keeps its count after the service is gone, so it can be read below.
    QSignalSpy stored(m_service, &MobileCollaboration::fileReceived);

    // The phone goes on sending while the server stops, so the upload meets
    // the stop while it reads (until the server shuts the connection down).
    std::atomic<bool> feeding{true};
    std::thread feeder([upload, &feeding] {
        const QByteArray chunk(64 * 1024, 'h');
        // Ends when the flag is cleared or when sending fails because the server has shut the
        // connection, whichever comes first.
        while (feeding.load() && sendAll(upload, chunk.constData(), chunk.size())) {
        }
    });
    // 1048576 + 131072 = 1179648 bytes is more than was sent before the feeder started, so the
    // server is by now reading what the feeder sends.
    QTRY_VERIFY_WITH_TIMEOUT(m_service->webServer()->bodyBytesRead() > (1 << 20) + (1 << 17), HangLimit::kMs);
    MobileCollaboration::stopService();
    feeding.store(false);
    // The feeder uses the descriptor, so it has to be finished before the connection is read to
    // its end and closed.
    feeder.join();
    QVERIFY(!MobileCollaboration::instance());
    // The partial file is gone, nothing was announced, nothing terminated
    // (cleanup looks at the log), and every connection was closed.
    QCOMPARE(filesIn(received), QStringList());
    // Lets a signal that is still queued arrive, so a late announcement would be counted below.
    QCoreApplication::processEvents();
    QCOMPARE(stored.size(), 0);
    // The upload ends without an answer: neither a success nor an error was sent for it.
    QCOMPARE(readToEnd(upload), QByteArray());
    ::close(upload);
    for (const auto &socket : slow) {
        QTRY_COMPARE_WITH_TIMEOUT(socket->state(), QAbstractSocket::UnconnectedState, 30000);
    }
}

void TestWebServer::realHttpRoundTrip()
{
    WebServer &server = http();
    QVERIFY(server.listeningPort() > 0);
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.listeningPort());

    QNetworkAccessManager network;
    // Waits in a loop of its own until the reply is finished. The reply is marked for deletion and
    // may go when an event loop runs next, so callers read it before the next run().
    auto run = [&network](QNetworkReply *reply) {
        QEventLoop loop;
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        reply->deleteLater();
        return reply;
    };
    QNetworkReply *page = run(network.get(QNetworkRequest(QUrl(base + QStringLiteral("/")))));
    // No cookie has been given to this network manager yet, so it is met like a stranger.
    QCOMPARE(page->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 401);
    const QByteArray loginPage = page->readAll();
    QVERIFY(loginPage.startsWith("<p>"));
    QVERIFY(!loginPage.contains("[[PORT]]"));

    QNetworkRequest loginRequest(QUrl(base + QStringLiteral("/kmc/?action=login&username=Kim&password=%1").arg(m_service->pin())));
    // Without a type Qt would warn about the empty body and assume one of its own.
    loginRequest.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/plain"));
    QNetworkReply *login = run(network.post(loginRequest, QByteArray()));
    QCOMPARE(login->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    QCOMPARE(login->header(QNetworkRequest::ContentTypeHeader).toString(), QStringLiteral("application/json"));
    QCOMPARE(m_service->clients().size(), 1);
    // The cookie jar brings the session along.
    QCOMPARE(run(network.get(QNetworkRequest(QUrl(base + QStringLiteral("/")))))->readAll(), QByteArray("<html>board</html>"));

    MobileCollaboration::setAcceptsFiles(true);
    // The form is written by Qt here and not by multipartBody(), so the server's parser is tried
    // on a second sender.
    auto *parts = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"f\"; filename=\"pic.png\""));
    part.setBody(pngBytes());
    parts->append(part);
    QSignalSpy received(&server, &WebServer::fileReceived);
    QNetworkReply *upload = run(network.post(QNetworkRequest(QUrl(base + QStringLiteral("/?s=b&action=fileUpload"))), parts));
    // The reply is due to be deleted and takes the form with it; the form has to live as long as
    // the request that reads it.
    parts->setParent(upload);
    QCOMPARE(upload->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    QCOMPARE(received.size(), 1);
    // The name has the same pattern as in the upload table: the sent name, the number and the
    // ending.
    QFile stored(m_received + QStringLiteral("pic.png1.png"));
    QVERIFY(stored.open(QIODevice::ReadOnly));
    QCOMPARE(stored.readAll(), pngBytes());
    server.stopServer();
    // -1 tells that the server is no longer listening.
    QCOMPARE(server.listeningPort(), -1);
}

void TestWebServer::phonePagesRunInChromium()
{
    const QString chromium = QStringLiteral("/usr/bin/chromium");
    KL_REQUIRE_PEER(PeerCheck::programExists(chromium), "Debian's chromium is not installed");
    // A copy of the phone pages delivered beside the programs.
    const QString www = m_dir.filePath(QStringLiteral("shipped-www"));
    QDir().mkpath(www);
    // Copied because the login page is changed below, and the delivered files must stay as they
    // are.
    for (const QString &name : QDir(TestFolders::program(QStringLiteral("www"))).entryList(QDir::Files))
        QVERIFY(QFile::copy(TestFolders::program(QStringLiteral("www/")) + name, www + QLatin1Char('/') + name));
    auto server = std::make_unique<WebServer>(m_service);
    server->setStreamPort(0);
    server->setWwwPath(www);
    server->setListenAddress(QStringLiteral("127.0.0.1"));
    server->startServer();
    QVERIFY(server->listeningPort() > 0);
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server->listeningPort());
    auto item = std::make_shared<MobileCollabSharedFile>(pngBytes());
    // Offered before anybody has logged in; an item for everybody is also listed for a phone that
    // comes later, which the page is checked for below.
    m_service->sendToAllClients(item);

    auto dumpDom = [&](const QString &url, const QString &profile) {
        QProcess browser;
        // A profile folder for each visit keeps the cookies apart. The virtual time lets the
        // page's scripts and requests run for up to 5 seconds of page time before the document is
        // printed.
        browser.start(chromium, {QStringLiteral("--headless=new"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                                 QStringLiteral("--user-data-dir=") + m_dir.filePath(profile),
                                 QStringLiteral("--virtual-time-budget=5000"), QStringLiteral("--dump-dom"), url});
        // The text returned here contains nothing the checks look for, so a hanging browser fails
        // them and is named in the message.
        if (!browser.waitForFinished(HangLimit::kMs))
            return QStringLiteral("(chromium did not finish)");
        return QString::fromUtf8(browser.readAllStandardOutput());
    };
    // Not logged in: the login page with the board's published address filled in.
    const QString stranger = dumpDom(base + QStringLiteral("/"), QStringLiteral("stranger"));
    // A remaining [[ would be a placeholder that the server did not fill in.
    QVERIFY2(stranger.contains(QLatin1String("Board: http://")) && !stranger.contains(QLatin1String("[[")), qPrintable(stranger));
    QVERIFY(stranger.contains(QLatin1String("id=\"password\"")));
    // A login page that types the PIN itself: mclogin.js sends it and follows
    // the answer to mc.html, whose script lists the offered items with the
    // session cookie.
    QFile login(www + QStringLiteral("/mclogin.html"));
    QVERIFY(login.open(QIODevice::ReadOnly));
    QByteArray typing = login.readAll();
    login.close();
    // requestSubmit() runs the form's submit handlers as a tap on the button would, whereas
    // submit() would pass them by.
    typing.replace("</body>", QStringLiteral("<script>document.getElementById('username').value='c';"
                                            "document.getElementById('password').value='%1';"
                                            "document.getElementById('login').requestSubmit();</script></body>")
                                  .arg(m_service->pin())
                                  .toUtf8());
    // A copied file keeps the permissions of its source and may be read-only, so it is removed and
    // written anew.
    QVERIFY(login.remove());
    writeFile(www + QStringLiteral("/mclogin.html"), typing);
    const QString page = dumpDom(base + QStringLiteral("/"), QStringLiteral("phone"));
    // The name as a link's text can come only from the list, so the login, the cookie and the list
    // request have all worked.
    QVERIFY2(page.contains(QStringLiteral(">%1</a>").arg(item->fileName())), qPrintable(page));
    // One client from two visits: the first visit, without a login, left none behind.
    QCOMPARE(m_service->clients().size(), 1);
    server->stopServer();
}

QTEST_MAIN(TestWebServer)
#include "TestWebServer.moc"
