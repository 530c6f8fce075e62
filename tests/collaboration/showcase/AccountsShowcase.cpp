// The account dialogs as a teacher meets them, on an X server, against the
// fake account service and the fake call relay on 127.0.0.1 (until the board's
// account menu opens them): Anna logs in by tapping the keys of the on-screen
// keyboard; a registration with a short password shows its message; the
// contact list shows her three contacts (Cleo online on her own board, Dan
// with an avatar) and Fay's pending request; the request is accepted and a
// contact deleted by holding its row, each through the real question box.
// Meanwhile `ss -tnp` lists this program's connections, and at the end the
// log and app.config are searched for the token and the password.
//
// Run through run.sh, which gives it a private home folder and Xvfb. Writes
// the pictures and ss.txt into the folder given as its argument, prints what
// it did and exits with 0 when every check held.

#include "../AccountFakes.h"
#include "../AccountTestSupport.h"

#include "app/CredentialStore.h"
#include "app/DataPaths.h"
#include "app/Logger.h"
#include "app/MetaTypeRegistry.h"
#include "app/Settings.h"
#include "collaboration/AccountManager.h"
#include "collaboration/ContactListDelegate.h"
#include "collaboration/ContactListDialog.h"
#include "collaboration/ContactListModel.h"
#include "collaboration/LoginDialog.h"
#include "collaboration/RegisterDialog.h"
#include "ui/Dialog.h"
#include "ui/IconSet.h"
#include "ui/MessageBox.h"
#include "ui/StyleSheets.h"
#include "ui/VirtualKeyboard.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QQuickItem>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cstdio>
#include <functional>

using namespace AccountTests;

namespace {

// Folder from the command line, set in main() before the first picture. shoot() joins it to the
// file name with a slash of its own.
QString g_out;
// Raised by check() alone. main() turns it into the last line printed and the exit code.
int g_failures = 0;

// Flushes after each line, so what was printed so far is still there if a later step crashes or
// hangs.
void say(const QString &text)
{
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

// A failed check is counted and the run goes on, so one run reports every mismatch it reaches.
// Code that cannot go on without a result has to leave by itself, as main() does when a fake is
// not running.
void check(bool ok, const QString &what)
{
    say(QStringLiteral("%1 %2").arg(ok ? QStringLiteral("[ok]  ") : QStringLiteral("[FAIL]"), what));
    if (!ok)
        ++g_failures;
}

// Runs the event loop while it waits, so timers, sockets and queued signals are served. It returns
// as soon as `done` is true, or false after `ms` milliseconds. `done` is called again and again,
// so it must be cheap to repeat.
bool waitFor(const std::function<bool()> &done, int ms = 15000)
{
    return QTest::qWaitFor(done, ms);
}

// Lets the windows paint before a picture is taken.
void settle()
{
    QTest::qWait(300);
}

// Window 0 means the whole screen, so a dialog, the keyboard and a question box over it land in
// one picture. The wait in settle() runs the event loop for 300 ms, so timers can fire and the
// state can change during this call.
void shoot(const QString &name)
{
    settle();
    QGuiApplication::primaryScreen()->grabWindow(0).save(g_out + QLatin1Char('/') + name);
    say(QStringLiteral("picture %1").arg(name));
}

// Goes through childItems(), the visual tree, because items made by a QML repeater or view need
// not be QObject children and findChild() could miss them. The search is depth first and does not
// test `item` itself.
QQuickItem *findNamed(QQuickItem *item, const QString &name)
{
    for (QQuickItem *child : item->childItems()) {
        if (child->objectName() == name)
            return child;
        if (QQuickItem *found = findNamed(child, name))
            return found;
    }
    return nullptr;
}

// Takes the first item whose `key` property equals `code` and which is visible and has a width.
// Keys of a layout that is not showing are passed over, so a null result can also mean that the
// layout has not switched yet.
QQuickItem *findKey(QQuickItem *item, int code)
{
    for (QQuickItem *child : item->childItems()) {
        if (child->isVisible() && child->property("key").isValid() && child->property("key").toInt() == code
            && child->width() > 0)
            return child;
        if (QQuickItem *found = findKey(child, code))
            return found;
    }
    return nullptr;
}

// Types `text` by tapping the keys of `keyboard` (letters, digits, '.', '@').
bool typeOnKeyboard(VirtualKeyboard *keyboard, const QString &text)
{
    // The item named "keyboard" carries `symbolMode`, which is set directly here instead of
    // tapping a mode key.
    QQuickItem *keys = findNamed(keyboard->rootItem(), QStringLiteral("keyboard"));
    if (!keys)
        return false;
    for (const QChar c : text) {
        const bool symbol = c.isDigit() || c == QLatin1Char('@');
        keys->setProperty("symbolMode", symbol);
        // Key codes for letters are those of the capitals, so 'a' becomes 65, which is Qt::Key_A.
        // Digits and '@' are unchanged by toUpper() and equal their own key codes. No Shift key is
        // tapped here.
        int code = c.toUpper().unicode();
        if (c == QLatin1Char('.'))
            code = Qt::Key_Period;
        QQuickItem *key = nullptr;
        // The lambda leaves the item it found in `key`, so the wait both lets the layout follow
        // `symbolMode` and delivers the key to tap. A character without a key ends the typing
        // after 5 seconds with false.
        if (!waitFor([&] { return (key = findKey(keyboard->rootItem(), code)) != nullptr; }, 5000))
            return false;
        // The key's centre is mapped to scene coordinates, which are used as the position inside
        // the quick widget that gets the click.
        const QPoint at = key->mapToScene(QPointF(key->width() / 2, key->height() / 2)).toPoint();
        QTest::mouseClick(keyboard->quickWidget(), Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
    }
    keys->setProperty("symbolMode", false);
    return true;
}

void centreOnScreen(QWidget *widget, QPoint offset = QPoint())
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    widget->move(screen.center() - QPoint(widget->width() / 2, widget->height() / 2) + offset);
}

// Answers the next question box with `button` once it shows, after a picture.
class Answerer : public QObject
{
public:
    // File name of the next picture, and at the same time the armed flag: while it is empty the
    // poll leaves every box alone.
    QString picture;
    // Object name of the button to press. arm() does not reset it, so a changed value stays for
    // later boxes.
    QString button = QStringLiteral("okBtn");
    // Title and text are kept after the box has closed, so that main() can check them. Only arm()
    // clears them.
    QString title;
    QString text;

    Answerer()
    {
        // Polling is needed because a modal box runs its own event loop, in which the code that
        // opened it cannot go on. The timer still fires inside that loop and can press the button
        // from there.
        connect(&m_poll, &QTimer::timeout, this, [this] {
            auto *box = qobject_cast<MessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || picture.isEmpty())
                return;
            title = box->windowTitle();
            text = box->findChild<QLabel *>(QStringLiteral("messageLbl"))->text();
            // Stopped before the picture, since shoot() runs the event loop and the poll would
            // otherwise enter this code again while `picture` is still set.
            m_poll.stop();
            shoot(picture);
            picture.clear();
            QTest::mouseClick(box->findChild<QPushButton *>(button), Qt::LeftButton);
        });
        m_poll.start(50);
    }
    // Call this before the step that opens the box. It also restarts the poll, which stops after
    // each answered box.
    void arm(const QString &shot)
    {
        picture = shot;
        title.clear();
        text.clear();
        m_poll.start(50);
    }

private:
    QTimer m_poll;
};

// This program's TCP connections as ss shows them.
QStringList ownConnections()
{
    QProcess ss;
    ss.start(QStringLiteral("ss"), {QStringLiteral("-tnp")});
    ss.waitForFinished(10000);
    // The comma ends the number: for process 123 the text "pid=123," does not match a line with
    // "pid=1234,".
    const QString mine = QStringLiteral("pid=%1,").arg(QCoreApplication::applicationPid());
    QStringList lines;
    for (const QString &line : QString::fromLocal8Bit(ss.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        // simplified() turns the padding between ss's columns into single spaces, which lets
        // main() split a line at each space.
        if (line.contains(mine))
            lines << line.simplified();
    }
    return lines;
}

QByteArray avatarPng()
{
    QImage face(160, 160, QImage::Format_RGB32);
    face.fill(QColor(QStringLiteral("#f4b942")));
    QPainter painter(&face);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(QStringLiteral("#7a4b1e")));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRect(40, 30, 80, 80));
    // This ellipse reaches down to y = 200 in an image 160 high, so its lower part is cut off at
    // the edge.
    painter.drawEllipse(QRect(20, 110, 120, 90));
    // The painter has to let go of the image before it is saved.
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    face.save(&buffer, "PNG");
    return png;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        say(QStringLiteral("usage: accounts_showcase <output folder>"));
        return 2;
    }
    g_out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(g_out);
    registerSharedPointerTypes();
    initIcons();
    setDialogSlideSuppressed(true);
    app.setStyleSheet(applicationStyleSheet());
    CredentialStore::instance().setBackend(std::make_unique<MemoryCredentialBackend>());
    // No slash is added after dataPath(), here or for app.config below, so the code counts on the
    // path ending in one.
    const QString logs = dataPath() + QStringLiteral("Logs");
    startLogger(logs);

    FakeAccountServer service;
    FakeRelay relay;
    check(service.running(), QStringLiteral("the fake account service listens on 127.0.0.1:%1").arg(service.port()));
    check(relay.running(), QStringLiteral("the fake call relay listens on 127.0.0.1:%1").arg(relay.port()));
    if (!service.running() || !relay.running())
        return 1;
    // The folder is removed when this object is destroyed, so it lives in main() to keep the
    // avatar file there for the whole run.
    QTemporaryDir files;
    QFile avatar(files.filePath(QStringLiteral("dan.png")));
    avatar.open(QIODevice::WriteOnly);
    avatar.write(avatarPng());
    avatar.close();
    QJsonObject seed = users();
    // JSON arrays and objects are values: `people` and `user` are copies, so the change is written
    // back into the array and then into `seed`.
    QJsonArray people = seed.value("users").toArray();
    for (int i = 0; i < people.size(); ++i) {
        QJsonObject user = people.at(i).toObject();
        if (user.value("id").toInt() == 5)
            user.insert("avatar_file", avatar.fileName());
        people[i] = user;
    }
    seed.insert("users", people);
    service.control(seed);
    // The ports are known only once the fakes run, and the addresses are set before the first
    // AccountManager is created.
    setAccountApiBaseUrl(service.baseUrl());
    setSignalingHost(QStringLiteral("127.0.0.1"));
    setSignalingPort(relay.port());

    // Cleo is at her own board, logged in: she shows as online.
    AccountManager cleoBoard;
    cleoBoard.login(QStringLiteral("cleo@school.test"), QStringLiteral("x-cleo-pass"));
    waitFor([&] { return cleoBoard.isLoggedIn(); });
    cleoBoard.listContacts();
    waitFor([&] { return cleoBoard.isSignalingStarted() && !cleoBoard.currentAccount()->contacts.isEmpty(); });

    AccountManager *manager = AccountManager::instance();
    Answerer answerer;

    // ---- log in with the on-screen keyboard
    say(QStringLiteral("-- log-in"));
    {
        LoginDialog login;
        centreOnScreen(&login);
        login.show();
        login.activateWindow();
        // A widget gets keyboard focus only in an active window, so this comes before setFocus()
        // on the e-mail box.
        check(QTest::qWaitForWindowActive(&login), QStringLiteral("the log-in dialog is up"));
        auto *email = login.findChild<QLineEdit *>(QStringLiteral("emailBox"));
        email->setFocus();
        auto *keyboard = login.findChild<VirtualKeyboard *>();
        check(waitFor([&] { return keyboard->isVisible() && keyboard->rootItem(); }),
              QStringLiteral("tapping the e-mail box brings up the on-screen keyboard"));
        // The keyboard may sit below or above the dialog, with about 5 px of overlap allowed. With
        // the dialog's bottom at 400, a top edge of 395 still passes.
        check(keyboard->geometry().top() >= login.geometry().bottom() - 5
                  || keyboard->geometry().bottom() <= login.geometry().top() + 5,
              QStringLiteral("the keyboard leaves the dialog's boxes free"));
        check(typeOnKeyboard(keyboard, annaEmail), QStringLiteral("the e-mail address typed on the keys"));
        auto *password = login.findChild<QLineEdit *>(QStringLiteral("passwordBox"));
        password->setFocus();
        check(typeOnKeyboard(keyboard, annaPassword), QStringLiteral("the password typed on the keys"));
        check(login.email() == annaEmail && login.password() == annaPassword,
              QStringLiteral("the boxes hold what was typed (%1)").arg(login.email()));
        check(password->displayText() != annaPassword, QStringLiteral("the password box shows no password"));
        shoot(QStringLiteral("login-keyboard.png"));
        // exec() blocks, so the click is queued first and runs once the dialog's own loop has
        // started.
        QTimer::singleShot(0, &login, [&login] {
            QTest::mouseClick(login.findChild<QPushButton *>(QStringLiteral("loginBtn")), Qt::LeftButton);
        });
        const int result = login.exec();
        check(result == QDialog::Accepted && !login.isRegisterRequested(), QStringLiteral("\"Log in\" accepts"));
        // The boxes are read while the dialog still exists; it is destroyed at the end of this
        // block.
        manager->login(login.email(), login.password());
    }
    check(waitFor([&] { return manager->isLoggedIn(); }), QStringLiteral("the service logs Anna in"));
    check(waitFor([&] { return manager->isSignalingStarted(); }), QStringLiteral("the call relay has started her line"));

    // ---- a registration with a short password
    say(QStringLiteral("-- registration"));
    {
        RegisterDialog registration;
        centreOnScreen(&registration);
        registration.show();
        registration.activateWindow();
        check(QTest::qWaitForWindowActive(&registration), QStringLiteral("the registration dialog is up"));
        QTest::keyClicks(registration.findChild<QLineEdit *>(QStringLiteral("firstNameBox")), QStringLiteral("Hanna"));
        QTest::keyClicks(registration.findChild<QLineEdit *>(QStringLiteral("lastNameBox")), QStringLiteral("Kvist"));
        QTest::keyClicks(registration.findChild<QLineEdit *>(QStringLiteral("emailAddressBox")),
                         QStringLiteral("hanna.kvist@school.test"));
        // "short7" has 6 symbols, under the 8 asked for. Both password boxes get the same text, so
        // a mismatch cannot be what is reported.
        QTest::keyClicks(registration.findChild<QLineEdit *>(QStringLiteral("passwordBox")), QStringLiteral("short7"));
        QTest::keyClicks(registration.findChild<QLineEdit *>(QStringLiteral("confirmPassBox")), QStringLiteral("short7"));
        QTest::mouseClick(registration.findChild<QPushButton *>(QStringLiteral("signupBtn")), Qt::LeftButton);
        // Read straight after the click with no wait, so the message must be set within the click
        // itself.
        const QString status = registration.findChild<QLabel *>(QStringLiteral("statusLbl"))->text();
        check(registration.isVisible() && status == QStringLiteral("Password must contain at least 8 symbols!"),
              QStringLiteral("\"Sign up\" keeps the form open: \"%1\"").arg(status));
        shoot(QStringLiteral("register-short-password.png"));
        // shoot() has let 300 ms of events pass, so this second look shows that the message was
        // not cleared meanwhile.
        check(registration.findChild<QLabel *>(QStringLiteral("statusLbl"))->text() == status,
              QStringLiteral("the message is still shown in the picture"));
        QTest::mouseClick(registration.findChild<QPushButton *>(QStringLiteral("cancelBtn")), Qt::LeftButton);
        check(!registration.isVisible() && registration.result() == QDialog::Rejected,
              QStringLiteral("\"Cancel\" closes it at once"));
    }

    // ---- the contact list
    say(QStringLiteral("-- contact list"));
    ContactListDialog list(manager);
    QObject::connect(&list, &ContactListDialog::requestLogin, manager, &AccountManager::login);
    centreOnScreen(&list);
    list.show();
    check(QTest::qWaitForWindowExposed(&list), QStringLiteral("the contact list is up"));
    // The models are tested for null before their rows are counted, so the wait can begin before
    // the list has any.
    check(waitFor([&] {
              return list.contactsModel() && list.contactsModel()->rowCount() == 3 && list.requestsModel()
                     && list.requestsModel()->rowCount() == 1;
          }),
          QStringLiteral("three contacts and one pending request are listed"));
    ContactListModel *contacts = list.contactsModel();
    // The waits below read through these pointers, so they count on updates reaching the same
    // account objects.
    const AccountPtr cleo = contacts->findContact([](const AccountPtr &c) { return c->id == 4; });
    const AccountPtr dan = contacts->findContact([](const AccountPtr &c) { return c->id == 5; });
    check(waitFor([&] { return cleo && cleo->online; }), QStringLiteral("Cleo is online"));
    check(waitFor([&] { return dan && !dan->profileImage.isNull(); }), QStringLiteral("Dan's avatar arrived"));
    const QRect row = list.contactsView()->visualRect(contacts->index(0, 0));
    // %2 stands twice in the text and one arg() fills both, so the width is printed for both
    // sides.
    say(QStringLiteral("a contact row is %1 px high; its call button %2 x %2 px")
            .arg(row.height())
            .arg(ContactListDelegate::buttonRect(row).width()));
    const QStringList connections = ownConnections();
    QFile ssFile(g_out + QStringLiteral("/ss.txt"));
    ssFile.open(QIODevice::WriteOnly);
    ssFile.write(connections.join(QLatin1Char('\n')).toLocal8Bit() + '\n');
    ssFile.close();
    // Starts as false when ss listed nothing, since an empty list would otherwise pass the loop
    // untested.
    bool loopbackOnly = !connections.isEmpty();
    for (const QString &line : connections) {
        // The columns are state, two queue sizes, local address and peer address, so fields 3 and
        // 4 are the two ends.
        const QStringList fields = line.split(QLatin1Char(' '));
        loopbackOnly = loopbackOnly && fields.size() > 4 && fields.at(3).startsWith(QStringLiteral("127.0.0.1:"))
                       && fields.at(4).startsWith(QStringLiteral("127.0.0.1:"));
    }
    check(loopbackOnly, QStringLiteral("ss -tnp: %1 connections of this program, all 127.0.0.1 to 127.0.0.1")
                            .arg(connections.size()));
    shoot(QStringLiteral("contact-list.png"));

    // Accept Fay's request.
    answerer.arm(QStringLiteral("accept-question.png"));
    const QRect request = list.requestsView()->visualRect(list.requestsModel()->index(0, 0));
    // visualRect() gives viewport coordinates, so the click goes to the viewport. The next check
    // reads the answerer without waiting, so it counts on the click returning only after the box
    // was answered.
    QTest::mouseClick(list.requestsView()->viewport(), Qt::LeftButton, {},
                      ContactListDelegate::secondButtonRect(request).center());
    check(answerer.title == QStringLiteral("Accept contact request")
              && answerer.text == QStringLiteral("Are you sure you want to add Fay Lund to your contact list?"),
          QStringLiteral("the accept question: %1").arg(answerer.text));
    check(waitFor([&] { return list.contactsModel()->rowCount() == 4; }), QStringLiteral("Fay joins the contacts"));
    check(!list.findChild<QLabel *>(QStringLiteral("requestsLbl"))->isVisible(),
          QStringLiteral("the requests part is gone"));
    shoot(QStringLiteral("accepted.png"));

    // Delete Eli by holding his row.
    answerer.arm(QStringLiteral("delete-question.png"));
    // Looked up by id, because accepting Fay may have changed the order of the rows.
    const int eliRow = list.contactsModel()->indexWhere([](const AccountPtr &c) { return c->id == 6; });
    const QPoint eli = list.contactsView()->visualRect(list.contactsModel()->index(eliRow, 0)).center() - QPoint(80, 0);
    // The button stays down while waitFor() runs the event loop, which gives the hold time to
    // count. If no box comes within 5 seconds, the release still follows and the text check fails.
    QTest::mousePress(list.contactsView()->viewport(), Qt::LeftButton, {}, eli);
    waitFor([&] { return !answerer.title.isEmpty(); }, 5000);
    QTest::mouseRelease(list.contactsView()->viewport(), Qt::LeftButton, {}, eli);
    check(answerer.text == QStringLiteral("Are you sure you want to delete Eli Stone from your contact list?"),
          QStringLiteral("holding Eli's row asks: %1").arg(answerer.text));
    check(waitFor([&] { return list.contactsModel()->rowCount() == 3; }), QStringLiteral("Eli is deleted"));
    shoot(QStringLiteral("deleted.png"));

    // ---- secrets
    const QString token = manager->currentAccount()->token;
    manager->logout();
    check(waitFor([&] { return list.findChild<QLineEdit *>(QStringLiteral("emailBox"))->isVisible(); }),
          QStringLiteral("a log-out turns the list back into its form"));
    shoot(QStringLiteral("logged-out.png"));
    cleoBoard.logout();
    // Settings are saved and the logger stopped before the files are read, so the search covers
    // what those two steps write.
    saveSettings();
    stopLogger();
    QByteArray written;
    QDirIterator logFiles(logs, QDir::Files);
    while (logFiles.hasNext()) {
        QFile file(logFiles.next());
        file.open(QIODevice::ReadOnly);
        written += file.readAll();
    }
    QFile config(dataPath() + QStringLiteral("app.config"));
    config.open(QIODevice::ReadOnly);
    written += config.readAll();
    // Finding "signaling" proves that something was really read; with nothing read, the two
    // searches for secrets would pass by themselves.
    check(written.contains("signaling") && !written.contains(token.toLatin1())
              && !written.contains(annaPassword.toLatin1()),
          QStringLiteral("neither the token nor the password is in the log or app.config (%1 bytes searched)")
              .arg(written.size()));
    say(g_failures ? QStringLiteral("%1 checks failed").arg(g_failures) : QStringLiteral("every check held"));
    return g_failures ? 1 : 0;
}
