/*
 * Drives a ConfigDialog the way a user would. A test puts values into the shared settings, builds
 * a dialog that picks them up, works its widgets by object name and compares what the dialog's
 * getters give back. Settings, accounts, the credential backend, the build file path and the
 * folder chooser are shared state, so they are reset before a test or put back at its end. Modal
 * dialogs block the click that opens them, so a test must arm onNextModal() before that click.
 * Account edits wait in the dialog's model until applyCloudAccounts() is called, whereas a log out
 * reaches the stored account at once.
 */
#include "startscreen/ConfigDialog.h"

#include "app/Clock.h"
#include "app/CloudAccount.h"
#include "app/CredentialStore.h"
#include "app/DataPaths.h"
#include "app/SearchProviders.h"
#include "app/Settings.h"
#include "files/CloudAccountDialog.h"
#include "files/CloudDrive.h"
#include "ui/ColorSpectrum.h"
#include "ui/MessageBox.h"
#include "ui/VirtualKeyboard.h"
#include "tests/QuietWait.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFrame>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>

namespace {

// Looks a widget up by object name at any depth below the parent. The names come from the form, so
// renaming a widget there ends the whole run here with a message instead of passing a null pointer
// on to the test.
template <class T>
T *child(QObject *parent, const char *name)
{
    T *found = parent->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

// Runs `action` on the next modal dialog of type T once it is up (the code
// under test is blocked in its exec() meanwhile).
template <class T>
void onNextModal(std::function<void(T *)> action)
{
    // The timer belongs to the application because it must outlive this function: it fires inside
    // the event loop that the modal dialog's exec() runs later.
    auto *timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
        // Until a visible modal dialog of type T is on top, the timer just keeps polling, so a
        // modal dialog of another type does not use up the action.
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped before the action runs, because deleteLater() takes effect only when control is
        // back in an event loop. Should the action process events itself, a timer still running
        // could fire it a second time.
        timer->stop();
        timer->deleteLater();
        action(dialog);
    });
    timer->start();
}

// Joins the texts of all labels in the box with nothing between them, so callers can search for a
// phrase without knowing which label holds it.
QString messageText(MessageBox *box)
{
    QString text;
    for (QLabel *label : box->findChildren<QLabel *>())
        text += label->text();
    return text;
}

// Appends an account to the shared list and returns the same object, so a test can later check
// both its identity and its new values. The refresh token is derived from the token: "tok" gives
// "tok-refresh", and an empty token still gives "-refresh".
std::shared_ptr<CloudAccount> addAccount(const QString &name, int type, const QString &token)
{
    auto account = makeSharedCloudAccount();
    account->setDriveName(name);
    account->setDriveType(type);
    account->setToken(token);
    account->setRefreshToken(token + QStringLiteral("-refresh"));
    cloudAccounts().append(account);
    return account;
}

// The account buttons act on the view's current row, so tests call this before clicking one. The
// index is made by accountsModel(), which works only while the view shows that very model and not
// a proxy over it.
void selectRow(ConfigDialog &dialog, int row)
{
    child<QListView>(&dialog, "accountsView")->setCurrentIndex(dialog.accountsModel()->index(row, 0));
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data supplies
// the rows for the slot of the same name, which then runs once for each row.
class TestConfigDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Has to happen before the first test that calls saveSettings(), because saving writes
        // account tokens to whichever backend is set. The store takes ownership of the backend.
        CredentialStore::instance().setBackend(std::make_unique<MemoryCredentialBackend>());
        // Requests of a drive go nowhere.
        CloudProviderSettings google = cloudProviderSettings(CloudProvider::Google);
        // Starting from a copy of the present settings keeps the provider's other fields; only the
        // two URLs are pointed at the local machine.
        google.apiUrl = QUrl(QStringLiteral("http://127.0.0.1:9"));
        google.tokenUrl = QUrl(QStringLiteral("http://127.0.0.1:9/token"));
        // A failure here keeps the tests from running at all, so none of them can go on with the
        // real service URLs.
        QVERIFY(setCloudProviderSettings(CloudProvider::Google, google));
    }

    void init()
    {
        // Runs before every test and every data row. The account tests count rows from zero, so
        // they depend on this reset also emptying the account list.
        restoreDefaultSettings();
        // The path and the chooser are static in ConfigDialog and outlive any one dialog, so a
        // value left by buildFile() or folderButtons() would carry over into later tests.
        ConfigDialog::setBuildFilePath(QString());
        ConfigDialog::setFolderChooser({});
    }

    // ---- filling and reading back ----

    void lineWidth_data()
    {
        // Slider and preview treat a stored width differently. Both drop the fraction, so 2.7
        // gives 2, but only the slider is held to its range: 45 becomes 30 on the slider while the
        // preview is 45 high, and 0.5 becomes 1 on the slider and 0 in the preview.
        QTest::addColumn<double>("stored");
        QTest::addColumn<int>("slider");
        QTest::addColumn<int>("preview");
        QTest::newRow("2.7") << 2.7 << 2 << 2;
        QTest::newRow("10") << 10.0 << 10 << 10;
        QTest::newRow("45") << 45.0 << 30 << 45;
        QTest::newRow("0.5") << 0.5 << 1 << 0;
    }

    // Checks the stored pen first and the live updates second, on a single dialog.
    void lineWidth()
    {
        QFETCH(double, stored);
        QFETCH(int, slider);
        QFETCH(int, preview);
        setDefaultLineWidth(stored);
        setDefaultLineColor(QColor(10, 200, 30));
        ConfigDialog dialog;
        auto *line = child<QFrame>(&dialog, "line");
        QCOMPARE(child<QSlider>(&dialog, "lineWidthSlider")->value(), slider);
        // The getter reads the slider and not the setting, so a stored 2.7 comes back as 2.0 even
        // when the user touched nothing.
        QCOMPARE(dialog.lineWidth(), double(slider));
        // The preview shows the stored pen before any action.
        QCOMPARE(line->minimumHeight(), preview);
        // The dialog is not shown in this test, so the preview must have its size as soon as the
        // dialog is built.
        QCOMPARE(line->height(), preview);
        // 10, 200 and 30 are 0a, c8 and 1e in hexadecimal.
        QCOMPARE(line->styleSheet(), QStringLiteral("background-color: #0ac81e;"));
        QCOMPARE(dialog.lineColor(), QColor(10, 200, 30));
        // Moving the slider moves the preview.
        child<QSlider>(&dialog, "lineWidthSlider")->setValue(7);
        QCOMPARE(line->minimumHeight(), 7);
        QCOMPARE(dialog.lineWidth(), 7.0);
        // The colour has an alpha of 100, which the preview drops: its style sheet names red,
        // green and blue only.
        child<ColorSpectrum>(&dialog, "colorSpectrum")->setColor(QColor(255, 0, 0, 100));
        QCOMPARE(line->styleSheet(), QStringLiteral("background-color: #ff0000;"));
    }

    // QSlider pulls a value outside its range to the nearer end, so 0 becomes 1 and 31 becomes 30.
    // This is what bounds the width the dialog can return.
    void sliderRange()
    {
        ConfigDialog dialog;
        auto *slider = child<QSlider>(&dialog, "lineWidthSlider");
        QCOMPARE(slider->minimum(), 1);
        QCOMPARE(slider->maximum(), 30);
        slider->setValue(0);
        QCOMPARE(slider->value(), 1);
        slider->setValue(31);
        QCOMPARE(slider->value(), 30);
    }

    // Only a full tag finds its row. "de" matches neither German nor any other entry and lands on
    // row 0, just as an empty setting does.
    void language_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("row");
        QTest::newRow("de-DE") << QStringLiteral("de-DE") << 2;
        QTest::newRow("de") << QStringLiteral("de") << 0;
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("nl-NL") << QStringLiteral("nl-NL") << 5;
    }

    void language()
    {
        QFETCH(QString, stored);
        QFETCH(int, row);
        setUiLanguage(stored);
        ConfigDialog dialog;
        auto *view = child<QListView>(&dialog, "listView");
        QCOMPARE(view->model()->rowCount(), 6);
        QCOMPARE(view->currentIndex().row(), row);
        const QStringList texts = {QStringLiteral("(default)"), QStringLiteral("English"), QStringLiteral("German"),
                                   QStringLiteral("French"), QStringLiteral("Italian"), QStringLiteral("Dutch")};
        // The order of the entries matters as well as their texts, because the other checks here
        // address languages by row number.
        for (int r = 0; r < 6; ++r)
            QCOMPARE(view->model()->index(r, 0).data().toString(), texts.at(r));
        // Row 0 reads back as an empty string whatever was stored, so the unmatched "de" is not
        // preserved by the dialog.
        QCOMPARE(dialog.uiLanguage(), row == 0 ? QString() : stored);
        // Row 3 is French. The getter follows the current row and returns the tag for it, not the
        // text shown in the list.
        view->setCurrentIndex(view->model()->index(3, 0));
        QCOMPARE(dialog.uiLanguage(), QStringLiteral("fr-FR"));
    }

    void recordingSize()
    {
        setDefaultRecordingSize(QSize(640, 480));
        ConfigDialog dialog;
        auto *view = child<QListView>(&dialog, "videoSizeView");
        QCOMPARE(view->model()->rowCount(), 12);
        // The row is found by comparing sizes, so 640 x 480 has to select row 6 of the 12.
        QCOMPARE(view->currentIndex().row(), 6);
        QCOMPARE(view->currentIndex().data().toString(), QStringLiteral("640 x 480 (4:3 aspect)"));
        QCOMPARE(dialog.videoRecordingSize(), QSize(640, 480));
        QCOMPARE(view->model()->index(1, 0).data().toString(), QStringLiteral("1920 x 1080 (16:9 aspect)"));
        // Row 0 stands for no particular size and reads back as 0 by 0.
        view->setCurrentIndex(view->model()->index(0, 0));
        QCOMPARE(dialog.videoRecordingSize(), QSize(0, 0));

        setDefaultRecordingSize(QSize(333, 222));
        // A second dialog is needed because the stored size is taken over when a dialog is built.
        // No row has 333 x 222, so the choice falls back to row 0.
        ConfigDialog unknown;
        QCOMPARE(child<QListView>(&unknown, "videoSizeView")->currentIndex().row(), 0);
    }

    // The stored word picks the radio button. An unknown word such as "x" is treated like an empty
    // one and selects allRadio.
    void imageType_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("radio");
        QTest::newRow("Clipart") << QStringLiteral("Clipart") << QStringLiteral("clipartRadio");
        QTest::newRow("Photo") << QStringLiteral("Photo") << QStringLiteral("photoRadio");
        QTest::newRow("empty") << QString() << QStringLiteral("allRadio");
        QTest::newRow("x") << QStringLiteral("x") << QStringLiteral("allRadio");
    }

    void imageType()
    {
        QFETCH(QString, stored);
        QFETCH(QString, radio);
        searchProviders()->bingImageType = stored;
        ConfigDialog dialog;
        // Comparing each button of the group with the expected name proves in one pass that the
        // right one is on and the rest are off.
        const auto radios = child<QGroupBox>(&dialog, "groupBox_4")->findChildren<QRadioButton *>();
        for (QRadioButton *button : radios)
            QCOMPARE(button->isChecked(), button->objectName() == radio);
    }

    // Covers stored numbers that have no radio button. The two groups fall back differently: the
    // filter keeps the button the form has checked, so 3 reads back as 2, while the encryption
    // group has nothing checked and 5 reads back as 0.
    void valuesWithoutAControl()
    {
        setSearchFilter(3);
        setEmailEncryption(5);
        ConfigDialog dialog;
        for (const char *name : {"offRadio", "moderateRadio"})
            QVERIFY(!child<QRadioButton>(&dialog, name)->isChecked());
        QVERIFY(child<QRadioButton>(&dialog, "activeRadio")->isChecked()); // the form's initial choice
        QCOMPARE(dialog.searchFilter(), 2);
        for (const char *name : {"emailUnencryptedRadio", "emailTlsRadio", "emailSslRadio"})
            QVERIFY(!child<QRadioButton>(&dialog, name)->isChecked());
        QCOMPARE(dialog.emailEncryption(), 0);
    }

    // The same number is used for both settings, but the meanings are separate. For encryption 1
    // is SSL and 2 is TLS, an order that is easy to swap by mistake.
    void filterAndEncryption_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("filterRadio");
        QTest::addColumn<QString>("encryptionRadio");
        QTest::newRow("0") << 0 << QStringLiteral("offRadio") << QStringLiteral("emailUnencryptedRadio");
        QTest::newRow("1") << 1 << QStringLiteral("moderateRadio") << QStringLiteral("emailSslRadio");
        QTest::newRow("2") << 2 << QStringLiteral("activeRadio") << QStringLiteral("emailTlsRadio");
    }

    void filterAndEncryption()
    {
        QFETCH(int, value);
        QFETCH(QString, filterRadio);
        QFETCH(QString, encryptionRadio);
        setSearchFilter(value);
        setEmailEncryption(value);
        ConfigDialog dialog;
        // Looked up directly because the names arrive as QString from the data rows, while child()
        // takes a plain C string.
        QVERIFY(dialog.findChild<QRadioButton *>(filterRadio)->isChecked());
        QVERIFY(dialog.findChild<QRadioButton *>(encryptionRadio)->isChecked());
        QCOMPARE(dialog.searchFilter(), value);
        QCOMPARE(dialog.emailEncryption(), value);
    }

    // Checks that the mail settings survive the trip through the form unchanged, then what the
    // port getter makes of text that is no number.
    void emailFields()
    {
        setEmailServer(QStringLiteral("smtp.school.example"));
        setEmailAddress(QStringLiteral("office@school.example"));
        // The outer spaces and the non-ASCII letter are deliberate test input: a password must
        // come back exactly, so nothing may trim or re-encode it.
        setEmailPassword(QStringLiteral(" p\u00e4ss word "));
        setEmailPort(465);
        setEmailWhenAssigned(true);
        setEmailWhenUnassigned(false);
        ConfigDialog dialog;
        auto *password = child<QLineEdit>(&dialog, "emailPasswordBox");
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        // displayText() is what the box draws. It must be masked, while the getter below still
        // returns the real text.
        QVERIFY(!password->displayText().contains(QStringLiteral("word")));
        QCOMPARE(dialog.emailPassword(), QStringLiteral(" p\u00e4ss word "));
        QCOMPARE(dialog.emailServer(), QStringLiteral("smtp.school.example"));
        QCOMPARE(dialog.emailAddress(), QStringLiteral("office@school.example"));
        QCOMPARE(child<QLineEdit>(&dialog, "emailPortBox")->text(), QStringLiteral("465"));
        QVERIFY(dialog.emailWhenAssigned());
        QVERIFY(!dialog.emailWhenUnassigned());

        auto *port = child<QLineEdit>(&dialog, "emailPortBox");
        port->setText(QStringLiteral("587"));
        QCOMPARE(dialog.emailPort(), 587);
        port->setText(QStringLiteral("abc"));
        // Text that cannot be read as a number gives port 0, and so does an empty box.
        QCOMPARE(dialog.emailPort(), 0);
        port->clear();
        QCOMPARE(dialog.emailPort(), 0);
    }

    // Covers both paths of the getter: text the user left alone and text typed into the box.
    void taskTemplateKeepsLineBreaks()
    {
        const QString stored = QStringLiteral("<style>\r\n  p { color: red; }\r\n</style>");
        setTaskTemplate(stored);
        ConfigDialog dialog;
        auto *box = child<QPlainTextEdit>(&dialog, "taskEmailTemplateBox");
        // Each "\r\n" counts as one line break, so the two breaks in the stored text make three
        // blocks and no empty ones between them.
        QCOMPARE(box->document()->blockCount(), 3);
        // Untouched, the stored text comes back as it was: nothing is rewritten.
        QCOMPARE(dialog.taskTemplate(), stored);

        box->setPlainText(QString());
        QTest::keyClicks(box, QStringLiteral("<p>one"));
        QTest::keyClick(box, Qt::Key_Return);
        // The non-breaking space is there because QPlainTextEdit::toPlainText() would turn it into
        // an ordinary space. The document's raw text keeps it but separates paragraphs with
        // U+2029, so the getter must keep the first and turn the second into "\n".
        QTest::keyClicks(box, QStringLiteral("two\u00a0</p>"));
        QCOMPARE(dialog.taskTemplate(), QStringLiteral("<p>one\ntwo\u00a0</p>"));
        QVERIFY(!dialog.taskTemplate().contains(QChar(QChar::ParagraphSeparator)));
    }

    void checksAndFolders()
    {
        setStartScreenWater(true);
        setSystemKeyboard(true);
        setSuppressClickSynthesis(false);
        setDirectSound(true);
        setVideoHttpProxy(QStringLiteral("http://proxy:3128"));
        setSaveLocation(QStringLiteral("/srv/lessons/class 4"));
        setExportLocation(QStringLiteral("/srv/export"));
        ConfigDialog dialog;
        QVERIFY(dialog.startScreenWater());
        QVERIFY(dialog.systemKeyboard());
        QVERIFY(!dialog.suppressClickSynthesis());
        QVERIFY(dialog.directSound());
        QCOMPARE(dialog.videoHttpProxy(), QStringLiteral("http://proxy:3128"));
        // The box shows the path with the platform's own separators, while the getter returns
        // forward slashes. A path that was only displayed therefore comes back in the form it was
        // stored in.
        QCOMPARE(child<QLineEdit>(&dialog, "saveLocationBox")->text(),
                 QDir::toNativeSeparators(QStringLiteral("/srv/lessons/class 4")));
        QCOMPARE(dialog.saveLocation(), QStringLiteral("/srv/lessons/class 4"));
        QCOMPARE(dialog.exportLocation(), QStringLiteral("/srv/export"));
    }

    void folderButtons()
    {
        // Replacing the chooser spares the test a real folder dialog, which would block the click.
        ConfigDialog::setFolderChooser([] { return QStringLiteral("/home/teacher/new"); });
        setSaveLocation(QStringLiteral("/old"));
        ConfigDialog dialog;
        QTest::mouseClick(child<QToolButton>(&dialog, "exportLocationBtn"), Qt::LeftButton);
        QCOMPARE(dialog.exportLocation(), QStringLiteral("/home/teacher/new"));
        // Checks that the export button writes to its own box and leaves the other folder as it
        // was.
        QCOMPARE(dialog.saveLocation(), QStringLiteral("/old"));
        // A cancelled choice leaves the box alone.
        ConfigDialog::setFolderChooser([] { return QString(); });
        QTest::mouseClick(child<QToolButton>(&dialog, "exportLocationBtn"), Qt::LeftButton);
        QCOMPARE(dialog.exportLocation(), QStringLiteral("/home/teacher/new"));
    }

    // Line one of the file is the build number and line two the version. The "\r" of a Windows
    // line ending must not end up in the label, and a missing line or a missing file leaves its
    // label empty.
    void buildFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QString>("build");
        QTest::addColumn<QString>("version");
        QTest::newRow("two lines") << QByteArray("4711\r\n2.3.1\n") << true << QStringLiteral("4711") << QStringLiteral("2.3.1");
        QTest::newRow("one line") << QByteArray("4711") << true << QStringLiteral("4711") << QString();
        QTest::newRow("none") << QByteArray() << false << QString() << QString();
    }

    void buildFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, exists);
        QFETCH(QString, build);
        QFETCH(QString, version);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("buildnr.txt"));
        // For the row "none" no file is created, so the path points into an existing folder at a
        // name that is not there.
        if (exists) {
            // The file object lives only in this block. Leaving the block closes it, which puts
            // the content on disk before the dialog reads it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        // Set before the dialog is built, since the labels are checked without any further call
        // that could load the file.
        ConfigDialog::setBuildFilePath(path);
        ConfigDialog dialog;
        QCOMPARE(child<QLabel>(&dialog, "buildNumLbl")->text(), build);
        QCOMPARE(child<QLabel>(&dialog, "versionNumLbl")->text(), version);
        // The edition name and the privacy link do not come from the build file, so they must be
        // there in all three rows, including the one without a file.
        QVERIFY(!child<QLabel>(&dialog, "editionNameLbl")->text().isEmpty());
        QVERIFY(child<QLabel>(&dialog, "privacyPolicyLbl")->text().contains(privacyPolicyUrl()));
    }

    void theBuildWritesTheBuildFile()
    {
        // The one beside the programs, written by the build.
        QFile file(QCoreApplication::applicationDirPath() + QStringLiteral("/buildnr.txt"));
        // Text mode turns "\r\n" into "\n" on reading, so no "\r" is left at the end of a line to
        // spoil the comparison with KL_VERSION.
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        // split() returns an empty last entry after a final newline, so a file with one line would
        // pass this check too. It only makes at(1) valid; the comparison further down is what
        // proves the version line.
        QVERIFY(lines.size() >= 2);
        QVERIFY(!lines.at(0).isEmpty());
        QCOMPARE(lines.at(1), QStringLiteral(KL_VERSION));
    }

    // ---- PIN ----

    void pinTakenWhenBothAgree()
    {
        // A PIN is stored first, so the loop can see that both boxes start out filled with it
        // before the new one is entered.
        setLockScreenPassword(QStringLiteral("9999"));
        ConfigDialog dialog;
        dialog.show();
        for (const char *name : {"passwordBox", "confirmPasswordBox"}) {
            auto *box = child<QLineEdit>(&dialog, name);
            QCOMPARE(box->echoMode(), QLineEdit::Password);
            QVERIFY(box->inputMethodHints() & Qt::ImhDigitsOnly);
            QCOMPARE(box->text(), QStringLiteral("9999"));
            box->setText(QStringLiteral("1234"));
        }
        // Matching boxes with four digits let OK close the dialog with Accepted, and the getter
        // then returns the new PIN.
        QTest::mouseClick(child<QPushButton>(&dialog, "okBtn"), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.lockScreenPassword(), QStringLiteral("1234"));
    }

    // Three reasons to refuse: the boxes differ, three digits are too few, or one box is empty.
    // Two empty boxes are a different case, which bothEmptyKeepTheOldPin() covers.
    void pinRefusedWithAMessage_data()
    {
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("confirm");
        QTest::newRow("differ") << QStringLiteral("1234") << QStringLiteral("1235");
        QTest::newRow("short") << QStringLiteral("123") << QStringLiteral("123");
        QTest::newRow("one empty") << QStringLiteral("1234") << QString();
    }

    void pinRefusedWithAMessage()
    {
        QFETCH(QString, pin);
        QFETCH(QString, confirm);
        setLockScreenPassword(QStringLiteral("9999"));
        ConfigDialog dialog;
        dialog.show();
        child<QLineEdit>(&dialog, "passwordBox")->setText(pin);
        child<QLineEdit>(&dialog, "confirmPasswordBox")->setText(confirm);
        QString shown;
        // Armed before the click because the click does not return until the message box is
        // closed. Rejecting the box here is what lets the test go on.
        onNextModal<MessageBox>([&shown](MessageBox *box) {
            shown = messageText(box);
            box->reject();
        });
        QTest::mouseClick(child<QPushButton>(&dialog, "okBtn"), Qt::LeftButton);
        QVERIFY(shown.contains(QStringLiteral("PIN")));
        // The result alone would not prove that the dialog stayed open, since Rejected is also the
        // value a QDialog starts with.
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // While the entries are refused the getter falls back to the stored PIN, so it does not
        // hand out a half-entered one.
        QCOMPARE(dialog.lockScreenPassword(), QStringLiteral("9999"));
    }

    // Follows typed input through the validator and then goes round it with setText(), which
    // validators do not filter.
    void pinValidatorTakesDigitsOnly()
    {
        ConfigDialog dialog;
        auto *box = child<QLineEdit>(&dialog, "passwordBox");
        box->clear();
        box->setFocus();
        QTest::keyClicks(box, QStringLiteral("12a4"));
        QCOMPARE(box->text(), QStringLiteral("124"));
        QTest::keyClicks(box, QStringLiteral("56"));
        // The box held "124", so the 5 completes four digits and the 6 is turned away.
        QCOMPARE(box->text(), QStringLiteral("1245"));
        // Typed past the validator the getter still wants digits.
        box->setText(QStringLiteral("ab12"));
        child<QLineEdit>(&dialog, "confirmPasswordBox")->setText(QStringLiteral("ab12"));
        // Both boxes agree and hold four characters, so only the check for digits is left to
        // refuse them. The expected value is the stored setting, whatever it is after the reset.
        QCOMPARE(dialog.lockScreenPassword(), lockScreenPassword());
    }

    // Emptying both boxes is accepted but means no change, so a PIN cannot be removed this way.
    void bothEmptyKeepTheOldPin()
    {
        setLockScreenPassword(QStringLiteral("4321"));
        ConfigDialog dialog;
        dialog.show();
        child<QLineEdit>(&dialog, "passwordBox")->clear();
        child<QLineEdit>(&dialog, "confirmPasswordBox")->clear();
        QTest::mouseClick(child<QPushButton>(&dialog, "okBtn"), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.lockScreenPassword(), QStringLiteral("4321"));
    }

    // After a restart without a key store only the PIN's verifier is left:
    // the boxes stay empty and say a PIN is set, OK keeps it, and a new PIN
    // typed in both boxes replaces it.
    void pinWhoseTextIsNotKnownIsKept()
    {
        // The order imitates a restart: save while the store still works, reset the settings in
        // memory, swap in a store that cannot be reached, then load what was saved.
        setLockScreenPassword(QStringLiteral("2468"));
        saveSettings();
        restoreDefaultSettings();
        auto backend = std::make_unique<MemoryCredentialBackend>();
        // Has to be set before the backend is moved into the store, because the local pointer is
        // empty afterwards.
        backend->setUnavailable(true);
        CredentialStore::instance().setBackend(std::move(backend));
        loadSettings();
        {
            ConfigDialog dialog;
            dialog.show();
            auto *box = child<QLineEdit>(&dialog, "passwordBox");
            QCOMPARE(box->text(), QString());
            QCOMPARE(box->placeholderText(), QStringLiteral("PIN set"));
            QCOMPARE(child<QLineEdit>(&dialog, "confirmPasswordBox")->text(), QString());
            QTest::mouseClick(child<QPushButton>(&dialog, "okBtn"), Qt::LeftButton);
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            // The boxes were left empty, so this flag is what tells a kept PIN from a replaced
            // one.
            QVERIFY(!dialog.lockScreenPinChanged());
        }
        {
            ConfigDialog dialog;
            child<QLineEdit>(&dialog, "passwordBox")->setText(QStringLiteral("1357"));
            child<QLineEdit>(&dialog, "confirmPasswordBox")->setText(QStringLiteral("1357"));
            // Typing the same new PIN into both boxes sets the flag without OK being pressed, and
            // the getter returns the text even though the old one is unknown.
            QVERIFY(dialog.lockScreenPinChanged());
            QCOMPARE(dialog.lockScreenPassword(), QStringLiteral("1357"));
        }
        // A board whose PIN was never set shows no hint.
        setLockScreenPassword(QString());
        ConfigDialog dialog;
        QCOMPARE(child<QLineEdit>(&dialog, "passwordBox")->placeholderText(), QString());

        // Removes the file written by saveSettings() above, so the PIN saved for this test cannot
        // be loaded by a later one.
        QFile::remove(dataPath() + QStringLiteral("app.config"));
        CredentialStore::instance().setBackend(std::make_unique<MemoryCredentialBackend>());
    }

    // ---- secrets without a key store ----

    void secretNoticesOnlyWithoutAKeyStore_data()
    {
        // The notice depends on whether a key store is available, not on whether a write succeeds.
        // The third row has a store that is available but fails each write, and no notice may
        // appear for it.
        QTest::addColumn<QString>("store");
        QTest::addColumn<bool>("shown");
        QTest::newRow("no key store") << "unavailable" << true;
        QTest::newRow("key store") << "lasting" << false;
        QTest::newRow("key store that refuses a secret") << "refusing" << false;
    }

    void secretNoticesOnlyWithoutAKeyStore()
    {
        QFETCH(QString, store);
        QFETCH(bool, shown);
        // Overrides writing only, so in every other respect this backend behaves like the memory
        // one.
        struct RefusingBackend : MemoryCredentialBackend
        {
            Result write(const QString &, const QString &) override { return Result::Failed; }
        };
        std::unique_ptr<MemoryCredentialBackend> backend;
        if (store == QLatin1String("refusing"))
            backend = std::make_unique<RefusingBackend>();
        else
            backend = std::make_unique<MemoryCredentialBackend>();
        backend->setUnavailable(store == QLatin1String("unavailable"));
        CredentialStore::instance().setBackend(std::move(backend));
        // No secret has been asked for yet in this run.
        ConfigDialog dialog;
        const std::pair<const char *, const char *> notices[] = {{"emailSecretNoticeLbl", "emailTab"},
                                                                 {"cloudSecretNoticeLbl", "cloudTab"}};
        for (const auto &notice : notices) {
            auto *label = child<QLabel>(&dialog, notice.first);
            // isHidden() reports whether the label itself was hidden. isVisible() would be false
            // in all rows, because the dialog is not shown here.
            QCOMPARE(!label->isHidden(), shown);
            // Each notice must sit on its own tab page, next to the secrets it speaks of.
            QVERIFY(child<QWidget>(&dialog, notice.second)->isAncestorOf(label));
            QVERIFY(label->text().contains(QStringLiteral("until the program ends")));
        }
        // Later tests read tokens back from the store, so they need one that is available again.
        CredentialStore::instance().setBackend(std::make_unique<MemoryCredentialBackend>());
    }

    // ---- search ----

    void writeSearchProviders()
    {
        ConfigDialog dialog;
        const char *boxes[] = {"cbBingDocuments", "cbBingImages", "cbEOL", "cbNASA", "cbMuseum", "cbWikipedia", "cbYouTube"};
        // Checks the boxes with an even index: documents, EOL, museum and YouTube are on and the
        // other three are off. Alternating values reveal two neighbours whose fields were swapped.
        for (int i = 0; i < 7; ++i)
            child<QCheckBox>(&dialog, boxes[i])->setChecked(i % 2 == 0);
        child<QRadioButton>(&dialog, "lineRadio")->setChecked(true);
        SearchProviders record;
        // None of the boxes above stands for podcasts, so writing the record must leave this field
        // as the caller set it.
        record.podcasts = true;
        record.bingImageType = QStringLiteral("Photo");
        dialog.writeSearchProviders(&record);
        QVERIFY(record.bingDocuments);
        QVERIFY(!record.bingImages);
        QVERIFY(record.eol);
        QVERIFY(!record.nasa);
        QVERIFY(record.museum);
        QVERIFY(!record.wikipedia);
        QVERIFY(record.youtube);
        QVERIFY(record.podcasts);
        QCOMPARE(record.bingImageType, QStringLiteral("Line"));
        // The choice of all types is written as an empty string, which must also clear the "Line"
        // left by the call before.
        child<QRadioButton>(&dialog, "allRadio")->setChecked(true);
        dialog.writeSearchProviders(&record);
        QCOMPARE(record.bingImageType, QString());
    }

    // ---- account list ----

    void accountRows()
    {
        auto first = addAccount(QStringLiteral("School"), 1, QStringLiteral("t0"));
        first->setInactiveHoursLogOut(4);
        first->setAutoLogOut(true);
        first->setShowInContentBrowser(false);
        addAccount(QStringLiteral("Home"), 2, QStringLiteral("t1"));
        ConfigDialog dialog;
        QStandardItemModel *model = dialog.accountsModel();
        QCOMPARE(model->rowCount(), 2);
        const QModelIndex row = model->index(0, 0);
        QCOMPARE(row.data().toString(), QStringLiteral("School"));
        // UserRole holds the drive type, +1 the position in the stored account list, +2 the
        // automatic log out and +3 the hours of inactivity. The check state tells whether the
        // account shows in the content browser, 0 for unchecked and 2 for checked.
        QCOMPARE(row.data(Qt::UserRole).toInt(), 1);
        QCOMPARE(row.data(Qt::UserRole + 1).toInt(), 0);
        QCOMPARE(row.data(Qt::UserRole + 2).toBool(), true);
        QCOMPARE(row.data(Qt::UserRole + 3).toInt(), 4);
        QCOMPARE(row.data(Qt::CheckStateRole).toInt(), 0);
        QCOMPARE(model->index(1, 0).data(Qt::CheckStateRole).toInt(), 2);
        QCOMPARE(model->index(1, 0).data(Qt::UserRole + 1).toInt(), 1);
        // Without this a double click could start editing the name inside the list, whereas
        // accounts are edited in their own dialog.
        QCOMPARE(child<QListView>(&dialog, "accountsView")->editTriggers(), QAbstractItemView::NoEditTriggers);
    }

    // Checks that applying goes by the stored position and not by the row. After both removals B
    // is at row 0 while its stored position is still 1, so going by row would keep A instead.
    void removeRowsZeroAndTwo()
    {
        addAccount(QStringLiteral("A"), 1, QString());
        auto middle = addAccount(QStringLiteral("B"), 1, QString());
        addAccount(QStringLiteral("C"), 2, QString());
        ConfigDialog dialog;
        // Row 2 goes first so that removing it does not shift row 0.
        for (int row : {2, 0}) {
            selectRow(dialog, row);
            onNextModal<MessageBox>([](MessageBox *box) { box->accept(); });
            QTest::mouseClick(child<QPushButton>(&dialog, "removeCloudAccountBtn"), Qt::LeftButton);
        }
        QVERIFY(dialog.cloudAccountsModified());
        dialog.applyCloudAccounts();
        QCOMPARE(cloudAccounts().size(), 1);
        QCOMPARE(cloudAccounts().first(), middle);
    }

    // Rejecting the question must leave both the row and the modified flag alone, so the caller
    // sees nothing to apply.
    void removeAnsweredNoKeepsTheRow()
    {
        addAccount(QStringLiteral("A"), 1, QString());
        ConfigDialog dialog;
        selectRow(dialog, 0);
        QString shown;
        onNextModal<MessageBox>([&shown](MessageBox *box) {
            shown = messageText(box);
            box->reject();
        });
        QTest::mouseClick(child<QPushButton>(&dialog, "removeCloudAccountBtn"), Qt::LeftButton);
        QVERIFY(shown.contains(QStringLiteral("Are you sure you want to remove this account?")));
        QCOMPARE(dialog.accountsModel()->rowCount(), 1);
        QVERIFY(!dialog.cloudAccountsModified());
    }

    // Adds a row and takes it out again before applying, so the stored list must end up with its
    // one original account, same object and same name.
    void addThenRemoveLeavesTheList()
    {
        auto only = addAccount(QStringLiteral("A"), 1, QStringLiteral("t"));
        ConfigDialog dialog;
        onNextModal<CloudAccountDialog>([](CloudAccountDialog *d) {
            d->setDriveName(QStringLiteral("New"));
            d->accept();
        });
        QTest::mouseClick(child<QPushButton>(&dialog, "addCloudAccountBtn"), Qt::LeftButton);
        QCOMPARE(dialog.accountsModel()->rowCount(), 2);
        selectRow(dialog, 1);
        onNextModal<MessageBox>([](MessageBox *box) { box->accept(); });
        QTest::mouseClick(child<QPushButton>(&dialog, "removeCloudAccountBtn"), Qt::LeftButton);
        // The flag records that rows were touched, not that the outcome differs. It stays set
        // although the list is back to what it was, and applying must then be harmless.
        QVERIFY(dialog.cloudAccountsModified());
        dialog.applyCloudAccounts();
        QCOMPARE(cloudAccounts().size(), 1);
        QCOMPARE(cloudAccounts().first(), only);
        QCOMPARE(only->driveName(), QStringLiteral("A"));
    }

    // Runs an edit, an addition and a rejected edit on one dialog and applies them together. The
    // stored account must not change until then.
    void editKeepsTokensAndNewRowHasNone()
    {
        auto stored = addAccount(QStringLiteral("School"), 1, QStringLiteral("tok"));
        ConfigDialog dialog;
        selectRow(dialog, 0);
        onNextModal<CloudAccountDialog>([](CloudAccountDialog *d) {
            QCOMPARE(d->driveName(), QStringLiteral("School"));
            d->setDriveName(QStringLiteral("Staff room"));
            d->setDriveType(2);
            d->setInactiveHoursLogOut(5);
            d->setAutoLogOut(true);
            d->setShowInContentBrowser(false);
            d->accept();
        });
        QTest::mouseClick(child<QPushButton>(&dialog, "editCloudAccountBtn"), Qt::LeftButton);
        onNextModal<CloudAccountDialog>([](CloudAccountDialog *d) {
            d->setDriveName(QStringLiteral("Added"));
            d->accept();
        });
        QTest::mouseClick(child<QPushButton>(&dialog, "addCloudAccountBtn"), Qt::LeftButton);
        // A new row has no stored position at all. The test asks isValid() because toInt() on the
        // missing value would give 0, which is the position of the first account.
        QVERIFY(!dialog.accountsModel()->index(1, 0).data(Qt::UserRole + 1).isValid());
        // A rejected edit changes nothing.
        selectRow(dialog, 1);
        onNextModal<CloudAccountDialog>([](CloudAccountDialog *d) {
            d->setDriveName(QStringLiteral("Never"));
            d->reject();
        });
        QTest::mouseClick(child<QPushButton>(&dialog, "editCloudAccountBtn"), Qt::LeftButton);

        QCOMPARE(stored->driveName(), QStringLiteral("School")); // nothing applied yet
        dialog.applyCloudAccounts();
        QCOMPARE(cloudAccounts().size(), 2);
        // The stored account is updated in place and not replaced, so whoever holds the shared
        // pointer sees the new values and the tokens it carries are kept.
        QCOMPARE(cloudAccounts().at(0), stored);
        QCOMPARE(stored->driveName(), QStringLiteral("Staff room"));
        QCOMPARE(stored->driveType(), 2);
        QCOMPARE(stored->inactiveHoursLogOut(), 5);
        QVERIFY(stored->autoLogOut());
        QVERIFY(!stored->showInContentBrowser());
        QCOMPARE(stored->token(), QStringLiteral("tok"));
        QCOMPARE(stored->refreshToken(), QStringLiteral("tok-refresh"));
        const auto added = cloudAccounts().at(1);
        QCOMPARE(added->driveName(), QStringLiteral("Added"));
        // An account made from a new row starts without tokens; those of the edited account must
        // not leak into it.
        QVERIFY(added->token().isEmpty());
        QVERIFY(added->refreshToken().isEmpty());
    }

    // Shows the two kinds of change side by side: a rename that Cancel throws away and a log out
    // that it cannot take back.
    void logOutActsAtOnceAndSurvivesCancel()
    {
        auto stored = addAccount(QStringLiteral("School"), 1, QStringLiteral("secret-token"));
        saveSettings();
        CredentialStore &store = CredentialStore::instance();
        // Proves that saving really put the token into the store. Without this, the check for an
        // empty value after the log out would mean nothing.
        QCOMPARE(store.read(SecretNames::accountToken(0)), QStringLiteral("secret-token"));

        ConfigDialog dialog;
        dialog.show();
        // Rename it first: the message names the stored name.
        selectRow(dialog, 0);
        onNextModal<CloudAccountDialog>([](CloudAccountDialog *d) {
            d->setDriveName(QStringLiteral("Renamed"));
            d->accept();
        });
        QTest::mouseClick(child<QPushButton>(&dialog, "editCloudAccountBtn"), Qt::LeftButton);
        QString shown;
        onNextModal<MessageBox>([&shown](MessageBox *box) {
            // The window title is included so that the token and the new name are ruled out there
            // as well as in the message.
            shown = messageText(box) + box->windowTitle();
            box->accept();
        });
        QTest::mouseClick(child<QPushButton>(&dialog, "cloudLogOutBtn"), Qt::LeftButton);
        QVERIFY2(shown.contains(QStringLiteral("Logged out from School")), qPrintable(shown));
        QVERIFY(!shown.contains(QStringLiteral("Renamed")));
        QVERIFY(!shown.contains(QStringLiteral("secret-token")));
        // At once: in memory and in the credential store.
        QVERIFY(stored->token().isEmpty());
        QVERIFY(stored->refreshToken().isEmpty());
        // The store is read right after the log out, with no save or OK in between, so the log out
        // itself must have removed both entries.
        QCOMPARE(store.read(SecretNames::accountToken(0)), QString());
        QCOMPARE(store.read(SecretNames::accountRefreshToken(0)), QString());

        QTest::mouseClick(child<QPushButton>(&dialog, "cancelBtn"), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // The tokens stay gone after Cancel, while the name is still the old one because the
        // rename was never applied.
        QVERIFY(stored->token().isEmpty());
        QCOMPARE(stored->driveName(), QStringLiteral("School"));
    }

    void logOutOfAnAccountWithoutADrive()
    {
        // A type no drive is made for: nothing to sign out of, but its tokens still go.
        auto stored = addAccount(QStringLiteral("Old type"), 3, QStringLiteral("tok"));
        // Without this save the store would have no token to begin with, and the last check would
        // pass even if the log out left the store alone.
        saveSettings();
        ConfigDialog dialog;
        selectRow(dialog, 0);
        QString shown;
        onNextModal<MessageBox>([&shown](MessageBox *box) {
            shown = messageText(box);
            box->accept();
        });
        QTest::mouseClick(child<QPushButton>(&dialog, "cloudLogOutBtn"), Qt::LeftButton);
        QVERIFY(shown.contains(QStringLiteral("Logged out from Old type")));
        QVERIFY(stored->token().isEmpty());
        QCOMPARE(CredentialStore::instance().read(SecretNames::accountToken(0)), QString());
    }

    // A row just added has no stored account behind it. Log out must not mistake it for the
    // account at position 0, whose token is checked afterwards.
    void logOutOfANewRowDoesNothing()
    {
        auto stored = addAccount(QStringLiteral("School"), 1, QStringLiteral("tok"));
        ConfigDialog dialog;
        onNextModal<CloudAccountDialog>([](CloudAccountDialog *d) { d->accept(); });
        QTest::mouseClick(child<QPushButton>(&dialog, "addCloudAccountBtn"), Qt::LeftButton);
        selectRow(dialog, 1);
        bool shown = false;
        onNextModal<MessageBox>([&shown](MessageBox *box) {
            shown = true;
            box->accept();
        });
        QTest::mouseClick(child<QPushButton>(&dialog, "cloudLogOutBtn"), Qt::LeftButton);
        QVERIFY(expectQuietFor([&shown] { return !shown; }));
        QCOMPARE(stored->token(), QStringLiteral("tok"));
        // Without a current row nothing happens either.
        child<QListView>(&dialog, "accountsView")->setCurrentIndex(QModelIndex());
        QTest::mouseClick(child<QPushButton>(&dialog, "cloudLogOutBtn"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(&dialog, "editCloudAccountBtn"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(&dialog, "removeCloudAccountBtn"), Qt::LeftButton);
        QVERIFY(expectQuietFor([&shown] { return !shown; }));
        // Both rows are still there, the stored one and the added one, so Remove took nothing when
        // no row was current.
        QCOMPARE(dialog.accountsModel()->rowCount(), 2);
    }

    // A double click is ignored for 500 ms after the account dialog closed. Here it opens at
    // 5000000 and closes at 5001000; a double click at 5001499 does nothing and one at 5001500
    // opens it again. The ignored one does not restart the wait, or the last would fail too.
    void doubleClickGuard()
    {
        ManualClock clock(5000000);
        addAccount(QStringLiteral("School"), 1, QString());
        ConfigDialog dialog;
        const QModelIndex row = dialog.accountsModel()->index(0, 0);
        int opened = 0;
        auto doubleClick = [&](qint64 closeAfterMs) {
            bool handled = false;
            onNextModal<CloudAccountDialog>([&, closeAfterMs](CloudAccountDialog *d) {
                ++opened;
                handled = true;
                // Time passes while the dialog is open, which shows that the wait is counted from
                // closing: 499 ms after closing is already 1499 ms after opening.
                clock.advance(closeAfterMs);
                d->reject();
            });
            // The slot is called by name on the same thread, so the call runs directly and returns
            // only after the dialog it opens has closed.
            QMetaObject::invokeMethod(&dialog, "accountDoubleClicked", Q_ARG(QModelIndex, row));
            if (!handled) {
                // Ignored: no dialog came; drop the pending watcher by opening one.
                onNextModal<CloudAccountDialog>([](CloudAccountDialog *d) { d->reject(); });
            }
        };
        doubleClick(1000); // the first always opens
        QCOMPARE(opened, 1);
        clock.advance(499);
        QMetaObject::invokeMethod(&dialog, "accountDoubleClicked", Q_ARG(QModelIndex, row));
        QVERIFY(expectQuietFor([&opened] { return opened == 1; }));
        clock.advance(1);
        bool reopened = false;
        onNextModal<CloudAccountDialog>([&](CloudAccountDialog *d) {
            reopened = true;
            d->reject();
        });
        QMetaObject::invokeMethod(&dialog, "accountDoubleClicked", Q_ARG(QModelIndex, row));
        QVERIFY(reopened);
        // The Edit button ignores the stamp.
        bool edited = false;
        onNextModal<CloudAccountDialog>([&](CloudAccountDialog *d) {
            edited = true;
            d->reject();
        });
        selectRow(dialog, 0);
        // The clock has not moved since the last dialog closed, so a double click would be ignored
        // at this moment, but the button still opens the dialog.
        QTest::mouseClick(child<QPushButton>(&dialog, "editCloudAccountBtn"), Qt::LeftButton);
        QVERIFY(edited);
    }

    // ---- keyboard ----

    void keyboardPlacement()
    {
        ConfigDialog dialog;
        const auto edits = dialog.findChildren<QLineEdit *>();
        // Keeps the loop below from passing on an empty or nearly empty list.
        QVERIFY(edits.size() >= 9);
        for (QLineEdit *edit : edits)
            QCOMPARE(dialog.keyboardPlacement(edit), 1);
        // The template box takes text but is no QLineEdit, so it gets the same placement as a
        // check box, which takes none.
        QCOMPARE(dialog.keyboardPlacement(child<QPlainTextEdit>(&dialog, "taskEmailTemplateBox")), 3);
        QCOMPARE(dialog.keyboardPlacement(child<QCheckBox>(&dialog, "waterEffectCheck")), 3);
    }

    void templateBoxHidesTheKeyboard()
    {
        setSystemKeyboard(false);
        ConfigDialog dialog;
        dialog.show();
        // Widgets get keyboard focus only in an active window, and this test works entirely
        // through focus changes.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        auto *keyboard = dialog.findChild<VirtualKeyboard *>();
        QVERIFY(keyboard);
        // Index 4 is the E-mail page. It must be the current one first, because a widget on a
        // hidden page cannot take the focus.
        child<QTabWidget>(&dialog, "tabWidget")->setCurrentIndex(4);
        child<QLineEdit>(&dialog, "emailPortBox")->setFocus();
        // Waits with a timeout instead of checking once, as the keyboard may react to the focus
        // change only after events have been processed.
        QTRY_VERIFY(keyboard->isVisible());
        child<QPlainTextEdit>(&dialog, "taskEmailTemplateBox")->setFocus();
        QTRY_VERIFY(!keyboard->isVisible());
    }

    // ---- form ----

    void sixTabsSettingsFirst()
    {
        ConfigDialog dialog;
        auto *tabs = child<QTabWidget>(&dialog, "tabWidget");
        const QStringList titles = {QStringLiteral("Settings"), QStringLiteral("Video"), QStringLiteral("Cloud"),
                                    QStringLiteral("Search"), QStringLiteral("E-mail"), QStringLiteral("About")};
        const QStringList pages = {QStringLiteral("settingsTab"), QStringLiteral("videoTab"), QStringLiteral("cloudTab"),
                                   QStringLiteral("searchTab"), QStringLiteral("emailTab"), QStringLiteral("aboutTab")};
        QCOMPARE(tabs->count(), 6);
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(tabs->tabText(i), titles.at(i));
            // Titles and page names are checked together because other tests switch pages by
            // number, such as 4 for E-mail.
            QCOMPARE(tabs->widget(i)->objectName(), pages.at(i));
        }
        QCOMPARE(tabs->currentIndex(), 0);
        QCOMPARE(dialog.objectName(), QStringLiteral("ConfigDialog"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Dialog"));

        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTabBar *bar = tabs->tabBar();
        const QImage image = bar->grab().toImage();
        const QRect first = bar->tabRect(0);
        // Tab rectangles are in logical pixels and the grabbed image in device pixels. At a ratio
        // of 2, a point at logical row 1 is found in image row 2.
        const qreal ratio = image.devicePixelRatio();
        // Samples one pixel below the top edge in the middle of the tab, where the coloured strip
        // of the selected tab is and its text is not.
        const QColor top = image.pixelColor(int((first.center().x()) * ratio), int((first.top() + 1) * ratio));
        QCOMPARE(top.name(), QStringLiteral("#00a7c9"));
        const QColor otherTop = image.pixelColor(int(bar->tabRect(1).center().x() * ratio), int((bar->tabRect(1).top() + 1) * ratio));
        // The second tab is not selected, so it must not have the strip; otherwise the colour
        // would say nothing about the selection.
        QVERIFY(otherTop.name() != QStringLiteral("#00a7c9"));
    }

    // In a title a doubled ampersand draws a single one and makes no shortcut, whereas a lone one
    // would mark the character after it as an Alt key.
    void ampersandTitleHasNoMnemonic()
    {
        ConfigDialog dialog;
        const QString title = child<QGroupBox>(&dialog, "groupBox_7")->title();
        QCOMPARE(title, QStringLiteral("Start && lock screens"));
        QVERIFY(QKeySequence::mnemonic(title).isEmpty());
    }

    // Separates the parts that must keep their place when the dialog grows from the list that
    // should take up the extra room.
    void layoutsWhenTheDialogGrows()
    {
        ConfigDialog dialog;
        auto *tabs = child<QTabWidget>(&dialog, "tabWidget");
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const char *fixed[] = {"groupBox_3", "groupBox_2", "groupBox_4", "smtpSettingsGroup",
                               "emailTemplateGroup", "emailAssignedCheck", "emailUnassignedCheck"};
        QHash<QString, QRect> before;
        // The page of a tab is laid out once it is shown, so both pages are visited before their
        // geometry is recorded.
        for (int page : {3, 4}) {
            tabs->setCurrentIndex(page);
            QCoreApplication::processEvents();
        }
        for (const char *name : fixed)
            before.insert(QString::fromLatin1(name), child<QWidget>(&dialog, name)->geometry());
        // Two absolute positions anchor the recorded values; comparing before with after alone
        // would also accept a layout that was wrong from the start.
        QCOMPARE(before.value(QStringLiteral("groupBox_3")), QRect(20, 20, 251, 401));
        QCOMPARE(before.value(QStringLiteral("emailUnassignedCheck")), QRect(20, 400, 701, 31));
        tabs->setCurrentIndex(0);
        QCoreApplication::processEvents();
        const int listHeight = child<QListView>(&dialog, "listView")->height();
        QCOMPARE(child<QGroupBox>(&dialog, "groupBox_6")->height(), 140);

        dialog.resize(1600, 1000);
        // The pages are visited again after the resize, so that each gets its new size before it
        // is compared.
        for (int page : {0, 2, 3, 4}) {
            tabs->setCurrentIndex(page);
            QCoreApplication::processEvents();
        }
        for (const char *name : fixed)
            QCOMPARE(child<QWidget>(&dialog, name)->geometry(), before.value(QString::fromLatin1(name)));
        tabs->setCurrentIndex(0);
        QCoreApplication::processEvents();
        QCOMPARE(child<QGroupBox>(&dialog, "groupBox_6")->height(), 140);
        // The group's height stays at 140, so the extra height must go to the list.
        QVERIFY(child<QListView>(&dialog, "listView")->height() > listHeight);
    }

    // The scroll bar style is added to the form's own sheet when the dialog gets its size. A
    // further resize must not add it again, or the sheet would grow each time.
    void scrollBarStyleAppendedOnce()
    {
        ConfigDialog dialog;
        auto *list = child<QListView>(&dialog, "listView");
        // Read before the dialog is resized or shown, so it holds the form's sheet alone and can
        // serve as the prefix below.
        const QString formSheet = list->styleSheet();
        dialog.resize(1300, 700);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QString once = list->styleSheet();
        QVERIFY(once.startsWith(formSheet));
        QVERIFY(once.size() > formSheet.size());
        dialog.resize(1400, 800);
        QCoreApplication::processEvents();
        QCOMPARE(list->styleSheet(), once);
        // Cutting off the form's part leaves just the added style. The size list must have exactly
        // that, so it has no sheet of its own from the form.
        QCOMPARE(child<QListView>(&dialog, "videoSizeView")->styleSheet(), once.mid(formSheet.size()));
    }
};

// Supplies main() with a QApplication, which widgets need. The moc output is included after it
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestConfigDialog)
#include "TestConfigDialog.moc"
