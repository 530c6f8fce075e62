// The video chat window against a stand-in of the chat item: deferred calls,
// the page's words, hanging up and the delayed deletion.

#include "app/Settings.h"
#include "collaboration/VideoChatDialog.h"
#include "collaboration/VideoChatPage.h"
#include "tests/TestFolders.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWidget>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtQml>
#include <QtTest>

// Sends words to the dialog through the chat item's notifyQt and watches two sides: the dialog's
// signals and state, and the item's "calls" list, which shows what the dialog ran on the page.
// Login and add calls made before the page has loaded wait for load(), and later ones run at once;
// logout is not kept waiting. The item and page addresses are shared by the tests, so the test
// that changes the page address puts it back at its end.
class TestVideoChatDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void formAndPageAddress();
    void pageAddressFromTheSettings_data();
    void pageAddressFromTheSettings();
    void callsBeforeLoadRunOnceInOrder();
    void callsAfterLoadRunAtOnce();
    void pageWords_data();
    void pageWords();
    void hangingUpLogsOutAndDeletesLater();
    void logoutBeforeLoadIsLeftToTheOwner();
};

namespace {

// A failed QVERIFY returns from this helper only; the calling test is marked as failed but runs
// on.
void notify(QObject *root, const QString &message)
{
    QVERIFY(QMetaObject::invokeMethod(root, "notifyQt", Q_ARG(QString, message)));
}

// Sets the item's property before sending the word, so the item already counts as loaded when the
// dialog reacts to "loadSucceeded".
void load(QObject *root)
{
    root->setProperty("pageLoaded", true);
    notify(root, QStringLiteral("loadSucceeded"));
}

QStringList calls(QObject *root)
{
    return root->property("calls").toStringList();
}

} // namespace

void TestVideoChatDialog::initTestCase()
{
    VideoChatPage::setItemUrl(QUrl::fromLocalFile(TestFolders::source(QStringLiteral("fixtures/StandInVideoChat.qml"))));
    VideoChatPage::setPageUrl(QUrl(QStringLiteral("http://127.0.0.1:9/ChatDisplay.html")));
}

void TestVideoChatDialog::formAndPageAddress()
{
    VideoChatDialog dialog;
    QCOMPARE(dialog.objectName(), QStringLiteral("VideoChatDialog"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Dialog"));
    QCOMPARE(dialog.size(), QSize(800, 600));
    auto *layout = dialog.findChild<QVBoxLayout *>(QStringLiteral("verticalLayout"));
    QVERIFY(layout);
    QVERIFY(layout->indexOf(dialog.chatWidget()) >= 0);
    QCOMPARE(dialog.chatWidget()->objectName(), QStringLiteral("chatWidget"));
    QCOMPARE(dialog.chatWidget()->resizeMode(), QQuickWidget::SizeRootObjectToView);
    QVERIFY(dialog.rootItem());
    QCOMPARE(dialog.rootItem()->property("pageUrl").toUrl(), QUrl(QStringLiteral("http://127.0.0.1:9/ChatDisplay.html")));
    QVERIFY(!dialog.isPageLoaded());
    QVERIFY(!dialog.isPeerConnected());
}

void TestVideoChatDialog::pageAddressFromTheSettings_data()
{
    // Each row pairs a raw setting with the address expected from it; an empty QUrl means the
    // setting is refused or unset. Surrounding spaces are trimmed, and plain http passes only for
    // the loopback host.
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QUrl>("page");
    QTest::newRow("unset: no page") << "" << QUrl();
    QTest::newRow("https") << " https://chat.school.test/room.html " << QUrl("https://chat.school.test/room.html");
    QTest::newRow("http to the loopback host") << "http://127.0.0.1:8123/c.html" << QUrl("http://127.0.0.1:8123/c.html");
    QTest::newRow("plain http elsewhere") << "http://chat.school.test/room.html" << QUrl();
    QTest::newRow("a local file") << "file:///tmp/chat.html" << QUrl();
    QTest::newRow("no host") << "https:///room.html" << QUrl();
}

void TestVideoChatDialog::pageAddressFromTheSettings()
{
    QFETCH(QString, setting);
    QCOMPARE(videoChatPageUrl(), QString());
    // Clears the address given by initTestCase, so that the one from the settings takes effect.
    VideoChatPage::setPageUrl(QUrl());
    setVideoChatPageUrl(setting);
    // An ignored message that never appears fails the test, so the warning is expected only for
    // refused settings. The accepted rows are recognised by their tags, so renaming one in the
    // data function means changing it here too.
    if (!setting.trimmed().isEmpty() && QTest::currentDataTag() != QLatin1String("https")
        && QTest::currentDataTag() != QLatin1String("http to the loopback host"))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not an https address")));
    QTEST(VideoChatPage::pageUrl(), "page");
    {
        // Lives in its own block so that the dialog is gone before the address is restored.
        VideoChatDialog dialog;
        QTEST(dialog.rootItem()->property("pageUrl").toUrl(), "page");
    }
    // The next row begins by checking that the setting is empty, and later tests need the fixed
    // address again.
    setVideoChatPageUrl(QString());
    VideoChatPage::setPageUrl(QUrl(QStringLiteral("http://127.0.0.1:9/ChatDisplay.html")));
}

void TestVideoChatDialog::callsBeforeLoadRunOnceInOrder()
{
    VideoChatDialog dialog;
    QObject *root = dialog.rootItem();
    dialog.chatLogin(42);
    dialog.addToChat(7);
    QVERIFY(calls(root).isEmpty());
    load(root);
    // The waiting calls run in the order they were made, with the numbers passed as quoted text:
    // 42 becomes chatLogin('42').
    QCOMPARE(calls(root), QStringList({QStringLiteral("chatLogin('42')"), QStringLiteral("addToChat('7')")}));
    // A second success report must not replay them, so the list stays at two.
    notify(root, QStringLiteral("loadSucceeded"));
    QCOMPARE(calls(root).size(), 2);
}

void TestVideoChatDialog::callsAfterLoadRunAtOnce()
{
    VideoChatDialog dialog;
    QObject *root = dialog.rootItem();
    load(root);
    QVERIFY(dialog.isPageLoaded());
    dialog.chatLogin(-3);
    dialog.addToChat(1234567);
    QCOMPARE(calls(root), QStringList({QStringLiteral("chatLogin('-3')"), QStringLiteral("addToChat('1234567')")}));
}

void TestVideoChatDialog::pageWords_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<int>("connected");
    QTest::addColumn<int>("disconnected");
    QTest::addColumn<int>("contactList");
    QTest::addColumn<bool>("peerConnected");
    QTest::addColumn<int>("rejected");

    // Repeated words are not merged: two reports give two signals, while the connected state
    // simply stays true.
    QTest::newRow("connected twice") << QStringList{"peerjs_connected", "peerjs_connected"} << 2 << 0 << 0 << true << 0;
    QTest::newRow("connected then lost") << QStringList{"peerjs_connected", "peerjs_disconnected"} << 1 << 1 << 0 << false << 0;
    QTest::newRow("connect opens contacts") << QStringList{"connect"} << 0 << 0 << 1 << false << 0;
    // Words are compared exactly, so a capital letter or the trailing space in "connect " is
    // enough to have them ignored.
    QTest::newRow("other case ignored") << QStringList{"Connect", "PEERJS_CONNECTED", "connect "} << 0 << 0 << 0 << false << 0;
    QTest::newRow("unknown ignored") << QStringList{"", "hello"} << 0 << 0 << 0 << false << 0;
    QTest::newRow("disconnect rejects") << QStringList{"disconnect"} << 0 << 0 << 0 << false << 1;
}

void TestVideoChatDialog::pageWords()
{
    QFETCH(QStringList, words);
    VideoChatDialog dialog;
    // Shown first, so that the visibility check at the end can tell a rejected dialog from one
    // still open.
    dialog.show();
    QSignalSpy connected(&dialog, &VideoChatDialog::peerjsConnected);
    QSignalSpy disconnected(&dialog, &VideoChatDialog::peerjsDisconnected);
    QSignalSpy contactList(&dialog, &VideoChatDialog::requestContactList);
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    for (const QString &word : words)
        notify(dialog.rootItem(), word);
    QTEST(int(connected.count()), "connected");
    QTEST(int(disconnected.count()), "disconnected");
    QTEST(int(contactList.count()), "contactList");
    QTEST(dialog.isPeerConnected(), "peerConnected");
    QTEST(int(rejected.count()), "rejected");
    // The window stays open for every word except the one that rejects it.
    QCOMPARE(dialog.isVisible(), rejected.isEmpty());
}

void TestVideoChatDialog::hangingUpLogsOutAndDeletesLater()
{
    // Made on the heap because it is to be deleted during the test; the QPointer turns null when
    // that happens.
    QPointer<VideoChatDialog> dialog = new VideoChatDialog;
    dialog->show();
    QObject *root = dialog->rootItem();
    load(root);
    // The owner logs the page out when the window is rejected.
    connect(dialog.data(), &QDialog::rejected, dialog.data(), [&] { QVERIFY(dialog->chatLogout()); });
    // The rejection and the logout connected to it run inside this call, so the next lines can
    // check both without waiting.
    notify(root, QStringLiteral("disconnect"));
    QVERIFY(!dialog->isVisible());
    QCOMPARE(calls(root), QStringList({QStringLiteral("chatLogout()")}));
    // The event loop runs here, yet the dialog must still exist after 200 ms, which shows that the
    // deletion is delayed.
    QTest::qWait(200);
    QVERIFY(dialog);
    // Allows two seconds beyond the delay, so a slow machine does not fail the test.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog, VideoChatDialog::deleteDelayMs + 2000);
}

void TestVideoChatDialog::logoutBeforeLoadIsLeftToTheOwner()
{
    // The owner deletes a window whose page never loaded itself (it never
    // reports "loggedOut"); the camera goes either way.
    VideoChatDialog dialog;
    // Allowed beforehand so that the check after the logout shows a real change.
    dialog.setMediaAllowed(true);
    QVERIFY(dialog.isMediaAllowed());
    // False tells the owner that no logout was run on the page, so no page report will follow and
    // the owner has to delete the window.
    QVERIFY(!dialog.chatLogout());
    QVERIFY(!dialog.isMediaAllowed());
    QVERIFY(calls(dialog.rootItem()).isEmpty());
    // Loading later does not run it either.
    load(dialog.rootItem());
    QVERIFY(calls(dialog.rootItem()).isEmpty());
}

QTEST_MAIN(TestVideoChatDialog)
#include "TestVideoChatDialog.moc"
