// The update check: what the maintenance tool's answer offers, the dialog's
// choices, and the quiet failures. A shell script stands in for the tool.
#include "app/CurrentWindow.h"
#include "app/DataPaths.h"
#include "app/Launcher.h"
#include "app/RunHooks.h"
#include "app/Settings.h"
#include "tests/HangLimit.h"
#include "ui/UpdateDialog.h"
#include "tests/QuietWait.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <functional>

namespace {

// Answers "--checkupdates" with answer.xml beside it and records any other call
// (the updater) in calls.txt.
const char fakeTool[] = "#!/bin/sh\n"
                        "here=$(dirname \"$0\")\n"
                        "if [ \"$1\" = --checkupdates ]; then cat \"$here/answer.xml\"; exit 0; fi\n"
                        "echo \"$@\" >> \"$here/calls.txt\"\n";

// Offers 2.2 first and 9.9 second, so a test can tell whether the first entry or the highest
// version was taken.
const char answerTwoUpdates[] = "<?xml version=\"1.0\"?>\n"
                                "<updates>\n"
                                "  <update name=\"KelpaLumo\" version=\"2.2\" size=\"123456\"/>\n"
                                "  <update name=\"Other\" version=\"9.9\" size=\"1\"/>\n"
                                "</updates>\n";

// Ignoring the close event makes QWidget::close() return false and leaves the window visible, like
// a window whose user cancels closing.
class WindowThatRefuses : public QWidget
{
protected:
    void closeEvent(QCloseEvent *event) override { event->ignore(); }
};

// Receives the addresses the desktop would have opened.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    // Called by name through the meta-object system, so it has to stay a slot with this name and a
    // QUrl parameter.
    void open(const QUrl &url) { opened << url; }
};

} // namespace

// Each test function and data row gets an empty folder and default settings from init(). QTest
// runs the slots in the order of their declaration here, which the last one depends on.
class TestUpdateCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void offeredVersion_data();
    void offeredVersion();
    void toolAndChangeLogAreSettings();

    void dialogShowsVersionAndChoices_data();
    void dialogShowsVersionAndChoices();
    void skippedVersionIsNotOfferedAgain();
    void changeLogKeepsDialogOpen();
    void yesClosesWindowThenStartsUpdater();
    void yesKeepsEverythingWhenWindowStaysOpen();
    void missingOrBrokenToolDoesNothing_data();
    void missingOrBrokenToolDoesNothing();
    // Last: once the application was told to exit, no later event loop runs.
    void yesWithoutWindowEndsEventLoop();

private:
    void writeTool(const QByteArray &answer, bool executable = true);
    // Runs the check and hands each update dialog that shows to `handle`;
    // returns how many showed.
    int runCheck(Launcher &launcher, const std::function<void(UpdateDialog *)> &handle);
    QStringList toolCalls() const;

    // Owned by the test: made in init() and deleted in cleanup(), which removes the tool, its
    // answer and its recorded calls between rows.
    QTemporaryDir *m_dir = nullptr;
};

// The launcher offers updates through the real dialog, as in the run.
void TestUpdateCheck::initTestCase()
{
    RunHooks::installAll();
}

void TestUpdateCheck::init()
{
    restoreDefaultSettings();
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    // Sets only the path; no file exists there until a test calls writeTool(). The "no file" row
    // relies on this.
    setMaintenanceToolPath(m_dir->filePath(QStringLiteral("maintenancetool")));
    currentWindow = nullptr;
}

void TestUpdateCheck::cleanup()
{
    // A test may have pointed this at a window on its own stack, which is gone by now.
    currentWindow = nullptr;
    delete m_dir;
    m_dir = nullptr;
    restoreDefaultSettings();
}

// Puts the script and its answer into the test's folder. A second call replaces both, so one test
// can let the tool give different answers in turn.
void TestUpdateCheck::writeTool(const QByteArray &answer, bool executable)
{
    QFile tool(maintenanceToolPath());
    QVERIFY(tool.open(QIODevice::WriteOnly));
    tool.write(fakeTool);
    // Closed before anything runs it: the content has to be on disk, and Linux refuses to execute
    // a file that is still open for writing.
    tool.close();
    if (executable)
        tool.setPermissions(tool.permissions() | QFile::ExeOwner);
    // The script looks for its answer in its own folder, so this has to be the folder of the tool
    // path.
    QFile answerFile(m_dir->filePath(QStringLiteral("answer.xml")));
    QVERIFY(answerFile.open(QIODevice::WriteOnly));
    answerFile.write(answer);
}

int TestUpdateCheck::runCheck(Launcher &launcher, const std::function<void(UpdateDialog *)> &handle)
{
    int shown = 0;
    QTimer poll;
    poll.setInterval(5);
    // The timer also fires inside the event loop of a modal dialog, so the handler can click a
    // button while the check is waiting for the user's choice.
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *dialog = qobject_cast<UpdateDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || dialog->property("handled").toBool())
            return;
        // Marks the dialog before calling the handler. Otherwise a later tick, 5 ms on, could hand
        // over and count the same dialog again.
        dialog->setProperty("handled", true);
        ++shown;
        handle(dialog);
    });
    poll.start();
    QSignalSpy done(&launcher, &Launcher::updateCheckDone);
    launcher.checkForUpdates();
    // A check that does not finish gives just a warning here; the count is still returned, and the
    // caller's comparison decides.
    if (!done.wait(5000))
        qWarning("the update check did not finish");
    return shown;
}

// The calls other than "--checkupdates", one list entry for each line. No file means that no
// updater was started and gives an empty list.
QStringList TestUpdateCheck::toolCalls() const
{
    QFile calls(m_dir->filePath(QStringLiteral("calls.txt")));
    if (!calls.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(calls.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void TestUpdateCheck::offeredVersion_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QString>("skipped");
    // An empty string stands for no offer.
    QTest::addColumn<QString>("offered");

    QTest::newRow("one update") << QByteArray("<updates><update version=\"2.2\"/></updates>")
                                << QString() << QStringLiteral("2.2");
    QTest::newRow("first of several wins") << QByteArray(answerTwoUpdates) << QString() << QStringLiteral("2.2");
    QTest::newRow("first in document order, however deep")
        << QByteArray("<a><b><update version=\"3.0\"/></b><update version=\"4.0\"/></a>") << QString()
        << QStringLiteral("3.0");
    // Skipping 2.2 does not bring up the 9.9 behind it: the search ends at the first update
    // element.
    QTest::newRow("first skipped, second not looked at")
        << QByteArray(answerTwoUpdates) << QStringLiteral("2.2") << QString();
    QTest::newRow("older than skipped is still offered")
        << QByteArray("<updates><update version=\"2.0\"/></updates>") << QStringLiteral("2.1")
        << QStringLiteral("2.0");
    // "2.1.0" and "2.1" may mean the same release, but they differ as text, so the skipped version
    // does not cover it.
    QTest::newRow("comparison is exact text")
        << QByteArray("<updates><update version=\"2.1.0\"/></updates>") << QStringLiteral("2.1")
        << QStringLiteral("2.1.0");
    QTest::newRow("empty output") << QByteArray() << QString() << QString();
    QTest::newRow("not XML") << QByteArray("There are currently no updates available.") << QString() << QString();
    QTest::newRow("no update element") << QByteArray("<updates/>") << QString() << QString();
    // The first update element decides even without a version; the 5 in the second is not used.
    QTest::newRow("no version attribute")
        << QByteArray("<updates><update name=\"x\"/><update version=\"5\"/></updates>") << QString() << QString();
}

void TestUpdateCheck::offeredVersion()
{
    QFETCH(QByteArray, output);
    QFETCH(QString, skipped);
    QFETCH(QString, offered);
    // The decision is a static function of the tool's output and the skipped version, so these
    // rows need no tool, dialog or event loop.
    QCOMPARE(Launcher::offeredVersion(output, skipped), offered);
}

void TestUpdateCheck::toolAndChangeLogAreSettings()
{
    // The defaults: the tool beside the program, a change log that goes nowhere.
    restoreDefaultSettings();
    QCOMPARE(maintenanceToolPath(), QCoreApplication::applicationDirPath() + QStringLiteral("/maintenancetool"));
    // The top-level domain .invalid is reserved and does not resolve.
    QVERIFY(QUrl(changeLogUrl()).host().endsWith(QStringLiteral(".invalid")));

    // Defaults stay out of app.config, so a moved program finds its tool.
    saveSettings();
    QFile config(dataPath() + QStringLiteral("app.config"));
    QVERIFY(config.open(QIODevice::ReadOnly));
    const QJsonObject saved = QJsonDocument::fromJson(config.readAll()).object();
    config.close();
    // Shows that the file was really written, without which the two absences below would prove
    // nothing.
    QVERIFY(saved.contains(QStringLiteral("skippedUpdateVersion")));
    QVERIFY(!saved.contains(QStringLiteral("maintenanceTool")));
    QVERIFY(!saved.contains(QStringLiteral("changeLogUrl")));

    setMaintenanceToolPath(QStringLiteral("/opt/kelpalumo/maintenancetool"));
    setChangeLogUrl(QStringLiteral("http://127.0.0.1:8080/changes"));
    saveSettings();
    // Puts the defaults back in memory, so the values compared below can only have come from the
    // file.
    restoreDefaultSettings();
    loadSettings();
    QCOMPARE(maintenanceToolPath(), QStringLiteral("/opt/kelpalumo/maintenancetool"));
    QCOMPARE(changeLogUrl(), QStringLiteral("http://127.0.0.1:8080/changes"));
    // Removes the file because later tests share the same data folder; init() resets the settings
    // in memory, not on disk.
    QVERIFY(QFile::remove(dataPath() + QStringLiteral("app.config")));
}

void TestUpdateCheck::dialogShowsVersionAndChoices_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("skippedAfter");

    QTest::newRow("not now stores nothing") << QStringLiteral("notNowBtn") << QString();
    QTest::newRow("skip stores the version") << QStringLiteral("skipBtn") << QStringLiteral("2.2");
    // An empty button name makes the test reject the dialog, as closing it does.
    QTest::newRow("closing stores nothing") << QString() << QString();
}

void TestUpdateCheck::dialogShowsVersionAndChoices()
{
    QFETCH(QString, button);
    QFETCH(QString, skippedAfter);

    // Both updates are in the answer, but the dialog has to name 2.2, the first.
    writeTool(answerTwoUpdates);
    Launcher launcher;
    QString label;
    const int shown = runCheck(launcher, [&](UpdateDialog *dialog) {
        // No current window is set in this test, so the dialog has to appear without a parent.
        QVERIFY(!dialog->parentWidget());
        label = dialog->findChild<QLabel *>(QStringLiteral("label"))->text();
        if (button.isEmpty())
            dialog->reject();
        else
            dialog->findChild<QPushButton *>(button)->click();
    });
    QCOMPARE(shown, 1);
    QCOMPARE(label, QStringLiteral("Version 2.2 is now available. Do you want to update?"));
    QCOMPARE(skippedUpdateVersion(), skippedAfter);
    // None of these choices may start the updater.
    QVERIFY(toolCalls().isEmpty());

    // The next start: offered again unless skipped.
    const int again = runCheck(launcher, [](UpdateDialog *dialog) { dialog->notNow(); });
    // After "not now" or closing, the same launcher asks once more; after a skip, the stored 2.2
    // equals the offered version and no dialog comes.
    QCOMPARE(again, skippedAfter.isEmpty() ? 1 : 0);
}

void TestUpdateCheck::skippedVersionIsNotOfferedAgain()
{
    // Stored beforehand, as if the user had skipped 2.1 in an earlier run.
    setSkippedUpdateVersion(QStringLiteral("2.1"));
    writeTool("<updates><update version=\"2.1\"/></updates>");
    Launcher launcher;
    QCOMPARE(runCheck(launcher, [](UpdateDialog *dialog) { dialog->notNow(); }), 0);

    // A different version shows it again.
    writeTool("<updates><update version=\"2.2\"/></updates>");
    QCOMPARE(runCheck(launcher, [](UpdateDialog *dialog) { dialog->skipVersion(); }), 1);
    QCOMPARE(skippedUpdateVersion(), QStringLiteral("2.2"));
}

void TestUpdateCheck::changeLogKeepsDialogOpen()
{
    setChangeLogUrl(QStringLiteral("https://changes.example.invalid/kelpalumo"));
    UrlCatcher catcher;
    // Takes over https addresses for this process, so the click reaches the catcher and opens no
    // browser.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");

    UpdateDialog dialog(nullptr);
    dialog.setVersion(QStringLiteral("3.0"));
    dialog.show();
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.findChild<QPushButton *>(QStringLiteral("changeLogBtn"))->click();
    // Undone before the checks: a failed check leaves the function at once, and the handler would
    // then point to a catcher that no longer exists.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));

    QCOMPARE(catcher.opened, QList<QUrl>{QUrl(QStringLiteral("https://changes.example.invalid/kelpalumo"))});
    QVERIFY(dialog.isVisible());
    QCOMPARE(finished.count(), 0);
    // The choice already reads UpdateNow while the dialog is open, so it says what the user wants
    // only once the dialog has finished.
    QCOMPARE(dialog.choice(), int(UpdateDialog::UpdateNow));

    // The label keeps its template: a second version replaces the first.
    dialog.setVersion(QStringLiteral("3.1"));
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("label"))->text(),
             QStringLiteral("Version 3.1 is now available. Do you want to update?"));
}

void TestUpdateCheck::yesClosesWindowThenStartsUpdater()
{
    writeTool(answerTwoUpdates);
    QWidget window;
    window.show();
    // The window that has to close before the updater may start.
    currentWindow = &window;
    Launcher launcher;
    QCOMPARE(runCheck(launcher, [](UpdateDialog *dialog) {
                 dialog->findChild<QPushButton *>(QStringLiteral("yesBtn"))->click();
             }),
             1);
    // The window is already closed when the check reports that it is done.
    QVERIFY(!window.isVisible());
    // The updater is a process of its own and writes its call some time later, so the test polls
    // for it. The list has one entry because the script does not record the "--checkupdates" call.
    QTRY_COMPARE_WITH_TIMEOUT(toolCalls(), QStringList{QStringLiteral("--updater")}, HangLimit::kMs);
}

void TestUpdateCheck::yesKeepsEverythingWhenWindowStaysOpen()
{
    writeTool(answerTwoUpdates);
    WindowThatRefuses window;
    window.show();
    // This window rejects the close request, so the update the user agreed to has to be dropped.
    currentWindow = &window;
    Launcher launcher;
    QCOMPARE(runCheck(launcher, [](UpdateDialog *dialog) { dialog->yes(); }), 1);
    QVERIFY(window.isVisible());
    // A wrongly started updater would write its call.
    QVERIFY(expectQuietFor([this] { return toolCalls().isEmpty(); }, 200));
    // Giving up the update does not count as skipping it, so the version can be offered again.
    QCOMPARE(skippedUpdateVersion(), QString());
}

void TestUpdateCheck::yesWithoutWindowEndsEventLoop()
{
    Launcher launcher;
    QEventLoop loop;
    bool closed = false;
    // Runs once the loop below is spinning. Called before exec(), the exit request would have no
    // loop to end.
    QTimer::singleShot(0, &launcher, [&] { closed = launcher.quitForUpdate(); });
    // The loop returns 1, the exit code passed on by quitForUpdate(); with no current window there
    // is nothing to close first, and the call reports success.
    QCOMPARE(loop.exec(), 1);
    QVERIFY(closed);
}

void TestUpdateCheck::missingOrBrokenToolDoesNothing_data()
{
    // Selects what is put at the tool path: 0 nothing, 1 a folder, 2 the script without the
    // execute permission, 3 a working script with an empty answer.
    QTest::addColumn<int>("kind");
    QTest::newRow("no file") << 0;
    QTest::newRow("a folder of that name") << 1;
    QTest::newRow("not executable") << 2;
    QTest::newRow("prints nothing") << 3;
}

void TestUpdateCheck::missingOrBrokenToolDoesNothing()
{
    QFETCH(int, kind);
    // Kind 0 has no branch, as init() leaves the path empty.
    if (kind == 1)
        QVERIFY(QDir().mkpath(maintenanceToolPath()));
    else if (kind == 2)
        writeTool(answerTwoUpdates, false);
    else if (kind == 3)
        writeTool(QByteArray());

    Launcher launcher;
    QSignalSpy done(&launcher, &Launcher::updateCheckDone);
    bool dialogShown = false;
    QTimer poll;
    // Only notes that a dialog appeared and does not answer it. The |= keeps a sighting even if
    // the dialog is gone at the next tick.
    connect(&poll, &QTimer::timeout, this,
            [&] { dialogShown |= qobject_cast<UpdateDialog *>(QApplication::activeModalWidget()) != nullptr; });
    poll.start(5);
    launcher.checkForUpdates();
    // With a file at the path the check begins and has to report its end, even if the file cannot
    // be started or says nothing. With no file or a folder, the signal must stay away.
    if (kind >= 2)
        QVERIFY(done.wait(5000));
    else
        QVERIFY(expectQuietFor(done)); // no check starts at all
    QVERIFY(!dialogShown);
    QVERIFY(toolCalls().isEmpty());
}

// The dialogs and windows here are real widgets, so this test needs a full QApplication.
QTEST_MAIN(TestUpdateCheck)
#include "TestUpdateCheck.moc"
