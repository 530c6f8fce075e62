// The log-in and registration dialogs and the contact list's form: their
// Designer forms (object names, sizes, tab orders, texts in their translation
// contexts), how each way out ends, the registration's checks and where the
// on-screen keyboard goes. Keys and clicks go through QTest.

#include "AccountTestSupport.h"

#include "collaboration/AccountManager.h"
#include "collaboration/ContactListDialog.h"
#include "collaboration/LoginDialog.h"
#include "collaboration/RegisterDialog.h"
#include "tests/HangLimit.h"
#include "ui/VirtualKeyboard.h"

#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace AccountTests;

namespace {

using Texts = QMap<QString, QString>;

// The widgets named in `names`, in the order the focus chain visits them.
QStringList tabOrder(QWidget *dialog, const QStringList &names)
{
    // The walk begins at the widget of the first name, so that name leads the result wherever the
    // chain itself starts. names must not be empty and its first entry must exist in the dialog,
    // because the loop reads the widget's name before it tests the pointer.
    auto *first = dialog->findChild<QWidget *>(names.first());
    QStringList order;
    QWidget *widget = first;
    // The focus chain is a ring, so coming back to the first widget ends the walk. Widgets not
    // asked for are passed over. With names emailBox, passwordBox, loginBtn and a chain of
    // emailBox, a label, loginBtn, passwordBox, the result is emailBox, loginBtn, passwordBox,
    // which no longer equals the list and fails the caller's comparison.
    do {
        if (names.contains(widget->objectName()) && !order.contains(widget->objectName()))
            order << widget->objectName();
        widget = widget->nextInFocusChain();
    } while (widget && widget != first);
    return order;
}

// QWidget has no text() of its own, hence the casts. A widget of another class gives an empty
// string, which cannot equal an expected text, since those start with the translation context.
QString textOf(QWidget *widget)
{
    if (auto *label = qobject_cast<QLabel *>(widget))
        return label->text();
    if (auto *button = qobject_cast<QPushButton *>(widget))
        return button->text();
    return QString();
}

// The search goes through nested children too and asks for the class as well as the name. It
// returns null when nothing fits, and the tests pass the result straight on, so a name must match
// the form.
QLineEdit *box(QWidget *dialog, const char *name)
{
    return dialog->findChild<QLineEdit *>(QLatin1String(name));
}

QPushButton *button(QWidget *dialog, const char *name)
{
    return dialog->findChild<QPushButton *>(QLatin1String(name));
}

// For the tests that follow the real focus. Other tests on the same X server
// may take the activation meanwhile: asked again every 3 s until the hang limit.
bool showAndActivate(QWidget *dialog)
{
    dialog->show();
    // The deadline is set once, outside the loop, so the rounds share one limit. A round begun
    // just before it expires may still run for its 3 seconds.
    const QDeadlineTimer hang(HangLimit::kMs);
    while (!hang.hasExpired()) {
        dialog->raise();
        dialog->activateWindow();
        if (QTest::qWaitForWindowActive(dialog, 3000))
            return true;
    }
    return false;
}

// For the tests that send their keys and clicks to the widgets themselves.
bool showAndExpose(QWidget *dialog)
{
    dialog->show();
    return QTest::qWaitForWindowExposed(dialog, HangLimit::kMs);
}

} // namespace

// The dialogs are shown rather than run with exec(), so no nested event loop holds the test up and
// the way out is read from the finished signal. Qt Test calls a slot whose name ends in _data
// first, then runs the matching test once for each row with a new dialog, and QFETCH reads the
// columns by name.
class TestAccountDialogs : public QObject
{
    Q_OBJECT

private slots:
    void formsAsDesigned_data()
    {
        // The kind does three jobs: it picks the class to build, it is the expected object name,
        // and it is the translation context in front of each text. The tabs also say which line
        // edits belong to the form, so a box left out of them escapes the checks of echo mode and
        // input hints.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QStringList>("tabs");
        QTest::addColumn<Texts>("texts");

        QTest::newRow("log-in")
            << "LoginDialog" << QSize(400, 204)
            << QStringList{"emailBox", "passwordBox", "loginBtn", "signupBtn", "cancelBtn"}
            << Texts{{"loginLbl", "Please log in to your Kelpa account for access to video chat"},
                     {"emailLbl", "E-mail address:"},
                     {"passwordLbl", "Password:"},
                     {"loginBtn", "Log in"},
                     {"signupBtn", "Sign up"},
                     {"cancelBtn", "Cancel"}};
        QTest::newRow("registration")
            << "RegisterDialog" << QSize(400, 316)
            << QStringList{"firstNameBox", "lastNameBox", "emailAddressBox", "passwordBox", "confirmPassBox",
                           "signupBtn", "cancelBtn"}
            << Texts{{"signupLbl", "Please register a Kelpa account"},
                     {"firstNameLbl", "First name:"},
                     {"lastNameLbl", "Last name:"},
                     {"emailAddressLbl", "E-mail address:"},
                     {"passwordLbl", "Password:"},
                     {"confirmPassLbl", "Confirm password:"},
                     {"signupBtn", "Sign up"},
                     {"cancelBtn", "Cancel"}};
        QTest::newRow("contact list")
            << "ContactListDialog" << QSize(404, 620) << QStringList{"emailBox", "passwordBox", "loginBtn"}
            << Texts{{"requestsLbl", "Contact requests:"},
                     {"contactsLbl", "Contacts:"},
                     {"emailLbl", "E-mail address:"},
                     {"passwordLbl", "Password:"},
                     {"loginBtn", "Log in"}};
    }

    void formsAsDesigned()
    {
        QFETCH(QString, kind);
        QFETCH(QSize, size);
        QFETCH(QStringList, tabs);
        QFETCH(Texts, texts);

        // The translator has to be in place before the dialog is built, because the forms' texts
        // are looked up then. A text that bypassed translation would arrive without its context:
        // "Cancel" instead of "LoginDialog|Cancel".
        MarkingTranslator translator;
        QCoreApplication::installTranslator(&translator);
        // Declared before the dialog so that it is destroyed after it: the contact list is handed
        // a pointer to this manager.
        AccountManager manager;
        std::unique_ptr<Dialog> dialog;
        if (kind == "LoginDialog")
            dialog = std::make_unique<LoginDialog>();
        else if (kind == "RegisterDialog")
            dialog = std::make_unique<RegisterDialog>();
        else
            dialog = std::make_unique<ContactListDialog>(&manager);
        QCoreApplication::removeTranslator(&translator);

        QCOMPARE(dialog->objectName(), kind);
        QCOMPARE(dialog->size(), size);
        QVERIFY(!dialog->parent());
        QCOMPARE(dialog->windowTitle(), kind + QStringLiteral("|Dialog"));
        QCOMPARE(tabOrder(dialog.get(), tabs), tabs);
        for (auto it = texts.begin(); it != texts.end(); ++it) {
            auto *widget = dialog->findChild<QWidget *>(it.key());
            QVERIFY2(widget, qPrintable(it.key()));
            QCOMPARE(textOf(widget), kind + QLatin1Char('|') + it.value());
        }
        for (QLineEdit *edit : dialog->findChildren<QLineEdit *>()) {
            const QString name = edit->objectName();
            if (!tabs.contains(name))
                continue; // the keyboard's own
            // Comparing two truth values checks both directions. passwordBox and confirmPassBox
            // must hide what is typed, and emailBox or firstNameBox must not.
            QCOMPARE(edit->echoMode() == QLineEdit::Password, name.startsWith("password") || name.startsWith("confirm"));
            QCOMPARE(bool(edit->inputMethodHints() & Qt::ImhEmailCharactersOnly), name.startsWith("email"));
        }
        // The status label is checked apart from the texts because it starts out empty, without
        // even a translation context in front.
        if (kind == "RegisterDialog") {
            QLabel *status = dialog->findChild<QLabel *>("statusLbl");
            QCOMPARE(status->styleSheet(), QStringLiteral("color: red;"));
            QCOMPARE(status->text(), QString());
        }
    }

    // ---- log-in

    void loginDialogWaysOut_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("registerRequested");

        // Sign up and Log in both end with Accepted, so isRegisterRequested() is what tells a
        // caller which one was pressed. The result -1 is no QDialog code (Rejected is 0, Accepted
        // is 1) and means here that the dialog must stay open.
        QTest::newRow("Sign up") << "" << "" << "signupBtn" << int(QDialog::Accepted) << true;
        QTest::newRow("Log in with empty boxes") << "" << "" << "loginBtn" << int(QDialog::Accepted) << false;
        // The space before the address and the one after the password must both come back, which
        // shows that neither getter trims.
        QTest::newRow("Log in keeps the texts as typed")
            << " anna.berg@school.test" << "gold finch " << "loginBtn" << int(QDialog::Accepted) << false;
        QTest::newRow("Cancel") << "anna@school.test" << "x" << "cancelBtn" << int(QDialog::Rejected) << false;
        QTest::newRow("Escape") << "anna@school.test" << "x" << "escape" << int(QDialog::Rejected) << false;
        QTest::newRow("Return closes nothing") << "anna@school.test" << "x" << "return" << -1 << false;
    }

    void loginDialogWaysOut()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, action);
        QFETCH(int, result);
        QFETCH(bool, registerRequested);

        LoginDialog dialog;
        QVERIFY(showAndExpose(&dialog));
        QSignalSpy finished(&dialog, &QDialog::finished);
        QTest::keyClicks(box(&dialog, "emailBox"), email);
        QTest::keyClicks(box(&dialog, "passwordBox"), password);
        // Escape is sent to the dialog itself. Return goes to the password box, and a line edit
        // lets it travel up to the dialog, where QDialog would click a default button if it had
        // one.
        if (action == "escape")
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else if (action == "return")
            QTest::keyClick(box(&dialog, "passwordBox"), Qt::Key_Return);
        else
            QTest::mouseClick(button(&dialog, qPrintable(action)), Qt::LeftButton);

        // Pending events are handled first, so that a close that was merely queued would be seen
        // before the count of 0 is taken as the answer.
        if (result < 0) {
            QCoreApplication::processEvents();
            QCOMPARE(finished.count(), 0);
            QVERIFY(dialog.isVisible());
            return;
        }
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toInt(), result);
        // These getters are read after the dialog has closed, in the rejected rows as well, so the
        // typed texts must outlive Cancel and Escape.
        QCOMPARE(dialog.isRegisterRequested(), registerRequested);
        QCOMPARE(dialog.email(), email);
        QCOMPARE(dialog.password(), password);
    }

    // ---- registration

    void registrationChecksBeforeClosing_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("message");

        // The first two rows sit on either side of the limit: "abcd1234" has 8 characters and
        // passes, "abcd123" has 7 and is refused. The row with an empty e-mail and the password
        // "abc" breaks two rules at once and so fixes their order, the e-mail first.
        const QString shortPassword = QStringLiteral("Password must contain at least 8 symbols!");
        QTest::newRow("8 characters, equal confirmation, no names")
            << "fay@school.test" << "abcd1234" << "abcd1234" << "signupBtn" << int(QDialog::Accepted) << QString();
        QTest::newRow("7 characters") << "fay@school.test" << "abcd123" << "abcd123" << "signupBtn" << -1
                                      << shortPassword;
        QTest::newRow("empty e-mail and a short password: only the e-mail")
            << "" << "abc" << "abc" << "signupBtn" << -1 << "E-mail address is required!";
        // Both texts have 8 characters and differ in the order of the last two, so the length rule
        // is met and the comparison alone can refuse them.
        QTest::newRow("confirmations that differ")
            << "fay@school.test" << "abcd1234" << "abcd1243" << "signupBtn" << -1 << "Password values do not match!";
        // From here on the form breaks several rules at once, yet these ways out must close it
        // without running the checks.
        QTest::newRow("Cancel on an invalid form") << "" << "a" << "b" << "cancelBtn" << int(QDialog::Rejected)
                                                   << QString();
        QTest::newRow("Escape on an invalid form") << "" << "a" << "b" << "escape" << int(QDialog::Rejected)
                                                   << QString();
        QTest::newRow("close button on an invalid form")
            << "" << "a" << "b" << "close" << int(QDialog::Rejected) << QString();
    }

    void registrationChecksBeforeClosing()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(QString, action);
        QFETCH(int, result);
        QFETCH(QString, message);

        RegisterDialog dialog;
        QVERIFY(showAndExpose(&dialog));
        QSignalSpy finished(&dialog, &QDialog::finished);
        QTest::keyClicks(box(&dialog, "emailAddressBox"), email);
        QTest::keyClicks(box(&dialog, "passwordBox"), password);
        QTest::keyClicks(box(&dialog, "confirmPassBox"), confirmation);
        // The close button is reached through a rectangle the dialog reports, so the click goes to
        // the dialog at the centre of that area and not to a child widget.
        if (action == "escape")
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else if (action == "close")
            QTest::mouseClick(&dialog, Qt::LeftButton, {}, dialog.closeButtonRect().center());
        else
            QTest::mouseClick(button(&dialog, qPrintable(action)), Qt::LeftButton);

        QLabel *status = dialog.findChild<QLabel *>("statusLbl");
        if (result < 0) {
            QCOMPARE(finished.count(), 0);
            QVERIFY(dialog.isVisible());
            QCOMPARE(status->text(), message);
            return;
        }
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toInt(), result);
        // An accepted form yields a record holding just what was typed. An id of 0 and an empty
        // token show that no service has filled it in yet.
        if (result == QDialog::Accepted) {
            const AccountPtr form = dialog.account();
            QCOMPARE(form->email, email);
            QCOMPARE(form->password, password);
            QCOMPARE(form->firstName, QString());
            QCOMPARE(form->lastName, QString());
            QCOMPARE(form->id, qint64(0));
            QCOMPARE(form->token, QString());
        }
    }

    void leavingABoxShowsItsMessage()
    {
        RegisterDialog dialog;
        QVERIFY(showAndActivate(&dialog));
        QLabel *status = dialog.findChild<QLabel *>("statusLbl");
        // Sign up complains about an empty e-mail before it looks at the password, so this box is
        // filled to let the password's message stand when the button is clicked below.
        QTest::keyClicks(box(&dialog, "emailAddressBox"), QStringLiteral("fay@school.test"));
        QLineEdit *password = box(&dialog, "passwordBox");
        password->setFocus();
        // Tab moves the real keyboard focus and the message hangs on that change, so the box must
        // truly own the focus before the keys are sent.
        QTRY_COMPARE(QApplication::focusWidget(), password);
        QTest::keyClicks(password, QStringLiteral("abc"));
        QTest::keyClick(password, Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), box(&dialog, "confirmPassBox"));
        QCOMPARE(status->text(), QStringLiteral("Password must contain at least 8 symbols!"));
        // Sign up keeps it; the focus moving on from the button or from
        // nowhere judges no box and leaves it.
        QTest::mouseClick(button(&dialog, "signupBtn"), Qt::LeftButton);
        QCOMPARE(status->text(), QStringLiteral("Password must contain at least 8 symbols!"));
        box(&dialog, "firstNameBox")->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), box(&dialog, "firstNameBox"));
        // Called by hand with no previous widget, the case in which the focus arrives from outside
        // the application.
        dialog.widgetFocused(nullptr, box(&dialog, "firstNameBox"));
        QCOMPARE(status->text(), QStringLiteral("Password must contain at least 8 symbols!"));
        QVERIFY(dialog.isVisible());

        // Back, fixed, and on out of a matching confirmation: cleared.
        password->setFocus();
        // The new keys are added to the "abc" still in the box, giving "abcdefgh" with 8
        // characters. Had focusing the box selected its text, "defgh" would have replaced it and
        // stayed too short.
        QTest::keyClicks(password, QStringLiteral("defgh"));
        QTest::keyClick(password, Qt::Key_Tab);
        // The confirmation is still empty here and so differs from the password, yet leaving the
        // password box must not report a mismatch.
        QCOMPARE(status->text(), QString());
        QTest::keyClicks(box(&dialog, "confirmPassBox"), QStringLiteral("abcdefgh"));
        QTest::keyClick(box(&dialog, "confirmPassBox"), Qt::Key_Tab);
        QCOMPARE(status->text(), QString());
        QCOMPARE(dialog.firstName() + dialog.lastName(), QString());
        QCOMPARE(dialog.passwordText(), QStringLiteral("abcdefgh"));
    }

    // ---- the on-screen keyboard

    void keyboardGoesAboveTheLineEdits_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("log-in") << "LoginDialog";
        QTest::newRow("registration") << "RegisterDialog";
        QTest::newRow("contact list") << "ContactListDialog";
    }

    void keyboardGoesAboveTheLineEdits()
    {
        QFETCH(QString, kind);
        AccountManager manager;
        std::unique_ptr<Dialog> dialog;
        if (kind == "LoginDialog")
            dialog = std::make_unique<LoginDialog>();
        else if (kind == "RegisterDialog")
            dialog = std::make_unique<RegisterDialog>();
        else
            dialog = std::make_unique<ContactListDialog>(&manager);
        // A line edit without a parent, outside the dialog. The dialog's own line edits must
        // answer 2; buttons, this stranger and null must answer 3.
        QLineEdit stranger;
        for (QLineEdit *edit : dialog->findChildren<QLineEdit *>()) {
            // findChildren() follows object ownership and also finds line edits inside a child
            // that is a window of its own. Those are left out.
            if (edit->window() == dialog.get())
                QCOMPARE(dialog->keyboardPlacement(edit), 2);
        }
        for (QPushButton *push : dialog->findChildren<QPushButton *>())
            QCOMPARE(dialog->keyboardPlacement(push), 3);
        QCOMPARE(dialog->keyboardPlacement(&stranger), 3);
        QCOMPARE(dialog->keyboardPlacement(nullptr), 3);

        // Focusing a box brings the dialog's own keyboard up.
        QVERIFY(showAndActivate(dialog.get()));
        auto *keyboard = dialog->findChild<VirtualKeyboard *>();
        QVERIFY(keyboard);
        // The registration form gives its e-mail box another name than the other two forms.
        QLineEdit *email = dialog->findChild<QLineEdit *>(kind == "RegisterDialog" ? "emailAddressBox" : "emailBox");
        email->setFocus();
        QTRY_VERIFY(keyboard->isVisible());
    }
};

// Builds a main() with a QApplication, which widgets need. The moc file is included below because
// a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestAccountDialogs)
#include "TestAccountDialogs.moc"
