// Each modal step of the account menu in its real dialog on X, answered by
// its own buttons as a user would (no test runner of ModalDialogs): the
// log-in, the registration and its message box, the file browser of the
// avatar and the name dialog of a contact request, against the fake account
// service on 127.0.0.1.

#include "AccountTestSupport.h"

#include "app/Settings.h"
#include "collaboration/AccountManager.h"
#include "collaboration/AccountUserInterface.h"
#include "files/FileBrowser.h"
#include "tests/HangLimit.h"
#include "ui/ModalDialogs.h"

#include "ui_FileBrowser.h"

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace AccountTests;

namespace {

/// Once a visible top-level dialog of `className` is up, runs `act` on it
/// (from the dialog's own event loop). Gives up after 30 s.
void whenShown(const char *className, std::function<void(QDialog *)> act)
{
    // The timer has no parent and ends itself, either when the dialog is found or at the time
    // limit. It ticks in whatever event loop is running, so a watcher must be armed before the
    // call that opens the dialog, which may not return until the dialog is answered.
    auto *timer = new QTimer;
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QObject::connect(timer, &QTimer::timeout, [timer, className, act, started] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QDialog *>(widget);
            if (dialog && dialog->isVisible() && QLatin1String(dialog->metaObject()->className()) == className) {
                // Polling ends before the action runs: a click may open the next dialog from
                // inside the handler, and a tick in that nested loop could otherwise run the
                // action a second time.
                timer->deleteLater();
                timer->stop();
                act(dialog);
                return;
            }
        }
        if (started->elapsed() > 30000) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(20);
}

// The name is the object name of a QLineEdit inside the dialog. It must exist, as the found
// pointer is used at once.
void fill(QDialog *dialog, const char *box, const QString &text)
{
    dialog->findChild<QLineEdit *>(QLatin1String(box))->setText(text);
}

// Sends a mouse press and release to the button, so the dialog's own handler runs and a disabled
// button does nothing.
void click(QDialog *dialog, const char *button)
{
    QTest::mouseClick(dialog->findChild<QPushButton *>(QLatin1String(button)), Qt::LeftButton);
}

} // namespace

// The tests depend on their order. Nothing is reset between them, so the log-in made by
// logInThroughTheDialog stays in force for the avatar and the contact request, which arm no
// watcher for a log-in dialog.
class TestAccountStepsOnX : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FakeAccountServer> m_fake;
    QMainWindow m_host;
    QTemporaryDir m_dir;

    // Reads the log to its end without stopping at a match, so the latest request to the path
    // wins. An empty object means that none has been received yet.
    QJsonObject lastRequest(const QString &path)
    {
        QJsonObject found;
        for (const QJsonValue &entry : m_fake->log()) {
            if (entry.toObject().value("path").toString() == path)
                found = entry.toObject();
        }
        return found;
    }

private slots:
    void initTestCase()
    {
        KL_REQUIRE_PEER(PeerCheck::programExists(PeerCheck::python3()), "Debian's python3 for the fake service");
        QVERIFY(m_dir.isValid());
        m_fake = std::make_unique<FakeAccountServer>();
        QVERIFY(m_fake->running());
        m_fake->control(users());
        // An empty runner leaves the dialogs to their own modal loops, where the whenShown timers
        // reach them.
        ModalDialogs::setRunner({});
        setAccountApiBaseUrl(m_fake->baseUrl());
        m_host.setGeometry(0, 0, 1600, 1000);
        m_host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_host, HangLimit::kMs));
        AccountUserInterface::instance()->setHostWindow(&m_host);
    }

    void cleanupTestCase()
    {
        // The log-out comes first, while the service is still there to talk to.
        AccountUserInterface::instance()->logout();
        m_fake.reset();
    }

    void signUpFromTheLogInDialog()
    {
        // The three watchers are armed together and tell the dialogs apart by class name, so each
        // waits for its own while the chain runs: log-in, registration, message box.
        whenShown("LoginDialog", [](QDialog *dialog) { click(dialog, "signupBtn"); });
        whenShown("RegisterDialog", [](QDialog *dialog) {
            fill(dialog, "firstNameBox", QStringLiteral("Mira"));
            fill(dialog, "lastNameBox", QStringLiteral("Holt"));
            fill(dialog, "emailAddressBox", QStringLiteral("mira@school.test"));
            fill(dialog, "passwordBox", QStringLiteral("swallow-99"));
            fill(dialog, "confirmPassBox", QStringLiteral("swallow-99"));
            click(dialog, "signupBtn");
        });
        // The activation message waits for its OK.
        bool told = false;
        whenShown("MessageBox", [&told](QDialog *dialog) {
            told = dialog->windowTitle() == QLatin1String("Account request received");
            click(dialog, "okBtn");
        });
        QSignalSpy signedUp(AccountManager::instance(), &AccountManager::signupSuccess);
        AccountUserInterface::instance()->showLoginDialog();
        QTRY_VERIFY_WITH_TIMEOUT(!lastRequest(QStringLiteral("/accounts/signup/")).isEmpty(), 30000);
        // A modal loop also delivers network replies, so the signal may already have come. The
        // count is looked at first because wait() returns true only for a further signal.
        QVERIFY(signedUp.count() || signedUp.wait(30000));
        QTRY_VERIFY_WITH_TIMEOUT(told, 30000);
    }

    void logInThroughTheDialog()
    {
        whenShown("LoginDialog", [](QDialog *dialog) {
            fill(dialog, "emailBox", annaEmail);
            fill(dialog, "passwordBox", annaPassword);
            click(dialog, "loginBtn");
        });
        QSignalSpy loggedIn(AccountManager::instance(), &AccountManager::loginSuccess);
        AccountUserInterface::instance()->showLoginDialog();
        QVERIFY(loggedIn.count() || loggedIn.wait(30000));
        QCOMPARE(AccountManager::instance()->currentAccount()->id, annaId);
    }

    void avatarThroughTheFileBrowser()
    {
        const QString path = m_dir.filePath(QStringLiteral("me.png"));
        QImage image(64, 48, QImage::Format_ARGB32);
        image.fill(Qt::darkCyan);
        QVERIFY(image.save(path));
        // The whole path is typed and the load button clicked, so no file has to be picked in the
        // browser's list.
        whenShown("FileBrowser", [path](QDialog *dialog) {
            auto *browser = qobject_cast<FileBrowser *>(dialog);
            browser->form()->fileNameBox->setText(path);
            QTest::mouseClick(browser->form()->loadBtn, Qt::LeftButton);
        });
        QSignalSpy uploaded(AccountManager::instance(), &AccountManager::uploadProfileImageSuccess);
        AccountUserInterface::instance()->uploadAvatar();
        QVERIFY(uploaded.count() || uploaded.wait(30000));
        // The upload must consist of exactly one part, named profile_image. The picture data
        // itself is not compared here.
        const QJsonArray parts = lastRequest(QStringLiteral("/accounts/profile/")).value("parts").toArray();
        QCOMPARE(parts.size(), 1);
        QCOMPARE(parts.first().toObject().value("name").toString(), QStringLiteral("profile_image"));
    }

    void contactRequestThroughTheNameDialog()
    {
        whenShown("EnterNameDialog", [](QDialog *dialog) {
            // Takes the first QLineEdit found, whatever its object name.
            dialog->findChild<QLineEdit *>()->setText(QStringLiteral("ben.ott@school.test"));
            click(dialog, "okBtn");
        });
        QSignalSpy sent(AccountManager::instance(), &AccountManager::contactRequestSuccess);
        AccountUserInterface::instance()->sendContactRequest();
        QVERIFY(sent.count() || sent.wait(30000));
        // (a list of one pair: see TestAccountUserInterface::contactRequestSendsTheTypedText)
        QCOMPARE(lastRequest(QStringLiteral("/contacts/requests/")).value("form").toArray(),
                 (QJsonArray{QJsonValue(QJsonArray{"email", "ben.ott@school.test"})}));
    }
};

QTEST_MAIN(TestAccountStepsOnX)
#include "TestAccountStepsOnX.moc"
