// The lesson window's tool windows and collaboration commands: what each
// leaves in the configuration files, and where files sent from phones land.

#include "mainwindow/MainWindow.h"

#include "app/DataPaths.h"
#include "canvas/Canvas.h"
#include "collaboration/MobileCollabConnectScreen.h"
#include "app/Settings.h"
#include "collaboration/MobileCollaboration.h"
#include "document/Page.h"
#include "instruments/GroupConfig.h"
#include "instruments/GroupList.h"
#include "instruments/RandomizerSetup.h"
#include "medical/EquipmentConfig.h"
#include "medical/EquipmentDialog.h"
#include "ui/Notification.h"
#include "online/Bookmark.h"
#include "online/BookmarkBrowser.h"
#include "online/BookmarksModel.h"
#include "online/OnlineConfig.h"
#include "online/PodcastBrowser.h"
#include "online/PodcastsModel.h"
#include "online/RssReader.h"
#include "tests/QuietWait.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <thread>

namespace {

// A file that cannot be opened gives a marker text, so it cannot be mistaken for an empty one in a
// comparison.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Creates the missing folders first and replaces whatever the file held. A failed open returns
// from this helper only.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

/// Counts (and closes) every modal box that opens while it lives.
struct ModalWatch
{
    ModalWatch()
    {
        timer.setInterval(10);
        // A modal box runs an event loop of its own, in which this timer keeps firing; that lets
        // the watch close a box that would otherwise block the test. The timer is a member, so the
        // connection ends before the captured `this` becomes invalid.
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                ++boxes;
                modal->close();
            }
        });
        timer.start();
    }
    QTimer timer;
    int boxes = 0;
};

} // namespace

// Tests that work on a configuration file keep one order: write the file, reload or drop the
// shared model, then create the window. Otherwise the window would show what an earlier test had
// loaded.
class TestMainWindowWindows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void randomizerWithAnEmptyGroupShowsNothing();
    void cancelledEquipmentDialogKeepsTheFileByteForByte();
    void acceptedEquipmentDialogSavesTheGroups_data();
    void acceptedEquipmentDialogSavesTheGroups();
    void emptyBookmarksGetGoogleThenBingAndNothingIsWritten();
    void toolWindowsToggle();
    void acceptFilesFlipsTheFlag();
    void connectScreenStartsAStoppedService();
    void phoneFileReachesOnlyTheCurrentWindowOnce();
};

void TestMainWindowWindows::initTestCase()
{
    // The phone server these tests start listens on loopback only.
    setCollaborationListenAddress(QStringLiteral("127.0.0.1"));
}

// The service, the accept flag and MainWindow::current are shared by all tests. The windows were
// locals and are gone by now, so `current` is cleared before it can be used as a dangling pointer,
// and pending deletions are carried out last.
void TestMainWindowWindows::cleanup()
{
    MobileCollaboration::stopService();
    MobileCollaboration::setAcceptsFiles(false);
    MainWindow::current = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestMainWindowWindows::randomizerWithAnEmptyGroupShowsNothing()
{
    // groupList() gives access to the shared list itself, so it is replaced first to leave the
    // empty class as its only group.
    groupList() = GroupList();
    groupList().addGroup(QStringLiteral("Empty class"), {});
    MainWindow window;
    window.resize(1000, 700);
    window.show();
    window.showRandomizer();
    RandomizerSetup *setup = window.openRandomizerSetup();
    QVERIFY(setup);
    QVERIFY(setup->members().isEmpty());
    // Started just before accept(), so only boxes that accepting brings up are counted.
    ModalWatch watch;
    setup->accept();
    // A box is noticed only when the 10 ms timer fires, so the count is watched over a stretch of
    // time and not read once.
    QVERIFY(expectQuietFor([&watch] { return watch.boxes == 0; }));
    QVERIFY(!window.randomizerOverlay());
    QVERIFY(!window.openRandomizerSetup());
}

void TestMainWindowWindows::cancelledEquipmentDialogKeepsTheFileByteForByte()
{
    // Given an equipment.config of one group, written by hand (odd spacing
    // that a rewrite would not keep)
    const QString path = QDir(dataPath()).filePath(QStringLiteral("equipment.config"));
    const QByteArray original = "{ \"groups\" : [ { \"groupName\" : \"Ward A\", \"equipment\" : [] } ] }\n";
    writeFile(path, original);
    // Brings the shared catalogue in line with the file just written, before the dialog takes its
    // groups from it.
    loadEquipment();
    MainWindow window;

    // when the dialog is opened, edited and cancelled
    window.showEquipment();
    EquipmentDialog *dialog = window.openEquipmentDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->groups().size(), 1);
    dialog->groupNameBox->setText(QStringLiteral("Ward B"));
    dialog->addGroup();
    // The dialog now has two groups while the catalogue must still have one, as checked at the
    // end: edits stay in the dialog until it is accepted.
    QCOMPARE(dialog->groups().size(), 2);
    dialog->cancelBtn->click();

    // then the file and the catalogue are as they were
    QVERIFY(!window.openEquipmentDialog());
    // Compared as raw bytes, so even a rewrite with the same content would be noticed.
    QCOMPARE(readFile(path), original);
    QCOMPARE(equipmentGroups().size(), 1);
    QCOMPARE(equipmentGroups().first().groupName, QStringLiteral("Ward A"));
}

void TestMainWindowWindows::acceptedEquipmentDialogSavesTheGroups_data()
{
    QTest::addColumn<bool>("writable");
    // Both rows make the same edit; they differ in whether the save can reach the file, and so in
    // whether an error notice is expected.
    QTest::newRow("written") << true;
    QTest::newRow("write fails") << false;
}

void TestMainWindowWindows::acceptedEquipmentDialogSavesTheGroups()
{
    QFETCH(bool, writable);
    const QString path = QDir(dataPath()).filePath(QStringLiteral("equipment.config"));
    writeFile(path, "{\"groups\": []}");
    loadEquipment();
    // The path is blocked only after loadEquipment() has read the file, so the save is the only
    // step that meets the obstacle.
    if (!writable) {
        // A folder in the file's place: nothing can be renamed over it.
        QVERIFY(QFile::remove(path));
        // The inner folder keeps the outer one from being empty, so a plain directory removal
        // would not clear the way either.
        QVERIFY(QDir().mkpath(path + QStringLiteral("/kept")));
    }
    MainWindow window;
    window.showEquipment();
    window.openEquipmentDialog()->groupNameBox->setText(QStringLiteral("Theatre"));
    window.openEquipmentDialog()->addGroup();
    window.openEquipmentDialog()->saveBtn->click();
    // The dialog closes whether or not the write worked.
    QVERIFY(!window.openEquipmentDialog());
    // The catalogue keeps the edits either way.
    QCOMPARE(equipmentGroups().size(), 1);
    // Looks among the window's own children, so an error notice has to be parented to this window
    // to be found.
    const QList<Notification *> errors = window.findChildren<Notification *>();
    if (writable) {
        QVERIFY(errors.isEmpty());
        // The saved file is read back through the application's own parser, so the check does not
        // depend on its spacing or key order.
        QCOMPARE(equipmentFromJson(QJsonDocument::fromJson(readFile(path)).object()).first().groupName,
                 QStringLiteral("Theatre"));
    } else {
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors.first()->isError());
        QVERIFY(QFileInfo(path).isDir());
        // Removed again because the data path is shared: a folder left here would stop another
        // test from writing its equipment.config.
        QVERIFY(QDir(path).removeRecursively());
    }
}

void TestMainWindowWindows::emptyBookmarksGetGoogleThenBingAndNothingIsWritten()
{
    const QString path = QDir(dataPath()).filePath(QStringLiteral("bookmarks.config"));
    const QByteArray empty = "{\"bookmarks\": []}\n";
    writeFile(path, empty);
    // Drops the model in memory so that the next use has to build it from the file just written.
    deleteBookmarksModel();
    MainWindow window;
    window.showBookmarks();
    BookmarkBrowser *browser = window.openBookmarkBrowser();
    QVERIFY(browser);
    QList<BookmarkPtr> &top = bookmarksModel()->topLevelBookmarks();
    // The file lists no bookmarks, so both entries were filled in while the browser opened.
    QCOMPARE(top.size(), 2);
    QCOMPARE(top.at(0)->name, QStringLiteral("Google"));
    QCOMPARE(top.at(1)->name, QStringLiteral("Bing"));
    QVERIFY(top.at(0)->url.startsWith(QLatin1String("http://")));
    QVERIFY(top.at(1)->url.startsWith(QLatin1String("http://")));

    browser->reject();
    QVERIFY(!window.openBookmarkBrowser());
    // The two defaults live in memory only; showing and dismissing the browser must leave the file
    // as it was.
    QCOMPARE(readFile(path), empty);
    // The model with the defaults is dropped so it does not carry over into another test.
    deleteBookmarksModel();
}

void TestMainWindowWindows::toolWindowsToggle()
{
    MainWindow window;
    window.resize(1000, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.showRss();
    RssReader *reader = window.openRssReader();
    QVERIFY(reader);
    QVERIFY(reader->isVisible());
    // Window coordinates, which match reader->x() for a child of the window. For a width of 1000
    // the centre is 499, so a reader 600 px wide would start at 199.
    const QPoint centre = window.rect().center();
    // (a dialog slides in from below: its column is the one to check)
    QCOMPARE(reader->x(), centre.x() - reader->width() / 2);
    // The slot that opened the reader also closes it; the podcast browser below follows the same
    // rule.
    window.showRss();
    QVERIFY(!window.openRssReader());

    window.showPodcasts();
    QVERIFY(window.openPodcastBrowser());
    window.showPodcasts();
    QVERIFY(!window.openPodcastBrowser());
}

void TestMainWindowWindows::acceptFilesFlipsTheFlag()
{
    MainWindow window;
    // The flag is static and outlives windows; cleanup() resets it, so the test can count on false
    // here.
    QVERIFY(!MobileCollaboration::acceptsFiles());
    window.collaborationAcceptFiles();
    QVERIFY(MobileCollaboration::acceptsFiles());
    window.collaborationAcceptFiles();
    QVERIFY(!MobileCollaboration::acceptsFiles());
}

void TestMainWindowWindows::connectScreenStartsAStoppedService()
{
    MainWindow window;
    // A null instance means the service is stopped, so this confirms the starting point before the
    // connect screen is asked for.
    QVERIFY(!MobileCollaboration::instance());
    window.collaborationConnectScreen();
    QVERIFY(MobileCollaboration::instance());
    // The screen is a top-level window and the main window offers no accessor for it here, so it
    // is picked out by type from the application's top-level widgets.
    const auto screens = QApplication::topLevelWidgets();
    MobileCollabConnectScreen *screen = nullptr;
    for (QWidget *widget : screens) {
        if (auto *found = qobject_cast<MobileCollabConnectScreen *>(widget))
            screen = found;
    }
    QVERIFY(screen);
    QVERIFY(screen->isVisible());
    screen->close();

    // The toggle stops it, and starts it again.
    window.toggleCollaborationService();
    // Stopping removes the instance itself, so the pointer doubles as the running state.
    QVERIFY(!MobileCollaboration::instance());
    window.toggleCollaborationService();
    QVERIFY(MobileCollaboration::instance());
}

void TestMainWindowWindows::phoneFileReachesOnlyTheCurrentWindowOnce()
{
    // Given two lesson windows side by side, the second one active, and a
    // service switched off and on again by the first
    QTemporaryDir dir;
    QPixmap picture(30, 20);
    picture.fill(Qt::blue);
    const QString path = dir.filePath(QStringLiteral("from-phone.png"));
    QVERIFY(picture.save(path, "PNG"));
    MainWindow first;
    MainWindow second;
    // The second window is current although the first one switches the service, so delivery has to
    // follow `current` and not the window that started it.
    MainWindow::current = &second;
    // On, off, on: the service in use is a second instance. A connection left from the first start
    // could deliver the file twice, which the count of one below would reveal.
    first.toggleCollaborationService();
    first.toggleCollaborationService();
    first.toggleCollaborationService();
    MobileCollaboration *service = MobileCollaboration::instance();
    QVERIFY(service);

    // when a phone sends a file (reported on the server's thread)
    std::thread server([service, path] { service->reportReceivedFile(path); });
    // Joined before the checks, so the report has been made by then; the shape itself may only
    // appear once this thread's event loop runs, hence the polling.
    server.join();

    // then it lands once, in the current window only
    QTRY_COMPARE(second.canvas()->page()->shapes().size(), 1);
    // Reaching one shape is not enough: a duplicate could arrive later, so the count has to hold
    // for a while.
    QVERIFY(expectQuietFor([&second] { return second.canvas()->page()->shapes().size() == 1; }));
    // Checked after that wait, so a late delivery to the first window would be caught too.
    QCOMPARE(first.canvas()->page()->shapes().size(), 0);
}

QTEST_MAIN(TestMainWindowWindows)
#include "TestMainWindowWindows.moc"
