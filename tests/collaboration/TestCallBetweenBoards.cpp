// A call between two boards, each its own process with its own home and
// runtime folder (the account client and the call flow are one per
// process), against the fake account service, the fake relay and the fake
// chat page on 127.0.0.1. This process is Anna's board; it starts Dan's (or
// Fay's) board as a second run of itself ("--board" mode), which logs in
// through its account menu, answers the ringing window as the row says (or,
// waiting, as the test tells it on its input), calls on request through its
// contact list and reports what it shows on its output.

#include "AccountTestSupport.h"

#include "app/Settings.h"
#include "collaboration/AccountManager.h"
#include "collaboration/AccountUserInterface.h"
#include "collaboration/CallDialogs.h"
#include "collaboration/ContactListDelegate.h"
#include "collaboration/ContactListDialog.h"
#include "collaboration/ContactListModel.h"
#include "collaboration/VideoChatDialog.h"
#include "collaboration/LoginDialog.h"
#include "tests/HangLimit.h"
#include "ui/Menu.h"
#include "ui/MessageBox.h"
#include "ui/Notification.h"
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
#include <QSet>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cstdio>

using namespace AccountTests;

namespace {

// The boards log in with these ids and credentials, so they must agree with the accounts that
// users() gives the fake service in init(). The tests also spell ids out in text, for example
// addToChat('5') for Dan, so changing an id here means changing those strings too.
constexpr qint64 danId = 5;
const QString danEmail = QStringLiteral("dan@school.test");
const QString danPassword = QStringLiteral("x-dan-pass");
constexpr qint64 fayId = 9;
const QString fayEmail = QStringLiteral("fay@school.test");
const QString fayPassword = QStringLiteral("x-fay-pass");

/// The visible top-level windows of type T.
template<typename T>
QList<T *> visibleWindows()
{
    // A closed window that still waits for its deletion remains a top-level widget. The visibility
    // check keeps it out, so the tests can count what a user would see.
    QList<T *> out;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<T *>(widget)) {
            if (window->isVisible())
                out << window;
        }
    }
    return out;
}

/// Saves the screen to `dir`/`name` when a folder for pictures was named.
void shoot(const QString &dir, const QString &name)
{
    // An empty folder name turns the call into a no-op, so the tests ask for pictures without
    // checking first.
    if (dir.isEmpty())
        return;
    // Window 0 stands for the whole screen, so one picture shows both boards: Anna's host window
    // covers x 0 to 959 and the second board's starts at x 960.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        screen->grabWindow(0).save(dir + QLatin1Char('/') + name);
}

/// Taps the account menu's entry `text` of a new menu over `host`.
bool tapMenu(QMainWindow *host, const QString &text)
{
    // A fresh menu is built for each tap, so its entries fit the present log-in state. The entry
    // is found by the exact text of the first label inside it. A result of true means that the
    // entry was clicked, not that its action worked; callers wait for the effect themselves.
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

/// Answers the log-in dialog with these credentials and confirms every
/// question of the contact list.
void answerLogIn(const QString &email, const QString &password)
{
    // The runner takes the place of a user at a modal dialog: it gets the dialog and returns its
    // result code at once, so nothing blocks the test. It holds copies of the credentials because
    // it stays installed after this function returns, and later questions, such as the one before
    // a contact is deleted, are still accepted by it. A dialog that is neither a question nor the
    // log-in is rejected.
    ModalDialogs::setRunner([email, password](QDialog *dialog) {
        if (qobject_cast<MessageBox *>(dialog))
            return int(QDialog::Accepted);
        if (!qobject_cast<LoginDialog *>(dialog))
            return int(QDialog::Rejected);
        dialog->findChild<QLineEdit *>(QStringLiteral("emailBox"))->setText(email);
        dialog->findChild<QLineEdit *>(QStringLiteral("passwordBox"))->setText(password);
        return int(QDialog::Accepted);
    });
}

// Both processes go through this function, Anna's in init() and the second board's at its start,
// so they meet at the same service, relay and chat page. It has to run before the log-in that uses
// these values.
void applySettings(const QString &service, int relayPort, const QString &page)
{
    setAccountApiBaseUrl(service);
    setSignalingHost(QStringLiteral("127.0.0.1"));
    setSignalingPort(relayPort);
    setVideoChatPageUrl(page);
}

void say(const QString &line)
{
    // One message is one line, which the parent reads with canReadLine(). The flush is needed
    // because output to a pipe is buffered in blocks: without it the parent would wait for a line
    // that still sits in this process.
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

/// Taps the call button of the row of `id` in `list`; false while it has none.
bool tapCallButton(ContactListDialog *list, qint64 id)
{
    // A missing list, a list whose model is not there yet and an unknown id all end as row -1 and
    // return false, so a caller can simply try again later, as the watch timer of runBoard() does.
    ContactListModel *model = list ? list->contactsModel() : nullptr;
    const int row = model ? model->indexWhere([id](const AccountPtr &c) { return c->id == id; }) : -1;
    if (row < 0)
        return false;
    QListView *view = list->contactsView();
    // visualRect() answers in viewport coordinates, so the click goes to the viewport and not to
    // the view. The delegate itself works out the button's place from the row's rectangle, which
    // keeps the tap right when the layout changes.
    const QRect rowRect = view->visualRect(model->index(row));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, ContactListDelegate::buttonRect(rowRect).center());
    return true;
}

/// The second board: logs in through the menu as `email`, answers the first
/// ringing window with `answer` ("accept", "decline"; "wait" leaves it to the
/// commands) and reports each new thing it shows on stdout. Commands on
/// stdin: "accept", "decline" (the open ringing windows), "call <id>" (the
/// call button of that row of the contact list, opened when needed),
/// "contacts" (the contact list opened again, which fetches the contacts),
/// "shoot [name]", "quit".
int runBoard(const QStringList &args)
{
    // The positions are fixed by startBoard(): 0 is "--board", 1 the service, 2 the relay port, 3
    // the page, 4 the answer, 5 the picture folder, 6 the email and 7 the password. The last two
    // may be left out and then mean Dan. Exit code 2 tells of too few arguments, 3 of a menu
    // without its log-in entry.
    if (args.size() < 6)
        return 2;
    applySettings(args.at(1), args.at(2).toInt(), args.at(3));
    const QString answer = args.at(4);
    // A dash stands for "no pictures", so the arguments after it keep their positions.
    const QString shots = args.value(5) == QLatin1String("-") ? QString() : args.value(5);
    const QString email = args.value(6, danEmail);
    const QString password = args.value(7, danPassword);
    QMainWindow host;
    host.setWindowTitle(QStringLiteral("%1's board").arg(email.section(QLatin1Char('@'), 0, 0)));
    host.setGeometry(960, 0, 960, 1040);
    host.show();
    AccountUserInterface *ui = AccountUserInterface::instance();
    ui->setHostWindow(&host);
    // The runner must be in place before the tap on "Log in" at the end of this function, since
    // that tap opens the dialog it answers.
    answerLogIn(email, password);
    AccountManager *manager = AccountManager::instance();
    QObject::connect(manager, &AccountManager::loginSuccess, [] { say(QStringLiteral("logged-in")); });
    // This goes through say() and not report(), so every fetch prints its own line. The tests
    // count these lines to learn that a second fetch has finished.
    QObject::connect(manager, &AccountManager::listContactsSuccess, [] { say(QStringLiteral("contacts")); });
    bool answered = false;
    qint64 pendingCall = 0;
    QSet<QString> seen;
    // The timer below looks at the same state every 50 ms, so a line is printed the first time it
    // holds and then no more. A state that ends and comes back with the same text is therefore not
    // reported twice.
    const auto report = [&seen](const QString &line) {
        if (!seen.contains(line)) {
            seen.insert(line);
            say(line);
        }
    };
    const auto ringingWindows = [] {
        QList<IncomingCallDialog *> out;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<IncomingCallDialog *>(widget);
            if (dialog && dialog->isVisible())
                out << dialog;
        }
        return out;
    };
    // The real buttons of the dialogs are clicked, on a list gathered before the first click, so
    // windows that close on the way do not disturb the loop. The word is printed even when nothing
    // rings, which is why the tests wait for the "ringing" line before they send an answer.
    const auto answerAll = [&](bool accept) {
        for (IncomingCallDialog *ringing : ringingWindows())
            (accept ? ringing->form()->acceptBtn : ringing->form()->declineBtn)->click();
        say(accept ? QStringLiteral("accepted") : QStringLiteral("declined"));
    };
    QTimer watch;
    // What the board shows is polled rather than followed by signals, so the output reflects the
    // windows and not the inner steps of the call flow. The captured locals stay valid because the
    // event loop runs inside this same function.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (manager->isSignalingStarted())
            report(QStringLiteral("started"));
        if (manager->isLoggedIn()) {
            for (const AccountPtr &contact : manager->currentAccount()->contacts) {
                report(QStringLiteral("contact %1").arg(contact->id));
                if (contact->online)
                    report(QStringLiteral("online %1").arg(contact->id));
            }
        }
        for (IncomingCallDialog *ringing : ringingWindows()) {
            report(QStringLiteral("ringing ") + ringing->form()->callFromLbl->text());
            if (!answered && answer != QLatin1String("wait")) {
                // The flag is set before the click, so that a later tick, or one that runs while
                // the click is being handled, does not answer again. The picture comes before the
                // answer because the ringing window has to be on it.
                answered = true;
                shoot(shots, QStringLiteral("b-ringing.png"));
                answerAll(answer == QLatin1String("accept"));
            }
        }
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *calling = qobject_cast<OutgoingCallDialog *>(widget)) {
                if (calling->isVisible())
                    report(QStringLiteral("calling ") + calling->form()->callingLbl->text());
            }
        }
        for (Notification *notice : host.findChildren<Notification *>())
            report(QStringLiteral("notice ") + notice->text());
        // A requested call stays pending until the contact list has its model and the row, which
        // may take several ticks after the list is opened. Zero means that no call is pending, and
        // it is set back after the tap so that one command makes one call.
        if (pendingCall != 0 && tapCallButton(ui->contactListDialog(), pendingCall)) {
            say(QStringLiteral("called %1").arg(pendingCall));
            pendingCall = 0;
        }
        VideoChatDialog *chat = ui->videoChatDialog();
        if (chat && chat->isPeerConnected())
            report(QStringLiteral("chat-connected"));
    });
    watch.start(50);
    // Descriptor 0 is standard input. The notifier wakes the event loop when a command arrives, so
    // waiting for commands does not freeze the windows.
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char line[128] = {};
        // At the end of the input fgets() returns null and the board takes that as "quit", so it
        // also ends when its parent has gone without saying so.
        const QString command =
            std::fgets(line, sizeof line, stdin) ? QString::fromLatin1(line).trimmed() : QStringLiteral("quit");
        if (command == QLatin1String("quit")) {
            ui->logout();
            QCoreApplication::quit();
        } else if (command.startsWith(QLatin1String("shoot"))) {
            // Without a name the picture is b-chat.png; "shoot refetch-b-chat.png" gives the part
            // after the first space. The reply "shot" comes even when no folder was named, so the
            // tests can wait for it in either case.
            shoot(shots, command.section(QLatin1Char(' '), 1, 1, QString::SectionSkipEmpty).isEmpty()
                             ? QStringLiteral("b-chat.png")
                             : command.section(QLatin1Char(' '), 1));
            say(QStringLiteral("shot"));
        } else if (command == QLatin1String("accept") || command == QLatin1String("decline")) {
            answerAll(command == QLatin1String("accept"));
        } else if (command.startsWith(QLatin1String("call "))) {
            // The command opens the list and notes the id; the tap is left to the timer, since a
            // new list may not have its contacts yet. For "call 7" the text from position 5 on is
            // "7".
            if (!ui->contactListDialog())
                ui->showContactList();
            pendingCall = command.mid(5).toLongLong();
        } else if (command == QLatin1String("contacts")) {
            if (ContactListDialog *list = ui->contactListDialog())
                list->reject();
            // Pending deferred deletions are carried out now, so the list just closed is gone
            // before the next line asks for one. Otherwise the old window could still be taken for
            // the open list and no new fetch would start.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ui->showContactList();
        }
    });
    // The signals, the timer and the input are connected before this tap, so nothing that the
    // log-in sets off is missed. The replies from the network are handled once exec() runs.
    if (!tapMenu(&host, QStringLiteral("Log in")))
        return 3;
    return QCoreApplication::exec();
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with init() and cleanup() around
// each data row. The fakes live for the whole run; the account service and the relay are reset for
// each row, but the page server and its log are not, so tests that look for a new page word
// compare counts. Every test starts a second board of its own and plays Anna in this process.
class TestCallBetweenBoards : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FakeAccountServer> m_fake;
    std::unique_ptr<FakeRelay> m_relay;
    QProcess m_page;
    quint16 m_pagePort = 0;
    QTemporaryDir m_dir;
    // Empty means no pictures. The same folder is handed to the second board, so the names of the
    // two sides must differ.
    QString m_shots;
    std::unique_ptr<QMainWindow> m_host;

    QString pageUrl() const { return QStringLiteral("http://127.0.0.1:%1/ChatDisplay.html").arg(m_pagePort); }

    /// What the chat pages reported, oldest first.
    QStringList pageWords()
    {
        // The request is written by hand, and the JSON body is what follows the first blank line
        // of the reply. With an empty reply indexOf() gives -1, mid(3) finds nothing and the
        // result is an empty list, so a waiting test just asks again.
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
        // Every line printed so far, oldest first and with repeats, so a test can look for a line
        // after it came or count how often it came.
        QStringList lines;

        bool saw(const QString &line) const { return lines.contains(line); }
        void tell(const QString &command) { process.write(command.toLatin1() + '\n'); }
        ~Board()
        {
            // The process has to end before the members are destroyed, because the temporary home
            // folder is removed with them. It is asked to quit and gets 10 s; after that it is
            // killed and waited for. As the tests hold the board in a unique_ptr, this also
            // happens when a failed check returns early, and before cleanup() runs.
            if (process.state() != QProcess::NotRunning) {
                process.write("quit\n");
                if (!process.waitForFinished(10000))
                    process.kill();
                process.waitForFinished(5000);
            }
        }
    };

    std::unique_ptr<Board> startBoard(const QString &answer, const QString &email = danEmail,
                                      const QString &password = danPassword)
    {
        auto board = std::make_unique<Board>();
        // The environment is inherited, so the board finds the same display, and just the folders
        // are replaced. With its own home, settings, data, cache and runtime folder it shares no
        // stored state with Anna's process.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), board->home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), board->home.filePath(QStringLiteral(".config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), board->home.filePath(QStringLiteral(".local/share")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), board->home.filePath(QStringLiteral(".cache")));
        QDir(board->home.path()).mkpath(QStringLiteral("run"));
        // The runtime folder is open to its owner alone, as the XDG base directory rules demand.
        QFile::setPermissions(board->home.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), board->home.filePath(QStringLiteral("run")));
        board->process.setProcessEnvironment(env);
        // Errors go straight to this process's error output, which leaves standard output to the
        // lines of the protocol.
        board->process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The Board lives on the heap, so this pointer stays right when the unique_ptr is handed
        // to the caller. The process that sends the signal is a member of the same Board, so the
        // handler is not called after the Board is gone. Incomplete lines wait in the process
        // until their end arrives.
        Board *raw = board.get();
        connect(&board->process, &QProcess::readyReadStandardOutput, this, [raw] {
            while (raw->process.canReadLine())
                raw->lines << QString::fromUtf8(raw->process.readLine()).trimmed();
        });
        // The board is this same program, started with "--board". The order of the arguments must
        // match the positions that runBoard() reads.
        board->process.start(QCoreApplication::applicationFilePath(),
                             {QStringLiteral("--board"), m_fake->baseUrl(), QString::number(m_relay->port()), pageUrl(),
                              answer, m_shots.isEmpty() ? QStringLiteral("-") : m_shots, email, password});
        return board;
    }

    AccountPtr dan() { return contact(danId); }
    AccountPtr contact(qint64 id)
    {
        // The record is looked up anew on each call and not kept, since a fetch replaces the
        // records. The result is null when nobody is logged in or the id is not a contact, so the
        // tests check it before they read a field.
        AccountManager *manager = AccountManager::instance();
        return manager->isLoggedIn() ? manager->currentAccount()->contactById(id) : nullptr;
    }

    /// Anna logs in through the menu and opens her contact list from it.
    ContactListDialog *annaLogsIn()
    {
        answerLogIn(annaEmail, annaPassword);
        // The spy is made before the tap so that it is listening when the log-in ends. Any step
        // that fails gives a null list, which the tests check right after the call.
        QSignalSpy loggedIn(AccountManager::instance(), &AccountManager::loginSuccess);
        if (!tapMenu(m_host.get(), QStringLiteral("Log in")) || !loggedIn.wait(30000))
            return nullptr;
        if (!tapMenu(m_host.get(), QStringLiteral("Contact list")))
            return nullptr;
        ContactListDialog *list = AccountUserInterface::instance()->contactListDialog();
        // Account 4 serves as the sign that Anna's contacts have arrived. It does not tell whether
        // Dan is online; the tests wait for that separately.
        if (!list || !QTest::qWaitFor([&] { return list->contactsModel() && contact(4); }, 30000))
            return nullptr;
        QTest::qWaitForWindowExposed(list, HangLimit::kMs);
        return list;
    }

    /// The board has started and fetched its contacts.
    static bool ready(Board *board)
    {
        // The lines are kept, so it does not matter which of the two comes first or whether they
        // came before this call.
        return QTest::qWaitFor([&] { return board->saw(QStringLiteral("started")) && board->saw(QStringLiteral("contacts")); },
                               60000);
    }

    bool noticeShown(const QString &text)
    {
        for (Notification *notice : m_host->findChildren<Notification *>()) {
            if (notice->text() == text)
                return true;
        }
        return false;
    }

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
        // The script comes from the resources built into Qt WebChannel. The dialog made and
        // dropped just above comes first so that the library has its resources in place. The copy
        // goes to the folder that the page server is given to serve from.
        QFile script(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
        QVERIFY(script.open(QIODevice::ReadOnly));
        QFile copy(m_dir.filePath(QStringLiteral("qwebchannel.js")));
        QVERIFY(copy.open(QIODevice::WriteOnly));
        copy.write(script.readAll());
        // Closing writes out what is still buffered, so the server finds the whole script when it
        // starts.
        copy.close();
        m_page.setProgram(PeerCheck::python3());
        m_page.setArguments({TestFolders::source(QStringLiteral("fake_chat/serve.py")), m_dir.path()});
        m_page.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_page.start();
        QVERIFY(m_page.waitForStarted(HangLimit::kMs));
        QVERIFY(QTest::qWaitFor([&] { return m_page.canReadLine(); }, HangLimit::kMs));
        // The server's first line carries the port as its second word: a line such as "port 40123"
        // gives 40123. A missing or unreadable number becomes 0 and fails the next check.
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
        // The defaults are restored first, because doing it after applySettings() would undo the
        // addresses of the fakes. The accounts are loaded before anybody can log in.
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
        // The order matters: the log-out closes the windows of the session, the deferred deletions
        // then really remove them, and the host window goes last, after those that were opened
        // over it.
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

    // The whole way of a call, with the answer given by the second board on its own. Dan must be
    // started and logged in before Anna looks for him, since her side waits until he is shown as
    // online.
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
        QTest::qWaitForWindowExposed(list, HangLimit::kMs);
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
        // Both texts are right here, because a quick decline may have changed the label before
        // this line reads it.
        QVERIFY(calling->form()->callingLbl->text() == QStringLiteral("Calling Dan Moss ...")
                || calling->form()->callingLbl->text().startsWith(QStringLiteral("Dan Moss is unable")));
        QTRY_VERIFY_WITH_TIMEOUT(board->saw(QStringLiteral("ringing Incoming call from Anna Berg")), 30000);

        if (!accept) {
            // The pointer is checked at each try: the declined window deletes itself after a
            // while, and an empty text is then compared instead of reading a deleted dialog.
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
        // Account 5 is Dan and 7 is Anna. The pages of both boards report to the same server, so
        // the log holds the words of both.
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

    void callAfterARefetch()
    {
        // The log still holds what earlier tests left. If the accepted call before this one added
        // Dan once, adds is 1 and the later wait ends when the count reaches 2.
        const int adds = pageWords().count(QStringLiteral("addToChat('5')"));
        std::unique_ptr<Board> board = startBoard(QStringLiteral("wait"));
        QVERIFY(ready(board.get()));
        ContactListDialog *list = annaLogsIn();
        QVERIFY(list);
        QTRY_VERIFY_WITH_TIMEOUT(dan() && dan()->online, 30000);
        QVERIFY(tapCallButton(list, danId));
        QTRY_VERIFY_WITH_TIMEOUT(board->saw(QStringLiteral("ringing Incoming call from Anna Berg")), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(AccountUserInterface::instance()->outgoingCallDialog(danId), 30000);
        QPointer<OutgoingCallDialog> calling = AccountUserInterface::instance()->outgoingCallDialog(danId);

        // While it rings, both boards open their contact lists anew, which
        // fetches the contacts again: new records of the same people.
        const AccountPtr before = dan();
        list->reject();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(tapMenu(m_host.get(), QStringLiteral("Contact list")));
        list = AccountUserInterface::instance()->contactListDialog();
        QTRY_VERIFY_WITH_TIMEOUT(dan() && dan() != before, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(dan()->online, 30000);
        board->tell(QStringLiteral("contacts"));
        // The first "contacts" line came from the log-in, so saw() would be true at once. Two
        // lines mean that the reopened list has been fetched too.
        QTRY_VERIFY_WITH_TIMEOUT(board->lines.count(QStringLiteral("contacts")) >= 2, 30000);

        // Dan accepts: both pages connect, Anna's page adds Dan, her calling
        // window goes.
        board->tell(QStringLiteral("accept"));
        QTRY_VERIFY_WITH_TIMEOUT(AccountUserInterface::instance()->videoChatDialog(), 30000);
        QPointer<VideoChatDialog> chat = AccountUserInterface::instance()->videoChatDialog();
        QTRY_VERIFY_WITH_TIMEOUT(board->saw(QStringLiteral("chat-connected")), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(chat->isPeerConnected(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(pageWords().count(QStringLiteral("addToChat('5')")) > adds, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!calling, 30000);
        shoot(m_shots, QStringLiteral("refetch-a-chat.png"));
        board->tell(QStringLiteral("shoot refetch-b-chat.png"));
        QTRY_VERIFY_WITH_TIMEOUT(board->saw(QStringLiteral("shot")), 30000);
    }

    // Fay is not yet a contact when Anna logs in, so this test covers a contact that both boards
    // learn about while they are running. It then calls in both directions, with a decline first
    // and an accepted call after it.
    void newContactCalledBothWays()
    {
        const int adds = pageWords().count(QStringLiteral("addToChat('7')"));
        std::unique_ptr<Board> board = startBoard(QStringLiteral("wait"), fayEmail, fayPassword);
        QVERIFY(ready(board.get()));
        ContactListDialog *list = annaLogsIn();
        QVERIFY(list);
        QVERIFY(!contact(fayId));

        // Anna accepts Fay's request from her contact list.
        QTRY_VERIFY_WITH_TIMEOUT(list->requestsModel() && list->requestsModel()->rowCount() == 1, 30000);
        QListView *requests = list->requestsView();
        QTRY_VERIFY_WITH_TIMEOUT(requests->isVisible(), HangLimit::kMs);
        const QRect requestRow = requests->visualRect(list->requestsModel()->index(0));
        QTest::mouseClick(requests->viewport(), Qt::LeftButton, {},
                          ContactListDelegate::secondButtonRect(requestRow).center());
        // Fay is a contact, online, on both boards.
        QTRY_VERIFY_WITH_TIMEOUT(contact(fayId) && contact(fayId)->online, 30000);
        // Account 7 is Anna: Fay's board must have added her as well, because the later "call 7"
        // needs her row in Fay's list.
        QTRY_VERIFY_WITH_TIMEOUT(board->saw(QStringLiteral("online 7")), 30000);
        ContactListModel *contacts = list->contactsModel();
        const int row = contacts->indexWhere([](const AccountPtr &c) { return c->id == fayId; });
        QVERIFY(row >= 0);
        QVERIFY(contacts->contactAt(row)->online);
        QTRY_VERIFY_WITH_TIMEOUT(!requests->isVisible(), HangLimit::kMs);
        // repaint() draws at once, whereas update() would wait for the event loop, so the picture
        // shows the new row.
        list->contactsView()->viewport()->repaint();
        shoot(m_shots, QStringLiteral("new-contact-a-list.png"));

        // Anna calls Fay, who declines.
        QVERIFY(tapCallButton(list, fayId));
        QTRY_VERIFY_WITH_TIMEOUT(board->saw(QStringLiteral("ringing Incoming call from Anna Berg")), 30000);
        board->tell(QStringLiteral("decline"));
        // A decline takes the call out of the flow's map first, while the window stays for a few
        // seconds with the refusal on it. That is why the next check looks among the visible
        // windows. Its size test comes first so that first() is not called on an empty list.
        QTRY_VERIFY_WITH_TIMEOUT(!AccountUserInterface::instance()->outgoingCallDialog(fayId), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(visibleWindows<OutgoingCallDialog>().size() == 1
                                     && visibleWindows<OutgoingCallDialog>().first()->form()->callingLbl->text()
                                            == QStringLiteral("Fay Lund is unable to take your call at the moment"),
                                 30000);

        // Fay calls Anna, who accepts: Fay's page adds Anna.
        board->tell(QStringLiteral("call 7"));
        QTRY_VERIFY_WITH_TIMEOUT(AccountUserInterface::instance()->incomingCallDialog(fayId), 30000);
        IncomingCallDialog *ringing = AccountUserInterface::instance()->incomingCallDialog(fayId);
        QCOMPARE(ringing->form()->callFromLbl->text(), QStringLiteral("Incoming call from Fay Lund"));
        // Fay's board must have printed this before Anna accepts, since the calling window goes
        // once the call is taken and its text could no longer be seen.
        QTRY_VERIFY_WITH_TIMEOUT(board->saw(QStringLiteral("calling Calling Anna Berg ...")), 30000);
        ringing->form()->acceptBtn->click();
        QTRY_VERIFY_WITH_TIMEOUT(AccountUserInterface::instance()->videoChatDialog(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(board->saw(QStringLiteral("chat-connected")), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(AccountUserInterface::instance()->videoChatDialog()->isPeerConnected(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(pageWords().count(QStringLiteral("addToChat('7')")) > adds, 60000);
        shoot(m_shots, QStringLiteral("new-contact-a-chat.png"));
        board->tell(QStringLiteral("shoot new-contact-b-chat.png"));
        QTRY_VERIFY_WITH_TIMEOUT(board->saw(QStringLiteral("shot")), 30000);
    }

    // Anna deletes Dan while his board still shows her from its earlier fetch, so his call is sent
    // but must be turned away on her side, without a ringing window and with a notice.
    void aDeletedContactRingsNoMore()
    {
        std::unique_ptr<Board> board = startBoard(QStringLiteral("wait"));
        QVERIFY(ready(board.get()));
        ContactListDialog *list = annaLogsIn();
        QVERIFY(list);
        QTRY_VERIFY_WITH_TIMEOUT(dan() && dan()->online, 30000);
        // Dan's contact list is open, with Anna in it.
        board->tell(QStringLiteral("contacts"));
        QTRY_VERIFY_WITH_TIMEOUT(board->lines.count(QStringLiteral("contacts")) >= 2, 30000);
        QVERIFY(board->saw(QStringLiteral("contact 7")));

        // Anna holds Dan's row and confirms the delete.
        const int row = list->contactsModel()->indexWhere([](const AccountPtr &c) { return c->id == danId; });
        const QRect rowRect = list->contactsView()->visualRect(list->contactsModel()->index(row));
        // The slot is called by name with the middle of Dan's row, in place of a long press. The
        // question it asks is accepted by the runner that annaLogsIn() installed, and the call
        // itself reports false if there is no such slot.
        QVERIFY(QMetaObject::invokeMethod(list, "deleteContact", Q_ARG(QPoint, rowRect.center())));
        QTRY_VERIFY_WITH_TIMEOUT(!dan(), 30000);

        // Dan's board still lists Anna and rings her: refused.
        board->tell(QStringLiteral("call 7"));
        QTRY_VERIFY_WITH_TIMEOUT(board->saw(QStringLiteral("called 7")), 30000);
        // The first "calling" is the prefix that runBoard() adds; the rest is the text of the
        // window on Dan's side.
        QTRY_VERIFY_WITH_TIMEOUT(board->saw(QStringLiteral("calling Anna Berg is unable to take your call at the moment")),
                                 30000);
        QVERIFY(visibleWindows<IncomingCallDialog>().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(noticeShown(QStringLiteral("A call from someone who is not in your contacts was refused.")), HangLimit::kMs);
        shoot(m_shots, QStringLiteral("deleted-a-refused.png"));
    }

    void aLogOutClosesTheCallWindows()
    {
        std::unique_ptr<Board> board = startBoard(QStringLiteral("wait"));
        QVERIFY(ready(board.get()));
        ContactListDialog *list = annaLogsIn();
        QVERIFY(list);
        QTRY_VERIFY_WITH_TIMEOUT(dan() && dan()->online, 30000);
        // Dan rings Anna, and Anna rings Dan.
        board->tell(QStringLiteral("call 7"));
        QTRY_VERIFY_WITH_TIMEOUT(visibleWindows<IncomingCallDialog>().size() == 1, 30000);
        QVERIFY(tapCallButton(list, danId));
        QTRY_VERIFY_WITH_TIMEOUT(visibleWindows<OutgoingCallDialog>().size() == 1, 30000);
        // The place is noted while the window is open, since the log-out removes it and the
        // picture below needs to know where it was.
        const QRect ringingArea = visibleWindows<IncomingCallDialog>().first()->geometry();
        shoot(m_shots, QStringLiteral("logout-a-before.png"));

        QVERIFY(tapMenu(m_host.get(), QStringLiteral("Log out")));
        // There is no waiting here: the log-out has to close both windows before the tap returns.
        QVERIFY(visibleWindows<IncomingCallDialog>().isEmpty());
        QVERIFY(visibleWindows<OutgoingCallDialog>().isEmpty());
        if (!m_shots.isEmpty()) {
            // The picture once the screen shows the board where the ringing window was.
            QScreen *screen = QGuiApplication::primaryScreen();
            QTest::qWaitFor(
                [&] {
                    // One pixel from the middle of the closed window is read until it is no longer
                    // black, which is taken to mean that the board beneath has been drawn again.
                    // The result of the wait is not checked, because after 10 s just the picture
                    // would suffer and not the test.
                    const QImage shown = screen->grabWindow(0, ringingArea.center().x(), ringingArea.center().y(), 1, 1).toImage();
                    return shown.pixelColor(0, 0) != QColor(Qt::black);
                },
                10000);
            shoot(m_shots, QStringLiteral("logout-a-after.png"));
        }
    }
};

int main(int argc, char *argv[])
{
    // Qt requires this attribute to be set before the application object exists; the web view of
    // the chat window relies on shared OpenGL contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // This has to come before qExec(), which would read "--board" as an option of the test
    // program. Dropping the program name makes "--board" the argument at position 0 for
    // runBoard().
    if (args.size() > 1 && args.at(1) == QLatin1String("--board"))
        return runBoard(args.mid(1));
    // For the check with the program itself: the chat page's channel script.
    if (args.size() > 2 && args.at(1) == QLatin1String("--write-channel-script")) {
        { VideoChatDialog loadsTheChannel; }
        QFile script(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
        QFile copy(args.at(2) + QStringLiteral("/qwebchannel.js"));
        // The exit code is 0 when both files opened and at least one byte was written, so a
        // calling script can rely on it.
        return script.open(QIODevice::ReadOnly) && copy.open(QIODevice::WriteOnly) && copy.write(script.readAll()) > 0
                   ? 0
                   : 1;
    }
    TestCallBetweenBoards test;
    return QTest::qExec(&test, argc, argv);
}

#include "TestCallBetweenBoards.moc"
