// The account menu and the call flow of one board against the fake account
// service and the fake relay on 127.0.0.1: the menu's entries, the log-in
// asked for on demand, the notices, both sides of a call (the other board is
// a line connection the test speaks for), the placement of the call windows
// and what a log-out leaves behind. The chat window shows a stand-in of the
// chat item that writes down the page calls.

#include "AccountTestSupport.h"
#include "CallTestSupport.h"

#include "app/Clock.h"
#include "app/Settings.h"
#include "collaboration/AccountManager.h"
#include "collaboration/AccountUserInterface.h"
#include "collaboration/CallDialogs.h"
#include "collaboration/ContactListDialog.h"
#include "collaboration/ContactListModel.h"
#include "collaboration/LoginDialog.h"
#include "collaboration/VideoChatDialog.h"
#include "collaboration/VideoChatPage.h"
#include "files/FileBrowser.h"
#include "tests/TestFolders.h"
#include "ui/EnterNameDialog.h"
#include "ui/Menu.h"
#include "ui/MenuItem.h"
#include "ui/MessageBox.h"
#include "ui/ModalDialogs.h"
#include "ui/Notification.h"

#include "ui_FileBrowser.h"
#include "ui_IncomingCallDialog.h"
#include "ui_OutgoingCallDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QNetworkReply>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace AccountTests;
using CallTests::PeerBoard;

namespace {

// The ids also appear as plain digits in the expected relay words and page calls below:
// "call_request 5" is a call to Dan, "contacts 4 5 6 9" ends with Fay. Anna is 7 and Ben is 8 in
// the same strings, so changing an id means changing those texts too.
constexpr qint64 danId = 5;
constexpr qint64 eliId = 6;
constexpr qint64 fayId = 9;
constexpr qint64 gusId = 10;

using Answer = std::function<int(QDialog *)>;

// Fills the two boxes and reports the dialog as accepted without clicking its button. The runner's
// return value stands for the result of the modal dialog, so the caller goes on as if the user had
// confirmed.
Answer logInAs(const QString &email, const QString &password)
{
    return [email, password](QDialog *dialog) {
        dialog->findChild<QLineEdit *>(QStringLiteral("emailBox"))->setText(email);
        dialog->findChild<QLineEdit *>(QStringLiteral("passwordBox"))->setText(password);
        return int(QDialog::Accepted);
    };
}

Answer cancel()
{
    return [](QDialog *) { return int(QDialog::Rejected); };
}

// Clicks the real button and hands back the result the dialog's own handler has set, so the test
// does not need to know which code stands for the sign-up.
Answer chooseSignUp()
{
    return [](QDialog *dialog) {
        dialog->findChild<QPushButton *>(QStringLiteral("signupBtn"))->click();
        return dialog->result();
    };
}

// One text for each entry, taken from the first label inside it. The order is that of the menu's
// children, which menuEntries compares with the expected list.
QStringList menuTexts(Menu *menu)
{
    QStringList texts;
    for (MenuItem *item : menu->findChildren<MenuItem *>())
        texts << item->findChild<QLabel *>()->text();
    return texts;
}

// Clicks the middle of the entry with exactly this text. QFAIL marks the test as failed but
// returns only from this helper, so the calling test runs on to its own checks.
void tapItem(Menu *menu, const QString &text)
{
    for (MenuItem *item : menu->findChildren<MenuItem *>()) {
        if (item->findChild<QLabel *>()->text() == text) {
            QTest::mouseClick(item, Qt::LeftButton, Qt::NoModifier, item->rect().center());
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no menu entry ") + text));
}

QStringList pageCalls(VideoChatDialog *dialog)
{
    return dialog->rootItem()->property("calls").toStringList();
}

void notifyPage(VideoChatDialog *dialog, const QString &word)
{
    QVERIFY(QMetaObject::invokeMethod(dialog->rootItem(), "notifyQt", Q_ARG(QString, word)));
}

// The property is set before the word is sent, so code that reacts to the word already finds the
// page marked as loaded.
void loadPage(VideoChatDialog *dialog)
{
    dialog->rootItem()->setProperty("pageLoaded", true);
    notifyPage(dialog, QStringLiteral("loadSucceeded"));
}

} // namespace

// Lets a list of answers be a column of test data, as contactListLogsInFirst needs it.
Q_DECLARE_METATYPE(QList<Answer>)

class TestAccountUserInterface : public QObject
{
    Q_OBJECT

private:
    // Both fakes live for the whole run and are reset before each test. The members from m_host to
    // m_dan belong to a single test: init or a helper makes them and cleanup destroys them in a
    // fixed order.
    std::unique_ptr<FakeAccountServer> m_fake;
    std::unique_ptr<FakeRelay> m_relay;
    std::unique_ptr<QMainWindow> m_host;
    // The notice tests compare closeAtMs() with Clock::nowMs() to the millisecond, which leaves no
    // room for time passing between the two readings.
    std::unique_ptr<ManualClock> m_clock;
    // Holds back the delayed actions of the dialogs: delaysOf() tells which delays a dialog asked
    // for, and fire() runs them without the wait.
    std::unique_ptr<CallTests::Timers> m_timers;
    std::unique_ptr<PeerBoard> m_dan;
    // Answers for the coming modal dialogs, used up from the front. A test has to queue them in
    // the order the dialogs will open.
    QList<Answer> m_answers;
    // Class names of the modal dialogs asked for since init, in order. The log-in made by logIn()
    // is among them, which is why many expected lists begin with "LoginDialog".
    QStringList m_asked;
    QTemporaryDir m_dir;

    AccountManager *manager() { return AccountManager::instance(); }
    AccountUserInterface *ui() { return AccountUserInterface::instance(); }
    // Looks the contact up anew on each call, and needs a logged-in account. Fetching the contacts
    // replaces their records, so a pointer kept from an earlier call may be out of date while the
    // id still finds the person.
    AccountPtr contact(qint64 id) { return manager()->currentAccount()->contactById(id); }

    // Logged in through the log-in dialog of the menu, with the contacts known
    // (the log-in asks for them) and the relay line started.
    bool logIn(const QString &email = annaEmail, const QString &password = annaPassword)
    {
        // Both spies exist before the dialog is opened, because the contact list is asked for by
        // the log-in itself and can arrive before the wait for it begins.
        QSignalSpy listed(manager(), &AccountManager::listContactsSuccess);
        QSignalSpy success(manager(), &AccountManager::loginSuccess);
        // The answer goes to the end of the queue, so the queue has to be empty here. A leftover
        // answer would be used on the log-in dialog instead.
        m_answers << logInAs(email, password);
        ui()->showLoginDialog();
        if (!success.wait(15000))
            return false;
        // The contacts may have come during the wait for the log-in, so the count is checked
        // before waiting. The relay line is the last thing waited for; without it the call words
        // of the tests could not be sent.
        return (listed.count() > 0 || listed.wait(15000))
               && QTest::qWaitFor([&] { return manager()->isSignalingStarted(); }, 15000);
    }

    // Dan's board on the relay, started.
    bool danOnline()
    {
        // A second call within a test replaces the board: the new one is constructed before the
        // old one is destroyed. aLogOutForgetsTheCalls does this, as ringFromDan() calls
        // danOnline() again.
        m_dan = std::make_unique<PeerBoard>(m_relay->port(), danId);
        return QTest::qWaitFor([&] { return m_dan->started(); }, 15000);
    }

    // Waits until the relay has received `text` from the board under test.
    bool relayReceived(const QString &text, int count = 1)
    {
        // Counts whole lines equal to the text over everything logged for the connection, not only
        // new ones. A word that was sent earlier satisfies the wait at once, so waiting for a
        // repeat needs a higher count.
        return QTest::qWaitFor([&] { return sentByBoard().count(text) >= count; }, 15000);
    }

    // Gives the lines the relay received from the board under test, without their connection
    // prefix. It needs the board's connection to be open: after a drop the lookup finds no
    // connection and the list is empty, even though the relay logged lines before.
    QStringList sentByBoard()
    {
        const QMap<int, qint64> clients = m_relay->clients();
        // Anna's connection is preferred, then Ben's, and -1 matches no line. While both are
        // connected Ben's words stay unseen, so a test that changes the user must first wait until
        // Anna has left the relay.
        const int conn = clients.key(annaId, clients.key(benId, -1));
        QStringList out;
        for (const QString &line : m_relay->lines()) {
            // A logged line is the connection number, a colon with a space, and the word. "3:
            // call_accept 5" gives connection 3 and "call_accept 5"; the second section runs to
            // the end of the line, so a further colon in the text is kept.
            if (line.section(QStringLiteral(": "), 0, 0).toInt() == conn)
                out << line.section(QStringLiteral(": "), 1);
        }
        return out;
    }

    // Speaks for the relay to the board under test, then waits until the
    // board's answer to "id" shows that the words were handled.
    bool relaySays(const QString &lines)
    {
        const qint64 me = manager()->currentAccount()->id;
        const QString answer = QStringLiteral("id %1").arg(me);
        // The board may have answered "id 7" before, for instance when it connected. With one such
        // line already logged the wait below asks for two, so an old answer is not taken for the
        // new one.
        const int before = sentByBoard().count(answer);
        // The question goes last in the same message. The words are handled in order, so the
        // answer to it can only follow the handling of everything before it.
        if (!m_relay->send(me, lines + QStringLiteral("\nid\n")))
            return false;
        return relayReceived(answer, before + 1);
    }

    // Finds the notices as children of the main window, whether visible or not. The host is new
    // for each test, so none are left from an earlier one.
    QList<Notification *> shownNotices() { return m_host->findChildren<Notification *>(); }

    // The connections the relay has open, each with the id it claimed and
    // what the relay logged of it.
    QString relayConnections()
    {
        const QMap<int, qint64> clients = m_relay->clients();
        const QJsonArray log = m_relay->log();
        // The owners are keyed by the connection number written as text, hence the conversion of
        // the key further down.
        const QJsonObject owners = m_relay->command({{"cmd", "owners"}}).toObject();
        QStringList out;
        for (auto it = clients.begin(); it != clients.end(); ++it) {
            QStringList events;
            for (const QJsonValue &event : log) {
                const QJsonArray e = event.toArray();
                // The second element of a logged event is the number of its connection. The events
                // of other connections are left out of the report.
                if (e.at(1).toInt() == it.key())
                    events << QString::fromUtf8(QJsonDocument(e).toJson(QJsonDocument::Compact));
            }
            // The last call fills two places at once, in the order of their numbers: the events go
            // to %3 and the owner to %4, although %4 stands first in the text. Filling both in one
            // pass also keeps a percent sign in the logged events from being read as a place to
            // fill.
            out << QStringLiteral("connection %1 (id %2, held by %4): %3")
                       .arg(it.key())
                       .arg(it.value())
                       .arg(events.join(QLatin1Char(' ')), owners.value(QString::number(it.key())).toString());
        }
        return QStringLiteral("the relay still has open: ") + out.join(QStringLiteral("; "));
    }

    // An incoming call from Dan, its window open.
    IncomingCallDialog *ringFromDan()
    {
        if (!danOnline())
            return nullptr;
        // The caller names the person called, and the relay turns this round for the receiver: Dan
        // says "call_request 7" and Anna's board hears "call_from 5".
        m_dan->say(QStringLiteral("call_request %1").arg(annaId));
        // The result of the wait is not used. If the window never opens the lookup below returns
        // null, and the tests check for that.
        QTest::qWaitFor([&] { return ui()->incomingCallDialog(contact(danId)) != nullptr; }, 15000);
        return ui()->incomingCallDialog(contact(danId));
    }

    // Anna calls Dan from the contact list's flow; the calling window open.
    OutgoingCallDialog *callDan()
    {
        if (!danOnline())
            return nullptr;
        // The slot is called by name through the meta-object. The window does not open at once but
        // when the relay confirms with "call_requested", as relaySays() shows for Eli elsewhere,
        // so a wait follows.
        QMetaObject::invokeMethod(ui(), "initiateCall", Q_ARG(AccountPtr, contact(danId)));
        QTest::qWaitFor([&] { return ui()->outgoingCallDialog(contact(danId)) != nullptr; }, 15000);
        return ui()->outgoingCallDialog(contact(danId));
    }

    // Carries out pending deleteLater() calls now. Without it a closed window could still exist
    // when a test checks that its QPointer has become null.
    void settleDeletions() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

private slots:
    void initTestCase()
    {
        KL_REQUIRE_PEER(PeerCheck::programExists(PeerCheck::python3()), "Debian's python3 for the fakes");
        QVERIFY(m_dir.isValid());
        m_fake = std::make_unique<FakeAccountServer>();
        m_relay = std::make_unique<FakeRelay>();
        QVERIFY2(m_fake->running(), "the fake account service did not start");
        QVERIFY2(m_relay->running(), "the fake relay did not start");
        VideoChatPage::setItemUrl(
            QUrl::fromLocalFile(TestFolders::source(QStringLiteral("fixtures/StandInVideoChat.qml"))));
        // A loopback address, so the chat page points at nothing outside this machine. Whether the
        // page counts as loaded is decided by loadPage().
        VideoChatPage::setPageUrl(QUrl(QStringLiteral("http://127.0.0.1:9/ChatDisplay.html")));
        // Takes the place of the modal loop: the dialog is noted and answered on the spot. With no
        // answer left it is rejected, so an unexpected dialog does not block the run but shows up
        // in m_asked. The answer leaves the queue before it runs, so a dialog opened from within
        // it gets the next one.
        ModalDialogs::setRunner([this](QDialog *dialog) {
            m_asked << QString::fromLatin1(dialog->metaObject()->className());
            if (m_answers.isEmpty())
                return int(QDialog::Rejected);
            return m_answers.takeFirst()(dialog);
        });
    }

    void cleanupTestCase()
    {
        // The runner holds a pointer to this object, so it is taken out before the object goes.
        ModalDialogs::setRunner({});
        m_relay.reset();
        m_fake.reset();
    }

    void init()
    {
        // The defaults come back first; the addresses of the fakes set below would be lost if the
        // order were turned round.
        restoreDefaultSettings();
        m_fake->reset();
        m_fake->control(users());
        m_relay->reset();
        setAccountApiBaseUrl(m_fake->baseUrl());
        setSignalingHost(QStringLiteral("127.0.0.1"));
        setSignalingPort(m_relay->port());
        // The clock and the timers are in place before the main window and the dialogs, so that
        // whatever starts a delay later in the test meets them.
        m_clock = std::make_unique<ManualClock>();
        m_timers = std::make_unique<CallTests::Timers>();
        m_host = std::make_unique<QMainWindow>();
        m_host->setGeometry(100, 50, 1600, 1000);
        m_host->show();
        ui()->setHostWindow(m_host.get());
        // Answers that an earlier test left unused would otherwise be given to the first dialogs
        // of this one.
        m_answers.clear();
        m_asked.clear();
    }

    void cleanup()
    {
        // The program's end: every window goes and the account logs out,
        // closing the board's relay line at once.
        ui()->logout();
        // First the delayed closings are run, which ask for the deletion of their windows, then
        // the deletions are carried out. The other way round those windows would still be pending.
        m_timers->fire();
        settleDeletions();
        // Dialogs without a parent are not removed with the main window, so the remaining ones are
        // deleted by hand. Other top-level widgets, such as the host, are left alone here.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (dynamic_cast<Dialog *>(widget))
                delete widget;
        }
        // Dan's connection has to end as well before the wait below, which asks for a relay with
        // no connections at all.
        m_dan.reset();
        m_host.reset();
        m_timers.reset();
        m_clock.reset();
        // Checked without a wait: the log-out must close the socket at once and not leave it to a
        // later turn of the event loop.
        QCOMPARE(manager()->signalingState(), QAbstractSocket::UnconnectedState);
        // What the relay had open the last time it still had something open,
        // read in the same wait (a report read after it may find it gone).
        QString open;
        const bool closed = QTest::qWaitFor(
            [&] {
                if (m_relay->clients().isEmpty())
                    return true;
                // Overwritten on each round that still finds a connection, so after a timeout it
                // holds the latest report.
                open = relayConnections();
                return false;
            },
            15000);
        QVERIFY2(closed, qPrintable(open + QStringLiteral("; the board's relay socket: %1; this test: pid %2")
                                           .arg(QLatin1String(QMetaEnum::fromType<QAbstractSocket::SocketState>().valueToKey(
                                               manager()->signalingState())))
                                           .arg(QCoreApplication::applicationPid())));
    }

    // ---- the menu

    void menuEntries_data()
    {
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<QStringList>("texts");
        // These four entries are the same in both rows; only the first entry changes with the
        // log-in state.
        const QStringList rest{"Upload avatar", "Send contact request", "Contact list", "Register account"};
        QTest::newRow("logged out") << false << (QStringList{"Log in"} + rest);
        QTest::newRow("logged in") << true << (QStringList{"Log out"} + rest);
    }

    void menuEntries()
    {
        QFETCH(bool, loggedIn);
        if (loggedIn)
            QVERIFY(logIn());
        // Deleted at the end of the test, before the main window that is its parent, so it is not
        // deleted twice.
        std::unique_ptr<Menu> menu(ui()->createMenu(m_host.get()));
        QTEST(menuTexts(menu.get()), "texts");
    }

    void menuLogInOpensTheLogInDialog()
    {
        Menu *menu = ui()->createMenu(m_host.get());
        menu->show();
        QSignalSpy success(manager(), &AccountManager::loginSuccess);
        m_answers << logInAs(annaEmail, annaPassword);
        tapItem(menu, QStringLiteral("Log in"));
        // No wait is needed: the tap opens the dialog and the runner answers it before tapItem()
        // returns. Only the service's reply takes an event loop.
        QCOMPARE(m_asked, QStringList{"LoginDialog"});
        QVERIFY(success.wait(15000));
        QCOMPARE(manager()->currentAccount()->id, annaId);
    }

    void aLogOutClosesTheChatAndTheCallWindows_data()
    {
        QTest::addColumn<bool>("fromMenu");
        QTest::newRow("Log out from the menu") << true;
        QTest::newRow("the program's end") << false;
    }

    // Sets up all the windows a log-out has to deal with, namely the list, a ringing call, a
    // calling window and a loaded chat, and checks first what happens at once and then what the
    // delayed deletion does.
    void aLogOutClosesTheChatAndTheCallWindows()
    {
        QFETCH(bool, fromMenu);
        QVERIFY(logIn());
        ui()->showContactList();
        QPointer<ContactListDialog> list = ui()->contactListDialog();
        QVERIFY(list);
        QPointer<IncomingCallDialog> ringing = ringFromDan();
        QVERIFY(ringing);
        // Speaks the relay's confirmation of a call to Eli. This opens the calling window without
        // Eli having a board on the relay.
        QVERIFY(relaySays(QStringLiteral("call_requested 6")));
        QPointer<OutgoingCallDialog> calling = ui()->outgoingCallDialog(contact(eliId));
        QVERIFY(calling && calling->isVisible());
        ui()->openChatWindow();
        QPointer<VideoChatDialog> chat = ui()->videoChatDialog();
        QVERIFY(chat);
        loadPage(chat);
        QCOMPARE(pageCalls(chat), QStringList{"chatLogin('7')"});

        if (fromMenu) {
            Menu *menu = ui()->createMenu(m_host.get());
            menu->show();
            tapItem(menu, QStringLiteral("Log out"));
        } else {
            // The direct call is the path of the program's end; the menu entry leads through the
            // user's log-out, after which the contact list stays open.
            ui()->logout();
        }
        QVERIFY(!manager()->isLoggedIn());
        // The page has left the peer service and the window is closed.
        QVERIFY(!ui()->videoChatDialog());
        // The interface has already forgotten the window while the object is still there. It is
        // only hidden, so that the page lives long enough to carry out its log-out.
        QVERIFY(chat && !chat->isVisible());
        QCOMPARE(pageCalls(chat), (QStringList{"chatLogin('7')", "chatLogout()"}));
        QVERIFY(!chat->isMediaAllowed());
        // Exactly one delay is asked for, the one that deletes the window.
        QCOMPARE(m_timers->delaysOf(chat), QList<int>{VideoChatDialog::deleteDelayMs});
        // The ringing and calling windows are closed: nobody answers or
        // cancels the previous user's calls with them.
        QVERIFY(ringing && !ringing->isVisible());
        QVERIFY(calling && !calling->isVisible());
        QVERIFY(ui()->openDialogs().isEmpty() || ui()->openDialogs() == QList<QWidget *>{list.data()});
        // The deletion of the chat waits in the held-back timer. Firing it and then settling the
        // deletions makes all three pointers null.
        m_timers->fire();
        settleDeletions();
        QVERIFY(!chat);
        QVERIFY(!ringing);
        QVERIFY(!calling);
        if (!fromMenu)
            return;
        // The contact list stays and shows its form.
        QVERIFY(list && list->isVisible());
        QVERIFY(list->contactsView()->isHidden());
        QVERIFY(!list->findChild<QPushButton *>(QStringLiteral("loginBtn"))->isHidden());
    }

    // ---- log-in on demand

    void contactListLogsInFirst_data()
    {
        // The number 3 is the waiting request for the contact list and 0 means that nothing waits.
        // A cancelled log-in drops the request, while a refused log-in or a detour to the sign-up
        // keeps it for the next successful log-in.
        QTest::addColumn<QList<Answer>>("answers");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<int>("pendingAfter");
        QTest::newRow("logged in, list opens")
            << QList<Answer>{logInAs(annaEmail, annaPassword)} << QStringList{"LoginDialog"} << true << 0;
        QTest::newRow("cancelled: nothing") << QList<Answer>{cancel()} << QStringList{"LoginDialog"} << false << 0;
        QTest::newRow("refused: the action waits")
            << QList<Answer>{logInAs(annaEmail, QStringLiteral("wrong"))} << QStringList{"LoginDialog"} << false << 3;
        // Two dialogs are answered here: the sign-up button closes the first, and the registration
        // that follows is cancelled.
        QTest::newRow("sign-up chosen: the action waits")
            << QList<Answer>{chooseSignUp(), cancel()} << QStringList{"LoginDialog", "RegisterDialog"} << false << 3;
    }

    void contactListLogsInFirst()
    {
        QFETCH(QList<Answer>, answers);
        QFETCH(bool, opens);
        QSignalSpy success(manager(), &AccountManager::loginSuccess);
        QSignalSpy failed(manager(), &AccountManager::requestFailed);
        m_answers = answers;
        ui()->showContactList();
        // The dialogs have been answered by the time showContactList() returns, so the list of
        // their names can be compared directly.
        QTEST(m_asked, "asked");
        if (opens) {
            QVERIFY(success.wait(15000));
            QVERIFY(ui()->contactListDialog());
            QVERIFY(ui()->contactListDialog()->isVisible());
        } else {
            // Only this row sends a log-in that the service turns down, so only here is there a
            // reply to wait for. In the other two nothing was sent.
            if (QTest::currentDataTag() == QLatin1String("refused: the action waits"))
                QVERIFY(failed.wait(15000));
            QVERIFY(!ui()->contactListDialog());
        }
        QTEST(ui()->pendingAction(), "pendingAfter");
        if (opens)
            return;

        // A later log-in opens the list only when the action still waits.
        const bool waits = ui()->pendingAction() == 3;
        QVERIFY(logIn());
        QCOMPARE(ui()->contactListDialog() != nullptr, waits);
        QCOMPARE(ui()->pendingAction(), 0);
    }

    void avatarUpload_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("choose");
        QTest::addColumn<bool>("sent");
        QTest::newRow("browser cancelled") << "a.png" << false << false;
        // The name ends in .png but the content is text, so the refusal must come from reading the
        // file and not from its name.
        QTest::newRow("a text file") << "notes.png" << true << false;
        QTest::newRow("a picture") << "a.png" << true << true;
    }

    void avatarUpload()
    {
        QFETCH(QString, file);
        QFETCH(bool, choose);
        QVERIFY(logIn());
        const QString path = m_dir.filePath(file);
        if (file == QLatin1String("notes.png")) {
            QFile text(path);
            QVERIFY(text.open(QIODevice::WriteOnly));
            text.write("not a picture\n");
        } else {
            QImage image(40, 30, QImage::Format_ARGB32);
            image.fill(Qt::red);
            QVERIFY(image.save(path));
        }
        QStringList filters;
        // The answer refers to local variables. That holds because uploadAvatar() below runs it
        // before it returns.
        m_answers << [&](QDialog *dialog) {
            auto *browser = qobject_cast<FileBrowser *>(dialog);
            filters = browser->nameFilters();
            if (!choose)
                return int(QDialog::Rejected);
            // Types the path and clicks the load button, then passes on the browser's own result
            // instead of assuming that it was accepted.
            browser->form()->fileNameBox->setText(path);
            browser->form()->loadBtn->click();
            return browser->result();
        };
        QSignalSpy uploaded(manager(), &AccountManager::uploadProfileImageSuccess);
        ui()->uploadAvatar();
        QCOMPARE(m_asked, (QStringList{"LoginDialog", "FileBrowser"}));
        QVERIFY(filters.contains(QStringLiteral("*.png")));
        QVERIFY(filters.contains(QStringLiteral("*.jpg")));
        QFETCH(bool, sent);
        if (!sent) {
            // A request would be a reply of the manager's network access by now.
            for (QNetworkReply *reply : manager()->networkManager()->findChildren<QNetworkReply *>())
                QVERIFY(!reply->url().path().endsWith(QLatin1String("/accounts/profile/")));
            // The local reply check comes first because an empty spy alone would also be found
            // while an upload is still under way.
            QVERIFY(uploaded.isEmpty());
            return;
        }
        QVERIFY(uploaded.wait(15000));
        QJsonObject upload;
        // The loop does not stop at a match, so the latest request to this path is kept.
        for (const QJsonValue &entry : m_fake->log()) {
            if (entry.toObject().value("path").toString() == QLatin1String("/accounts/profile/"))
                upload = entry.toObject();
        }
        const QJsonArray parts = upload.value("parts").toArray();
        QCOMPARE(parts.size(), 1);
        QCOMPARE(parts.first().toObject().value("name").toString(), QStringLiteral("profile_image"));
        // The body is decoded as PNG and must have the 40 by 30 pixels of the picture made above,
        // so the upload neither changes the format nor scales this picture.
        const QImage received = QImage::fromData(
            QByteArray::fromBase64(parts.first().toObject().value("body_base64").toString().toLatin1()), "PNG");
        QCOMPARE(received.size(), QSize(40, 30));
        QTRY_VERIFY(!shownNotices().isEmpty());
        QCOMPARE(shownNotices().last()->text(), QStringLiteral("Profile image uploaded"));
    }

    // The typed text has blanks at both ends and capitals, and must reach the service unchanged:
    // neither trimmed nor turned to lower case.
    void contactRequestSendsTheTypedText()
    {
        QVERIFY(logIn());
        m_answers << [](QDialog *dialog) {
            auto *enter = qobject_cast<EnterNameDialog *>(dialog);
            enter->nameBox()->setText(QStringLiteral(" Dan@School.test "));
            return int(QDialog::Accepted);
        };
        ui()->sendContactRequest();
        QCOMPARE(m_asked, (QStringList{"LoginDialog", "EnterNameDialog"}));
        QJsonArray form;
        // The function is called on the spot and evaluated again on each round of the wait, so it
        // reads a fresh log until the request appears and leaves its form in the variable outside.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const QJsonValue &entry : m_fake->log()) {
                    const QJsonObject e = entry.toObject();
                    // The method is checked too, so that a mere reading of this path is not taken
                    // for the request that was sent.
                    if (e.value("path").toString() == QLatin1String("/contacts/requests/")
                        && e.value("method").toString() == QLatin1String("POST"))
                        form = e.value("form").toArray();
                }
                return !form.isEmpty();
            }(),
            15000);
        // A list of one pair (an array braced alone in braces, without QJsonValue,
        // is a copy of itself for Clang, an element for GCC).
        QCOMPARE(form, (QJsonArray{QJsonValue(QJsonArray{"email", " Dan@School.test "})}));
    }

    // ---- notices

    void notices_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("logged in: plain, 2000 ms; a missing avatar untold") << false;
        QTest::newRow("refused: the service's text, error look, 4000 ms") << true;
    }

    // Checks the text, the look and the closing time of a notice for a good and a refused log-in.
    // In the good case it also waits for a failure that must stay untold.
    void notices()
    {
        QFETCH(bool, refused);
        QString text = QStringLiteral("Logged in as Anna Berg");
        if (refused) {
            QSignalSpy failed(manager(), &AccountManager::requestFailed);
            m_answers << logInAs(annaEmail, QStringLiteral("wrong"));
            // The failure is also written to the log.
            QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^account: .+")));
            ui()->showLoginDialog();
            QVERIFY(failed.wait(15000));
            // The second argument of the signal is the text for the user. The notice must show
            // this same text, so the test does not repeat the wording of the service.
            text = failed.first().at(1).toString();
            QVERIFY(!text.isEmpty());
        } else {
            // Anna has no avatar: its download fails, and only the log-in is told.
            QSignalSpy failed(manager(), &AccountManager::requestFailed);
            QVERIFY(logIn());
            // The count of notices means something only after the avatar download has failed.
            // Checked earlier, it would pass even if that failure were shown.
            QTRY_VERIFY_WITH_TIMEOUT(!failed.isEmpty(), 15000);
            QCOMPARE(failed.first().at(0).value<AccountRequestType>(), AccountRequestType::ProfileImageRequest);
            QCOMPARE(shownNotices().size(), 1);
        }
        QTRY_VERIFY(!shownNotices().isEmpty());
        Notification *notice = shownNotices().first();
        QCOMPARE(notice->text(), text);
        QCOMPARE(notice->isError(), refused);
        // The closing time less the present time is the full display time, with the longer value
        // for an error.
        QCOMPARE(notice->closeAtMs() - Clock::nowMs(),
                 qint64(refused ? AccountUserInterface::errorNoticeMs : AccountUserInterface::noticeMs));
    }

    void signUpShowsTheActivationMessage()
    {
        QString title, text;
        // Three answers for three dialogs. The last one is used only once the service has accepted
        // the registration, during the wait for signupSuccess.
        m_answers << chooseSignUp();
        m_answers << [](QDialog *dialog) {
            const QList<std::pair<const char *, const char *>> boxes{{"firstNameBox", "Mira"},
                                                                      {"lastNameBox", "Holt"},
                                                                      {"emailAddressBox", "mira@school.test"},
                                                                      {"passwordBox", "swallow-99"},
                                                                      {"confirmPassBox", "swallow-99"}};
            for (const auto &box : boxes)
                dialog->findChild<QLineEdit *>(QLatin1String(box.first))->setText(QLatin1String(box.second));
            // Goes through the dialog's accept() and reads the result afterwards, so the dialog
            // itself has the say on whether the input is taken.
            dialog->accept();
            return dialog->result();
        };
        m_answers << [&](QDialog *dialog) {
            title = dialog->windowTitle();
            text = dialog->findChild<QLabel *>(QStringLiteral("messageLbl"))->text();
            return int(QDialog::Accepted);
        };
        QSignalSpy signedUp(manager(), &AccountManager::signupSuccess);
        ui()->showLoginDialog();
        QVERIFY(signedUp.wait(15000));
        QCOMPARE(m_asked, (QStringList{"LoginDialog", "RegisterDialog", "MessageBox"}));
        QCOMPARE(title, QStringLiteral("Account request received"));
        QCOMPARE(text, QStringLiteral("You must confirm the activation e-mail before being able to log in."));
    }

    // ---- caller

    void callerRingsOnceAndAddsTheCalleeWhenBothAreReady_data()
    {
        // The two rows let the caller's page and the callee become ready in either order. The call
        // must end up the same.
        QTest::addColumn<bool>("pageFirst");
        QTest::newRow("page connected before the accept") << true;
        QTest::newRow("page connects after call_ready") << false;
    }

    // Adding the callee to the chat takes two things: the caller's page is connected and the
    // callee has said "call_ready". The readiness entry collects both, and whichever comes second
    // triggers addToChat and removes the entry.
    void callerRingsOnceAndAddsTheCalleeWhenBothAreReady()
    {
        QFETCH(bool, pageFirst);
        QVERIFY(logIn());
        QPointer<VideoChatDialog> chat;
        if (pageFirst) {
            // A chat already running.
            ui()->openChatWindow();
            chat = ui()->videoChatDialog();
            loadPage(chat);
            notifyPage(chat, QStringLiteral("peerjs_connected"));
        }
        QPointer<OutgoingCallDialog> calling = callDan();
        QVERIFY(calling);
        QVERIFY(calling->isVisible());
        QVERIFY(relayReceived(QStringLiteral("call_request 5")));
        // Filtering keeps the lines that contain the word, so the comparison also proves that
        // Dan's board was rung exactly once.
        QTRY_COMPARE(m_dan->lines.filter(QStringLiteral("call_from")), QStringList{"call_from 7"});
        // A second call_requested adds no window and no entry.
        QVERIFY(relaySays(QStringLiteral("call_requested 5")));
        // The windows are counted among the top-level widgets. A lookup by contact returns a
        // single window and would not show a duplicate.
        int windows = 0;
        for (QWidget *widget : QApplication::topLevelWidgets())
            windows += qobject_cast<OutgoingCallDialog *>(widget) ? 1 : 0;
        QCOMPARE(windows, 1);
        QCOMPARE(ui()->callReadiness().size(), 1);

        // Dan accepts: the chat window is open, its camera allowed.
        m_dan->say(QStringLiteral("call_accept 7"));
        // The accept opens the chat window when none is there yet and allows camera and microphone
        // in it, so both conditions are waited for together.
        QTRY_VERIFY_WITH_TIMEOUT(ui()->videoChatDialog() && ui()->videoChatDialog()->isMediaAllowed(), 15000);
        if (!pageFirst) {
            chat = ui()->videoChatDialog();
            loadPage(chat);
        }
        // When the chat was already running it must be the same window, not a second one.
        QCOMPARE(ui()->videoChatDialog(), chat.data());
        // A page that was connected before the accept counts as ready straight away; a page that
        // has only been loaded does not.
        QCOMPARE(ui()->callReadiness().value(danId).chatReady, pageFirst);
        QCOMPARE(pageCalls(chat), QStringList{"chatLogin('7')"});

        // Dan's page is ready: the calling window goes.
        m_dan->say(QStringLiteral("call_ready 7"));
        QTRY_VERIFY_WITH_TIMEOUT(!ui()->outgoingCallDialog(contact(danId)), 15000);
        settleDeletions();
        QVERIFY(!calling);
        if (!pageFirst) {
            // Dan is ready but the caller's page has not connected, so he must not be added yet.
            // The entry remembers his word until the page reports.
            QCOMPARE(pageCalls(chat), QStringList{"chatLogin('7')"});
            QVERIFY(ui()->callReadiness().value(danId).calleeReady);
            notifyPage(chat, QStringLiteral("peerjs_connected"));
        }
        // The page logs in as the caller, 7, and is then given the callee, 5. The log-in must not
        // be repeated.
        QCOMPARE(pageCalls(chat), (QStringList{"chatLogin('7')", "addToChat('5')"}));
        QVERIFY(ui()->callReadiness().isEmpty());
    }

    // After a decline the interface forgets the call at once, but the window stays open for a
    // while to show the reason. The lookup by contact and the window's own life therefore have to
    // be checked apart.
    void callerSeesTheDecline()
    {
        QVERIFY(logIn());
        QPointer<OutgoingCallDialog> calling = callDan();
        QVERIFY(calling);
        m_dan->say(QStringLiteral("call_decline 7"));
        QTRY_VERIFY_WITH_TIMEOUT(!ui()->outgoingCallDialog(contact(danId)), 15000);
        QVERIFY(ui()->callReadiness().isEmpty());
        QVERIFY(calling && calling->isVisible());
        QCOMPARE(calling->form()->callingLbl->text(), QStringLiteral("Dan Moss is unable to take your call at the moment"));
        // There is no call left to cancel, so the button is off while the notice shows.
        QVERIFY(!calling->form()->cancelBtn->isEnabled());
        QCOMPARE(m_timers->delaysOf(calling), QList<int>{OutgoingCallDialog::declinedNoticeMs});
        // Runs the delay that closes the declined window, in place of waiting for it.
        m_timers->fire();
        settleDeletions();
        QVERIFY(!calling);
        QVERIFY(!ui()->videoChatDialog());
    }

    // The word names Dan for the relay and arrives at his board with Anna's id: "call_cancel 5"
    // becomes "call_canceled 7".
    void callerCancels()
    {
        QVERIFY(logIn());
        QPointer<OutgoingCallDialog> calling = callDan();
        QVERIFY(calling);
        QSignalSpy canceled(calling.data(), &OutgoingCallDialog::callCanceled);
        calling->form()->cancelBtn->click();
        QCOMPARE(canceled.count(), 1);
        QVERIFY(relayReceived(QStringLiteral("call_cancel 5")));
        QTRY_VERIFY(m_dan->lines.contains(QStringLiteral("call_canceled 7")));
        settleDeletions();
        QVERIFY(!calling);
        QVERIFY(!ui()->outgoingCallDialog(contact(danId)));
    }

    // Dan says he is ready without having accepted, so there is no chat he could be added to. The
    // word must be passed over: the window stays and the entry is not marked.
    void callReadyWithoutChatWindowKeepsTheCallingWindow()
    {
        QVERIFY(logIn());
        QPointer<OutgoingCallDialog> calling = callDan();
        QVERIFY(calling);
        m_dan->say(QStringLiteral("call_ready 7"));
        QVERIFY(relaySays(QString()));
        QVERIFY(calling && calling->isVisible());
        QCOMPARE(ui()->outgoingCallDialog(contact(danId)), calling.data());
        QVERIFY(!ui()->callReadiness().value(danId).calleeReady);
    }

    // An accept with no call before it must not open the chat, since the chat window of an
    // accepted call also allows the camera.
    void unaskedAcceptOpensNoChat()
    {
        QVERIFY(logIn());
        QVERIFY(danOnline());
        m_dan->say(QStringLiteral("call_accept 7"));
        QVERIFY(relaySays(QString()));
        QVERIFY(!ui()->videoChatDialog());
    }

    // ---- callee

    void calleeRingsOnce()
    {
        QVERIFY(logIn());
        QPointer<IncomingCallDialog> ringing = ringFromDan();
        QVERIFY(ringing);
        QVERIFY(ringing->isVisible());
        QCOMPARE(ringing->form()->callFromLbl->text(), QStringLiteral("Incoming call from Dan Moss"));
        // A second ring from the same caller while the first window is open. It must not open
        // another one.
        QVERIFY(relaySays(QStringLiteral("call_from 5")));
        int windows = 0;
        for (QWidget *widget : QApplication::topLevelWidgets())
            windows += qobject_cast<IncomingCallDialog *>(widget) ? 1 : 0;
        QCOMPARE(windows, 1);
    }

    void calleeAccepts_data()
    {
        QTest::addColumn<bool>("pageFirst");
        // With a connected page the "call_ready" can follow the accept directly; otherwise it has
        // to wait for the page.
        QTest::newRow("page connected") << true;
        QTest::newRow("page connects later") << false;
    }

    // Accepting sends "call_accept" and opens the chat at once, but "call_ready" may go out only
    // when the page can be reached by the caller. Until then Dan's id waits in pendingCallReady().
    void calleeAccepts()
    {
        QFETCH(bool, pageFirst);
        QVERIFY(logIn());
        if (pageFirst) {
            ui()->openChatWindow();
            loadPage(ui()->videoChatDialog());
            notifyPage(ui()->videoChatDialog(), QStringLiteral("peerjs_connected"));
        }
        QPointer<IncomingCallDialog> ringing = ringFromDan();
        QVERIFY(ringing);
        QSignalSpy declined(ringing.data(), &IncomingCallDialog::callDeclined);
        ringing->form()->acceptBtn->click();
        // Accepting also closes the ringing window, and closing it by its button counts as a
        // decline. This makes sure the two are kept apart.
        QCOMPARE(declined.count(), 0);
        QVERIFY(relayReceived(QStringLiteral("call_accept 5")));
        QPointer<VideoChatDialog> chat = ui()->videoChatDialog();
        QVERIFY(chat);
        QVERIFY(chat->isMediaAllowed());
        if (pageFirst) {
            QVERIFY(relayReceived(QStringLiteral("call_ready 5")));
            QVERIFY(ui()->pendingCallReady().isEmpty());
        } else {
            QCOMPARE(ui()->pendingCallReady(), QList<qint64>{danId});
            QVERIFY(!sentByBoard().contains(QStringLiteral("call_ready 5")));
            loadPage(chat);
            notifyPage(chat, QStringLiteral("peerjs_connected"));
            QVERIFY(relayReceived(QStringLiteral("call_ready 5")));
            QVERIFY(ui()->pendingCallReady().isEmpty());
            // The page reports its connection once more, as after a reconnect. Dan is no longer in
            // the pending list, so no second "call_ready" may follow.
            notifyPage(chat, QStringLiteral("peerjs_connected"));
        }
        // One round trip, so that a word the board sent before its answer is in the relay's log
        // when the count is taken.
        QVERIFY(relaySays(QString()));
        QCOMPARE(sentByBoard().count(QStringLiteral("call_ready 5")), 1);
        QTRY_VERIFY(m_dan->lines.contains(QStringLiteral("call_ready 7")));
        settleDeletions();
        QVERIFY(!ringing);
    }

    void calleeDeclines_data()
    {
        QTest::addColumn<bool>("closeButton");
        QTest::newRow("Decline") << false;
        QTest::newRow("close button") << true;
    }

    // Closing the window by its button has to tell the caller the same as the Decline button, or
    // his board would go on calling.
    void calleeDeclines()
    {
        QFETCH(bool, closeButton);
        QVERIFY(logIn());
        QPointer<IncomingCallDialog> ringing = ringFromDan();
        QVERIFY(ringing);
        QSignalSpy accepted(ringing.data(), &IncomingCallDialog::callAccepted);
        if (closeButton)
            ringing->closeClicked();
        else
            ringing->form()->declineBtn->click();
        QCOMPARE(accepted.count(), 0);
        QVERIFY(relayReceived(QStringLiteral("call_decline 5")));
        QTRY_VERIFY(m_dan->lines.contains(QStringLiteral("call_declined 7")));
        QVERIFY(!ui()->incomingCallDialog(contact(danId)));
        settleDeletions();
        QVERIFY(!ringing);
        QVERIFY(!ui()->videoChatDialog());
    }

    // When the caller gives up, the board closes the ringing window itself. That must not be
    // mistaken for a user closing it, which would send a decline.
    void callerGivesUp()
    {
        QVERIFY(logIn());
        QPointer<IncomingCallDialog> ringing = ringFromDan();
        QVERIFY(ringing);
        m_dan->say(QStringLiteral("call_cancel 7"));
        QTRY_VERIFY_WITH_TIMEOUT(!ui()->incomingCallDialog(contact(danId)), 15000);
        settleDeletions();
        QVERIFY(!ringing);
        QVERIFY(relaySays(QString()));
        QVERIFY(!sentByBoard().contains(QStringLiteral("call_decline 5")));
    }

    void aRefetchDuringTheSetUpKeepsTheCall_data()
    {
        QTest::addColumn<QString>("step");
        // Each row is a different end of the call set-up that comes after the contacts were
        // fetched again.
        QTest::newRow("Anna calls, Dan accepts") << "accepted";
        QTest::newRow("Anna calls, Dan declines") << "declined";
        QTest::newRow("Dan calls, then gives up") << "canceled";
        QTest::newRow("Dan calls, Anna accepts") << "answered";
    }

    // A call must be followed by the contact's id and not by the record it began with. The test
    // starts a call, has the contacts replaced, and then checks that the later words still find
    // the windows and entries of that call.
    void aRefetchDuringTheSetUpKeepsTheCall()
    {
        QFETCH(QString, step);
        QVERIFY(logIn());
        QPointer<OutgoingCallDialog> calling;
        QPointer<IncomingCallDialog> ringing;
        if (step == QLatin1String("accepted") || step == QLatin1String("declined")) {
            calling = callDan();
            QVERIFY(calling);
            // The ring must have reached Dan before the fetch, so that the call is truly under way
            // when the records change.
            QTRY_VERIFY_WITH_TIMEOUT(m_dan->lines.contains(QStringLiteral("call_from 7")), 15000);
        } else {
            ringing = ringFromDan();
            QVERIFY(ringing);
        }
        // The contacts are fetched again (a contact list window, the chat
        // page's "add someone"): new records of the same people.
        const AccountPtr before = contact(danId);
        QSignalSpy listed(manager(), &AccountManager::listContactsSuccess);
        manager()->listContacts();
        QVERIFY(listed.wait(15000));
        // Confirms that the record was really replaced. With the same object the rest of the test
        // would prove nothing.
        QVERIFY(contact(danId) && contact(danId) != before);

        if (step == QLatin1String("accepted")) {
            m_dan->say(QStringLiteral("call_accept 7"));
            QTRY_VERIFY_WITH_TIMEOUT(ui()->videoChatDialog(), 15000);
            QPointer<VideoChatDialog> chat = ui()->videoChatDialog();
            loadPage(chat);
            notifyPage(chat, QStringLiteral("peerjs_connected"));
            m_dan->say(QStringLiteral("call_ready 7"));
            QTRY_VERIFY_WITH_TIMEOUT(!ui()->outgoingCallDialog(contact(danId)), 15000);
            settleDeletions();
            QVERIFY(!calling);
            // The readiness entry was made with the old record and completed after the fetch; Dan
            // must still be added, and only once.
            QCOMPARE(pageCalls(chat), (QStringList{"chatLogin('7')", "addToChat('5')"}));
            QVERIFY(ui()->callReadiness().isEmpty());
        } else if (step == QLatin1String("declined")) {
            m_dan->say(QStringLiteral("call_decline 7"));
            // Read through the QPointer with a null check, as the expression is evaluated
            // repeatedly and the window might be gone on one of the rounds.
            QTRY_COMPARE_WITH_TIMEOUT(calling ? calling->form()->callingLbl->text() : QString(),
                                      QStringLiteral("Dan Moss is unable to take your call at the moment"), 15000);
            QVERIFY(!ui()->outgoingCallDialog(contact(danId)));
            QVERIFY(ui()->callReadiness().isEmpty());
        } else if (step == QLatin1String("canceled")) {
            m_dan->say(QStringLiteral("call_cancel 7"));
            QTRY_VERIFY_WITH_TIMEOUT(!ui()->incomingCallDialog(contact(danId)), 15000);
            settleDeletions();
            QVERIFY(!ringing);
        } else {
            ringing->form()->acceptBtn->click();
            QVERIFY(relayReceived(QStringLiteral("call_accept 5")));
            QPointer<VideoChatDialog> chat = ui()->videoChatDialog();
            QVERIFY(chat);
            // The waiting "call_ready" was noted after the fetch for a ring that came before it.
            QCOMPARE(ui()->pendingCallReady().size(), 1);
            loadPage(chat);
            notifyPage(chat, QStringLiteral("peerjs_connected"));
            QVERIFY(relayReceived(QStringLiteral("call_ready 5")));
            QTRY_VERIFY_WITH_TIMEOUT(m_dan->lines.contains(QStringLiteral("call_ready 7")), 15000);
        }
    }

    // ---- contacts that change while logged in

    bool noticeShown(const QString &text)
    {
        // Only a notice with the error look counts; the same words in a plain notice do not. The
        // function stands among the slots, but Qt Test does not run it as a test because it takes
        // an argument.
        for (Notification *notice : shownNotices()) {
            if (notice->text() == text && notice->isError())
                return true;
        }
        return false;
    }

    void aContactAcceptedSinceTheLogInIsCalledBothWays()
    {
        QVERIFY(logIn());
        ui()->showContactList();
        QPointer<ContactListDialog> list = ui()->contactListDialog();
        QVERIFY(list);
        // A local object, so its connection closes when the test function ends, before cleanup()
        // waits for the relay to be empty.
        PeerBoard fay(m_relay->port(), fayId);
        QTRY_VERIFY_WITH_TIMEOUT(fay.started(), 15000);
        QVERIFY(!contact(fayId));

        // Anna accepts Fay's request: Fay is a contact, the relay hears it
        // and Fay's presence shows.
        QSignalSpy accepted(manager(), &AccountManager::acceptRequestSuccess);
        manager()->acceptContactRequest(31);
        QVERIFY(accepted.wait(15000));
        QVERIFY(contact(fayId));
        // The whole list is sent again with the new id added, not just the change. The relay needs
        // it to pass on calls and presence between the two.
        QVERIFY(relayReceived(QStringLiteral("contacts 4 5 6 9")));
        QTRY_VERIFY_WITH_TIMEOUT(contact(fayId)->online, 15000);
        const int row = list->contactsModel()->indexWhere([](const AccountPtr &c) { return c->id == fayId; });
        QVERIFY(row >= 0);
        // The window's model must hold the very same record as the account, so a change of
        // presence shows in both.
        QCOMPARE(list->contactsModel()->contactAt(row), contact(fayId));

        // Anna calls Fay.
        QMetaObject::invokeMethod(ui(), "initiateCall", Q_ARG(AccountPtr, contact(fayId)));
        QTRY_VERIFY_WITH_TIMEOUT(ui()->outgoingCallDialog(fayId), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(fay.lines.contains(QStringLiteral("call_from 7")), 15000);
        // The first call is brought to an end before Fay calls back, so the second half starts
        // without a call between the two.
        fay.say(QStringLiteral("call_decline 7"));
        QTRY_VERIFY_WITH_TIMEOUT(!ui()->outgoingCallDialog(fayId), 15000);

        // Fay calls Anna.
        fay.say(QStringLiteral("call_request 7"));
        QTRY_VERIFY_WITH_TIMEOUT(ui()->incomingCallDialog(fayId), 15000);
        QCOMPARE(ui()->incomingCallDialog(fayId)->form()->callFromLbl->text(), QStringLiteral("Incoming call from Fay Lund"));
    }

    void someoneWhoBecameAContactElsewhereIsLookedUp_data()
    {
        QTest::addColumn<bool>("rings");
        // Either word from an unknown id must make the board fetch the contacts again before it
        // decides what to do.
        QTest::newRow("a ring") << true;
        QTest::newRow("presence") << false;
    }

    void someoneWhoBecameAContactElsewhereIsLookedUp()
    {
        QFETCH(bool, rings);
        QVERIFY(logIn());
        QVERIFY(!contact(gusId));
        // Gus and Anna became contacts after her log-in (Gus accepted on his board).
        // (a list of one pair: see contactRequestSendsTheTypedText)
        m_fake->control({{"contacts", QJsonArray{QJsonValue(QJsonArray{annaId, gusId})}}});
        // Local like Fay's board above, so that it leaves the relay with the end of the test.
        PeerBoard gus(m_relay->port(), gusId);
        QTRY_VERIFY_WITH_TIMEOUT(gus.started(), 15000);
        if (rings) {
            gus.say(QStringLiteral("call_request 7"));
            QTRY_VERIFY_WITH_TIMEOUT(ui()->incomingCallDialog(gusId), 15000);
            QVERIFY(contact(gusId));
        } else {
            // Gus names Anna among his contacts, and the relay tells her board of his presence.
            // She did not know his id until then.
            gus.say(QStringLiteral("contacts 7"));
            QTRY_VERIFY_WITH_TIMEOUT(contact(gusId) && contact(gusId)->online, 15000);
            // After the lookup the board sends its own list again, now with 10 in it.
            QVERIFY(relayReceived(QStringLiteral("contacts 4 5 6 10")));
        }
    }

    void aDeletedContactRingsNoMore_data()
    {
        QTest::addColumn<bool>("ringingFirst");
        QTest::newRow("rings after the delete") << false;
        QTest::newRow("ringing during the delete") << true;
    }

    // A deletion has to take effect both on a call that is ringing and on one that comes later. In
    // either case Dan must get a decline and not be left waiting.
    void aDeletedContactRingsNoMore()
    {
        QFETCH(bool, ringingFirst);
        QVERIFY(logIn());
        QPointer<IncomingCallDialog> ringing = ringingFirst ? ringFromDan() : nullptr;
        // When Dan is not ringing yet he still has to be on the relay, as he places his call after
        // the deletion.
        QVERIFY(ringingFirst ? ringing != nullptr : danOnline());
        QSignalSpy deleted(manager(), &AccountManager::deleteContactSuccess);
        manager()->deleteContact(contact(danId));
        QVERIFY(deleted.wait(15000));
        QVERIFY(!contact(danId));
        // Dan's 5 is missing from the list sent to the relay; 4 and 6 stay.
        QVERIFY(relayReceived(QStringLiteral("contacts 4 6")));
        if (ringingFirst) {
            // The ringing window goes and Dan hears no one will answer.
            QVERIFY(!ui()->incomingCallDialog(danId));
            settleDeletions();
            QVERIFY(!ringing);
            QVERIFY(relayReceived(QStringLiteral("call_decline 5")));
            return;
        }
        m_dan->say(QStringLiteral("call_request 7"));
        // Refused: Dan's board hears the decline, Anna is told, nothing rings.
        QVERIFY(relayReceived(QStringLiteral("call_decline 5")));
        QTRY_VERIFY_WITH_TIMEOUT(m_dan->lines.contains(QStringLiteral("call_declined 7")), 15000);
        QVERIFY(!ui()->incomingCallDialog(danId));
        // Looks at the widgets themselves, as the lookup by id would not find a window that was
        // opened but not registered.
        for (QWidget *widget : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<IncomingCallDialog *>(widget) || !widget->isVisible());
        QVERIFY(noticeShown(QStringLiteral("A call from someone who is not in your contacts was refused.")));
    }

    void callingSomeoneNotInTheContactsSaysSo()
    {
        QVERIFY(logIn());
        auto stranger = std::make_shared<Account>();
        stranger->id = 99;
        stranger->firstName = QStringLiteral("Ida");
        stranger->lastName = QStringLiteral("Frost");
        // The slot runs directly in this thread, so the notice can be checked on the next line
        // without a wait.
        QMetaObject::invokeMethod(ui(), "initiateCall", Q_ARG(AccountPtr, stranger));
        QVERIFY(noticeShown(QStringLiteral("Ida Frost is not in your contacts: the call was not made.")));
        QVERIFY(relaySays(QString()));
        // The round trip above puts anything the board sent before it into the log, so the missing
        // word really was not sent.
        QVERIFY(!sentByBoard().contains(QStringLiteral("call_request 99")));
    }

    void callWordsBeforeStartedShowTheError_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("accepting") << true;
        QTest::newRow("calling") << false;
    }

    // With the relay line down neither side of a call can be set up. The user must get an error
    // notice, and no chat or calling window may open for a call that was not sent.
    void callWordsBeforeStartedShowTheError()
    {
        QFETCH(bool, accept);
        QVERIFY(logIn());
        // The ringing window has to be opened while the relay still works; the connection is cut
        // only afterwards.
        QPointer<IncomingCallDialog> ringing = accept ? ringFromDan() : nullptr;
        QVERIFY(!accept || ringing);
        // The relay goes; the retry is far off.
        manager()->setReconnectTimerStarter([](int, QObject *, std::function<void()>) {});
        m_relay->drop(annaId);
        QTRY_VERIFY_WITH_TIMEOUT(!manager()->isSignalingStarted(), 15000);
        if (accept)
            ringing->form()->acceptBtn->click();
        else
            QMetaObject::invokeMethod(ui(), "initiateCall", Q_ARG(AccountPtr, contact(eliId)));
        QVERIFY(!ui()->videoChatDialog());
        QVERIFY(!ui()->outgoingCallDialog(contact(eliId)));
        Notification *notice = nullptr;
        for (Notification *n : shownNotices()) {
            if (n->text() == QLatin1String("The call could not be set up: not connected to the call service."))
                notice = n;
        }
        QVERIFY(notice);
        QVERIFY(notice->isError());
        QCOMPARE(notice->closeAtMs() - Clock::nowMs(), qint64(AccountUserInterface::errorNoticeMs));
        // The manager is shared by all tests. The empty starter gives it back its own way of
        // starting the timer, so later tests can reconnect.
        manager()->setReconnectTimerStarter({});
    }

    // ---- log-out and the next user

    void aLogOutForgetsTheCalls()
    {
        QVERIFY(logIn());
        // Anna called Eli (no answer yet) and accepted Dan's call, her page
        // still loading.
        QVERIFY(danOnline());
        QVERIFY(relaySays(QStringLiteral("call_requested 6")));
        // The entry for Eli is there although he never answered. It is one of the two leftovers
        // the log-out has to clear, the other being Dan's waiting "call_ready".
        QCOMPARE(ui()->callReadiness().size(), 1);
        QPointer<IncomingCallDialog> ringing = ringFromDan();
        QVERIFY(ringing);
        ringing->form()->acceptBtn->click();
        QVERIFY(relayReceived(QStringLiteral("call_accept 5")));
        QCOMPARE(ui()->pendingCallReady().size(), 1);
        QPointer<VideoChatDialog> chat = ui()->videoChatDialog();
        QVERIFY(chat);

        // Log-out from the menu: the window that never loaded goes at once.
        Menu *menu = ui()->createMenu(m_host.get());
        menu->show();
        tapItem(menu, QStringLiteral("Log out"));
        QVERIFY(ui()->callReadiness().isEmpty());
        QVERIFY(ui()->pendingCallReady().isEmpty());
        // No timer is fired here, unlike in aLogOutClosesTheChatAndTheCallWindows: a page that
        // never loaded has nothing to log out from, so the deletion is not delayed.
        settleDeletions();
        QVERIFY(!chat);

        // Ben logs in; his page connects: nothing for Anna's callers and callees.
        QTRY_VERIFY_WITH_TIMEOUT(!m_relay->clients().values().contains(annaId), 15000);
        // The same interface object now serves another user, so anything it had kept of Anna's
        // calls would act in Ben's name.
        QVERIFY(logIn(benEmail, benPassword));
        ui()->openChatWindow();
        chat = ui()->videoChatDialog();
        loadPage(chat);
        // This is the moment at which a waiting "call_ready" for Dan would be sent.
        notifyPage(chat, QStringLiteral("peerjs_connected"));
        // Eli reports ready. Had Anna's entry for him survived, he would now be added to Ben's
        // chat.
        QVERIFY(relaySays(QStringLiteral("call_ready 6")));
        QVERIFY(!sentByBoard().join(' ').contains(QLatin1String("call_ready")));
        QCOMPARE(pageCalls(chat), QStringList{"chatLogin('8')"});
    }

    // ---- placement

    void placement_data()
    {
        QTest::addColumn<QRect>("host");
        QTest::addColumn<QRect>("anchor");
        QTest::addColumn<QList<QRect>>("open");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("expected");

        // The dialog may reach 200 beyond the host on each side, so for this host x runs from -200
        // to 1799 and y from -200 to 1199.
        const QRect host(0, 0, 1600, 1000);
        const QRect list(600, 200, 404, 620);
        // left of the list at d = 20: x = 600 - 20 - 345, y from 200 - 20 - 176
        QTest::newRow("left of the anchor") << host << list << QList<QRect>{list} << QSize(345, 353)
                                            << QPoint(235, 4);
        // the list at the far left: the left side leaves the widened area
        const QRect leftList(-80, 200, 404, 620);
        // Left of the list x would be -80 - 20 - 345 = -445, beyond -200. The right edge of the
        // list is -80 + 404 - 1 = 323, so the dialog goes to 343. The height is the same as in the
        // first row.
        QTest::newRow("right when the left does not fit")
            << host << leftList << QList<QRect>{leftList} << QSize(345, 353) << QPoint(-80 + 404 - 1 + 20, 4);
        // a wide dialog beside a wide list: neither side fits, below does,
        // from the first step inside the widened area (-200)
        const QRect wide(100, 100, 1400, 300);
        // Left would be 100 - 20 - 800 = -720 and right 1499 + 20 = 1519, which ends at 2318; both
        // leave the area. Below, the search starts at x = -320 and moves by 20, so the sixth step
        // reaches -200. With y = 419 the dialog ends at 1018, inside 1199.
        QTest::newRow("below") << host << wide << QList<QRect>{wide} << QSize(800, 600)
                               << QPoint(100 - 20 - 400 + 6 * 20, 100 + 300 - 1 + 20);
        // the list at the bottom: above it
        const QRect low(100, 650, 1400, 300);
        // Below the list y would be 949 + 20 = 969 and the dialog would end at 1268, past 1199.
        // Above it y is 330, with the same first fitting x of -200.
        QTest::newRow("above") << host << low << QList<QRect>{low} << QSize(800, 300)
                               << QPoint(100 - 20 - 400 + 6 * 20, 650 - 20 - 300);
        // a second window already left of the list: the next step down
        const QRect taken(235, 4, 345, 353);
        // The first place, 235 by 4, is taken down to y = 356. Moving down by 20 at a time, 344
        // still overlaps and 364 is the first step that is clear: 4 + 18 * 20.
        QTest::newRow("clear of other dialogs")
            << host << list << QList<QRect>{list, taken} << QSize(345, 353) << QPoint(235, 364);
        // no room anywhere: centred on the host
        const QRect all(0, 0, 1600, 1000);
        // The anchor covers more than the widened area, so no side fits. The centre is (800 - 400)
        // / 2 = 200 and (600 - 321) / 2 = 139, the half being dropped.
        QTest::newRow("no room: centred") << QRect(0, 0, 800, 600) << all << QList<QRect>{all} << QSize(400, 321)
                                          << QPoint(200, 139);
    }

    void placement()
    {
        QFETCH(QRect, host);
        QFETCH(QRect, anchor);
        QFETCH(QList<QRect>, open);
        QFETCH(QSize, size);
        // The placement is a static function of its four arguments, so neither a window nor a
        // log-in is needed.
        QTEST(AccountUserInterface::placement(size, host, anchor, open), "expected");
    }

    void dialogsArePlacedBesideTheOpenOnes()
    {
        QVERIFY(logIn());
        ui()->showContactList();
        ContactListDialog *list = ui()->contactListDialog();
        QVERIFY(list);
        // The first is centred on the main window.
        QVERIFY((list->geometry().center() - m_host->geometry().center()).manhattanLength() <= 2);
        QPointer<IncomingCallDialog> ringing = ringFromDan();
        QVERIFY(ringing);
        // The expected place is worked out by the same function from the live sizes, so this tests
        // that the ringing window is placed by it with the list as both the anchor and the one
        // open dialog. The rules themselves are tested with fixed numbers in placement().
        const QPoint expected = AccountUserInterface::placement(ringing->size(), m_host->geometry(), list->geometry(),
                                                                {list->geometry()});
        QCOMPARE(ringing->pos(), expected);
        // Checked apart from the function, so that an error shared by both sides of the comparison
        // above would still be noticed: the window ends left of the list and does not cover it.
        QVERIFY(ringing->geometry().right() < list->geometry().left());
        QVERIFY(!ringing->geometry().intersects(list->geometry()));
    }
};

// Provides main() with a QApplication, which the widgets need. The moc file is included after it
// because the test class with its Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestAccountUserInterface)
#include "TestAccountUserInterface.moc"
