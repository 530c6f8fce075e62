// The sign-in listener against hostile local clients: every program on the
// machine can reach its port. Oversized or silent clients are dropped without
// the program growing, stray requests (another path, another state) get a
// 404 while the sign-in goes on waiting, too many clients at once are turned
// away, and only the matching redirect ends it. Then, with a Google drive
// against the fake service (fake_cloud_server.py): a stray tab during the
// consent page, and a sign-in whose redirect never comes.

#include "FakeCloud.h"
#include "tests/PeakMemory.h"

#include "app/CloudAccount.h"
#include "app/CredentialStore.h"
#include "app/Settings.h"
#include "files/AuthorizationGrantHandler.h"
#include "files/GoogleDrive.h"

#include <QDesktopServices>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <future>
#include <vector>

namespace {

const QString kClientId = QStringLiteral("test-client.apps.example");
const QByteArray kState = "s7aTe-of_this-sign-in";

int connectTo(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

/// Reads what the listener sends until it closes the connection; empty when
/// it sent nothing (a dropped client). Gives up after 30 s (a hung listener).
QByteArray readToEnd(int fd)
{
    QByteArray received;
    char buffer[4096];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 30000) <= 0)
            return received + "<hung>";
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return received;
        received.append(buffer, int(n));
    }
}

/// Sends `request` (nothing when empty) on a thread of its own, then reads
/// the answer: the listener runs on this thread meanwhile.
std::future<QByteArray> exchange(quint16 port, const QByteArray &request)
{
    return std::async(std::launch::async, [port, request] {
        const int fd = connectTo(port);
        if (fd < 0)
            return QByteArray("<refused>");
        qint64 sent = 0;
        while (sent < request.size()) {
            const ssize_t n = ::send(fd, request.constData() + sent, size_t(request.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += n;
        }
        const QByteArray answer = readToEnd(fd);
        ::close(fd);
        return answer;
    });
}

bool ready(std::future<QByteArray> &result)
{
    return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

/// The answer of `request`, while the event loop runs.
QByteArray answerTo(quint16 port, const QByteArray &request)
{
    std::future<QByteArray> result = exchange(port, request);
    QElapsedTimer hung;
    hung.start();
    while (!ready(result) && hung.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return ready(result) ? result.get() : QByteArray("<hung>");
}

/// Whether the listener closed every one of `fds` without a word, while the
/// event loop runs (at most 30 s).
bool allClosedSilently(const std::vector<int> &fds)
{
    std::vector<bool> closed(fds.size(), false);
    QElapsedTimer hung;
    hung.start();
    while (hung.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        for (size_t i = 0; i < fds.size(); ++i) {
            pollfd p{fds[i], POLLIN, 0};
            char byte;
            if (!closed[i] && ::poll(&p, 1, 0) > 0) {
                if (::recv(fds[i], &byte, 1, 0) > 0)
                    return false;
                closed[i] = true;
            }
        }
        if (std::all_of(closed.begin(), closed.end(), [](bool c) { return c; }))
            return true;
    }
    return false;
}

QByteArray get(const QByteArray &target)
{
    return "GET " + target + " HTTP/1.1\r\nHost: localhost\r\nUser-Agent: test\r\n\r\n";
}

} // namespace

class TestAuthorizationGrantHandler : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FakeCloud> m_fake;
    std::shared_ptr<CloudAccount> m_account;
    GoogleDrive *m_drive = nullptr;
    FakeBrowser m_browser;

    void makeDrive()
    {
        if (!m_fake) {
            m_fake = std::make_unique<FakeCloud>();
            QVERIFY2(m_fake->running(), "the fake cloud server did not start");
        }
        m_fake->control({{"reset", true}});
        CloudProviderSettings s;
        s.authorizationUrl = QUrl(m_fake->url(QStringLiteral("/o/oauth2/auth?access_type=offline")));
        s.tokenUrl = m_fake->url(QStringLiteral("/o/oauth2/token"));
        s.apiUrl = m_fake->url(QString());
        s.uploadUrl = m_fake->url(QString());
        s.clientId = kClientId;
        QVERIFY(setCloudProviderSettings(CloudProvider::Google, s));
        m_account = makeSharedCloudAccount();
        m_account->setDriveType(CloudAccount::GoogleDriveType);
        m_drive = qobject_cast<GoogleDrive *>(m_account->drive());
        QVERIFY(m_drive);
    }

    static quint16 listenerOf(const QUrl &consent)
    {
        return quint16(QUrl(QUrlQuery(consent).queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded)).port());
    }

private slots:
    void init()
    {
        AuthorizationGrantHandler::setClientTimeoutMs(10000);
        CloudDrive::setGrantTimeoutMs(10 * 60 * 1000);
    }

    void callbackNamesTheHostAsRegistered()
    {
        AuthorizationGrantHandler byName(0, nullptr);
        AuthorizationGrantHandler byAddress(0, nullptr, AuthorizationGrantHandler::CallbackHost::Address);
        QVERIFY(byName.isListening() && byAddress.isListening());
        QCOMPARE(byName.callback(), QStringLiteral("http://localhost:%1/").arg(byName.port()));
        QCOMPARE(byAddress.callback(), QStringLiteral("http://127.0.0.1:%1/").arg(byAddress.port()));
        // The token request names the same address after the listening ended.
        const QString before = byAddress.callback();
        byAddress.close();
        QVERIFY(!byAddress.isListening());
        QCOMPARE(byAddress.callback(), before);
        QCOMPARE(answerTo(byAddress.port(), get("/?state=" + kState)), QByteArray("<refused>"));
    }

    void strayRequestsLeaveTheSignInWaiting_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("answer"); // start of the answer; empty: dropped without one
        QTest::newRow("1 MB request line") << "GET /?state=" + kState + QByteArray(1024 * 1024, 'a') << QByteArray();
        QTest::newRow("1 MB of headers")
            << "GET /?state=" + kState + "&code=c HTTP/1.1\r\nX-Fill: " + QByteArray(1024 * 1024, 'b') << QByteArray();
        QTest::newRow("silent client") << QByteArray() << QByteArray();
        QTest::newRow("not HTTP") << QByteArray("hello there\r\n\r\n") << QByteArray();
        QTest::newRow("favicon") << get("/favicon.ico") << QByteArray("HTTP/1.1 404 ");
        QTest::newRow("another state") << get("/?state=x&code=forged") << QByteArray("HTTP/1.1 404 ");
        QTest::newRow("no state") << get("/?code=forged") << QByteArray("HTTP/1.1 404 ");
        QTest::newRow("the state on another path") << get("/other?state=" + kState + "&code=c")
                                                   << QByteArray("HTTP/1.1 404 ");
        QTest::newRow("POST") << "POST /?state=" + kState + " HTTP/1.1\r\nContent-Length: 0\r\n\r\n"
                              << QByteArray("HTTP/1.1 405 ");
    }

    void strayRequestsLeaveTheSignInWaiting()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, answer);
        AuthorizationGrantHandler::setClientTimeoutMs(300);
        AuthorizationGrantHandler handler(0, nullptr);
        handler.setExpectedState(QString::fromLatin1(kState));
        QVERIFY(handler.isListening());
        QSignalSpy received(&handler, &QAbstractOAuthReplyHandler::callbackReceived);

        const QByteArray stray = answerTo(handler.port(), request);
        if (answer.isEmpty())
            QCOMPARE(stray, QByteArray());
        else
            QVERIFY2(stray.startsWith(answer), stray.constData());
        QCOMPARE(received.count(), 0);
        QVERIFY(handler.isListening());

        // The browser's own redirect still ends the sign-in, once.
        const QByteArray page = answerTo(handler.port(), get("/?state=" + kState + "&code=4%2F0Ab-c&scope=drive"));
        QVERIFY2(page.startsWith("HTTP/1.1 200 OK"), page.constData());
        QVERIFY(page.contains("Callback received."));
        QCOMPARE(received.count(), 1);
        const QVariantMap data = received.first().first().toMap();
        QCOMPARE(QUrl::fromPercentEncoding(data.value(QStringLiteral("state")).toByteArray()),
                 QString::fromLatin1(kState));
        QCOMPARE(QUrl::fromPercentEncoding(data.value(QStringLiteral("code")).toByteArray()), QStringLiteral("4/0Ab-c"));
        QVERIFY(!handler.isListening());
        QCOMPARE(answerTo(handler.port(), get("/?state=" + kState + "&code=again")), QByteArray("<refused>"));
        QCOMPARE(received.count(), 1);
    }

    // Eight clients at once, each with a 1 MB request line: each is dropped
    // at the head limit, so the program holds kilobytes, not megabytes.
    void longRequestLinesKeepTheProgramFlat()
    {
        AuthorizationGrantHandler handler(0, nullptr);
        handler.setExpectedState(QString::fromLatin1(kState));
        const QByteArray line = "GET /" + QByteArray(1024 * 1024, 'a');
        QVERIFY(PeakMemory::reset());
        const qint64 before = PeakMemory::kib();
        std::vector<std::future<QByteArray>> clients;
        for (int i = 0; i < 8; ++i)
            clients.push_back(exchange(handler.port(), line));
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(clients.begin(), clients.end(), ready), 60000);
        const qint64 grown = PeakMemory::kib() - before;
        for (auto &client : clients)
            QCOMPARE(client.get(), QByteArray());
        QVERIFY2(grown < 4 * 1024, qPrintable(QStringLiteral("%1 KiB more").arg(grown)));
        QVERIFY(handler.isListening());
    }

    void aFullListenerTurnsAwayMoreClients()
    {
        AuthorizationGrantHandler::setClientTimeoutMs(2000);
        AuthorizationGrantHandler handler(0, nullptr);
        handler.setExpectedState(QString::fromLatin1(kState));
        QSignalSpy received(&handler, &QAbstractOAuthReplyHandler::callbackReceived);
        std::vector<int> silent;
        for (int i = 0; i < AuthorizationGrantHandler::maxClients; ++i)
            silent.push_back(connectTo(handler.port()));
        QVERIFY(std::none_of(silent.begin(), silent.end(), [](int fd) { return fd < 0; }));
        // One more is closed at once, even with the right request.
        QCOMPARE(answerTo(handler.port(), get("/?state=" + kState + "&code=c")), QByteArray());
        QCOMPARE(received.count(), 0);
        // Once the silent ones are dropped there is room again.
        QVERIFY(allClosedSilently(silent));
        for (int fd : silent)
            ::close(fd);
        QVERIFY(answerTo(handler.port(), get("/?state=" + kState + "&code=c")).startsWith("HTTP/1.1 200 OK"));
        QCOMPARE(received.count(), 1);
    }

    // ---- with a drive

    void initTestCase()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_browser, "open");
        restoreDefaultSettings();
        CredentialStore::instance().setBackend(std::make_unique<MemoryCredentialBackend>());
    }

    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        m_account.reset();
        m_fake.reset();
    }

    // The teacher opens the listener's address in another tab while the
    // consent page is still open: that tab gets a 404, the sign-in goes on.
    void aStrayTabDoesNotEndTheSignIn()
    {
        KL_REQUIRE_PEER(PeerCheck::programExists(PeerCheck::python3()), "Debian's python3 for the fake server");
        makeDrive();
        m_browser.opened.clear();
        m_browser.follow = false;
        QSignalSpy granted(m_drive, &GoogleDrive::accessGranted);
        QSignalSpy failed(m_drive, &CloudDrive::loginFailed);
        m_drive->login();
        QCOMPARE(m_browser.opened.size(), 1);
        const quint16 port = listenerOf(m_browser.opened.first());
        QVERIFY(port > 0);
        for (const QByteArray target : {QByteArray("/?state=x"), QByteArray("/favicon.ico"), QByteArray("/")}) {
            const QByteArray answer = answerTo(port, get(target));
            QVERIFY2(answer.startsWith("HTTP/1.1 404 "), answer.constData());
        }
        QVERIFY(m_drive->loginInProgress());
        QCOMPARE(failed.count(), 0);
        QCOMPARE(m_fake->requests(QStringLiteral("/o/oauth2/token")).size(), 0);

        m_browser.follow = true;
        m_browser.open(m_browser.opened.first());
        QVERIFY(granted.wait(10000));
        QCOMPARE(failed.count(), 0);
        QVERIFY(m_drive->isGranted());
        // The browser reads its answer page on its own, beside the token exchange.
        QTRY_VERIFY(m_browser.page.contains("Callback received."));
        m_account.reset();
    }

    void aSignInWithoutRedirectEndsAtTheDeadline()
    {
        KL_REQUIRE_PEER(PeerCheck::programExists(PeerCheck::python3()), "Debian's python3 for the fake server");
        CloudDrive::setGrantTimeoutMs(300);
        makeDrive();
        m_browser.opened.clear();
        m_browser.follow = false;
        QSignalSpy failed(m_drive, &CloudDrive::loginFailed);
        m_drive->login();
        QCOMPARE(m_browser.opened.size(), 1);
        const quint16 port = listenerOf(m_browser.opened.first());
        QVERIFY(failed.wait(30000));
        QVERIFY2(failed.first().first().toString().contains(QLatin1String("in time")),
                 qPrintable(failed.first().first().toString()));
        QVERIFY(!m_drive->loginInProgress());
        QVERIFY(!m_drive->isLoggedIn());
        QCOMPARE(answerTo(port, get("/?state=x")), QByteArray("<refused>"));
        m_account.reset();
    }
};

QTEST_MAIN(TestAuthorizationGrantHandler)
#include "TestAuthorizationGrantHandler.moc"
