// What both cloud drives do alike, one table over the two providers against
// the fake service (fake_cloud_server.py): a login while a refresh runs or
// when already granted, a refused request sent again after a silent
// relogin, a listing over several pages, a failed download. Each drive's own
// rules stay in TestGoogleDrive and TestOneDrive.

#include "FakeCloud.h"
#include "../QuietWait.h"

#include "app/CloudAccount.h"
#include "app/CredentialStore.h"
#include "app/Settings.h"
#include "files/AuthorizationCodeFlow.h"
#include "files/CloudDrive.h"
#include "files/GoogleDrive.h"
#include "files/OneDrive.h"

#include <QDesktopServices>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

/// How one provider's drive is set up and what its requests look like.
struct Provider
{
    // init() passes this value to setCloudProviderSettings() and driveType to the account. The two
    // must belong to the same service, or the fake's addresses would be set for one provider while
    // the drive is of the other.
    CloudProvider provider;
    int driveType;
    // Only the path is kept here; init() joins it with the fake server's address. tokenPath is
    // also the key under which tokenRequests() finds the logins in the fake's log.
    QString authorizePath;
    QString tokenPath;
    QString clientId;
    QString clientSecret;
    /// The refresh token the fake is told to know.
    QString refreshToken;
    /// The request of one page of the top folder's listing.
    QString listingPath;
    /// The query that lists lessons.
    QString lessonQuery;
    /// The first request of a download of the file `%1`.
    QString downloadPath;
    /// A size beyond an int as the provider writes it.
    QJsonValue bigSize;
};

// Google's API writes 64-bit numbers as JSON strings, so bigSize is text here. 3000000000 lies
// above 2147483647, the largest 32-bit int.
const Provider google{CloudProvider::Google,
                      CloudAccount::GoogleDriveType,
                      QStringLiteral("/o/oauth2/auth"),
                      QStringLiteral("/o/oauth2/token"),
                      QStringLiteral("test-client.apps.example"),
                      QString(),
                      QStringLiteral("1//known"),
                      QStringLiteral("/drive/v3/files"),
                      QString(),
                      QStringLiteral("/drive/v3/files/%1"),
                      QStringLiteral("3000000000")};

// The size is a JSON number in this row. A double holds whole numbers exactly up to 2^53, so
// 3000000000.0 loses nothing on the way.
const Provider microsoft{CloudProvider::Microsoft,
                         CloudAccount::OneDriveType,
                         QStringLiteral("/common/oauth2/v2.0/authorize"),
                         QStringLiteral("/common/oauth2/v2.0/token"),
                         QStringLiteral("6f2c1b0e-4a57-4c1e-9a43-0d5e8e1f2a3b"),
                         QStringLiteral("Ab3~dEf5.gHi7-jKl9_mNoP"),
                         QStringLiteral("M.known"),
                         QStringLiteral("/v1.0/me/drive/root/children"),
                         QStringLiteral("kelpa"),
                         QStringLiteral("/v1.0/me/drive/items/%1/content"),
                         3000000000.0};

} // namespace

// The global data column and QFETCH_GLOBAL carry the pointer in a QVariant, which needs this
// declaration. The macro specialises a Qt template, so it has to stand outside the anonymous
// namespace.
Q_DECLARE_METATYPE(const Provider *)

class TestCloudDrives : public QObject
{
    Q_OBJECT

private:
    // One server serves the whole run; init() resets its state before each test instead of
    // starting a new one.
    std::unique_ptr<FakeCloud> m_fake;
    std::shared_ptr<CloudAccount> m_account;
    // Borrowed from m_account and valid only as long as that account lives.
    CloudDrive *m_drive = nullptr;
    FakeBrowser m_browser;

    // Reads the current row of the global table, so it works from init() and the test functions
    // but not from initTestCase(), which runs before a row is chosen.
    static const Provider &provider()
    {
        QFETCH_GLOBAL(const Provider *, provider);
        return *provider;
    }

    // The drive's own accessGranted(<drive> *), which both drives declare.
    std::unique_ptr<QSignalSpy> grantedSpy() const
    {
        const QMetaObject *meta = m_drive->metaObject();
        // methodOffset() skips what the base classes declare, so the search covers just the
        // methods of the drive's own class.
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            // SIGNAL() puts a "2" before the signature, and the spy's string constructor expects
            // that form, for example "2accessGranted(GoogleDrive*)".
            if (method.methodType() == QMetaMethod::Signal && method.name() == "accessGranted")
                return std::make_unique<QSignalSpy>(m_drive, QByteArray("2" + method.methodSignature()).constData());
        }
        return nullptr;
    }

    // Logs in with a refresh token that both the fake and the account have been given, so no
    // browser page is needed. It leaves one request at the token path, which tests that count
    // token requests must include.
    void grantByRefresh()
    {
        m_fake->control({{"grant_refresh", provider().refreshToken}});
        m_account->setRefreshToken(provider().refreshToken);
        // The spy has to exist before login(), or a signal emitted early would be missed.
        const auto granted = grantedSpy();
        QVERIFY(granted);
        m_drive->login();
        QVERIFY(granted->wait(10000));
        QVERIFY(m_drive->isGranted());
    }

    QJsonArray tokenRequests() { return m_fake->requests(provider().tokenPath); }

    // Each drive has its own (not a CloudDrive member).
    bool fileExists(const QString &name, const QString &folderId) const
    {
        if (auto *google = qobject_cast<GoogleDrive *>(m_drive))
            return google->fileExists(name, folderId);
        auto *one = qobject_cast<OneDrive *>(m_drive);
        return one && one->fileExists(name, folderId);
    }

    // The three pointers are copied into the callback, so what they point to must outlive the
    // download. Calls are counted rather than flagged, so that a second delivery shows.
    void download(const QString &fileId, int *calls, bool *ok, QByteArray *data)
    {
        m_drive->downloadWithProgress(fileId, 0, [calls, ok, data](QByteArray bytes, bool success) {
            ++*calls;
            *ok = success;
            *data = bytes;
        });
    }

private slots:
    // The rows are global data: QtTest runs every test function once for each of them, with init()
    // and cleanup() around each run.
    void initTestCase_data()
    {
        QTest::addColumn<const Provider *>("provider");
        QTest::newRow("Google Drive") << &google;
        QTest::newRow("OneDrive") << &microsoft;
    }

    void initTestCase()
    {
        KL_REQUIRE_PEER(PeerCheck::programExists(PeerCheck::python3()), "Debian's python3 for the fake server");
        m_fake = std::make_unique<FakeCloud>();
        QVERIFY2(m_fake->running(), "the fake cloud server did not start");
        // QDesktopServices::openUrl() now calls the slot "open" of m_browser for http addresses,
        // so a login page does not reach a desktop browser.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_browser, "open");
    }

    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        m_fake.reset();
    }

    // The order matters: the fake is reset before it learns the client, and the addresses are set
    // before the account is asked for its drive, so that the drive can talk to the fake from its
    // first request.
    void init()
    {
        const Provider &p = provider();
        m_fake->control({{"reset", true}});
        m_fake->control({{"client_id", p.clientId}, {"client_secret", p.clientSecret}});
        restoreDefaultSettings();
        CredentialStore::instance().setBackend(std::make_unique<MemoryCredentialBackend>());
        m_browser.opened.clear();
        m_browser.page.clear();
        m_browser.beforeRedirect = nullptr;
        m_browser.follow = true;
        CloudProviderSettings s;
        s.authorizationUrl = m_fake->url(p.authorizePath);
        s.tokenUrl = m_fake->url(p.tokenPath);
        s.apiUrl = m_fake->url(QString());
        s.uploadUrl = m_fake->url(QString());
        s.clientId = p.clientId;
        s.clientSecret = p.clientSecret;
        QVERIFY(setCloudProviderSettings(p.provider, s));
        m_account = makeSharedCloudAccount();
        m_account->setDriveName(QStringLiteral("School"));
        // The type is set before drive() is called, because it decides which provider's drive the
        // account hands out.
        m_account->setDriveType(p.driveType);
        m_drive = m_account->drive();
        QVERIFY(m_drive);
    }

    // The borrowed pointer is cleared first, since the drive goes with its account.
    void cleanup()
    {
        m_drive = nullptr;
        m_account.reset();
    }

    void aLoginWhileRefreshingOrGrantedSendsNothing()
    {
        // The 400 ms delay keeps the first refresh unanswered long enough for the second login()
        // to fall into it.
        m_fake->control({{"grant_refresh", provider().refreshToken}, {"latency_ms", 400}});
        m_account->setRefreshToken(provider().refreshToken);
        const auto granted = grantedSpy();
        QVERIFY(granted);
        m_drive->login();
        // Makes sure the refresh is really running; otherwise the second login() would test
        // something else.
        QCOMPARE(m_drive->oauth()->status(), QAbstractOAuth::Status::RefreshingToken);
        m_drive->login();
        QVERIFY(granted->wait(10000));
        // A second grant would come late, so the test listens on after the first one before it
        // counts.
        QVERIFY(expectQuietFor(*granted));
        QCOMPARE(granted->count(), 1);
        m_fake->control({{"latency_ms", 0}});
        QCOMPARE(tokenRequests().size(), 1);

        // Granted: the answer comes at once, without traffic.
        const int before = m_fake->log().size();
        m_drive->login();
        // Read without waiting: when access is already granted, login() emits the signal before it
        // returns.
        QCOMPARE(granted->count(), 2);
        QVERIFY(!m_drive->loginInProgress());
        QVERIFY(expectQuietFor([&] { return m_fake->log().size() == before; }));
        QCOMPARE(tokenRequests().size(), 1);
    }

    void aRefusedDownloadIsResentOnceAfterARelogin()
    {
        grantByRefresh();
        m_fake->control({{"files", QJsonArray{QJsonObject{{"id", "d1"}, {"name", "d.klp"}, {"content", "payload"}}}}});
        // Exactly one API request is answered with 401; the request sent again after the relogin
        // then succeeds.
        m_fake->control({{"fail_next", QJsonObject{{"kind", "api"}, {"status", 401}, {"count", 1}}}});
        int calls = 0;
        bool ok = false;
        QByteArray data;
        download(QStringLiteral("d1"), &calls, &ok, &data);
        QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 10000);
        QVERIFY(expectQuietFor([&calls] { return calls == 1; }));
        QVERIFY(ok);
        QCOMPARE(data, QByteArray("payload"));
        // One token request comes from grantByRefresh() and one from the silent relogin. The
        // download path also shows two requests, the refused one and the repeated one.
        QCOMPARE(tokenRequests().size(), 2);
        QCOMPARE(m_fake->requests(provider().downloadPath.arg(QStringLiteral("d1"))).size(), 2);
        QVERIFY(!m_drive->loginInProgress());
    }

    void aListingFollowsEveryPage()
    {
        grantByRefresh();
        QJsonArray files;
        for (int i = 0; i < 5; ++i)
            files.append(QJsonObject{{"id", QStringLiteral("f%1").arg(i)},
                                     {"name", QStringLiteral("lesson%1.klp").arg(i)},
                                     {"mimeType", "application/zip"},
                                     {"parents", QJsonArray{"root"}},
                                     {"size", provider().bigSize}});
        // Five files at two to a page make pages of 2, 2 and 1, hence the three listing requests
        // expected below.
        m_fake->control({{"files", files}, {"page_size", 2}});
        QList<CloudFile> listed;
        int calls = 0;
        m_drive->listFolder(provider().lessonQuery, QStringLiteral("root"), [&](QList<CloudFile> result) {
            listed = result;
            ++calls;
        });
        QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 10000);
        QCOMPARE(listed.size(), 5);
        QCOMPARE(listed.last().name, QStringLiteral("lesson4.klp"));
        // Cut down to 32 bits, this size would read -1294967296.
        QCOMPARE(listed.last().size, qint64(3000000000));
        QCOMPARE(m_fake->requests(provider().listingPath).size(), 3);
        // The listing also fills what the drive remembers: fileExists() and cachedFile() answer at
        // once by name and folder, and an unknown name gives a file with an empty id.
        QVERIFY(fileExists(QStringLiteral("lesson4.klp"), QStringLiteral("root")));
        QCOMPARE(m_drive->cachedFile(QStringLiteral("lesson4.klp"), QStringLiteral("root")).id, QStringLiteral("f4"));
        QVERIFY(m_drive->cachedFile(QStringLiteral("never.klp"), QStringLiteral("root")).id.isEmpty());
    }

    void aFailedDownloadDeliversNoBytesOnce()
    {
        grantByRefresh();
        int calls = 0;
        // Success and bytes start out as the opposite of what is expected, so the checks pass only
        // if the callback really sets both.
        bool ok = true;
        QByteArray data("untouched");
        download(QStringLiteral("missing"), &calls, &ok, &data);
        QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 10000);
        QVERIFY(expectQuietFor([&calls] { return calls == 1; }));
        QVERIFY(!ok);
        QVERIFY(data.isEmpty());
    }
};

QTEST_MAIN(TestCloudDrives)
#include "TestCloudDrives.moc"
