// A call between two boards, each its own process with its own home and
// runtime folder (the account client and the call flow are one per
// process), against the fake account service, the fake relay and the fake
// chat page on 127.0.0.1. This process is Anna's board; it starts Dan's
// board as a second run of itself ("--board" mode), which logs in through
// its account menu and answers the ringing window as the row says.

#include "AccountTestSupport.h"

#include "app/Settings.h"
#include "collaboration/AccountManager.h"
#include "collaboration/AccountUserInterface.h"
#include "collaboration/CallDialogs.h"
#include "collaboration/ContactListDelegate.h"
#include "collaboration/ContactListDialog.h"
#include "collaboration/ContactListModel.h"
#include "collaboration/VideoChatDialog.h"
#include "ui/Menu.h"
#include "ui/MenuItem.h"
#include "ui/ModalDialogs.h"

#include "ui_IncomingCallDialog.h"
#include "ui_OutgoingCallDialog.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cstdio>

using namespace AccountTests;

namespace {

constexpr qint64 danId = 5;
const QString danEmail = QStringLiteral("dan@school.test");
const QString danPassword = QStringLiteral("x-dan-pass");

/// Saves the screen to `dir`/`name` when a folder for pictures was named.
void shoot(const QString &dir, const QString &name)
{
    if (dir.isEmpty())
        return;
    if (QScreen *screen = QGuiApplication::primaryScreen())
        screen->grabWindow(0).save(dir + QLatin1Char('/') + name);
}

/// Taps the account menu's entry `text` of a new menu over `host`.
bool tapMenu(QMainWindow *host, const QString &text)
{
    Menu *menu = AccountUserInterface::instance()->createMenu(host);
    menu->show();
    for (MenuItem *item : menu->findChildren<MenuItem *>()) {
        if (item->findChild<QLabel *>()->text() == text) {
            QTest::mouseClick(item, Qt::LeftButton, Qt::NoModifier, item->rect().center());
            return true;
        }
    }
    return false;
}

/// Answers the log-in dialog with these credentials.
void answerLogIn(const QString &email, const QString &password)
{
    ModalDialogs::setRunner([email, password](QDialog *dialog) {
        if (QString::fromLatin1(dialog->metaObject()->className()) != QLatin1String("LoginDialog"))
            return int(QDialog::Rejected);
        dialog->findChild<QLineEdit *>(QStringLiteral("emailBox"))->setText(email);
        dialog->findChild<QLineEdit *>(QStringLiteral("passwordBox"))->setText(password);
        return int(QDialog::Accepted);
    });
}

void applySettings(const QString &service, int relayPort, const QString &page)
{
    setAccountApiBaseUrl(service);
    setSignalingHost(QStringLiteral("127.0.0.1"));
    setSignalingPort(relayPort);
    setVideoChatPageUrl(page);
}

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

/// Dan's board: logs in through the menu, answers the first ringing window
/// with `answer` ("accept" or "decline") and reports each step on stdout.
int runBoard(const QStringList &args)
{
    if (args.size() < 6)
        return 2;
    applySettings(args.at(1), args.at(2).toInt(), args.at(3));
    const bool accept = args.at(4) == QLatin1String("accept");
    const QString shots = args.value(5) == QLatin1String("-") ? QString() : args.value(5);
    QMainWindow host;
    host.setWindowTitle(QStringLiteral("Dan's board"));
    host.setGeometry(960, 0, 960, 1040);
    host.show();
    AccountUserInterface *ui = AccountUserInterface::instance();
    ui->setHostWindow(&host);
    answerLogIn(danEmail, danPassword);
    QObject::connect(AccountManager::instance(), &AccountManager::loginSuccess, [] { say(QStringLiteral("logged-in")); });
    QObject::connect(AccountManager::instance(), &AccountManager::listContactsSuccess,
                     [] { say(QStringLiteral("contacts")); });
    bool answered = false;
    bool connected = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (AccountManager::instance()->isSignalingStarted() && !connected) {
            connected = true;
            say(QStringLiteral("started"));
        }
        const AccountPtr anna = AccountManager::instance()->isLoggedIn()
                                    ? AccountManager::instance()->currentAccount()->contactById(annaId)
                                    : nullptr;
        IncomingCallDialog *ringing = anna ? ui->incomingCallDialog(anna) : nullptr;
        if (ringing && ringing->isVisible() && !answered) {
            answered = true;
            say(QStringLiteral("ringing ") + ringing->form()->callFromLbl->text());
            shoot(shots, QStringLiteral("b-ringing.png"));
            (accept ? ringing->form()->acceptBtn : ringing->form()->declineBtn)->click();
            say(accept ? QStringLiteral("accepted") : QStringLiteral("declined"));
        }
        VideoChatDialog *chat = ui->videoChatDialog();
        static bool reported = false;
        if (chat && chat->isPeerConnected() && !reported) {
            reported = true;
            say(QStringLiteral("chat-connected"));
        }
    });
    watch.start(50);
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char line[64] = {};
        if (!std::fgets(line, sizeof line, stdin) || QByteArray(line).trimmed() == "quit") {
            ui->logout();
            QCoreApplication::quit();
        } else if (QByteArray(line).trimmed() == "shoot") {
            shoot(shots, QStringLiteral("b-chat.png"));
            say(QStringLiteral("shot"));
        }
    });
    if (!tapMenu(&host, QStringLiteral("Log in")))
        return 3;
    return QCoreApplication::exec();
}

} // namespace

class TestCallBetweenBoards : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FakeAccountServer> m_fake;
    std::unique_ptr<FakeRelay> m_relay;
    QProcess m_page;
    quint16 m_pagePort = 0;
    QTemporaryDir m_dir;
    QString m_shots;
    std::unique_ptr<QMainWindow> m_host;

    QString pageUrl() const { return QStringLiteral("http://127.0.0.1:%1/ChatDisplay.html").arg(m_pagePort); }

    /// What the chat pages reported, oldest first.
    QStringList pageWords()
    {
        const QByteArray answer = AccountFakes::exchange(
            m_pagePort, "GET /_log HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", false);
        QStringList out;
        for (const QJsonValue &entry : QJsonDocument::fromJson(answer.mid(answer.indexOf("\r\n\r\n") + 4)).array()) {
            if (!entry.toObject().value("word").isNull())
                out << entry.toObject().value("word").toString();
        }
        return out;
    }

    /// Dan's board, started with its own home and runtime folder.
    struct Board
    {
        QProcess process;
        QTemporaryDir home;
        QStringList lines;

        bool saw(const QString &line) const { return lines.contains(line); }
        ~Board()
        {
            if (process.state() != QProcess::NotRunning) {
                process.write("quit\n");
                if (!process.waitForFinished(10000))
                    process.kill();
                process.waitForFinished(5000);
            }
        }
    };

    std::unique_ptr<Board> startBoard(const QString &answer)
    {
        auto board = std::make_unique<Board>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), board->home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), board->home.filePath(QStringLiteral(".config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), board->home.filePath(QStringLiteral(".local/share")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), board->home.filePath(QStringLiteral(".cache")));
        QDir(board->home.path()).mkpath(QStringLiteral("run"));
        QFile::setPermissions(board->home.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), board->home.filePath(QStringLiteral("run")));
        board->process.setProcessEnvironment(env);
        board->process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        Board *raw = board.get();
        connect(&board->process, &QProcess::readyReadStandardOutput, this, [raw] {
            while (raw->process.canReadLine())
                raw->lines << QString::fromUtf8(raw->process.readLine()).trimmed();
        });
        board->process.start(QCoreApplication::applicationFilePath(),
                             {QStringLiteral("--board"), m_fake->baseUrl(), QString::number(m_relay->port()), pageUrl(),
                              answer, m_shots.isEmpty() ? QStringLiteral("-") : m_shots});
        return board;
    }

    AccountPtr dan() { return AccountManager::instance()->currentAccount()->contactById(danId); }

private slots:
    void initTestCase()
    {
        KL_REQUIRE_PEER(PeerCheck::programExists(PeerCheck::python3()), "Debian's python3 for the fakes");
        QVERIFY(m_dir.isValid());
        m_shots = qEnvironmentVariable("KL_CALL_SHOTS");
        m_fake = std::make_unique<FakeAccountServer>();
        m_relay = std::make_unique<FakeRelay>();
        QVERIFY(m_fake->running());
        QVERIFY(m_relay->running());
        { VideoChatDialog loadsTheChannel; }
        QFile script(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
        QVERIFY(script.open(QIODevice::ReadOnly));
        QFile copy(m_dir.filePath(QStringLiteral("qwebchannel.js")));
        QVERIFY(copy.open(QIODevice::WriteOnly));
        copy.write(script.readAll());
        copy.close();
        m_page.setProgram(PeerCheck::python3());
        m_page.setArguments({TestFolders::source(QStringLiteral("fake_chat/serve.py")), m_dir.path()});
        m_page.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_page.start();
        QVERIFY(m_page.waitForStarted(10000));
        QVERIFY(QTest::qWaitFor([&] { return m_page.canReadLine(); }, 10000));
        m_pagePort = quint16(m_page.readLine().split(' ').value(1).toUInt());
        QVERIFY(m_pagePort > 0);
    }

    void cleanupTestCase()
    {
        AccountFakes::stop(m_page);
        m_relay.reset();
        m_fake.reset();
    }

    void init()
    {
        restoreDefaultSettings();
        m_fake->reset();
        m_fake->control(users());
        m_relay->reset();
        applySettings(m_fake->baseUrl(), m_relay->port(), pageUrl());
        m_host = std::make_unique<QMainWindow>();
        m_host->setWindowTitle(QStringLiteral("Anna's board"));
        m_host->setGeometry(0, 0, 960, 1040);
        m_host->show();
        AccountUserInterface::instance()->setHostWindow(m_host.get());
    }

    void cleanup()
    {
        AccountUserInterface::instance()->logout();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_host.reset();
    }

    void call_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("Dan accepts") << "accept";
        QTest::newRow("Dan declines") << "decline";
    }

    void call()
    {
        QFETCH(QString, answer);
        const bool accept = answer == QLatin1String("accept");
        const QString tag = accept ? QStringLiteral("accept") : QStringLiteral("decline");
        std::unique_ptr<Board> board = startBoard(answer);
        QTRY_VERIFY_WITH_TIMEOUT(board->saw(QStringLiteral("started")), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(board->saw(QStringLiteral("contacts")), 60000);

        // Anna logs in through the menu and opens her contact list from it.
        answerLogIn(annaEmail, annaPassword);
        QSignalSpy loggedIn(AccountManager::instance(), &AccountManager::loginSuccess);
        QVERIFY(tapMenu(m_host.get(), QStringLiteral("Log in")));
        QVERIFY(loggedIn.wait(30000));
        QVERIFY(tapMenu(m_host.get(), QStringLiteral("Contact list")));
        ContactListDialog *list = AccountUserInterface::instance()->contactListDialog();
        QVERIFY(list);
        QTRY_VERIFY_WITH_TIMEOUT(list->contactsModel() && dan() && dan()->online, 30000);
        const int row = list->contactsModel()->indexWhere([](const AccountPtr &c) { return c->id == danId; });
        QVERIFY(row >= 0);
        QTest::qWaitForWindowExposed(list);
        shoot(m_shots, tag + QStringLiteral("-a-contact-list.png"));

        // Anna taps Dan's call button.
        QListView *view = list->contactsView();
        const QRect rowRect = view->visualRect(list->contactsModel()->index(row));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, ContactListDelegate::buttonRect(rowRect).center());
        // Dan's board may answer before this one looks: the window is found
        // among the windows, not in the flow's map, which a decline empties.
        QPointer<OutgoingCallDialog> calling;
        const auto findCalling = [&] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (auto *dialog = qobject_cast<OutgoingCallDialog *>(widget))
                    calling = dialog;
            }
            return calling != nullptr;
        };
        QTRY_VERIFY_WITH_TIMEOUT(findCalling(), 30000);
        QVERIFY(calling->form()->callingLbl->text() == QStringLiteral("Calling Dan Moss ...")
                || calling->form()->callingLbl->text().startsWith(QStringLiteral("Dan Moss is unable")));
        QTRY_VERIFY_WITH_TIMEOUT(board->saw(QStringLiteral("ringing Incoming call from Anna Berg")), 30000);

        if (!accept) {
            QTRY_COMPARE_WITH_TIMEOUT(calling ? calling->form()->callingLbl->text() : QString(),
                                      QStringLiteral("Dan Moss is unable to take your call at the moment"), 30000);
            QVERIFY(!calling->form()->cancelBtn->isEnabled());
            shoot(m_shots, QStringLiteral("decline-a-declined.png"));
            // It goes by itself 4 s later.
            QTRY_VERIFY_WITH_TIMEOUT(!calling, 30000);
            QVERIFY(!AccountUserInterface::instance()->videoChatDialog());
            return;
        }

        // Both pages connect; Anna's page adds Dan.
        QTRY_VERIFY_WITH_TIMEOUT(AccountUserInterface::instance()->videoChatDialog(), 30000);
        QPointer<VideoChatDialog> chat = AccountUserInterface::instance()->videoChatDialog();
        QTRY_VERIFY_WITH_TIMEOUT(board->saw(QStringLiteral("chat-connected")), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(chat->isPeerConnected(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(pageWords().contains(QStringLiteral("addToChat('5')")), 60000);
        QVERIFY(pageWords().contains(QStringLiteral("chatLogin('7')")));
        QVERIFY(pageWords().contains(QStringLiteral("chatLogin('5')")));
        QTRY_VERIFY_WITH_TIMEOUT(!calling, 30000);
        shoot(m_shots, QStringLiteral("accept-a-chat.png"));
        board->process.write("shoot\n");
        QTRY_VERIFY_WITH_TIMEOUT(board->saw(QStringLiteral("shot")), 30000);

        // Anna logs out from the menu: her window closes and her page logs out.
        const int logouts = pageWords().count(QStringLiteral("chatLogout()"));
        QVERIFY(tapMenu(m_host.get(), QStringLiteral("Log out")));
        QVERIFY(!AccountUserInterface::instance()->videoChatDialog());
        QVERIFY(!chat || !chat->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(pageWords().count(QStringLiteral("chatLogout()")) > logouts, 30000);
        shoot(m_shots, QStringLiteral("accept-a-logged-out.png"));
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() > 1 && args.at(1) == QLatin1String("--board"))
        return runBoard(args.mid(1));
    // For the check with the program itself: the chat page's channel script.
    if (args.size() > 2 && args.at(1) == QLatin1String("--write-channel-script")) {
        { VideoChatDialog loadsTheChannel; }
        QFile script(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
        QFile copy(args.at(2) + QStringLiteral("/qwebchannel.js"));
        return script.open(QIODevice::ReadOnly) && copy.open(QIODevice::WriteOnly) && copy.write(script.readAll()) > 0
                   ? 0
                   : 1;
    }
    TestCallBetweenBoards test;
    return QTest::qExec(&test, argc, argv);
}

#include "TestCallBetweenBoards.moc"
