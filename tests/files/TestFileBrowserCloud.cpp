/*
 * Drives a FileBrowser's account item through sign-in, folder listing, log-out, denial, idle time
 * and account removal, with a fake server in place of Google. One server process serves the whole
 * run, while init() gives each test a reset server, default settings, an in-memory credential
 * backend and one fresh account. A test tells the server what to answer, builds its own browser
 * and taps the account item. Results come back through the event loop, so they are awaited with
 * signal spies or by polling the model's row count.
 */
#include "FakeCloud.h"
#include "../QuietWait.h"

#include "app/CloudAccount.h"
#include "app/CredentialStore.h"
#include "app/DataPaths.h"
#include "app/Settings.h"
#include "files/FileBrowser.h"
#include "files/GoogleDrive.h"
#include "ui/Dialog.h"

#include "ui_FileBrowser.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

const QString kClientId = QStringLiteral("test-client.apps.example");
const QString kFolderType = QStringLiteral("application/vnd.google-apps.folder");

// The id doubles as the name, so a test can refer to a parent by the text the browser shows:
// folder("Old", "Lessons") lies inside folder("Lessons", "myroot").
QJsonObject folder(const char *id, const char *parent)
{
    return QJsonObject{{"id", id}, {"name", QString::fromLatin1(id)}, {"mimeType", kFolderType},
                       {"parents", QJsonArray{QString::fromLatin1(parent)}}};
}

// Answers every modal dialog while it lives and records the titles.
class ModalAnswerer : public QObject
{
public:
    // Polls with a timer because a modal dialog's exec() holds up the test function, while timers
    // still fire in the dialog's nested event loop.
    ModalAnswerer()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // With no modal widget open the cast yields null and the tick does nothing; a modal
            // widget that is not a QDialog is left open.
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                titles << dialog->windowTitle();
                dialog->done(QDialog::Accepted);
            }
        });
        m_timer.start(10);
    }
    QStringList titles;

private:
    QTimer m_timer;
};

} // namespace

/// The browser's cloud account items against the fake Google service.
class TestFileBrowserCloud : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FakeCloud> m_fake;
    // Owned jointly with the cloudAccounts() list, so both references must be dropped before the
    // account can go away.
    std::shared_ptr<CloudAccount> m_account;
    FakeBrowser m_browser;

    // Searches the top-level rows for the drive name set in init(). If nothing matches, value(0)
    // returns an invalid index, which callers can check with isValid().
    QModelIndex accountItem(FileBrowser &browser)
    {
        const QModelIndexList found = browser.quickAccess()->match(browser.quickAccess()->index(0, 0), Qt::DisplayRole,
                                                                   QStringLiteral("School drive"), 1, Qt::MatchExactly);
        return found.value(0);
    }

    // Calls the slot by name, on the same thread, so it has run by the time tap() returns. A
    // failing QVERIFY here leaves only tap(); the calling test carries on.
    void tap(FileBrowser &browser, const QModelIndex &index)
    {
        QVERIFY(QMetaObject::invokeMethod(&browser, "quickAccessClicked", Q_ARG(QModelIndex, index)));
    }

private slots:
    void initTestCase()
    {
        setDialogSlideSuppressed(true);
        KL_REQUIRE_PEER(PeerCheck::programExists(PeerCheck::python3()), "Debian's python3 for the fake server");
        m_fake = std::make_unique<FakeCloud>();
        QVERIFY2(m_fake->running(), "the fake cloud server did not start");
        // QDesktopServices now hands http URLs to the open slot of m_browser, so a sign-in page
        // does not start a desktop browser.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_browser, "open");
    }

    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        m_fake.reset();
    }

    void init()
    {
        m_fake->control({{"reset", true}});
        // Defaults come first, so that the provider settings and the account set up below are
        // applied on top of them.
        restoreDefaultSettings();
        // A new backend per test keeps tokens out of the system's credential store and out of the
        // next test.
        CredentialStore::instance().setBackend(std::make_unique<MemoryCredentialBackend>());
        m_browser.opened.clear();
        m_browser.state = FakeBrowser::State::Keep;
        m_browser.follow = true;
        CloudProviderSettings s;
        s.authorizationUrl = QUrl(m_fake->url(QStringLiteral("/o/oauth2/auth?access_type=offline")));
        s.tokenUrl = m_fake->url(QStringLiteral("/o/oauth2/token"));
        s.apiUrl = m_fake->url(QString());
        s.uploadUrl = m_fake->url(QString());
        s.clientId = kClientId;
        QVERIFY(setCloudProviderSettings(CloudProvider::Google, s));
        // Emptying the list puts the test account at index 0, the index
        // logOutSavesTheSettingsAtOnce() uses to build the secret names.
        cloudAccounts().clear();
        m_account = makeSharedCloudAccount();
        m_account->setDriveName(QStringLiteral("School drive"));
        m_account->setDriveType(CloudAccount::GoogleDriveType);
        cloudAccounts().append(m_account);
    }

    // The test's browser is a local object and is already destroyed here, so the account outlives
    // it unless the test itself dropped the account.
    void cleanup()
    {
        cloudAccounts().clear();
        m_account.reset();
    }

    void grantedListsTheFolders()
    {
        m_fake->control({{"grant_refresh", "1//known"}});
        m_fake->control({{"files", QJsonArray{folder("Lessons", "myroot"), folder("Old", "Lessons"),
                                              folder("Photos", "myroot")}}});
        m_account->setRefreshToken(QStringLiteral("1//known"));
        FileBrowser browser(nullptr);
        browser.setMode(2);
        const QModelIndex item = accountItem(browser);
        QVERIFY(item.isValid());
        // The spy has to exist before the tap, or an early signal would be missed.
        QSignalSpy granted(qobject_cast<GoogleDrive *>(m_account->drive()), &GoogleDrive::accessGranted);
        tap(browser, item);
        QVERIFY(granted.wait(10000));
        // Three folders are served but two rows expected: Lessons and Photos lie under the root,
        // while Old is counted below as the single child of Lessons.
        QTRY_COMPARE(browser.quickAccess()->rowCount(item), 2);
        const QModelIndex lessons = browser.quickAccess()->index(0, 0, item);
        QCOMPARE(lessons.data().toString(), QStringLiteral("Lessons"));
        QCOMPARE(lessons.data(FileBrowser::FolderIdRole).toString(), QStringLiteral("Lessons"));
        QCOMPARE(browser.quickAccess()->rowCount(lessons), 1);
        QCOMPARE(FileBrowser::itemDrive(lessons), m_account->drive());

        // The same count keeps the items; a tap during a refresh does nothing.
        // The refresh ends in a search of the drive's top folder.
        auto topSearches = [&] {
            // Adds 1 for each logged request whose query starts with the root clause, and 0 for
            // the others, such as searches inside a subfolder.
            int count = 0;
            for (const QJsonValue &request : m_fake->requests(QStringLiteral("/drive/v3/files")))
                count += request.toObject().value("query").toObject().value("q").toString().startsWith(
                    QLatin1String("'root' in parents"));
            return count;
        };
        // The log already holds the searches of the first listing, so only a rise above this count
        // shows that the second tap led to a refresh.
        const int searchesBefore = topSearches();
        // The item's address is compared later: a rebuilt row would show the same text but be a
        // different object.
        QStandardItem *kept = browser.quickAccess()->itemFromIndex(lessons);
        tap(browser, item);
        QTRY_VERIFY_WITH_TIMEOUT(topSearches() > searchesBefore, 10000);
        QCOMPARE(browser.quickAccess()->itemFromIndex(browser.quickAccess()->index(0, 0, item)), kept);

        // A changed count rebuilds them.
        m_fake->control({{"files", QJsonArray{folder("Lessons", "myroot"), folder("Photos", "myroot"),
                                              folder("Music", "myroot")}}});
        // The root goes from two folders to three, and Old is gone. Indexes of child rows taken
        // earlier are stale after the rebuild, so the row is looked up again below.
        tap(browser, item);
        QTRY_COMPARE(browser.quickAccess()->rowCount(item), 3);

        // A load with the folder chosen returns its reference and drive.
        browser.form()->quickAccessView->setCurrentIndex(browser.quickAccess()->index(0, 0, item));
        browser.form()->fileNameBox->setText(QStringLiteral("unit"));
        QVERIFY(QMetaObject::invokeMethod(&browser, "load"));
        // The path joins the drive prefix, the chosen folder's id and the typed name, with .klp
        // added: Lessons and unit give Lessons::unit.klp.
        QCOMPARE(browser.selectedPath(), QStringLiteral("::cloud::google::drive::Lessons::unit.klp"));
        QCOMPARE(browser.cloudDrive(), m_account->drive());

        // Log out: items gone, tokens gone.
        browser.logOut(m_account->drive());
        // Checked without waiting, so logOut() must have emptied the item before it returns.
        QCOMPARE(browser.quickAccess()->rowCount(item), 0);
        QVERIFY(m_account->refreshToken().isEmpty());
        QVERIFY(!m_account->drive()->isLoggedIn());
    }

    void logOutSavesTheSettingsAtOnce()
    {
        m_fake->control({{"grant_refresh", "1//known"}});
        m_fake->control({{"files", QJsonArray{folder("Lessons", "myroot")}}});
        m_account->setRefreshToken(QStringLiteral("1//known"));
        FileBrowser browser(nullptr);
        browser.setMode(2);
        const QModelIndex item = accountItem(browser);
        tap(browser, item);
        QTRY_COMPARE(browser.quickAccess()->rowCount(item), 1);
        QVERIFY(m_account->drive()->isLoggedIn());
        // This first save puts the refresh token in the backend, so that its absence later proves
        // a removal.
        saveSettings();
        // The cast relies on init() having installed a MemoryCredentialBackend.
        auto *secrets = static_cast<MemoryCredentialBackend *>(CredentialStore::instance().backend());
        const QString refreshName = SecretNames::accountRefreshToken(0);
        QVERIFY(!secrets->entries().value(refreshName).isEmpty());
        const QString config = dataPath() + QStringLiteral("app.config");
        // With the file deleted, a config found after the log-out can only have been written
        // since.
        QVERIFY(QFile::remove(config));

        browser.logOut(m_account->drive());

        // Written without waiting for the program's exit: the account stays,
        // its tokens are gone from the credential store.
        QFile written(config);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QJsonArray accounts = QJsonDocument::fromJson(written.readAll()).object().value("cloudAccounts").toArray();
        QCOMPARE(accounts.size(), 1);
        QCOMPARE(accounts.at(0).toObject().value("driveName").toString(), QStringLiteral("School drive"));
        // The entry itself must be gone; one left behind with an empty value would fail.
        QVERIFY(!secrets->entries().contains(refreshName));
        QVERIFY(!secrets->entries().contains(SecretNames::accountToken(0)));
        QCOMPARE(browser.quickAccess()->rowCount(item), 0);
    }

    void deniedShowsTheMessageAndTriesAgain()
    {
        m_fake->control({{"deny", true}});
        FileBrowser browser(nullptr);
        browser.setMode(2);
        const QModelIndex item = accountItem(browser);
        auto *drive = qobject_cast<GoogleDrive *>(m_account->drive());
        QSignalSpy denied(drive, &GoogleDrive::accessDenied);
        // Must be alive before the tap, since the denial opens a modal dialog that would otherwise
        // wait for a user.
        ModalAnswerer answer;
        tap(browser, item);
        QVERIFY(denied.wait(10000));
        QTRY_COMPARE(answer.titles, QStringList{"Access denied."});
        QCOMPARE(browser.quickAccess()->rowCount(item), 0);
        tap(browser, item);
        // wait() needs a new emission, so the first denial does not satisfy it.
        QVERIFY(denied.wait(10000));
        QTRY_COMPARE(answer.titles.size(), 2);
    }

    void inactivityLogsOutAndInAgain()
    {
        m_fake->control({{"grant_refresh", "1//known"}});
        m_fake->control({{"files", QJsonArray{folder("Lessons", "myroot")}}});
        m_account->setRefreshToken(QStringLiteral("1//known"));
        m_account->setInactiveHoursLogOut(2);
        FileBrowser browser(nullptr);
        browser.setMode(2);
        const QModelIndex item = accountItem(browser);
        auto *drive = qobject_cast<GoogleDrive *>(m_account->drive());
        qint64 now = 1700000000;
        // The lambda refers to the local variable, so changing now moves the drive's clock without
        // any real waiting.
        drive->setWallClock([&now] { return now; });
        tap(browser, item);
        QTRY_COMPARE(browser.quickAccess()->rowCount(item), 1);
        QVERIFY(drive->isLoggedIn());
        // A tap while the sign-in is still finishing is ignored: let it end.
        QTRY_VERIFY(!drive->loginInProgress());
        // The root's file listing runs on a worker and counts as use when its
        // request starts: let it finish before the clock jumps.
        auto *busy = browser.findChild<QWidget *>(QStringLiteral("busyIndicator"));
        QVERIFY(busy);
        QTRY_VERIFY_WITH_TIMEOUT(busy->isHidden(), 10000);
        // Three hours idle: one tap on the folder logs out and in again.
        now += 3 * 3600;
        m_account->setRefreshToken(QStringLiteral("1//known"));
        // Created only now, so the grant from the first sign-in is not counted.
        QSignalSpy granted(drive, &GoogleDrive::accessGranted);
        tap(browser, browser.quickAccess()->index(0, 0, item));
        QVERIFY(granted.wait(10000));
        QTRY_COMPARE(browser.quickAccess()->rowCount(item), 1);
        // The drive lives on with m_account until cleanup(), longer than now, so the clock that
        // refers to it is taken out first.
        drive->setWallClock({});
    }

    void removedAccountMeanwhile()
    {
        m_fake->control({{"grant_refresh", "1//known"}});
        m_fake->control({{"files", QJsonArray{folder("Lessons", "myroot")}}});
        m_account->setRefreshToken(QStringLiteral("1//known"));
        FileBrowser browser(nullptr);
        browser.setMode(2);
        const QModelIndex item = accountItem(browser);
        tap(browser, item);
        // The settings dialog deletes the account before the answer arrives
        // (before the event loop even sends the refresh): the refresh goes
        // with its drive, and nothing fills the item.
        cloudAccounts().clear();
        m_account.reset();
        // The count is already 0 at the start, so a QTRY check would pass at once; the condition
        // is watched for 200 ms instead.
        QVERIFY(expectQuietFor([&] { return browser.quickAccess()->rowCount(item) == 0; }, 200));
        // The item remains in the model after its account is gone, and must then yield null, not a
        // dangling pointer.
        QVERIFY(!FileBrowser::itemDrive(item));
        QCOMPARE(m_fake->requests(QStringLiteral("/o/oauth2/token")).size(), 0);
        // Nothing is checked afterwards: the tap only has to get through an item without an
        // account.
        tap(browser, item);
    }
};

// The class is declared in a .cpp file, so its moc output has to be included here for the Q_OBJECT
// code to be built.
QTEST_MAIN(TestFileBrowserCloud)
#include "TestFileBrowserCloud.moc"
