/*
 * Runs GoogleDrive against a fake cloud server and a fake browser, and checks sign-in, token
 * refresh, storage of secrets, file requests and the folder tree. One server serves the whole run;
 * before each test init() resets it, then installs an empty credential store, the settings and a
 * new account, in that order, because a drive has to be made after its settings. A test typically
 * programs the server through control(), acts on m_drive, waits in the event loop for a signal or
 * callback, and then reads back the requests the server logged. The helpers at the top find this
 * process's own listening ports, which shows whether a sign-in listener is open or closed.
 */
#include "FakeCloud.h"
#include "../QuietWait.h"

#include "app/CloudAccount.h"
#include "app/CredentialStore.h"
#include "app/DataPaths.h"
#include "app/Logger.h"
#include "app/Settings.h"
#include "files/AuthorizationCodeFlow.h"
#include "files/GoogleDrive.h"
#include "tests/HangLimit.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLoggingCategory>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPixmap>
#include <QSet>
#include <QSignalSpy>
#include <QTcpServer>
#include <QThread>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <unistd.h>

namespace {

// Both the consent query and the token form are compared with this value.
const QString kClientId = QStringLiteral("test-client.apps.example");

// The socket inodes this process holds (its /proc/self/fd links "socket:[N]").
QSet<QByteArray> ownSockets()
{
    QSet<QByteArray> inodes;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // Qt counts sockets among the system files, so without QDir::System their links would be
    // missing from the list.
    for (const QString &fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        char target[64];
        // readlink() writes no terminating zero and returns -1 on failure, for instance when a
        // descriptor has been closed since the listing. Hence the length is passed on, and a
        // failure becomes an empty link that the next test drops.
        const ssize_t length = ::readlink(QFile::encodeName(fds.filePath(fd)).constData(), target, sizeof target);
        const QByteArray link = length > 0 ? QByteArray(target, int(length)) : QByteArray();
        // The prefix has 8 characters and the closing bracket one: "socket:[12345]" has 14, so
        // mid(8, 5) gives "12345".
        if (link.startsWith("socket:[") && link.endsWith(']'))
            inodes.insert(link.mid(8, link.size() - 9));
    }
    return inodes;
}

// The ports on which this process listens (from /proc/net/tcp, the sockets
// matched by inode: other programs of the suite listen on ports of their own,
// and one may take a port this process has just let go); *loopbackOnly tells
// whether every such socket is bound to 127.0.0.1.
QMap<int, bool> ownListeners()
{
    const QSet<QByteArray> own = ownSockets();
    QMap<int, bool> ports; // port -> bound to 127.0.0.1 only
    for (const char *table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file(QString::fromLatin1(table));
        // A system without IPv6 may lack the second table, which then adds no ports.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // The first line holds the column headings.
        file.readLine();
        while (!file.atEnd()) {
            // The columns are padded with blanks, which simplified() reduces to one each so that
            // the positions are fixed: 1 is the local address and port, 3 the state, 9 the inode.
            // State "0A" means listening.
            const QList<QByteArray> fields = file.readLine().simplified().split(' ');
            if (fields.size() < 10 || fields.at(3) != "0A" || !own.contains(fields.at(9)))
                continue;
            const QList<QByteArray> local = fields.at(1).split(':');
            if (local.size() != 2)
                continue;
            // The port is written in hexadecimal: "1F90" is 8080.
            const int port = local.at(1).toInt(nullptr, 16);
            ports[port] = ports.value(port, true) && local.at(0) == "0100007F";
        }
    }
    return ports;
}

// True when this process listens on port.
bool listening(int port, bool *loopbackOnly = nullptr)
{
    const QMap<int, bool> ports = ownListeners();
    // A port without a listener also yields true here, so this answer means something only
    // together with the return value.
    if (loopbackOnly)
        *loopbackOnly = ports.value(port, true);
    return ports.contains(port);
}

// Makes a repeatable pattern that starts 3, 10, 17. As 7 and 256 have no common factor, 256 bytes
// in a row hold every byte value once, zero included, so text handling or truncation at a zero
// would show.
QByteArray bytesOf(int size)
{
    QByteArray data(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 7 + 3) % 256);
    return data;
}

} // namespace

class TestGoogleDrive : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FakeCloud> m_fake;
    std::shared_ptr<CloudAccount> m_account;
    // Comes from m_account->drive(), so it is set anew with each account and cleared before the
    // account is let go.
    GoogleDrive *m_drive = nullptr;
    FakeBrowser m_browser;

    // Points every address of the provider at the fake server. A drive made earlier is not remade
    // here, so a test that changes the settings calls makeDrive() afterwards. With redirectPort
    // left at 0, the tests read the listener's port from the redirect address instead of expecting
    // a fixed one.
    void useSettings(const QString &clientId = kClientId, quint16 redirectPort = 0)
    {
        CloudProviderSettings s;
        // The address already has a query of its own; the sign-in must add its parameters without
        // dropping access_type, which the browser grant test looks for.
        s.authorizationUrl = QUrl(m_fake->url(QStringLiteral("/o/oauth2/auth?access_type=offline")));
        s.tokenUrl = m_fake->url(QStringLiteral("/o/oauth2/token"));
        s.apiUrl = m_fake->url(QString());
        s.uploadUrl = m_fake->url(QString());
        s.clientId = clientId;
        s.redirectPort = redirectPort;
        QVERIFY(setCloudProviderSettings(CloudProvider::Google, s));
    }

    // A new account with its drive, made after the settings are in place.
    void makeDrive()
    {
        m_account = makeSharedCloudAccount();
        m_account->setDriveName(QStringLiteral("School"));
        m_account->setDriveType(CloudAccount::GoogleDriveType);
        // The cast gives null if the account returns another kind of drive, which the next line
        // catches.
        m_drive = qobject_cast<GoogleDrive *>(m_account->drive());
        QVERIFY(m_drive);
    }

    // Signs in silently with a refresh token the fake knows.
    void grantByRefresh()
    {
        m_fake->control({{"grant_refresh", "1//known"}});
        m_account->setRefreshToken(QStringLiteral("1//known"));
        // The spy has to exist before login(), or a signal sent early would be missed.
        QSignalSpy granted(m_drive, &GoogleDrive::accessGranted);
        m_drive->login();
        QVERIFY(granted.wait(10000));
        QVERIFY(m_drive->isGranted());
    }

    // Code exchanges and refreshes go to the same address, so both are counted here, in order,
    // since the last reset. After grantByRefresh() the list already holds one entry.
    QJsonArray tokenRequests() { return m_fake->requests(QStringLiteral("/o/oauth2/token")); }

    // Downloads fileId; *ok and *data receive the result, *calls counts callbacks.
    void download(const QString &fileId, qint64 size, int *calls, bool *ok, QByteArray *data)
    {
        // The callback keeps the three pointers, so the caller's variables must live until it has
        // run.
        m_drive->downloadWithProgress(fileId, size, [calls, ok, data](QByteArray bytes, bool success) {
            ++*calls;
            *ok = success;
            *data = bytes;
        });
    }

    // Downloads the files "a" and "b"; the relogin the first refusal starts
    // is answered only once the drive has taken both refusals in, so that
    // both wait for that one relogin. (The server having sent both refusals
    // is not enough: a refusal the drive reads after the relogin ended starts
    // a relogin of its own.)
    void downloadBothRefusedBeforeTheRelogin(int *callsA, bool *okA, QByteArray *dataA, int *callsB, bool *okB,
                                             QByteArray *dataB)
    {
        // Token answers are held back before the downloads start, so the relogin cannot finish
        // before the second refusal has been read.
        m_fake->control({{"hold_tokens", true}});
        QStringList finished;
        const QMetaObject::Connection watch = connect(
            m_drive->oauth()->networkAccessManager(), &QNetworkAccessManager::finished, this,
            [&finished](QNetworkReply *reply) { finished << reply->url().path(); });
        download(QStringLiteral("a"), 0, callsA, okA, dataA);
        download(QStringLiteral("b"), 0, callsB, okB, dataB);
        // The manager's finished comes before the drive's own handler of the
        // reply, in the same emission: once the event loop has it, both ran.
        QTRY_VERIFY_WITH_TIMEOUT(finished.contains(QStringLiteral("/drive/v3/files/a"))
                                     && finished.contains(QStringLiteral("/drive/v3/files/b")),
                                 10000);
        // The handler writes to the local list "finished", which is gone once this method returns.
        disconnect(watch);
        // One request each shows that neither download was repeated while the relogin was still
        // waiting.
        QCOMPARE(m_fake->requests(QStringLiteral("/drive/v3/files/a")).size(), 1);
        QCOMPARE(m_fake->requests(QStringLiteral("/drive/v3/files/b")).size(), 1);
        QVERIFY(m_drive->loginInProgress());
        // Lets the relogin finish. What becomes of the two downloads is for the caller to check,
        // as it may have arranged for the token request to fail.
        m_fake->control({{"hold_tokens", false}});
    }

private slots:
    void initTestCase()
    {
        KL_REQUIRE_PEER(PeerCheck::programExists(PeerCheck::python3()), "Debian's python3 for the fake server");
        m_fake = std::make_unique<FakeCloud>();
        QVERIFY2(m_fake->running(), "the fake cloud server did not start");
        // Sends each http address opened through QDesktopServices to the fake browser's "open"
        // slot, so that no real browser starts.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_browser, "open");
    }

    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        m_fake.reset();
    }

    // Qt Test calls this before each test function and again for each data row, so no row sees the
    // requests or tokens of the one before.
    void init()
    {
        m_fake->control({{"reset", true}});
        restoreDefaultSettings();
        // The tokens are kept in memory for this test only; tokensGoToTheCredentialStoreOnly()
        // relies on this very type of backend.
        CredentialStore::instance().setBackend(std::make_unique<MemoryCredentialBackend>());
        m_browser.opened.clear();
        m_browser.state = FakeBrowser::State::Keep;
        m_browser.page.clear();
        m_browser.beforeRedirect = nullptr;
        // With follow on, the fake browser goes through the consent page by itself. Tests that
        // need a sign-in left waiting turn it off.
        m_browser.follow = true;
        // The settings must be in place before makeDrive() creates the account.
        useSettings();
        makeDrive();
    }

    void cleanup()
    {
        // Cleared first, so that the member never points into an account that has been released.
        m_drive = nullptr;
        m_account.reset();
    }

    // ---- sign-in

    void browserGrantChecksPkceAndClosesTheLoopbackListener()
    {
        int listenerPort = 0;
        bool loopbackOnly = false;
        bool wasListening = false;
        // Runs while the grant is still open, just before the redirect is delivered, which is the
        // moment when the listener must exist. Its port is known only from the redirect address.
        m_browser.beforeRedirect = [&](const QUrl &redirect) {
            listenerPort = redirect.port();
            wasListening = listening(listenerPort, &loopbackOnly);
        };
        QSignalSpy granted(m_drive, &GoogleDrive::accessGranted);
        m_drive->login();
        QVERIFY(m_drive->loginInProgress());
        QVERIFY(granted.wait(10000));
        QCOMPARE(granted.count(), 1);
        QCOMPARE(granted.first().first().value<GoogleDrive *>(), m_drive);
        QVERIFY(!m_drive->loginInProgress());

        const QJsonArray auth = m_fake->requests(QStringLiteral("/o/oauth2/auth"));
        QCOMPARE(auth.size(), 1);
        const QJsonObject query = auth.first().toObject().value("query").toObject();
        QCOMPARE(query.value("code_challenge_method").toString(), QStringLiteral("S256"));
        QCOMPARE(query.value("access_type").toString(), QStringLiteral("offline"));
        QCOMPARE(query.value("client_id").toString(), kClientId);
        // The state ties the redirect to this sign-in; aRedirectWithoutItsStateRequestsNoToken()
        // covers what happens without it.
        QVERIFY(!query.value("state").toString().isEmpty());
        const QJsonArray token = tokenRequests();
        QCOMPARE(token.size(), 1);
        // The server judges the verifier sent with the code against the challenge from the consent
        // request, and logs the result as its verdict.
        QCOMPARE(token.first().toObject().value("verdict").toString(), QStringLiteral("pkce ok"));
        QVERIFY(!token.first().toObject().value("form").toObject().contains("client_secret"));

        // Both are needed, since loopbackOnly is also true for a port on which nothing listens.
        QVERIFY(wasListening);
        QVERIFY(loopbackOnly);
        // Polled, as the socket may close only after accessGranted has been emitted.
        QTRY_VERIFY(!listening(listenerPort));
        QVERIFY(!m_account->token().isEmpty());
        QVERIFY(!m_account->refreshToken().isEmpty());
        QCOMPARE(m_account->token(), m_drive->oauth()->token());
    }

    void aFailedCodeExchangeEndsTheLogin()
    {
        // Only one token request is answered with 503, so the second login below meets a working
        // server.
        m_fake->control({{"fail_next", QJsonObject{{"kind", "token"}, {"status", 503}, {"count", 1}}}});
        QSignalSpy failed(m_drive, &CloudDrive::loginFailed);
        QSignalSpy granted(m_drive, &GoogleDrive::accessGranted);
        m_drive->login();
        QVERIFY(failed.wait(10000));
        QCOMPARE(granted.count(), 0);
        QVERIFY(!m_drive->loginInProgress());
        QVERIFY(!m_drive->isLoggedIn());
        // The failed exchange is not repeated by itself; a new attempt takes another login().
        QCOMPARE(tokenRequests().size(), 1);
        // The next tap starts a new grant, which succeeds.
        m_drive->login();
        QVERIFY(granted.wait(10000));
    }

    // The callback notes its thread before it sets count, so once count is 1 the noted thread is
    // final. It must be the test's own thread, where the drive lives, although listFolder() was
    // called on the worker.
    void aListingStartedOnAWorkerThreadIsSentFromTheDrivesThread()
    {
        grantByRefresh();
        m_fake->control({{"files", QJsonArray{QJsonObject{{"id", "w1"}, {"name", "w.klp"}}}}});
        QThread worker;
        worker.start();
        QThread *calledOn = nullptr;
        int count = -1;
        QObject context;
        // invokeMethod() runs the function in the thread of its context object, so moving this
        // object is what puts the call on the worker.
        context.moveToThread(&worker);
        QMetaObject::invokeMethod(&context, [&] {
            m_drive->listFolder(QString(), QStringLiteral("root"), [&](QList<CloudFile> files) {
                calledOn = QThread::currentThread();
                count = files.size();
            });
        });
        // The waiting runs this thread's event loop, which the drive needs to send the request and
        // take the answer.
        QTRY_COMPARE(count, 1);
        QCOMPARE(calledOn, QThread::currentThread());
        // The thread has to end before the locals go out of scope, since destroying a running
        // QThread aborts the program.
        worker.quit();
        worker.wait();
    }

    void aSecondLoginReplacesAWaitingGrant()
    {
        m_browser.follow = false;
        m_drive->login();
        QCOMPARE(m_browser.opened.size(), 1);
        // The listener's address is a percent-encoded parameter of the consent address, so it must
        // be fully decoded before QUrl can read its port.
        auto listenerOf = [](const QUrl &consent) {
            return QUrl(QUrlQuery(consent).queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded)).port();
        };
        const int first = listenerOf(m_browser.opened.at(0));
        QVERIFY(listening(first));
        // Listeners the process holds for other purposes are noted, so that they can be taken out
        // of the later count.
        const QList<int> others = [&] {
            QList<int> ports = ownListeners().keys();
            ports.removeOne(first);
            return ports;
        }();
        m_drive->login();
        QCOMPARE(m_browser.opened.size(), 2);
        const int second = listenerOf(m_browser.opened.at(1));
        // The first grant's listener is closed and the second's listens: the
        // system may hand the second the port the first let go, so the check
        // is that exactly one sign-in listener is left.
        QList<int> now = ownListeners().keys();
        for (int port : others)
            now.removeOne(port);
        QCOMPARE(now, QList<int>{second});
        QVERIFY(m_drive->loginInProgress());

        QSignalSpy granted(m_drive, &GoogleDrive::accessGranted);
        m_browser.follow = true;
        // Only the second consent is followed. It must lead to exactly one grant, with nothing
        // left over from the replaced one.
        m_browser.open(m_browser.opened.at(1));
        QVERIFY(granted.wait(10000));
        QCOMPARE(granted.count(), 1);
    }

    void aLogoutFailsTheHeldRequests()
    {
        // Never signed in: the download is refused, held, and a browser grant
        // waits for the user, who logs the account out instead.
        m_browser.follow = false;
        int calls = 0;
        // Starts as true, so that the check below proves the callback wrote false.
        bool ok = true;
        QByteArray data;
        download(QStringLiteral("any"), 0, &calls, &ok, &data);
        QTRY_COMPARE(m_browser.opened.size(), 1);
        QVERIFY(m_drive->loginInProgress());
        QCOMPARE(calls, 0);
        m_drive->logout();
        // Checked without running the event loop: logout() calls the held callback before it
        // returns.
        QCOMPARE(calls, 1);
        QVERIFY(!ok);
        QVERIFY(!m_drive->loginInProgress());
    }

    void aSecondGrantUsesAFreshStateAndVerifier()
    {
        QSignalSpy granted(m_drive, &GoogleDrive::accessGranted);
        m_drive->login();
        QVERIFY(granted.wait(10000));
        m_drive->logout();
        // After the logout no refresh token is left, so this login goes through the browser again,
        // which the two consent requests below confirm.
        m_drive->login();
        QVERIFY(granted.wait(10000));
        const QJsonArray auth = m_fake->requests(QStringLiteral("/o/oauth2/auth"));
        QCOMPARE(auth.size(), 2);
        const QJsonObject first = auth.at(0).toObject().value("query").toObject();
        const QJsonObject second = auth.at(1).toObject().value("query").toObject();
        // A repeated state or challenge would let an answer to the first sign-in pass for one to
        // the second.
        QVERIFY(first.value("state") != second.value("state"));
        QVERIFY(first.value("code_challenge") != second.value("code_challenge"));
    }

    void aRedirectWithoutItsStateRequestsNoToken_data()
    {
        QTest::addColumn<int>("state");
        QTest::newRow("wrong state") << int(FakeBrowser::State::Wrong);
        QTest::newRow("missing state") << int(FakeBrowser::State::Missing);
    }

    void aRedirectWithoutItsStateRequestsNoToken()
    {
        QFETCH(int, state);
        // The enum travels through the data table as an int and is turned back here.
        m_browser.state = FakeBrowser::State(state);
        QSignalSpy failed(m_drive, &CloudDrive::loginFailed);
        QSignalSpy granted(m_drive, &GoogleDrive::accessGranted);
        m_drive->login();
        // Not this sign-in's answer: the listener says 404 and keeps waiting.
        QTRY_VERIFY_WITH_TIMEOUT(!m_browser.page.isEmpty(), 10000);
        QVERIFY(m_browser.page.contains("Not found"));
        // A stray redirect counts neither as success nor as failure: the code is not exchanged, no
        // signal is sent, and the sign-in stays open for the right answer.
        QCOMPARE(tokenRequests().size(), 0);
        QCOMPARE(granted.count(), 0);
        QCOMPARE(failed.count(), 0);
        QVERIFY(m_drive->loginInProgress());
        QVERIFY(listening(m_browser.redirect.port()));
        QVERIFY(!m_drive->isGranted());
        m_drive->logout();
        // Here the port is tested at once, so logout() must close the listener before it returns.
        QVERIFY(!listening(m_browser.redirect.port()));
    }

    void aDeclinedConsentEmitsAccessDeniedOnce()
    {
        m_fake->control({{"deny", true}});
        QSignalSpy denied(m_drive, &GoogleDrive::accessDenied);
        m_drive->login();
        QVERIFY(denied.wait(10000));
        // Waits a little longer, as a second emission would come only after the first.
        QVERIFY(expectQuietFor(denied, 100));
        QCOMPARE(denied.count(), 1);
        QVERIFY(!m_drive->loginInProgress());
        QCOMPARE(tokenRequests().size(), 0);
    }

    void aTakenListenerPortEndsTheLogin()
    {
        QTcpServer holder;
        QVERIFY(holder.listen(QHostAddress::LocalHost, 0));
        // The holder keeps this port occupied throughout the test. init() has already made a drive
        // with the usual settings, so a new one is made for the changed port.
        useSettings(kClientId, holder.serverPort());
        makeDrive();
        QSignalSpy failed(m_drive, &CloudDrive::loginFailed);
        m_drive->login();
        // login() reports this failure before it returns, so there is no waiting. The message must
        // name the port, and the browser must not have been opened for a redirect nobody could
        // receive.
        QCOMPARE(failed.count(), 1);
        QVERIFY(failed.first().first().toString().contains(QString::number(holder.serverPort())));
        QVERIFY(!m_drive->loginInProgress());
        QVERIFY(m_browser.opened.isEmpty());
    }

    void anEmptyClientIdEndsTheLoginWithoutBrowser()
    {
        useSettings(QString());
        makeDrive();
        QSignalSpy failed(m_drive, &CloudDrive::loginFailed);
        m_drive->login();
        QCOMPARE(failed.count(), 1);
        QVERIFY(!m_drive->loginInProgress());
        // The quiet period would also catch a browser opened later from the event loop.
        QVERIFY(expectQuietFor([this] { return m_browser.opened.isEmpty(); }));
    }

    // ---- refresh

    void aSilentRefreshUsesTheHookOnThatRequestOnly()
    {
        grantByRefresh();
        QVERIFY(m_browser.opened.isEmpty());
        const QJsonArray token = tokenRequests();
        QCOMPARE(token.size(), 1);
        const QJsonObject form = token.first().toObject().value("form").toObject();
        QCOMPARE(form.value("grant_type").toString(), QStringLiteral("refresh_token"));
        QCOMPARE(form.value("client_id").toString(), kClientId);
        // A refresh sends neither the redirect address nor a client secret.
        QVERIFY(!form.contains("redirect_uri"));
        QVERIFY(!form.contains("client_secret"));
        // The hook that adjusts the parameters must be gone after the refresh, or it would alter
        // later token requests as well.
        QVERIFY(!m_drive->oauth()->modifyParametersFunction());
        QCOMPARE(m_account->refreshToken(), QStringLiteral("1//known"));
        QCOMPARE(m_account->token(), m_drive->oauth()->token());
        QVERIFY(!m_drive->loginInProgress());
    }

    void aRejectedRefreshTokenLogsOutAndOpensTheBrowser()
    {
        m_fake->control({{"grant_refresh", "1//known"}});
        m_fake->control({{"revoke_refresh", true}});
        m_account->setRefreshToken(QStringLiteral("1//known"));
        m_account->setToken(QStringLiteral("stale"));
        // The starting text tells "the hook never ran" apart from "both tokens were empty", since
        // only the latter gives an empty string.
        QString tokensAtConsent = QStringLiteral("unset");
        m_browser.beforeRedirect = [&](const QUrl &) { tokensAtConsent = m_account->token() + m_account->refreshToken(); };
        // Qt Test fails the test if the announced message does not appear, so this also checks
        // that the log line is written.
        QTest::ignoreMessage(QtInfoMsg, "refresh token revoked / no longer valid, requesting new authentication");
        QSignalSpy granted(m_drive, &GoogleDrive::accessGranted);
        m_drive->login();
        QVERIFY(granted.wait(10000));
        QCOMPARE(m_browser.opened.size(), 1);
        QCOMPARE(tokensAtConsent, QString());
        // The first token request is the refused refresh, the last the code exchange of the
        // browser grant that replaces it.
        QCOMPARE(tokenRequests().first().toObject().value("verdict").toString(), QStringLiteral("revoked"));
        QCOMPARE(tokenRequests().last().toObject().value("verdict").toString(), QStringLiteral("pkce ok"));
        QVERIFY(!m_account->refreshToken().isEmpty());
        QVERIFY(m_account->refreshToken() != QStringLiteral("1//known"));
    }

    void aRejectedRefreshTokenEmptiesTheTokens()
    {
        m_fake->control({{"grant_refresh", "1//known"}});
        m_fake->control({{"revoke_refresh", true}});
        m_account->setRefreshToken(QStringLiteral("1//known"));
        m_account->setToken(QStringLiteral("stale"));
        // The consent that follows is declined, so the tokens stay empty.
        m_fake->control({{"deny", true}});
        QSignalSpy denied(m_drive, &GoogleDrive::accessDenied);
        m_drive->login();
        QVERIFY(denied.wait(10000));
        // The account and Qt's flow object each hold a copy of the tokens, and both must be
        // emptied; a refresh token left in the flow could be tried again.
        QVERIFY(m_account->token().isEmpty());
        QVERIFY(m_account->refreshToken().isEmpty());
        QVERIFY(m_drive->oauth()->token().isEmpty());
        QVERIFY(m_drive->oauth()->refreshToken().isEmpty());
        QVERIFY(!m_drive->loginInProgress());
    }

    void aFailedRefreshKeepsTheRefreshTokenAndRetriesNextTime()
    {
        m_fake->control({{"grant_refresh", "1//known"}});
        m_fake->control({{"fail_next", QJsonObject{{"kind", "token"}, {"status", 503}, {"count", 1}}}});
        m_account->setRefreshToken(QStringLiteral("1//known"));
        QSignalSpy failed(m_drive, &CloudDrive::loginFailed);
        m_drive->login();
        QVERIFY(failed.wait(10000));
        // A 503 says nothing about the refresh token itself. So the token is kept, no browser
        // opens, and the flow returns to a state from which the next login() can try the same
        // token again.
        QCOMPARE(m_drive->oauth()->status(), QAbstractOAuth::Status::NotAuthenticated);
        QCOMPARE(m_account->refreshToken(), QStringLiteral("1//known"));
        QVERIFY(!m_drive->loginInProgress());
        QVERIFY(m_browser.opened.isEmpty());

        QSignalSpy granted(m_drive, &GoogleDrive::accessGranted);
        m_drive->login();
        QVERIFY(granted.wait(10000));
        // The failed refresh and the repeated one, with no code exchange between them.
        QCOMPARE(tokenRequests().size(), 2);
    }

    void aRefreshAnswerQtLeavesShortOfGrantedStillEndsGranted()
    {
        // An answer that holds an access token beside an "error" member: Qt's
        // flow does not take it, the refresh handler does.
        m_fake->control({{"grant_refresh", "1//known"}, {"grant_access", "ya29.worked"}});
        // The server sends this answer in place of its usual one.
        m_fake->control({{"token_answer", QJsonObject{{"access_token", "ya29.worked"},
                                                      {"token_type", "Bearer"},
                                                      {"error", "partial"}}}});
        m_account->setRefreshToken(QStringLiteral("1//known"));
        QSignalSpy flowGranted(m_drive->oauth(), &QAbstractOAuth::granted);
        QSignalSpy granted(m_drive, &GoogleDrive::accessGranted);
        QTest::ignoreMessage(QtInfoMsg, "work around");
        m_drive->login();
        QVERIFY(granted.wait(10000));
        QVERIFY(expectQuietFor(granted, 100));
        // Both the flow's and the drive's signal must come exactly once, although the grant is
        // completed by the refresh handler.
        QCOMPARE(flowGranted.count(), 1);
        QCOMPARE(granted.count(), 1);
        QVERIFY(m_drive->isGranted());
        QCOMPARE(m_account->token(), QStringLiteral("ya29.worked"));
    }

    void aLogoutDuringARefreshStaysLoggedOut()
    {
        // The delay keeps the refresh under way while the account is logged out, which the status
        // check after login() confirms.
        m_fake->control({{"grant_refresh", "1//known"}, {"latency_ms", 300}});
        m_account->setRefreshToken(QStringLiteral("1//known"));
        QSignalSpy granted(m_drive, &GoogleDrive::accessGranted);
        m_drive->login();
        QCOMPARE(m_drive->oauth()->status(), QAbstractOAuth::Status::RefreshingToken);
        m_drive->logout();
        // The server logs the refresh as it answers; the answer grants nothing.
        QTRY_COMPARE_WITH_TIMEOUT(tokenRequests().size(), 1, HangLimit::kMs);
        // Once the server has logged the request its answer may still be on the way, so the
        // logged-out state is watched for another 300 ms.
        QVERIFY(expectQuietFor([&] { return granted.isEmpty() && !m_drive->isLoggedIn(); }, 300));
        m_fake->control({{"latency_ms", 0}});
        QCOMPARE(granted.count(), 0);
        QVERIFY(!m_drive->isLoggedIn());
        QVERIFY(m_account->token().isEmpty());
        QVERIFY(m_account->refreshToken().isEmpty());
        QVERIFY(m_drive->oauth()->token().isEmpty());
    }

    // ---- secrets

    void tokensGoToTheCredentialStoreOnly()
    {
        QTemporaryDir logs;
        // Turns on the logging of Qt's own sign-in code, so that the search for tokens below
        // covers its messages too.
        QLoggingCategory::setFilterRules(QStringLiteral("qt.networkauth*=true"));
        startLogger(logs.path());
        cloudAccounts().clear();
        // The account must be the only one in the list: saveSettings() works on that list, and the
        // secret names below use index 0.
        cloudAccounts().append(m_account);
        QSignalSpy granted(m_drive, &GoogleDrive::accessGranted);
        m_drive->login();
        QVERIFY(granted.wait(10000));
        saveSettings();
        const QString token = m_account->token();
        const QString refresh = m_account->refreshToken();
        // A missing store entry reads as an empty string and would equal an empty token, so the
        // comparison below needs a real one.
        QVERIFY(!token.isEmpty());
        // Logging ends before the files are read, and the filter rules are put back for the tests
        // that follow.
        stopLogger();
        QLoggingCategory::setFilterRules(QString());

        // The cast relies on init() having installed a MemoryCredentialBackend.
        auto *store = static_cast<MemoryCredentialBackend *>(CredentialStore::instance().backend());
        QCOMPARE(store->entries().value(SecretNames::accountToken(0)), token);
        QCOMPARE(store->entries().value(SecretNames::accountRefreshToken(0)), refresh);
        QFile config(dataPath() + QStringLiteral("app.config"));
        QVERIFY(config.open(QIODevice::ReadOnly));
        const QByteArray configText = config.readAll();
        QVERIFY(!configText.contains(token.toUtf8()));
        QVERIFY(!configText.contains(refresh.toUtf8()));
        QByteArray logText;
        for (const QFileInfo &file : QDir(logs.path()).entryInfoList(QDir::Files)) {
            QFile log(file.filePath());
            QVERIFY(log.open(QIODevice::ReadOnly));
            logText += log.readAll();
        }
        // An empty log would pass the two searches below without proving anything.
        QVERIFY(!logText.isEmpty());
        QVERIFY(!logText.contains(token.toUtf8()));
        QVERIFY(!logText.contains(refresh.toUtf8()));

        // An account that logs out automatically keeps nothing.
        m_account->setAutoLogOut(true);
        // This second save must remove the entries written by the first, not merely skip writing
        // them.
        saveSettings();
        QVERIFY(!store->entries().contains(SecretNames::accountToken(0)));
        QVERIFY(!store->entries().contains(SecretNames::accountRefreshToken(0)));
        // The global list shares ownership of the account, which would otherwise outlive
        // cleanup().
        cloudAccounts().clear();
    }

    // ---- REST

    void listingQueriesAreQuotedAsTheServiceDecodesThem_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("expected");
        QTest::newRow("root, no query") << "root" << "" << "'root' in parents and trashed = false";
        // The caller's query is put in parentheses, so that an "or" inside it could not bypass the
        // folder and trash conditions.
        QTest::newRow("root, image query")
            << "root" << "mimeType contains 'image/'"
            << "'root' in parents and trashed = false and (mimeType contains 'image/')";
        // Without the C++ escapes the id is a'b\c&d=e+f#g%h. In the query the quote gets a
        // backslash and the backslash is doubled; the other signs must survive the encoding of the
        // address unchanged.
        QTest::newRow("id with quote and backslash")
            << "a'b\\c&d=e+f#g%h" << ""
            << "'a\\'b\\\\c&d=e+f#g%h' in parents and trashed = false";
    }

    void listingQueriesAreQuotedAsTheServiceDecodesThem()
    {
        QFETCH(QString, folder);
        QFETCH(QString, query);
        QFETCH(QString, expected);
        grantByRefresh();
        m_fake->control({{"files", QJsonArray{QJsonObject{{"id", "f1"}, {"name", "in.klp"},
                                                          {"parents", QJsonArray{folder}}}}}});
        QList<CloudFile> listed;
        bool called = false;
        m_drive->listFolder(query, folder, [&](QList<CloudFile> files) {
            listed = files;
            called = true;
        });
        QTRY_VERIFY(called);
        const QJsonArray requests = m_fake->requests(QStringLiteral("/drive/v3/files"));
        // The query is compared as the server decoded it, so both the quoting and the address
        // encoding are covered.
        QCOMPARE(requests.last().toObject().value("query").toObject().value("q").toString(), expected);
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed.first().id, QStringLiteral("f1"));
        // The listing also teaches the drive its names: fileExists() finds the file by name and
        // folder without a callback.
        QVERIFY(m_drive->fileExists(QStringLiteral("in.klp"), folder));
    }

    void itemParsing_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QStringList>("parents");
        QTest::newRow("missing keys") << QByteArray("{}") << "" << "" << qint64(0) << QStringList();
        // The size arrives as a string and exceeds the largest 32-bit int, 2147483647, so it has
        // to be read as 64 bits.
        QTest::newRow("size beyond an int")
            << QByteArray(R"({"id":"x","name":"big.mp4","size":"3000000000","parents":["p1","p2"]})") << "x"
            << "big.mp4" << qint64(3000000000) << QStringList{"p1", "p2"};
        // A size that is not a number throughout becomes 0; the leading 12 is not used.
        QTest::newRow("size not numeric") << QByteArray(R"({"id":"y","size":"12ab"})") << "y" << "" << qint64(0)
                                          << QStringList();
        QTest::newRow("negative size") << QByteArray(R"({"id":"z","size":"-5"})") << "z" << "" << qint64(0)
                                       << QStringList();
    }

    void itemParsing()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, id);
        QFETCH(QString, name);
        QFETCH(qint64, size);
        QFETCH(QStringList, parents);
        // A text without a mimeType, as in every row, must not give a folder, and absent keys
        // leave their fields empty or 0.
        const CloudFile file = GoogleDrive::parseItem(QJsonDocument::fromJson(json).object());
        QCOMPARE(file.id, id);
        QCOMPARE(file.name, name);
        QCOMPARE(file.size, size);
        QCOMPARE(file.parents, parents);
        QVERIFY(!file.isFolder);
        QVERIFY(file.children.isEmpty());
    }

    void uploadMetadataOfNewAndKnownFiles()
    {
        grantByRefresh();
        m_fake->control({{"files", QJsonArray{QJsonObject{{"id", "known1"}, {"name", "old.klp"},
                                                          {"parents", QJsonArray{"F"}}}}}});
        bool listed = false;
        // Listing first makes the id of "old.klp" known, which turns its upload into a
        // replacement. The other two names are unknown and create files.
        m_drive->listFolder(QString(), QStringLiteral("F"), [&](QList<CloudFile>) { listed = true; });
        QTRY_VERIFY(listed);
        QImage picture(640, 320, QImage::Format_RGB32);
        picture.fill(Qt::red);
        // Thumbnails are set by file name before the upload that carries them; "plain.klp" gets
        // none and so must be sent without one.
        m_drive->setThumbnail(QStringLiteral("old.klp"), QPixmap::fromImage(picture));

        int done = 0;
        auto ok = [&](QByteArray) { ++done; };
        m_drive->upload("v2", QStringLiteral("old.klp"), QStringLiteral("F"), QStringLiteral("application/x.kelpa"), ok, {});
        m_drive->upload("n1", QStringLiteral("plain.klp"), QStringLiteral("F"), QStringLiteral("application/x.kelpa"), ok, {});
        m_drive->setThumbnail(QStringLiteral("shown.klp"), QPixmap::fromImage(picture));
        m_drive->upload("n2", QStringLiteral("shown.klp"), QStringLiteral("F"), QStringLiteral("application/x.kelpa"), ok, {});
        QTRY_COMPARE(done, 3);

        const QJsonArray known = m_fake->requests(QStringLiteral("/upload/drive/v2/files/known1"));
        QCOMPARE(known.size(), 1);
        const QJsonObject replaced = known.first().toObject().value("json").toObject();
        // A replaced file stays where it is, so no parents are sent for it.
        QVERIFY(!replaced.contains("parents"));
        QVERIFY(replaced.contains("thumbnail"));
        QCOMPARE(replaced.value("thumbnail").toObject().value("mimeType").toString(), QStringLiteral("image/png"));
        // The picture travels in the URL form of base64. Decoded, it must be 320 by 160: the 640
        // by 320 original at half size with its proportions kept.
        const QByteArray png = QByteArray::fromBase64(replaced.value("thumbnail").toObject().value("image").toString().toLatin1(),
                                                      QByteArray::Base64UrlEncoding);
        QCOMPARE(QImage::fromData(png, "PNG").size(), QSize(320, 160));

        const QJsonArray created = m_fake->requests(QStringLiteral("/upload/drive/v3/files"));
        QCOMPARE(created.size(), 2);
        QJsonObject plain, shown;
        // The two creations may reach the server in either order, so they are told apart by name.
        for (const QJsonValue &request : created) {
            const QJsonObject json = request.toObject().value("json").toObject();
            (json.value("name").toString() == QLatin1String("plain.klp") ? plain : shown) = json;
        }
        // keys() is sorted, and comparing the whole list shows that nothing else is sent, no
        // contentHints in particular.
        QCOMPARE(plain.keys(), (QStringList{"mimeType", "name", "parents"}));
        QCOMPARE(plain.value("parents").toArray(), QJsonArray{"F"});
        // A new file carries its thumbnail inside contentHints, a replaced one at the top level,
        // as the two versions of the interface differ here.
        QVERIFY(shown.value("contentHints").toObject().value("thumbnail").toObject().contains("image"));
        QVERIFY(!shown.contains("thumbnail"));
    }

    void anUploadDeliversTheBytesAndASecondSaveReplaces()
    {
        grantByRefresh();
        const QByteArray data = bytesOf(100000);
        QByteArray delivered;
        int success = 0;
        int failure = 0;
        // On success the callback receives the bytes that were uploaded, not the server's answer.
        m_drive->upload(data, QStringLiteral("new.klp"), QStringLiteral("root"), QStringLiteral("application/x.kelpa"),
                        [&](QByteArray bytes) { delivered = bytes; ++success; }, [&] { ++failure; });
        QTRY_COMPARE(success, 1);
        QCOMPARE(failure, 0);
        QCOMPARE(delivered, data);
        QVERIFY(m_drive->fileExists(QStringLiteral("new.klp"), QStringLiteral("root")));
        // The drive learns the new file's id from the upload itself, with no listing in between.
        // The second upload depends on it to replace the file.
        const QString id = m_drive->fileId(QStringLiteral("new.klp"), QStringLiteral("root"));
        QVERIFY(!id.isEmpty());

        m_drive->upload("second", QStringLiteral("new.klp"), QStringLiteral("root"), QStringLiteral("application/x.kelpa"),
                        [&](QByteArray) { ++success; }, [&] { ++failure; });
        QTRY_COMPARE(success, 2);
        // Still one creation: the second save went to the address of the known id.
        QCOMPARE(m_fake->requests(QStringLiteral("/upload/drive/v3/files")).size(), 1);
        QCOMPARE(m_fake->requests(QStringLiteral("/upload/drive/v2/files/") + id).size(), 1);

        int calls = 0;
        bool ok = false;
        QByteArray content;
        // Reading the file back shows that the server now holds the second content, not just that
        // it was asked to.
        download(id, 0, &calls, &ok, &content);
        QTRY_COMPARE(calls, 1);
        QVERIFY(ok);
        QCOMPARE(content, QByteArray("second"));
    }

    void anUploadAnswerWithoutLocationFailsOnce()
    {
        grantByRefresh();
        // The server's answer then lacks the address to which the bytes should go.
        m_fake->control({{"no_location", true}});
        int success = 0;
        int failure = 0;
        m_drive->upload("x", QStringLiteral("a.klp"), QStringLiteral("root"), QStringLiteral("application/x.kelpa"),
                        [&](QByteArray) { ++success; }, [&] { ++failure; });
        QTRY_COMPARE(failure, 1);
        // Both callbacks are watched for a while longer, as a second failure or a late success
        // would be just as wrong.
        QVERIFY(expectQuietFor([&failure] { return failure == 1; }, 100));
        QCOMPARE(success, 0);
    }

    void downloadProgressWithoutAnnouncedLength_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("last");
        // With neither an announced length nor a size from the caller there is nothing to divide
        // by, yet 100 must still be reported.
        QTest::newRow("size 0") << qint64(0) << 100;
        // The caller's size takes the place of the missing length: 50 of 200 bytes is 50 * 100 /
        // 200 = 25.
        QTest::newRow("size 200") << qint64(200) << 25;
    }

    void downloadProgressWithoutAnnouncedLength()
    {
        QFETCH(qint64, size);
        QFETCH(int, last);
        grantByRefresh();
        m_fake->control({{"files", QJsonArray{QJsonObject{{"id", "chunk"}, {"name", "c.bin"},
                                                          {"content", QString(50, QLatin1Char('x'))},
                                                          {"no_length", true}}}}});
        QSignalSpy progress(m_drive, &CloudDrive::progress);
        int calls = 0;
        bool ok = false;
        QByteArray data;
        download(QStringLiteral("chunk"), size, &calls, &ok, &data);
        QTRY_COMPARE(calls, 1);
        QVERIFY(ok);
        QCOMPARE(data.size(), 50);
        QList<int> values;
        for (const QList<QVariant> &signal : qAsConst(progress))
            values << signal.first().toInt();
        // Only the presence of the value is required, since the number of progress signals depends
        // on how the data arrives. On failure the message lists all values seen.
        QVERIFY2(values.contains(last), qPrintable(QStringLiteral("progress %1").arg(
                                             [&] { QStringList t; for (int v : values) t << QString::number(v); return t.join(','); }())));
        for (int value : qAsConst(values))
            QVERIFY(value >= 0 && value <= 100);
    }

    void theBearerTokenGoesOnlyToTheProvidersHosts()
    {
        grantByRefresh();
        // A bare server outside the provider's settings, which keeps the raw request so that its
        // headers can be searched.
        QTcpServer other;
        QVERIFY(other.listen(QHostAddress::LocalHost, 0));
        QByteArray seen;
        connect(&other, &QTcpServer::newConnection, this, [&] {
            QTcpSocket *socket = other.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [&seen, socket] {
                seen += socket->readAll();
                // The request may arrive in pieces; the blank line marks the end of its headers,
                // and only then is it answered.
                if (seen.contains("\r\n\r\n")) {
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    socket->disconnectFromHost();
                }
            });
        });
        // The caller owns the reply that authorizedGet() returns.
        std::unique_ptr<QNetworkReply> foreign(
            m_drive->authorizedGet(QUrl(QStringLiteral("http://localhost:%1/thumb").arg(other.serverPort()))));
        QTRY_VERIFY(foreign->isFinished());
        QVERIFY(seen.startsWith("GET /thumb"));
        // Header names may be written in any case, hence the lower-casing.
        QVERIFY(!seen.toLower().contains("authorization"));

        // The counterpart: the same call to the provider's own host does carry the token. Without
        // it, a drive that never sent one would pass. The file need not exist, as only the request
        // is examined.
        std::unique_ptr<QNetworkReply> own(m_drive->authorizedGet(m_fake->url(QStringLiteral("/drive/v3/files/none"))));
        QTRY_VERIFY(own->isFinished());
        QVERIFY(m_fake->requests(QStringLiteral("/drive/v3/files/none")).first().toObject().value("authorization").toBool());
    }

    // ---- refused access tokens

    void twoRefusedRequestsBothComplete()
    {
        grantByRefresh();
        m_fake->control({{"files", QJsonArray{QJsonObject{{"id", "a"}, {"content", "first"}},
                                              QJsonObject{{"id", "b"}, {"content", "second"}}}}});
        // Two refusals, one for each download, so the repeated requests succeed.
        m_fake->control({{"fail_next", QJsonObject{{"kind", "api"}, {"status", 401}, {"count", 2}}}});
        int callsA = 0, callsB = 0;
        bool okA = false, okB = false;
        QByteArray dataA, dataB;
        downloadBothRefusedBeforeTheRelogin(&callsA, &okA, &dataA, &callsB, &okB, &dataB);
        QTRY_VERIFY(callsA == 1 && callsB == 1);
        QVERIFY(expectQuietFor([&] { return callsA == 1 && callsB == 1; }, 100));
        // Each callback gets the content of its own file, so the held requests are not mixed up
        // when they are sent again.
        QCOMPARE(dataA, QByteArray("first"));
        QCOMPARE(dataB, QByteArray("second"));
        // One request from grantByRefresh() and one relogin shared by both downloads.
        QCOMPARE(tokenRequests().size(), 2);
    }

    void aFailedReloginFailsEveryHeldRequestOnce()
    {
        grantByRefresh();
        m_fake->control({{"files", QJsonArray{QJsonObject{{"id", "a"}, {"content", "first"}},
                                              QJsonObject{{"id", "b"}, {"content", "second"}}}}});
        m_fake->control({{"fail_next", QJsonObject{{"kind", "api"}, {"status", 401}, {"count", 2}}}});
        // Set only after grantByRefresh(), whose own token request would otherwise use up the
        // failure.
        m_fake->control({{"fail_next", QJsonObject{{"kind", "token"}, {"status", 503}, {"count", 1}}}});
        int callsA = 0, callsB = 0;
        // Both start as true, so the checks below show that each callback reported failure.
        bool okA = true, okB = true;
        QByteArray dataA, dataB;
        downloadBothRefusedBeforeTheRelogin(&callsA, &okA, &dataA, &callsB, &okB, &dataB);
        QTRY_VERIFY(callsA == 1 && callsB == 1);
        // Each held request must be failed once and then forgotten.
        QVERIFY(expectQuietFor([&] { return callsA == 1 && callsB == 1; }, 100));
        QVERIFY(!okA);
        QVERIFY(!okB);
        QVERIFY(!m_drive->loginInProgress());
    }

    // ---- folder tree

    void theFolderTree()
    {
        grantByRefresh();
        const QString folder = QStringLiteral("application/vnd.google-apps.folder");
        auto make = [&](const char *id, QJsonArray parents) {
            return QJsonObject{{"id", id}, {"name", QString::fromLatin1(id)}, {"mimeType", folder}, {"parents", parents}};
        };
        // Seven folders at three to a page take 3 + 3 + 1, which is where the three listing
        // requests at the end come from. The set holds a folder with two parents, one with none, a
        // loop of two, and one that is its own parent.
        m_fake->control({{"page_size", 3},
                         {"files", QJsonArray{make("top", {"myroot"}), make("shared", {"top", "other"}),
                                              make("other", {"myroot"}), make("orphan", {}),
                                              make("cycA", {"cycB"}), make("cycB", {"cycA"}),
                                              make("self", {"self"})}}});
        QStringList lines;
        int calls = 0;
        m_drive->listFolderTree([&](CloudFile *root) {
            ++calls;
            // A std::function, since the lambda has to call itself. Each line gets one leading
            // space per level.
            std::function<void(const CloudFile *, int)> walk = [&](const CloudFile *node, int depth) {
                QVERIFY(node->isFolder);
                lines << QString(depth, QLatin1Char(' ')) + node->id;
                // Stops the walk if a loop is left in the tree, so that the comparison fails
                // instead of the recursion running on.
                if (depth < 10)
                    for (const auto &child : node->children)
                        walk(child.get(), depth + 1);
            };
            walk(root, 0);
        });
        QTRY_COMPARE(calls, 1);
        // "top" and "other" name a parent that is not among the listed ids and hang under the
        // root. "shared" appears under both its parents, and "orphan" is left out. The loop is cut
        // so that "cycB" sits under the root with "cycA" below it, and "self" appears once without
        // a child.
        QCOMPARE(lines, (QStringList{"root", " top", "  shared", " other", "  shared", " cycB", "  cycA", " self"}));
        QCOMPARE(m_fake->requests(QStringLiteral("/drive/v3/files")).size(), 3);
    }
};

QTEST_MAIN(TestGoogleDrive)
#include "TestGoogleDrive.moc"
