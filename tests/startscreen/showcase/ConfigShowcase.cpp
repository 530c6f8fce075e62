// The settings dialog as a teacher meets it, on a real X server: screenshots
// of the six pages, an account added with the tumbler at 5 hours, the list
// after OK, then a changed template and language accepted and written the
// way the start screen writes them. The run script then reads app.config and
// task_template.html of the private data folder.
//   showcase <output folder>
#include "app/CloudAccount.h"
#include "app/CredentialStore.h"
#include "app/Settings.h"
#include "files/CloudAccountDialog.h"
#include "startscreen/ConfigDialog.h"
#include "ui/Dialog.h"
#include "ui/StyleSheets.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTextStream>
#include <QTimer>

namespace {

QString outFolder;

void shoot(const QString &name)
{
    // A picture for the eye, not a verdict.
    QTest::qWait(300); // the tab's and the dialog's slides end before the screen is taken
    QGuiApplication::primaryScreen()->grabWindow(0).save(outFolder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    if (argc < 2) {
        out << "usage: config_showcase <output folder>\n";
        return 2;
    }
    outFolder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(outFolder);
    app.setStyleSheet(applicationStyleSheet());

    // A private home has no secret service: the secrets stay in memory.
    CredentialStore::instance().setBackend(std::make_unique<MemoryCredentialBackend>());
    loadSettings();
    loadTaskTemplate();
    setLockScreenPassword(QStringLiteral("2468"));
    auto account = makeSharedCloudAccount();
    account->setDriveName(QStringLiteral("Staff room"));
    account->setDriveType(CloudAccount::GoogleDriveType);
    account->setToken(QStringLiteral("showcase-access-token"));
    account->setRefreshToken(QStringLiteral("showcase-refresh-token"));
    account->setInactiveHoursLogOut(2);
    cloudAccounts().append(account);
    saveSettings();

    ConfigDialog dialog;
    dialog.move(100, 60);
    dialog.show();
    QTest::qWaitForWindowExposed(&dialog);
    auto *tabs = dialog.findChild<QTabWidget *>(QStringLiteral("tabWidget"));
    const QStringList names = {QStringLiteral("1-settings"), QStringLiteral("2-video"), QStringLiteral("3-cloud"),
                               QStringLiteral("4-search"), QStringLiteral("5-email"), QStringLiteral("6-about")};
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        shoot(names.at(i));
    }

    // Add an account with the tumbler at 5 hours.
    tabs->setCurrentIndex(2);
    QTimer::singleShot(300, [] {
        auto *added = qobject_cast<CloudAccountDialog *>(QApplication::activeModalWidget());
        if (!added)
            return;
        added->setDriveName(QStringLiteral("Class 4b"));
        added->setDriveType(2);
        added->setInactiveHoursLogOut(5);
        shoot(QStringLiteral("7-account-dialog"));
        QTest::mouseClick(added->findChild<QPushButton *>(QStringLiteral("okBtn")), Qt::LeftButton);
    });
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("addCloudAccountBtn")), Qt::LeftButton);
    shoot(QStringLiteral("8-account-list"));

    // Change the template and the language, then OK.
    tabs->setCurrentIndex(4);
    auto *templateBox = dialog.findChild<QPlainTextEdit *>(QStringLiteral("taskEmailTemplateBox"));
    templateBox->moveCursor(QTextCursor::End);
    templateBox->setFocus();
    QTest::keyClick(templateBox, Qt::Key_Return);
    QTest::keyClicks(templateBox, QStringLiteral("<p style=\"color:"));
    QTest::keyClick(templateBox, Qt::Key_Return);
    QTest::keyClicks(templateBox, QStringLiteral("  navy\">Added by the showcase</p>"));
    tabs->setCurrentIndex(0);
    auto *languages = dialog.findChild<QListView *>(QStringLiteral("listView"));
    languages->setCurrentIndex(languages->model()->index(2, 0));
    shoot(QStringLiteral("9-before-ok"));
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("okBtn")), Qt::LeftButton);
    if (dialog.result() != QDialog::Accepted) {
        out << "the dialog was not accepted\n";
        return 1;
    }

    // What the start screen does after OK.
    setUiLanguage(dialog.uiLanguage());
    setDefaultLineWidth(dialog.lineWidth());
    setDefaultLineColor(dialog.lineColor());
    setStartScreenWater(dialog.startScreenWater());
    if (dialog.lockScreenPinChanged())
        setLockScreenPassword(dialog.lockScreenPassword());
    setEmailPassword(dialog.emailPassword());
    setTaskTemplate(dialog.taskTemplate());
    dialog.writeSearchProviders(searchProviders());
    if (dialog.cloudAccountsModified())
        dialog.applyCloudAccounts();
    saveSettings();
    saveTaskTemplate();
    out << "accounts: " << cloudAccounts().size() << ", language " << uiLanguage() << '\n';
    return 0;
}
