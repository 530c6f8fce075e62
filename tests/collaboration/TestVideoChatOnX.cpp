// The chat window in the real web engine with the fake chat page served on
// 127.0.0.1 (fake_chat/serve.py): a window rejected before its page loaded
// goes at once, a loaded one 5000 ms after the page logged out; the camera
// is the page's only during a call the user started or accepted, never a
// frame's of another origin; without a page address nothing is loaded.

#include "AccountFakes.h"
#include "CallTestSupport.h"
#include "tests/HangLimit.h"

#include "app/Settings.h"
#include "collaboration/AccountManager.h"
#include "collaboration/AccountUserInterface.h"
#include "collaboration/VideoChatDialog.h"
#include "collaboration/VideoChatPage.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMainWindow>
#include <QPointer>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QtTest>

// The tests share one server process and its growing log, so a test that looks for something new
// compares with a count taken earlier. What belongs to a single test (settings, page address,
// account, captured timers) is set up again in init() and undone in cleanup().
class TestVideoChatOnX : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void rejectedBeforeLoadGoesAtOnce();
    void loadedWindowGoesAfterTheLogOut();
    void cameraOnlyDuringACall_data();
    void cameraOnlyDuringACall();
    void noPageAddressLoadsNothing();

private:
    /// The words the page (and its frame) reported, oldest first.
    QStringList words();
    int requests();
    bool pageReported(const QString &word);
    QObject *view(VideoChatDialog *dialog);
    void run(VideoChatDialog *dialog, const QString &script);

    QProcess m_server;
    quint16 m_port = 0;
    QTemporaryDir m_dir;
    std::unique_ptr<CallTests::Timers> m_timers;
    QMainWindow m_host;
};

QStringList TestVideoChatOnX::words()
{
    const QByteArray answer = AccountFakes::exchange(
        m_port, "GET /_log HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", false);
    // The body begins 4 bytes after the start of the blank line's separator. For an empty answer
    // indexOf gives -1, mid(3) is empty too and parses to an empty array, so a failed exchange
    // reads as a log without words.
    const QJsonArray log = QJsonDocument::fromJson(answer.mid(answer.indexOf("\r\n\r\n") + 4)).array();
    QStringList out;
    for (const QJsonValue &entry : log) {
        // Entries with a null word are passed over here but still count in requests().
        if (!entry.toObject().value("word").isNull())
            out << entry.toObject().value("word").toString();
    }
    return out;
}

// Counts log entries with and without a word, so that a request shows even when the page behind it
// reported nothing.
int TestVideoChatOnX::requests()
{
    const QByteArray answer = AccountFakes::exchange(
        m_port, "GET /_log HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", false);
    return QJsonDocument::fromJson(answer.mid(answer.indexOf("\r\n\r\n") + 4)).array().size();
}

bool TestVideoChatOnX::pageReported(const QString &word)
{
    // Each poll is a fresh exchange with the server. A word that is already in the log, also from
    // an earlier test, satisfies the wait at once.
    return QTest::qWaitFor([&] { return words().contains(word); }, 30000);
}

QObject *TestVideoChatOnX::view(VideoChatDialog *dialog)
{
    return dialog->rootItem()->findChild<QObject *>(QStringLiteral("webView"));
}

// Starts the script without waiting for its result; callers watch the server's log or the dialog
// for the effect. A failed QVERIFY leaves this helper only, and the calling test goes on.
void TestVideoChatOnX::run(VideoChatDialog *dialog, const QString &script)
{
    QVERIFY(QMetaObject::invokeMethod(view(dialog), "runJavaScript", Q_ARG(QString, script)));
}

void TestVideoChatOnX::initTestCase()
{
    KL_REQUIRE_PEER(PeerCheck::programExists(PeerCheck::python3()), "Debian's python3 for the fake chat page");
    QVERIFY(m_dir.isValid());
    // The page's channel script, as Qt ships it (in the channel's library,
    // which the chat item's import loads).
    { VideoChatDialog loadsTheChannel; }
    QFile script(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    QVERIFY(script.open(QIODevice::ReadOnly));
    QFile copy(m_dir.filePath(QStringLiteral("qwebchannel.js")));
    QVERIFY(copy.open(QIODevice::WriteOnly));
    copy.write(script.readAll());
    // Closing writes the copy out before the server is started on this folder.
    copy.close();
    m_server.setProgram(PeerCheck::python3());
    m_server.setArguments({TestFolders::source(QStringLiteral("fake_chat/serve.py")), m_dir.path()});
    // The server's errors show up in the test output, while its standard output stays readable for
    // the line with the port.
    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_server.start();
    QVERIFY(m_server.waitForStarted(HangLimit::kMs));
    // Waits for a whole line, so that the port below cannot be read half written.
    QVERIFY(QTest::qWaitFor([&] { return m_server.canReadLine(); }, HangLimit::kMs));
    const QList<QByteArray> line = m_server.readLine().trimmed().split(' ');
    // The second of the four words is the port; text that is no number becomes 0 and fails the
    // check below.
    QCOMPARE(line.size(), 4);
    m_port = quint16(line.at(1).toUInt());
    QVERIFY(m_port > 0);
    m_host.setGeometry(0, 0, 1600, 1000);
    m_host.show();
    AccountUserInterface::instance()->setHostWindow(&m_host);
}

void TestVideoChatOnX::cleanupTestCase()
{
    AccountFakes::stop(m_server);
}

void TestVideoChatOnX::init()
{
    restoreDefaultSettings();
    setVideoChatPageUrl(QStringLiteral("http://127.0.0.1:%1/ChatDisplay.html").arg(m_port));
    // Must exist before a test opens a chat window: the tests read the window's delay from it and
    // fire it by hand instead of waiting.
    m_timers = std::make_unique<CallTests::Timers>();
    auto me = std::make_shared<Account>();
    // This id comes back as text in the page's chatLogin('7').
    me->id = 7;
    me->firstName = QStringLiteral("Anna");
    AccountManager::instance()->setCurrentAccount(me);
}

// The order matters: the logout may leave a delayed deletion, fire() runs it, and the posted
// deletions are then carried out while the captured timers still exist.
void TestVideoChatOnX::cleanup()
{
    AccountUserInterface::instance()->logout();
    m_timers->fire();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_timers.reset();
}

void TestVideoChatOnX::rejectedBeforeLoadGoesAtOnce()
{
    AccountUserInterface *ui = AccountUserInterface::instance();
    ui->openChatWindow();
    // The QPointer turns null when the dialog is destroyed, so the last check sees the deletion
    // itself and not just the user interface letting go.
    QPointer<VideoChatDialog> chat = ui->videoChatDialog();
    QVERIFY(chat);
    // With a loaded page reject() would take the delayed way that the next test covers.
    QVERIFY(!chat->isPageLoaded());
    chat->reject();
    QVERIFY(!ui->videoChatDialog());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!chat);
}

void TestVideoChatOnX::loadedWindowGoesAfterTheLogOut()
{
    AccountUserInterface *ui = AccountUserInterface::instance();
    ui->openChatWindow();
    QPointer<VideoChatDialog> chat = ui->videoChatDialog();
    QVERIFY(chat);
    // The quotes in the reported call show that the account id reached the page as text, not as a
    // number.
    QVERIFY(pageReported(QStringLiteral("chatLogin('7')")));
    QTRY_VERIFY_WITH_TIMEOUT(chat->isPeerConnected(), 30000);
    QSignalSpy words(chat->rootItem(), SIGNAL(notifyQt(QString)));
    // The page's own hang-up button.
    run(chat, QStringLiteral("document.querySelectorAll('button')[1].click()"));
    // The user interface lets go of the dialog at once, yet the object lives on hidden so that its
    // page can still log out; it is checked again below before the timer fires.
    QTRY_VERIFY_WITH_TIMEOUT(!ui->videoChatDialog(), 30000);
    QVERIFY(!chat->isVisible());
    QVERIFY(pageReported(QStringLiteral("chatLogout()")));
    // Exactly one timer may be pending for the dialog; a second one or another delay fails the
    // comparison.
    QTRY_VERIFY_WITH_TIMEOUT(m_timers->delaysOf(chat) == QList<int>{VideoChatDialog::deleteDelayMs}, 30000);
    QVERIFY(chat);
    m_timers->fire();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!chat);
}

void TestVideoChatOnX::cameraOnlyDuringACall_data()
{
    QTest::addColumn<bool>("inCall");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("no call: refused") << false << "askCamera()" << "media:refused:NotAllowedError";
    QTest::newRow("during a call: granted") << true << "askCamera()" << "media:granted";
    // The call is on in this row, so the refusal can come from the frame's origin alone.
    QTest::newRow("a frame of another origin: refused")
        << true << "askFrameCamera()" << "frame-media:refused:NotAllowedError";
}

void TestVideoChatOnX::cameraOnlyDuringACall()
{
    QFETCH(bool, inCall);
    QFETCH(QString, script);
    QFETCH(QString, outcome);
    // Made directly and not through AccountUserInterface, so that the row alone decides whether a
    // call is on.
    VideoChatDialog dialog;
    dialog.setMediaAllowed(inCall);
    dialog.show();
    QTRY_VERIFY_WITH_TIMEOUT(dialog.isPageLoaded(), 30000);
    // The log keeps the words of earlier rows, so the outcome has to appear once more than before
    // the script ran.
    const int before = words().count(outcome);
    run(&dialog, script);
    QVERIFY2(QTest::qWaitFor([&] { return words().count(outcome) > before; }, 30000),
             qPrintable(words().join(QLatin1Char(','))));
}

void TestVideoChatOnX::noPageAddressLoadsNothing()
{
    // Replaces the address set by init(), and has to come before the dialog is built.
    setVideoChatPageUrl(QString());
    const int before = requests();
    VideoChatDialog dialog;
    dialog.show();
    QObject *root = dialog.rootItem();
    auto *notice = root->findChild<QQuickItem *>(QStringLiteral("notSetUp"));
    QVERIFY(notice);
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->property("text").toString(), QStringLiteral("Video chat is not set up on this computer."));
    QCOMPARE(view(&dialog)->property("url").toUrl(), QUrl());
    QVERIFY(!view(&dialog)->property("loading").toBool());
    // An unchanged count shows that the server was not asked for anything while the dialog was
    // open.
    QCOMPARE(requests(), before);
}

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // Made after the application because it holds a QMainWindow, and a widget cannot be created
    // without a QApplication.
    TestVideoChatOnX test;
    return QTest::qExec(&test, argc, argv);
}

#include "TestVideoChatOnX.moc"
