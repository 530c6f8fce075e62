/*
 * Checks how an account and its cloud drive work together, and the provider settings that drives
 * depend on. An account makes its drive when first asked, keeps it and destroys it with itself;
 * the tests then look at the drive's tokens, OAuth status and inactivity limit. Other tests cover
 * the authorization helpers, the values read from installation.ini and the rule for endpoint
 * addresses. The provider settings are shared by the whole process, so a change made in one test
 * is seen by those after it. main() first runs the program as a copy in its own folder, which
 * keeps the ini file private.
 */
#include "app/CloudAccount.h"
#include "app/Settings.h"
#include "files/AuthorizationCodeFlow.h"
#include "files/AuthorizationGrantHandler.h"
#include "files/CloudDrive.h"
#include "files/GoogleDrive.h"
#include "tests/OwnProgramFolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkReply>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Stands in for the OneDrive drive, which this build does not make yet.
class StandInDrive : public CloudDrive
{
public:
    explicit StandInDrive(CloudAccount *account) : CloudDrive(account, CloudProvider::Microsoft, nullptr) {}
    QString name() const override { return QStringLiteral("Stand-in"); }
    // The callbacks are dropped without being called, so a test that waits for an answer from this
    // drive would wait in vain.
    void listFolder(const QString &, const QString &, ListCallback, FailureCallback) override {}
    void fileInfo(const QString &, FileCallback) override {}
    void downloadWithProgress(const QString &, qint64, DownloadCallback) override {}
    void upload(QByteArray, const QString &, const QString &, const QString &, UploadCallback, FailureCallback) override {}
    CloudFile cachedFile(const QString &, const QString &) const override { return {}; }
    void setThumbnail(const QString &, const QPixmap &) override {}
    QNetworkReply *authorizedGet(const QUrl &) override { return nullptr; }

protected:
    void emitAccessGranted() override {}
    void emitAccessDenied() override {}
    QAbstractOAuthReplyHandler *makeGrantHandler(quint16 port) override { return new AuthorizationGrantHandler(port, this); }
};

} // namespace

// The order of the slots matters. inactivityLogOut() needs the loopback address set in
// initTestCase(), while installationIniOverridesTheProviderDefaults() restores the defaults and so
// drops it; a test that sends requests belongs before that one.
class TestCloudAccounts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        CloudAccount probe;
        // The type must be set before drive() is called, since the drive is made on the first call
        // for the type set at that time.
        probe.setDriveType(CloudAccount::OneDriveType);
        if (!probe.drive()) {
            // Registered only when nothing makes this type yet, so an existing maker is not
            // replaced. The second function frees what the first one made.
            CloudAccount::registerDriveMaker(CloudAccount::OneDriveType,
                                             {[](CloudAccount *account) -> CloudDrive * { return new StandInDrive(account); },
                                              [](CloudDrive *drive) { delete drive; }});
        }
        // Requests of the inactivity check go nowhere.
        CloudProviderSettings google = cloudProviderSettings(CloudProvider::Google);
        google.apiUrl = QUrl(QStringLiteral("http://127.0.0.1:9"));
        // The setter returns false for an address it refuses. If that went unnoticed, listFolder()
        // in inactivityLogOut() would use the provider's real host.
        QVERIFY(setCloudProviderSettings(CloudProvider::Google, google));
    }

    void theDriveIsMadeOnceForKnownTypes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("made");
        QTest::newRow("Google Drive") << 1 << true;
        QTest::newRow("OneDrive") << 2 << true;
        QTest::newRow("type 0") << 0 << false;
        QTest::newRow("type 3") << 3 << false;
    }

    void theDriveIsMadeOnceForKnownTypes()
    {
        QFETCH(int, type);
        QFETCH(bool, made);
        auto account = makeSharedCloudAccount();
        account->setDriveType(type);
        CloudDrive *first = account->drive();
        QCOMPARE(first != nullptr, made);
        // A second call must give the same pointer, and for an unknown type null again.
        QCOMPARE(account->drive(), first);
        if (type == 1)
            QVERIFY(qobject_cast<GoogleDrive *>(first));
        if (made) {
            QCOMPARE(first->account(), account.get());
            // Changing the type later keeps the drive.
            account->setDriveType(0);
            // Type 0 makes no drive on a fresh account, as its own row shows, so the pointer can
            // only be the drive made earlier.
            QCOMPARE(account->drive(), first);
            // A QPointer turns null when its object is destroyed. reset() gives up the only
            // reference to the account, so a null pointer afterwards proves that the account took
            // its drive along.
            QPointer<CloudDrive> watch(first);
            account.reset();
            QVERIFY(watch.isNull());
        }
    }

    void logoutOfANeverSignedInDrive()
    {
        auto account = makeSharedCloudAccount();
        // No type is set here, so the account's default type must be one that has a drive.
        CloudDrive *drive = account->drive();
        // The spy has to be connected before logout(), or a wrongly emitted signal would be
        // missed.
        QSignalSpy granted(drive->oauth(), &QAbstractOAuth::granted);
        drive->logout();
        QCOMPARE(drive->oauth()->status(), QAbstractOAuth::Status::NotAuthenticated);
        QVERIFY(account->token().isEmpty());
        QVERIFY(account->refreshToken().isEmpty());
        // The token is held both by the account and by the OAuth object, so both are checked.
        QVERIFY(drive->oauth()->token().isEmpty());
        QVERIFY(!drive->loginInProgress());
        QVERIFY(!drive->isLoggedIn());
        QCOMPARE(granted.count(), 0);
    }

    void setOAuthStatusGrantedEmitsGrantedEachTime()
    {
        auto account = makeSharedCloudAccount();
        CloudDrive *drive = account->drive();
        QSignalSpy granted(drive->oauth(), &QAbstractOAuth::granted);
        setOAuthStatus(drive->oauth(), QAbstractOAuth::Status::Granted);
        QCOMPARE(granted.count(), 1);
        // The status is Granted already, yet the signal must come again: listeners count on it for
        // each grant, not only for a change of status.
        setOAuthStatus(drive->oauth(), QAbstractOAuth::Status::Granted);
        QCOMPARE(granted.count(), 2);
        QVERIFY(drive->isGranted());
        // Leaving the granted state must not emit the signal, so the count stays at 2.
        setOAuthStatus(drive->oauth(), QAbstractOAuth::Status::NotAuthenticated);
        QCOMPARE(granted.count(), 2);
    }

    void inactivityLogOut_data()
    {
        QTest::addColumn<int>("hours");
        QTest::addColumn<bool>("used");
        QTest::addColumn<qint64>("elapsed");
        QTest::addColumn<bool>("expired");
        QTest::newRow("h 0, long unused") << 0 << true << qint64(10 * 365 * 86400) << false;
        QTest::newRow("h 0, never used") << 0 << false << qint64(0) << false;
        // The limit itself still counts as in use: one hour is 3600 s, and only 3601 s is too
        // long.
        QTest::newRow("h 1 at 3600 s") << 1 << true << qint64(3600) << false;
        QTest::newRow("h 1 at 3601 s") << 1 << true << qint64(3601) << true;
        // Without any use lastUse() stays 0, and a clock at 1800000000 is far more than 3600 s
        // past that, so the drive counts as expired at once.
        QTest::newRow("h 1, never used in this run") << 1 << false << qint64(0) << true;
        QTest::newRow("h -2 means never") << -2 << true << qint64(99999) << false;
    }

    void inactivityLogOut()
    {
        QFETCH(int, hours);
        QFETCH(bool, used);
        QFETCH(qint64, elapsed);
        QFETCH(bool, expired);
        auto account = makeSharedCloudAccount();
        account->setInactiveHoursLogOut(hours);
        CloudDrive *drive = account->drive();
        qint64 now = 1800000000;
        // The lambda reads the variable by reference, so adding to it later moves the drive's time
        // forward without waiting.
        drive->setWallClock([&now] { return now; });
        if (used) {
            // The request itself is what counts as use: lastUse() is compared right after the
            // call, before an answer could arrive, and no sign-in is needed.
            drive->listFolder(QString(), QStringLiteral("root"), [](QList<CloudFile>) {});
            QCOMPARE(drive->lastUse(), now);
        } else {
            QCOMPARE(drive->lastUse(), qint64(0));
        }
        now += elapsed;
        QCOMPARE(drive->inactivityExpired(), expired);
    }

    void aCopiedCloudFileSharesItsChildren()
    {
        CloudFile folder;
        folder.id = QStringLiteral("f");
        // Larger than 2147483647, the highest signed 32-bit value, so the size has to be kept in
        // 64 bits.
        folder.size = 3000000000;
        auto child = std::make_shared<CloudFile>();
        child->name = QStringLiteral("before");
        folder.children.append(child);
        // The copy gets its own id and its own list, but the list holds shared pointers, so both
        // lists lead to the same child.
        CloudFile copy = folder;
        copy.children.first()->name = QStringLiteral("after");
        copy.id = QStringLiteral("g");
        QCOMPARE(folder.children.first()->name, QStringLiteral("after"));
        QCOMPARE(folder.id, QStringLiteral("f"));
        QCOMPARE(copy.size, qint64(3000000000));
        const CloudFile empty;
        QVERIFY(empty.id.isEmpty());
        QCOMPARE(empty.size, qint64(0));
        QVERIFY(!empty.isFolder);
    }

    void theGrantHandlerNamesTheLoopbackHostByName()
    {
        // Port 0 lets the system pick a free port, which is why the expected address is built from
        // handler.port().
        AuthorizationGrantHandler handler(0, nullptr);
        QVERIFY(handler.isListening());
        QCOMPARE(handler.callback(), QStringLiteral("http://localhost:%1/").arg(handler.port()));
    }

    void pkceChallengeIsS256OfTheVerifier()
    {
        // RFC 7636, appendix B.
        QCOMPARE(AuthorizationCodeFlow::codeChallenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
                 QByteArray("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
        const QByteArray verifier = AuthorizationCodeFlow::makeCodeVerifier();
        // 43 characters are the shortest verifier PKCE allows, and what 32 bytes give in base64url
        // without padding: 256 bits / 6, rounded up.
        QCOMPARE(verifier.size(), 43);
        // Two calls must differ, since a verifier belongs to a single sign-in.
        QVERIFY(verifier != AuthorizationCodeFlow::makeCodeVerifier());
    }

    void installationIniOverridesTheProviderDefaults()
    {
        // installation.ini beside the program: this test runs as a copy of
        // itself in a folder of its own (main below), so no other program sees it.
        const QString ini = QCoreApplication::applicationDirPath() + QStringLiteral("/installation.ini");
        // Stops before the write below could overwrite a file that was already there.
        QVERIFY(!QFile::exists(ini));
        {
            // The block closes the file, so its content is on disk before the settings are read.
            QFile file(ini);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // There is no apiUrl here and no section for the other provider, so those values have
            // to stay at their defaults.
            file.write("[GoogleDrive]\n"
                       "authorizationUrl=https://accounts.example.test/auth?access_type=offline\n"
                       "tokenUrl=http://203.0.113.5/token\n"
                       "clientId=123456789012-abc.apps.example\n"
                       "clientSecret=installation-secret\n"
                       "redirectPort=5555\n");
        }
        restoreDefaultSettings();
        // Has to come before the warning does. The file is read when the settings are first asked
        // for after the reset, not by restoreDefaultSettings() itself, so this is still early
        // enough. A warning that never came would fail the test.
        QTest::ignoreMessage(QtWarningMsg,
                             "settings: installation.ini: tokenUrl of GoogleDrive is not an https address (http only "
                             "for the loopback host); the default stays");
        const CloudProviderSettings google = cloudProviderSettings(CloudProvider::Google);
        const CloudProviderSettings microsoft = cloudProviderSettings(CloudProvider::Microsoft);
        // Removed as soon as both results are copied and before the first comparison, because a
        // failing one leaves the function and the file would stay behind.
        QFile::remove(ini);
        QCOMPARE(google.authorizationUrl, QUrl(QStringLiteral("https://accounts.example.test/auth?access_type=offline")));
        // Only the refused address falls back to its default; the other keys of the same section
        // still apply.
        QCOMPARE(google.tokenUrl, QUrl(QStringLiteral("https://accounts.google.com/o/oauth2/token")));
        QCOMPARE(google.apiUrl, QUrl(QStringLiteral("https://www.googleapis.com")));
        QCOMPARE(google.clientId, QStringLiteral("123456789012-abc.apps.example"));
        QCOMPARE(google.clientSecret, QStringLiteral("installation-secret"));
        QCOMPARE(google.redirectPort, quint16(5555));
        QVERIFY(microsoft.clientId.isEmpty());
        QCOMPARE(microsoft.redirectPort, quint16(54345));
        // With the file gone, the next read finds only the built-in defaults, so later tests do
        // not see the values from above.
        restoreDefaultSettings();
        QVERIFY(cloudProviderSettings(CloudProvider::Google).clientId.isEmpty());
    }

    void endpointsAllowHttpOnlyOnLoopback_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://www.googleapis.com" << true;
        QTest::newRow("http loopback") << "http://127.0.0.1:8080/x" << true;
        QTest::newRow("http localhost") << "http://localhost:1" << true;
        QTest::newRow("http ipv6 loopback") << "http://[::1]:1" << true;
        QTest::newRow("http elsewhere") << "http://www.googleapis.com" << false;
        QTest::newRow("http private address") << "http://192.168.1.2" << false;
        QTest::newRow("ftp") << "ftp://127.0.0.1" << false;
        // An https scheme alone is not enough: the address must also name a host.
        QTest::newRow("no host") << "https://" << false;
    }

    void endpointsAllowHttpOnlyOnLoopback()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(cloudEndpointAllowed(QUrl(url)), allowed);
        CloudProviderSettings s = cloudProviderSettings(CloudProvider::Microsoft);
        const CloudProviderSettings before = s;
        s.tokenUrl = QUrl(url);
        QCOMPARE(setCloudProviderSettings(CloudProvider::Microsoft, s), allowed);
        if (!allowed)
            QCOMPARE(cloudProviderSettings(CloudProvider::Microsoft).tokenUrl, before.tokenUrl);
    }
};

int main(int argc, char *argv[])
{
    // The first process starts the copy and returns its exit code. In the copy the result is
    // empty, so it goes on to create the application and run the tests.
    if (const std::optional<int> copy = OwnProgramFolder::runAsCopy(argv))
        return *copy;
    QTEST_MAIN_IMPL(TestCloudAccounts)
}
#include "TestCloudAccounts.moc"
