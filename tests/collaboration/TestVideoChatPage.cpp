// The real chat item in Qt's web engine with a local chat page: the page's
// script functions are called with the ids as text, its words come back over
// the web channel, camera and microphone go to the page's origin only and
// only during a call, and
// the view never leaves that origin.

#include "collaboration/VideoChatDialog.h"
#include "collaboration/VideoChatPage.h"
#include "document/LinkOpener.h"

#include <QApplication>
#include <QFile>
#include <QMetaEnum>
#include <QPointer>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// The tests use a page from a local file or an address where nothing answers, so no server is
// needed. The page address is shared by all dialogs of the process; a test that needs another one
// sets it before it makes its dialog.
class TestVideoChatPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void contractRoundTrip();
    void mediaGoesToThePageOriginOnly_data();
    void mediaGoesToThePageOriginOnly();
    void linksAwayFromThePageOpenOutside();

private:
    QTemporaryDir dir;
};

namespace {

// The page's side of the contract. Words posted before the web channel is ready wait in pending
// and are sent first, in their order, once it is. chatLogin reports typeof id, so the test can
// tell text from a number, and says peerjs_connected straight away, so no real peer connection is
// needed.
const char pageText[] = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8">
<script src="qrc:///qtwebchannel/qwebchannel.js"></script>
<script>
var kelpa = null;
var pending = [];
function post(word) { if (kelpa) kelpa.notifyQt(word); else pending.push(word); }
new QWebChannel(qt.webChannelTransport, function(channel) {
    kelpa = channel.objects.qtKelpa;
    pending.forEach(function(word) { kelpa.notifyQt(word); });
    pending = [];
});
function chatLogin(id) { post("login:" + id + ":" + typeof id); post("peerjs_connected"); }
function addToChat(id) { post("add:" + id); }
function chatLogout() { post("logout"); }
</script></head><body>chat</body></html>
)";

} // namespace

void TestVideoChatPage::initTestCase()
{
    QVERIFY(dir.isValid());
    QFile page(dir.filePath(QStringLiteral("ChatDisplay.html")));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write(pageText);
    // Closed, and so written out, before a dialog loads it.
    page.close();
    VideoChatPage::setPageUrl(QUrl::fromLocalFile(page.fileName()));
}

void TestVideoChatPage::contractRoundTrip()
{
    // On the heap because the dialog deletes itself after the logout; the QPointer lets the last
    // check see that happen.
    QPointer<VideoChatDialog> dialog = new VideoChatDialog;
    QObject *root = dialog->rootItem();
    QVERIFY2(root, "the chat item (QtWebEngine and QtWebChannel QML modules) could not be made");
    // The signal belongs to the QML item and is known at run time only, hence the text form of the
    // connection.
    QSignalSpy words(root, SIGNAL(notifyQt(QString)));
    QSignalSpy connected(dialog.data(), &VideoChatDialog::peerjsConnected);
    dialog->show();
    // Both calls come before the page has loaded, so the dialog has to hold them back; the
    // expected order below has loadSucceeded ahead of them.
    dialog->chatLogin(42);
    dialog->addToChat(7);
    QTRY_VERIFY_WITH_TIMEOUT(dialog->isPeerConnected(), 60000);
    QTRY_COMPARE_WITH_TIMEOUT(words.count(), 4, 30000);
    QStringList seen;
    for (const QList<QVariant> &w : words)
        seen << w.first().toString();
    // The number 42 arrives as a string, and the id to add follows the login although both were
    // asked for before the load.
    QCOMPARE(seen, QStringList({QStringLiteral("loadSucceeded"), QStringLiteral("login:42:string"),
                                QStringLiteral("peerjs_connected"), QStringLiteral("add:7")}));
    QCOMPARE(connected.count(), 1);

    // Only account ids reach the page's script.
    words.clear();
    // Neither text is an account id, so neither call may run a script. The valid addToChat(8)
    // after them marks the end: once add:8 is here, an injected word would have come before it.
    QVERIFY(QMetaObject::invokeMethod(root, "addToChat", Q_ARG(QVariant, QStringLiteral("1'); post('injected"))));
    QVERIFY(QMetaObject::invokeMethod(root, "login", Q_ARG(QVariant, QStringLiteral("2') + post('injected"))));
    dialog->addToChat(8);
    QTRY_COMPARE_WITH_TIMEOUT(words.count(), 1, 30000);
    // Gives a late word time to arrive before the count is checked again.
    QTest::qWait(200);
    QCOMPARE(words.count(), 1);
    QCOMPARE(words.first().first().toString(), QStringLiteral("add:8"));

    auto *view = root->findChild<QObject *>(QStringLiteral("webView"));
    QVERIFY(view);
    // Remembered to show after the logout that the view no longer has this channel.
    QObject *channel = view->property("webChannel").value<QObject *>();
    QVERIFY(channel);

    words.clear();
    dialog->reject();
    QVERIFY(dialog->chatLogout());
    QTRY_VERIFY_WITH_TIMEOUT(words.count() >= 2, 30000);
    // The page's own chatLogout() has to run before the item reports loggedOut; blanking the view
    // first would cut the page off from saying goodbye.
    QCOMPARE(words.at(0).first().toString(), QStringLiteral("logout"));
    QCOMPARE(words.at(1).first().toString(), QStringLiteral("loggedOut"));
    // The page's channel is taken away and the view blanked (the view makes
    // an empty channel of its own when asked for one). The empty address
    // reads back as "about:blank" once the engine has loaded it, which may
    // already have happened.
    QVERIFY(view->property("webChannel").value<QObject *>() != channel);
    const QUrl shown = view->property("url").toUrl();
    QVERIFY2(shown.isEmpty() || shown == QUrl(QStringLiteral("about:blank")), qPrintable(shown.toString()));
    // The real timer runs here, so the wait is the dialog's own delay plus 5 seconds of slack.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog, VideoChatDialog::deleteDelayMs + 5000);
}

void TestVideoChatPage::mediaGoesToThePageOriginOnly_data()
{
    QTest::addColumn<QString>("origin");
    QTest::addColumn<QString>("feature");
    QTest::addColumn<bool>("inCall");
    QTest::addColumn<bool>("granted");

    const QString page = QStringLiteral("http://127.0.0.1:1");
    QTest::newRow("camera") << page << "MediaVideoCapture" << true << true;
    QTest::newRow("camera, no call") << page << "MediaVideoCapture" << false << false;
    QTest::newRow("microphone") << page << "MediaAudioCapture" << true << true;
    QTest::newRow("microphone, no call") << page << "MediaAudioCapture" << false << false;
    // The same origin with a trailing slash must still match.
    QTest::newRow("both") << page + "/" << "MediaAudioVideoCapture" << true << true;
    // Location and screen are refused to the page's own origin even during a call: the grant
    // covers camera and microphone only.
    QTest::newRow("location") << page << "Geolocation" << true << false;
    QTest::newRow("screen") << page << "DesktopVideoCapture" << true << false;
    // An origin is scheme, host and port together; the next rows change one of them at a time.
    QTest::newRow("other port") << "http://127.0.0.1:2" << "MediaVideoCapture" << true << false;
    QTest::newRow("other scheme") << "https://127.0.0.1:1" << "MediaVideoCapture" << true << false;
    QTest::newRow("other host") << "http://127.0.0.2:1" << "MediaAudioCapture" << true << false;
    QTest::newRow("host as prefix") << "http://127.0.0.1:10" << "MediaAudioCapture" << true << false;
    QTest::newRow("empty") << "" << "MediaAudioCapture" << true << false;
}

void TestVideoChatPage::mediaGoesToThePageOriginOnly()
{
    QFETCH(QString, origin);
    QFETCH(QString, feature);
    QFETCH(bool, inCall);
    // A page address on a local port where nothing listens.
    VideoChatPage::setPageUrl(QUrl(QStringLiteral("http://127.0.0.1:1/webrtc/KelpaVideoChat/ChatDisplay.html")));
    VideoChatDialog dialog;
    QObject *root = dialog.rootItem();
    QVERIFY(root);
    // Set before the question is asked, since the same origin and feature give opposite answers
    // with and without a call.
    dialog.setMediaAllowed(inCall);
    auto *view = root->findChild<QObject *>(QStringLiteral("webView"));
    QVERIFY(view);
    const QMetaObject *meta = view->metaObject();
    // The feature is looked up by name in the view's own enumeration, so the test needs no
    // numbers; an unknown name leaves known false and fails instead of testing a wrong value.
    const int index = meta->indexOfEnumerator("Feature");
    QVERIFY(index >= 0);
    bool known = false;
    const int value = meta->enumerator(index).keyToValue(feature.toLatin1().constData(), &known);
    QVERIFY(known);
    QVariant granted;
    // Asks the item's decision function directly. No page has to load and no device has to exist,
    // which is why an address without a server will do.
    QVERIFY(QMetaObject::invokeMethod(root, "grantsFeature", Q_RETURN_ARG(QVariant, granted),
                                      Q_ARG(QVariant, QUrl(origin)), Q_ARG(QVariant, value)));
    QTEST(granted.toBool(), "granted");
}

void TestVideoChatPage::linksAwayFromThePageOpenOutside()
{
    const char linksText[] = R"html(<!DOCTYPE html>
<html><head><meta charset="utf-8"></head><body>
<a id="away" href="http://127.0.0.2:1/elsewhere">away</a>
<a id="here" href="second.html">second page</a>
</body></html>
)html";
    // Both files get the same text; the test tells them apart by address.
    for (const char *name : {"links.html", "second.html"}) {
        QFile page(dir.filePath(QLatin1String(name)));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write(linksText);
    }
    VideoChatPage::setPageUrl(QUrl::fromLocalFile(dir.filePath(QStringLiteral("links.html"))));
    QStringList opened;
    // The function is global and holds a reference to the local list, so it is taken out again at
    // the end of the test before the list goes.
    LinkOpener::setOpenFunction([&opened](const QUrl &url) {
        opened << url.toString();
        return true;
    });
    VideoChatDialog dialog;
    QObject *root = dialog.rootItem();
    QVERIFY(root);
    auto *view = root->findChild<QObject *>(QStringLiteral("webView"));
    QVERIFY(view);
    QSignalSpy outside(root, SIGNAL(linkOutside(QString)));
    dialog.show();
    QTRY_VERIFY_WITH_TIMEOUT(dialog.isPageLoaded(), 60000);
    // Channel and address are kept to show that a refused link leaves the view exactly as it was.
    QObject *channel = view->property("webChannel").value<QObject *>();
    const QUrl page = view->property("url").toUrl();
    const auto click = [view](const char *id) {
        return QMetaObject::invokeMethod(view, "runJavaScript",
                                         Q_ARG(QString, QStringLiteral("document.getElementById('%1').click()")
                                                            .arg(QLatin1String(id))));
    };

    // A link to another site stays out of the view and opens outside.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not leaving the chat page")));
    QVERIFY(click("away"));
    QTRY_COMPARE_WITH_TIMEOUT(outside.count(), 1, 30000);
    QCOMPARE(opened, QStringList{QStringLiteral("http://127.0.0.2:1/elsewhere")});
    QCOMPARE(view->property("url").toUrl(), page);
    QCOMPARE(view->property("webChannel").value<QObject *>(), channel);

    // A page of the chat page's own origin opens in the view.
    QVERIFY(click("here"));
    QTRY_COMPARE_WITH_TIMEOUT(view->property("url").toUrl(),
                              QUrl::fromLocalFile(dir.filePath(QStringLiteral("second.html"))), 30000);
    // Still one: the link within the origin was followed in the view without being handed outside
    // as well.
    QCOMPARE(outside.count(), 1);
    QCOMPARE(opened.size(), 1);
    LinkOpener::setOpenFunction({});
}

int main(int argc, char *argv[])
{
    // The web engine shares the OpenGL context of the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Qt reads the attribute above while the application is constructed, so it has to be set
    // first.
    QApplication app(argc, argv);
    TestVideoChatPage test;
    return QTest::qExec(&test, argc, argv);
}

#include "TestVideoChatPage.moc"
