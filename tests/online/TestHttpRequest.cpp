// HttpRequest against a small HTTP server on 127.0.0.1: the common headers
// and the caller's, redirects followed only by the blocking GET, error pages
// and statuses, and what it refuses: other schemes, oversized bodies,
// stalled transfers, dripped answers past the deadline and redirects away
// from http(s).
#include "online/HttpRequest.h"
#include "tests/HangLimit.h"
#include "tests/HostileHttpServer.h"
#include "tests/PeerCheck.h"

#include <QByteArray>
#include <QHash>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace {

/// Answers by path: /ok, /headers (echoes the request head), /r/N (N
/// redirects, then "end"), /missing (404 page), /big (2000 bytes), /stall
/// (a head, then silence), /to-file and /to-ftp (redirects out of http).
class FakeHttpServer : public QObject
{
public:
    // The server lives in the test's own thread, so it accepts and answers only while that thread
    // processes events. The tests therefore depend on getSync() handling events while it waits; a
    // call that simply slept would never see an answer.
    FakeHttpServer()
    {
        // The loop empties the queue of waiting connections, so a signal that finds nothing left
        // does no harm.
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onRead(socket); });
                // The buffer goes with the socket, not at its disconnect: an
                // answer's flush can end the connection while onRead still
                // reads that buffer.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                // When destroyed is emitted, the QTcpSocket part of the object is already gone, so
                // the pointer serves only as a hash key here and must not be dereferenced.
                connect(socket, &QObject::destroyed, this, [this, socket] { m_heads.remove(socket); });
            }
        });
        // Without a port argument the system picks a free one, so test programs running side by
        // side do not collide. QVERIFY only records the failure and leaves the constructor; the
        // object still exists afterwards.
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
    }

    // The path must start with a slash, as it follows the port directly. It is filled in after the
    // port, so a percent sign in it cannot be mistaken for a placeholder.
    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }

private:
    // A head may arrive in several pieces. What is incomplete stays in the socket's buffer until a
    // later readyRead brings the rest.
    void onRead(QTcpSocket *socket)
    {
        // The first read on a socket creates its empty buffer here.
        QByteArray &buffer = m_heads[socket];
        buffer += socket->readAll();
        // Keep-alive: every complete head in the buffer is one GET.
        int end;
        // The four bytes of the blank line belong to the head. For "GET /ok HTTP/1.1" followed
        // directly by it, end is 16 and the head is 20 bytes long. Request bodies are not looked
        // for, as a GET here carries none.
        while ((end = buffer.indexOf("\r\n\r\n")) >= 0) {
            const QByteArray head = buffer.left(end + 4);
            buffer.remove(0, end + 4);
            serve(socket, head);
        }
    }

    void serve(QTcpSocket *socket, const QByteArray &head)
    {
        // The request line comes first, so the second word of the whole head is the path. If there
        // is no second word, value(1) is empty and the request falls through to the last 404.
        const QByteArray path = head.split(' ').value(1);
        if (path == "/ok")
            answer(socket, "200 OK", "ok-body");
        else if (path == "/headers")
            answer(socket, "200 OK", head);
        else if (path.startsWith("/r/")) {
            // "/r/3" gives 3 and redirects to "/r/2", and so on down to "/r/0", which answers
            // "end". Anything that is not a number also counts as 0.
            const int left = path.mid(3).toInt();
            if (left == 0)
                answer(socket, "200 OK", "end");
            else
                answer(socket, "302 Found", "moved",
                       "Location: " + url(QStringLiteral("/r/%1").arg(left - 1)).toEncoded() + "\r\n");
        } else if (path == "/missing")
            answer(socket, "404 Not Found", "no such page");
        else if (path == "/big")
            answer(socket, "200 OK", QByteArray(2000, 'x'));
        else if (path == "/stall")
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc");
        else if (path == "/to-file")
            answer(socket, "302 Found", "moved", "Location: file:///etc/passwd\r\n");
        else if (path == "/to-ftp")
            answer(socket, "302 Found", "moved", "Location: ftp://127.0.0.1/x\r\n");
        else
            answer(socket, "404 Not Found", "");
    }

    // extra holds whole header lines, each with its own line end, because the blank line that
    // closes the head is added straight after it.
    void answer(QTcpSocket *socket, const QByteArray &status, const QByteArray &body,
                const QByteArray &extra = {})
    {
        // The connection stays open after the answer, so Content-Length is what tells the client
        // where the body ends.
        socket->write("HTTP/1.1 " + status + "\r\nContent-Type: text/plain\r\nContent-Length: "
                      + QByteArray::number(body.size()) + "\r\n" + extra + "\r\n" + body);
        socket->flush();
    }

    // Before the server: its sockets still report their end while it goes.
    QHash<QTcpSocket *, QByteArray> m_heads;
    QTcpServer m_server;
};

/// Python's http.server speaking HTTP/1.1 with keep-alive: /r/N (N
/// redirects on the same host, then "end"), /headers (the request head),
/// /same (a redirect to /headers) and /cross (a redirect to /headers on
/// "localhost", another host than 127.0.0.1).
const char *const kPythonServer =
    "import http.server, sys\n"
    "class Handler(http.server.BaseHTTPRequestHandler):\n"
    "    protocol_version = \"HTTP/1.1\"\n"
    "    def log_message(self, *args):\n"
    "        pass\n"
    "    def reply(self, status, body, location=None):\n"
    "        self.send_response(status)\n"
    "        self.send_header(\"Content-Type\", \"text/plain\")\n"
    "        self.send_header(\"Content-Length\", str(len(body)))\n"
    "        if location:\n"
    "            self.send_header(\"Location\", location)\n"
    "        self.end_headers()\n"
    "        self.wfile.write(body)\n"
    "    def do_GET(self):\n"
    "        port = self.server.server_address[1]\n"
    "        if self.path.startswith(\"/r/\"):\n"
    "            left = int(self.path[3:])\n"
    "            if left == 0:\n"
    "                self.reply(200, b\"end\")\n"
    "            else:\n"
    "                self.reply(302, b\"moved\", \"/r/%d\" % (left - 1))\n"
    "        elif self.path == \"/headers\":\n"
    "            self.reply(200, str(self.headers).encode())\n"
    "        elif self.path == \"/same\":\n"
    "            self.reply(302, b\"moved\", \"/headers\")\n"
    "        elif self.path == \"/cross\":\n"
    "            self.reply(302, b\"moved\", \"http://localhost:%d/headers\" % port)\n"
    "        else:\n"
    "            self.reply(404, b\"\")\n"
    "server = http.server.ThreadingHTTPServer((\"127.0.0.1\", 0), Handler)\n"
    "print(server.server_address[1], flush=True)\n"
    "server.serve_forever()\n";

} // namespace

// HttpRequest is used in two ways here. The static getSync() blocks, returns the body and can fill
// in a status; an object's get() returns at once and tells of its end by responseReceived, after
// which response() holds the body.
class TestHttpRequest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and again before each data row.
    void init();
    void headersCommonAndCallers();
    // Qt Test finds a test's rows by name: the function ending in _data fills the table, and the
    // test of the same name then runs once per row.
    void blockingGetFollowsUpToThreeRedirects_data();
    void blockingGetFollowsUpToThreeRedirects();
    void realServerRedirectsAndHeaders();
    void errorPagesAndStatuses();
    void refusesWhatItDoesNotFetch_data();
    void refusesWhatItDoesNotFetch();
    void objectGetDoesNotFollowRedirects();
    void objectGetAnnouncesEveryTransfer();
    void aDripEndsAtTheCallDeadline_data();
    void aDripEndsAtTheCallDeadline();
};

// The limits are static and outlive a test, so they are set afresh each time; otherwise the 600 ms
// deadline of the drip test would stay in force for whatever runs next. 1000 bytes is below the
// 2000 of /big, 500 ms ends /stall, and the 120 s deadline is long enough to stay out of the other
// tests' way.
void TestHttpRequest::init()
{
    HttpRequest::setMaxBodyBytes(1000);
    HttpRequest::setTransferTimeoutMs(500);
    HttpRequest::setCallDeadlineMs(120000);
}

void TestHttpRequest::headersCommonAndCallers()
{
    FakeHttpServer server;
    // The echoed head comes back as a body, so it has to fit into the 1000 bytes that init()
    // allows.
    const QByteArray plain = HttpRequest::getSync(server.url(QStringLiteral("/headers")));
    // The line breaks on both sides make this match a whole header line, not a part of a longer
    // one.
    QVERIFY(plain.contains("\r\nAccept: application/json\r\n"));
    QVERIFY(plain.contains("\r\nUser-Agent: Mozilla/5.0 (Windows NT 10.0; WOW64; rv:44.0) "
                           "Gecko/20100101 Firefox/44.0\r\n"));
    QVERIFY(plain.contains("\r\nCache-Control: no-cache\r\n"));

    // A value that no answer can have, so a status the call did not write would show.
    int status = -1;
    // The third value contains a line break, which, sent as it stands, would begin a header line
    // of its own.
    const QMap<QString, QString> headers{
        {QStringLiteral("User-Agent"), QStringLiteral("KelpaLumo")},
        {QStringLiteral("Ocp-Apim-Subscription-Key"), QStringLiteral("k123")},
        {QStringLiteral("X-Injected"), QStringLiteral("a\r\nX-Evil: 1")},
    };
    const QByteArray withMap = HttpRequest::getSync(server.url(QStringLiteral("/headers")), headers, &status);
    QCOMPARE(status, 200);
    QVERIFY(withMap.contains("\r\nUser-Agent: KelpaLumo\r\n"));
    // The caller's User-Agent takes the place of the common one and is not sent beside it.
    QVERIFY(!withMap.contains("Mozilla"));
    QVERIFY(withMap.contains("\r\nOcp-Apim-Subscription-Key: k123\r\n"));
    QVERIFY(withMap.contains("\r\nAccept: application/json\r\n"));
    // Both names must be missing: the header is dropped whole, not sent with the line break cut
    // out.
    QVERIFY(!withMap.contains("X-Evil"));
    QVERIFY(!withMap.contains("X-Injected"));
}

// An empty body in a row stands for "the end was not reached" and is checked more loosely than the
// others.
void TestHttpRequest::blockingGetFollowsUpToThreeRedirects_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("none") << QStringLiteral("/r/0") << QByteArray("end");
    QTest::newRow("one") << QStringLiteral("/r/1") << QByteArray("end");
    QTest::newRow("two") << QStringLiteral("/r/2") << QByteArray("end");
    QTest::newRow("three") << QStringLiteral("/r/3") << QByteArray("end");
    // Three redirects lead from /r/4 to /r/1, which is itself still a redirect, so "end" stays out
    // of reach.
    QTest::newRow("four") << QStringLiteral("/r/4") << QByteArray();
    QTest::newRow("to a file") << QStringLiteral("/to-file") << QByteArray();
    QTest::newRow("to ftp") << QStringLiteral("/to-ftp") << QByteArray();
}

void TestHttpRequest::blockingGetFollowsUpToThreeRedirects()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    FakeHttpServer server;
    const QByteArray got = HttpRequest::getSync(server.url(path));
    // For the rows that must not arrive, any body passes except the final "end" and text like that
    // of a passwd file, so "moved" would pass too.
    if (body.isEmpty())
        QVERIFY2(got != "end" && !got.contains("root:"), got.constData());
    else
        QCOMPARE(got, body);
}

void TestHttpRequest::realServerRedirectsAndHeaders()
{
    KL_REQUIRE_PEER(PeerCheck::programExists(PeerCheck::python3()), "needs /usr/bin/python3");
    QProcess python;
    python.start(PeerCheck::python3(), {QStringLiteral("-c"), QString::fromLatin1(kPythonServer)});
    // An early return from a failed check leaves the process to QProcess, whose destructor kills
    // it.
    QVERIFY(python.waitForStarted(HangLimit::kMs));
    // The script prints its port once the socket is bound and flushes it, because Python would
    // otherwise hold back output to a pipe. The first output therefore also means that connections
    // are accepted.
    QVERIFY(python.waitForReadyRead(HangLimit::kMs));
    // Text that is not a number becomes 0, which the next check catches.
    const int port = python.readLine().trimmed().toInt();
    QVERIFY(port > 0);
    const auto at = [port](const char *path) {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(QLatin1String(path)));
    };

    // Several rounds, as the fault this guards against came and went.
    for (int round = 0; round < 5; ++round) {
        QCOMPARE(HttpRequest::getSync(at("/r/2")), QByteArray("end"));
        QCOMPARE(HttpRequest::getSync(at("/r/3")), QByteArray("end"));
        // Here the fourth redirect must give an exactly empty body, which is stricter than the
        // check against the fake server.
        QCOMPARE(HttpRequest::getSync(at("/r/4")), QByteArray());
    }

    // The caller's headers follow a redirect on the same host, not to another.
    const QMap<QString, QString> key{{QStringLiteral("Ocp-Apim-Subscription-Key"), QStringLiteral("k123")}};
    int status = -1;
    const QByteArray same = HttpRequest::getSync(at("/same"), key, &status);
    QCOMPARE(status, 200);
    QVERIFY2(same.contains("Ocp-Apim-Subscription-Key: k123"), same.constData());
    // /cross leads to the same port under another host name, so the same process answers and can
    // report what it was sent.
    const QByteArray cross = HttpRequest::getSync(at("/cross"), key, &status);
    QCOMPARE(status, 200);
    // The Host line proves that the redirect really was followed; without it, a missing key would
    // show nothing.
    QVERIFY2(cross.contains("Host: localhost:"), cross.constData());
    QVERIFY2(cross.contains("Accept: application/json"), cross.constData());
    // The key's value is searched for, not its header's name, so it would be found under any name.
    QVERIFY2(!cross.contains("k123"), cross.constData());

    // The script serves for ever, so it has to be killed. Waiting afterwards keeps QProcess from
    // being destroyed while its process still runs.
    python.kill();
    python.waitForFinished(5000);
}

void TestHttpRequest::errorPagesAndStatuses()
{
    FakeHttpServer server;
    int status = -1;
    // An error status does not empty the result: the page's body is returned and the status tells
    // the difference.
    QCOMPARE(HttpRequest::getSync(server.url(QStringLiteral("/missing")), {}, &status), QByteArray("no such page"));
    QCOMPARE(status, 404);

    // A port nobody listens on: no answer, no status.
    quint16 closedPort = 0;
    {
        // The system picks a free port for the probe, and the end of the block closes it again,
        // leaving a number where nothing listens.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    // Set back so that the 0 below must come from this call and not from the 404 before it.
    status = -1;
    const QUrl unreachable(QStringLiteral("http://127.0.0.1:%1/ok").arg(closedPort));
    QCOMPARE(HttpRequest::getSync(unreachable, {}, &status), QByteArray());
    QCOMPARE(status, 0);
}

void TestHttpRequest::refusesWhatItDoesNotFetch_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("file") << QStringLiteral("file:///etc/passwd");
    QTest::newRow("ftp") << QStringLiteral("ftp://127.0.0.1/x");
    QTest::newRow("data") << QStringLiteral("data:text/plain,hello");
    QTest::newRow("no host") << QStringLiteral("http:///ok");
    QTest::newRow("body over the limit") << QStringLiteral("/big");
    QTest::newRow("stalled") << QStringLiteral("/stall");
}

void TestHttpRequest::refusesWhatItDoesNotFetch()
{
    QFETCH(QString, address);
    FakeHttpServer server;
    // Rows that begin with a slash are paths on the fake server; the others are whole addresses
    // and are used as they stand.
    const QUrl url = address.startsWith(QLatin1Char('/')) ? server.url(address) : QUrl(address);

    // In the stalled row 3 of the promised 100 bytes do arrive, and they must not be returned as a
    // body.
    QCOMPARE(HttpRequest::getSync(url), QByteArray());

    HttpRequest request;
    QSignalSpy received(&request, &HttpRequest::responseReceived);
    request.get(url);
    // Even a refused address is announced, and never before get() returns.
    QCOMPARE(received.count(), 0);
    // wait() runs the event loop and returns false if no signal came within the limit, so a
    // missing announcement fails here and does not hang.
    QVERIFY(received.wait(HangLimit::kMs));
    QCOMPARE(request.response(), QByteArray());
}

void TestHttpRequest::objectGetDoesNotFollowRedirects()
{
    FakeHttpServer server;
    HttpRequest request;
    QSignalSpy received(&request, &HttpRequest::responseReceived);
    // /r/1 answers "moved" and /r/0 would answer "end", so the body shows which of the two was
    // kept.
    request.get(server.url(QStringLiteral("/r/1")));
    QVERIFY(received.wait(HangLimit::kMs));
    QCOMPARE(request.response(), QByteArray("moved"));
}

void TestHttpRequest::objectGetAnnouncesEveryTransfer()
{
    FakeHttpServer server;
    auto *request = new HttpRequest;
    QSignalSpy received(request, &HttpRequest::responseReceived);
    request->get(server.url(QStringLiteral("/missing")));
    QVERIFY(received.wait(HangLimit::kMs));
    QCOMPARE(request->response(), QByteArray("no such page"));
    // The same object is used again once its first transfer is over, and the new body must replace
    // the old one.
    request->get(server.url(QStringLiteral("/ok")));
    QVERIFY(received.wait(HangLimit::kMs));
    // Two transfers make two signals, the 404 included; a second announcement of either would show
    // here.
    QCOMPARE(received.count(), 2);
    QCOMPARE(request->response(), QByteArray("ok-body"));
    request->deleteLater();
}

void TestHttpRequest::aDripEndsAtTheCallDeadline_data()
{
    QTest::addColumn<bool>("blocking");
    QTest::newRow("blocking GET") << true;
    QTest::newRow("object GET") << false;
}

// One byte every 50 ms keeps the transfer from stalling (500 ms), so only the
// deadline of the whole request ends it; the whole body would take 50 s.
void TestHttpRequest::aDripEndsAtTheCallDeadline()
{
    QFETCH(bool, blocking);
    // The request is ignored, so the same slow answer goes out whatever is asked.
    HostileHttpServer server([](const QByteArray &) {
        HostileHttpServer::Answer answer;
        answer.kind = HostileHttpServer::Answer::Kind::Drip;
        answer.dripBytes = 1000;
        answer.intervalMs = 50;
        return answer;
    });
    QVERIFY(server.isListening());
    // In 600 ms about 12 of the 1000 bytes arrive, so the body limit of 1000 bytes cannot be what
    // ends the transfer.
    HttpRequest::setCallDeadlineMs(600);
    if (blocking) {
        int status = -1;
        // The bytes received before the deadline are dropped, and the status is 0 as for no answer
        // at all.
        QCOMPARE(HttpRequest::getSync(server.url(QStringLiteral("/drip")), {}, &status), QByteArray());
        QCOMPARE(status, 0);
    } else {
        HttpRequest request;
        QSignalSpy received(&request, &HttpRequest::responseReceived);
        request.get(server.url(QStringLiteral("/drip")));
        QVERIFY(received.wait(30000));
        QCOMPARE(request.response(), QByteArray());
    }
    // The request was given up, not read to its end.
    QTRY_COMPARE_WITH_TIMEOUT(server.abandoned(), 1, 30000);
    QCOMPARE(server.completed(), 0);
}

// The test class is declared in a source file, so the code moc makes for it has to be included at
// the end.
QTEST_MAIN(TestHttpRequest)
#include "TestHttpRequest.moc"
