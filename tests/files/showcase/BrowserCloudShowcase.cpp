// The file browser's cloud items as a teacher meets them, on an X server,
// against the fake Google and Microsoft services with headless Chromium as
// the desktop's web browser. For Google Drive and then OneDrive: Load File is
// opened, a tap on the account item signs in through the browser and lists
// the account's folders and its top folder (screenshot); a tap on the lesson
// and Load give its cloud reference, which a lesson window downloads and
// opens (screenshot); then Save File on the same account item names a copy,
// and the lesson window uploads it there (checked in a fresh listing).
//
// Run through browser_cloud_run.sh, which gives it a private home folder and
// Xvfb. Writes the pictures into the folder given as its argument, prints
// what it did and exits with 0 when every check held.

#include "../FakeCloud.h"

#include "app/CloudAccount.h"
#include "app/CredentialStore.h"
#include "app/MetaTypeRegistry.h"
#include "app/Settings.h"
#include "canvas/Canvas.h"
#include "document/Document.h"
#include "document/Page.h"
#include "files/CloudDrive.h"
#include "files/FileBrowser.h"
#include "files/OneDrive.h"
#include "mainwindow/LessonWindowServices.h"
#include "mainwindow/MainWindow.h"
#include "online/FileSearchResults.h"
#include "online/SearchResultsModel.h"
#include "shapes/ink/Scribble.h"
#include "ui/Dialog.h"
#include "ui/IconSet.h"

#include "ui_FileBrowser.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

QString g_out;
int g_failures = 0;

void say(const QString &text)
{
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

void check(bool ok, const QString &what)
{
    say(QStringLiteral("%1 %2").arg(ok ? QStringLiteral("[ok]  ") : QStringLiteral("[FAIL]"), what));
    if (!ok)
        ++g_failures;
}

bool waitFor(const std::function<bool()> &done, int ms)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    poll.start(20);
    if (!done())
        loop.exec();
    return done();
}

void settle(int ms)
{
    waitFor([] { return false; }, ms);
}

bool invoke(QObject *object, const char *slot, QGenericArgument argument = QGenericArgument())
{
    return QMetaObject::invokeMethod(object, slot, Qt::DirectConnection, argument);
}

// A lesson of three pages with a few coloured strokes each, as package bytes.
QByteArray lessonBytes(const QString &title)
{
    Document lesson;
    while (lesson.pageCount() < 3)
        lesson.appendNewPage();
    for (int p = 0; p < 3; ++p) {
        for (int s = 0; s < 6; ++s) {
            auto stroke = std::make_shared<Scribble>();
            for (int i = 0; i < 40; ++i)
                stroke->addPoint(QPointF(200 + s * 220 + i * 4, 300 + p * 120 + (i % 10) * 12), 6);
            stroke->setLineWidth(8);
            stroke->setLineColor(QColor::fromHsv((p * 120 + s * 40) % 360, 200, 200));
            lesson.pageAt(p)->addShape(stroke);
        }
    }
    QPixmap thumbnail(640, 360);
    thumbnail.fill(QColor(QStringLiteral("#00A7C9")));
    QPainter painter(&thumbnail);
    painter.setPen(Qt::white);
    painter.setFont(QFont(QStringLiteral("Lato"), 40));
    painter.drawText(thumbnail.rect(), Qt::AlignCenter, title);
    painter.end();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lesson.klp"));
    QString error;
    if (!lesson.save(path, thumbnail, &error))
        say(QStringLiteral("could not write the lesson: ") + error);
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QModelIndex itemNamed(FileBrowser &browser, const QString &text)
{
    const QModelIndexList found = browser.quickAccess()->match(browser.quickAccess()->index(0, 0), Qt::DisplayRole, text,
                                                               1, Qt::MatchExactly | Qt::MatchRecursive);
    return found.value(0);
}

QStringList names(const QList<CloudFile> &files)
{
    QStringList out;
    for (const CloudFile &file : files)
        out << file.name;
    return out;
}

} // namespace

/// The desktop's web browser: headless Chromium, which loads the consent
/// page and follows its redirect to the drive's local listener.
class ChromiumBrowser : public QObject
{
    Q_OBJECT

public:
    QString shot;
    int exitCode = -1;

public slots:
    void open(const QUrl &url)
    {
        say(QStringLiteral("the desktop's browser opens the consent page on %1").arg(url.host()));
        exitCode = -1;
        auto *chromium = new QProcess(this);
        chromium->setProgram(QStringLiteral("/usr/bin/chromium"));
        chromium->setArguments({QStringLiteral("--headless=new"), QStringLiteral("--no-sandbox"),
                                QStringLiteral("--disable-gpu"), QStringLiteral("--no-first-run"),
                                QStringLiteral("--hide-scrollbars"), QStringLiteral("--window-size=900,400"),
                                QStringLiteral("--user-data-dir=") + g_out + QStringLiteral("/chromium-profile"),
                                QStringLiteral("--screenshot=") + g_out + QLatin1Char('/') + shot,
                                url.toString(QUrl::FullyEncoded)});
        chromium->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        connect(chromium, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
                [this](int code) { exitCode = code; });
        chromium->start();
    }
};

namespace {

// One drive from the tap on its account to the copy saved back.
void browseDrive(const std::shared_ptr<CloudAccount> &account, const QString &prefix, const QString &tag,
                 ChromiumBrowser &chromium, const QStringList &folders, const QByteArray &lesson)
{
    say(QStringLiteral("-- %1").arg(account->driveName()));
    CloudDrive *drive = account->drive();
    chromium.shot = tag + QStringLiteral("-consent.png");

    FileBrowser browser(nullptr);
    browser.setMode(2);
    browser.resize(1400, 800);
    browser.move(60, 60);
    browser.show();
    const QModelIndex accountItem = itemNamed(browser, account->driveName());
    check(accountItem.isValid(), QStringLiteral("Load File lists the account \"%1\"").arg(account->driveName()));
    if (!accountItem.isValid())
        return;
    browser.form()->quickAccessView->setCurrentIndex(accountItem);
    invoke(&browser, "quickAccessClicked", Q_ARG(QModelIndex, accountItem));
    const bool granted = waitFor([&] { return drive->isLoggedIn(); }, 60000);
    check(granted, QStringLiteral("the tap signed in through the desktop's browser"));
    waitFor([&] { return chromium.exitCode >= 0; }, 30000);
    waitFor([&] { return browser.quickAccess()->rowCount(accountItem) == folders.size(); }, 20000);
    settle(500);

    // A lesson put on the drive meanwhile (from another computer); the next
    // tap on the account lists its top folder again.
    bool uploaded = false;
    bool uploadFailed = false;
    drive->upload(lesson, QStringLiteral("Fractions.klp"), QStringLiteral("root"), QStringLiteral("application/x.kelpa"),
                  [&](QByteArray) { uploaded = true; }, [&] { uploadFailed = true; });
    waitFor([&] { return uploaded || uploadFailed; }, 20000);
    check(uploaded, QStringLiteral("a lesson of %1 bytes is put on the drive").arg(lesson.size()));
    invoke(&browser, "quickAccessClicked", Q_ARG(QModelIndex, accountItem));
    QStringList shownFolders;
    FileSearchResults *section = nullptr;
    waitFor([&] {
        section = qobject_cast<FileSearchResults *>(browser.section(account->driveName()));
        return browser.quickAccess()->rowCount(accountItem) == folders.size() && section
            && section->model()->rowCount() > 0;
    }, 20000);
    for (int row = 0; row < browser.quickAccess()->rowCount(accountItem); ++row)
        shownFolders << browser.quickAccess()->index(row, 0, accountItem).data().toString();
    check(shownFolders == folders, QStringLiteral("folders below the account: ") + shownFolders.join(QStringLiteral(", ")));
    QStringList listed;
    for (int row = 0; section && row < section->model()->rowCount(); ++row)
        listed << section->model()->index(row, 0).data().toString();
    check(listed.contains(QStringLiteral("Fractions.klp")),
          QStringLiteral("its top folder in the tab \"%1\": %2").arg(account->driveName(), listed.join(QStringLiteral(", "))));
    browser.form()->quickAccessView->expand(accountItem);
    settle(800); // thumbnails
    browser.grab().save(g_out + QLatin1Char('/') + tag + QStringLiteral("-folders.png"));
    say(QStringLiteral("screenshot %1-folders.png").arg(tag));

    // A tap on the lesson puts its name in the box; Load gives its reference.
    const int row = listed.indexOf(QStringLiteral("Fractions.klp"));
    if (!section || row < 0)
        return;
    invoke(&browser, "onlineFileClicked", Q_ARG(QModelIndex, section->model()->index(row, 0)));
    check(browser.form()->fileNameBox->text() == QLatin1String("Fractions.klp"),
          QStringLiteral("the tap on the lesson names it: ") + browser.form()->fileNameBox->text());
    browser.grab().save(g_out + QLatin1Char('/') + tag + QStringLiteral("-chosen.png"));
    invoke(&browser, "load");
    const QString reference = browser.selectedPath();
    check(browser.result() == QDialog::Accepted && reference == prefix + QStringLiteral("root::Fractions.klp")
              && browser.cloudDrive() == drive,
          QStringLiteral("Load returns ") + reference);

    MainWindow window;
    window.showWindow(false);
    window.loadLesson(reference, browser.cloudDrive(), true);
    const bool opened = waitFor([&] { return window.document()->pageCount() == 3; }, 20000);
    check(opened, QStringLiteral("the lesson window downloaded and opened it: %1 pages").arg(window.document()->pageCount()));
    settle(500);
    // The lesson window is opaque: the screen shows it as the teacher does.
    QGuiApplication::primaryScreen()->grabWindow(0).save(g_out + QLatin1Char('/') + tag + QStringLiteral("-lesson.png"));
    say(QStringLiteral("screenshot %1-lesson.png").arg(tag));

    // Save File on the account's own item: a copy into its top folder.
    FileBrowser saver(nullptr);
    saver.setMode(1);
    saver.resize(1400, 800);
    saver.show();
    const QModelIndex saveItem = itemNamed(saver, account->driveName());
    saver.form()->quickAccessView->setCurrentIndex(saveItem);
    saver.form()->fileNameBox->setText(QStringLiteral("Fractions copy"));
    invoke(&saver, "save");
    const QString target = saver.selectedPath();
    check(saver.result() == QDialog::Accepted && target == prefix + QStringLiteral("root::Fractions copy.klp"),
          QStringLiteral("Save File returns ") + target);
    window.canvas()->setModified(true);
    window.saveTo(false, target, saver.cloudDrive());
    QStringList after;
    const bool savedBack = waitFor([&] {
        bool listedNow = false;
        // OneDrive lists by kind (its lessons), Google Drive everything.
        const QString query = qobject_cast<OneDrive *>(drive) ? QStringLiteral("kelpa") : QString();
        drive->listFolder(query, QStringLiteral("root"), [&](QList<CloudFile> files) {
            after = names(files);
            listedNow = true;
        });
        waitFor([&] { return listedNow; }, 5000);
        return after.contains(QStringLiteral("Fractions copy.klp"));
    }, 30000);
    check(savedBack, QStringLiteral("the copy is in the top folder now: ") + after.join(QStringLiteral(", ")));
    check(!window.canvas()->isModified(), QStringLiteral("the lesson window is no longer modified"));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        say(QStringLiteral("usage: browser_cloud_showcase <output folder>"));
        return 2;
    }
    g_out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(g_out);
    registerSharedPointerTypes();
    initIcons();
    setDialogSlideSuppressed(true);
    CredentialStore::instance().setBackend(std::make_unique<MemoryCredentialBackend>());
    // Questions the lesson window would ask are answered with Yes.
    LessonWindowServices::instance().askQuestion = [](const QString &, const QString &, QWidget *) { return true; };

    // A question nobody expects would block the run: it is reported, kept as
    // a picture and closed.
    QTimer modalWatch;
    int unexpected = 0;
    QObject::connect(&modalWatch, &QTimer::timeout, [&unexpected] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        QString text;
        for (QLabel *label : dialog->findChildren<QLabel *>())
            text += label->text() + QLatin1Char(' ');
        dialog->grab().save(g_out + QStringLiteral("/unexpected-%1.png").arg(++unexpected));
        check(false, QStringLiteral("an unexpected question \"%1\": %2").arg(dialog->windowTitle(), text.trimmed()));
        dialog->done(QDialog::Rejected);
    });
    modalWatch.start(500);

    FakeCloud fake;
    check(fake.running(), QStringLiteral("fake Google and Microsoft services listen on 127.0.0.1:%1").arg(fake.port()));
    if (!fake.running())
        return 1;
    ChromiumBrowser chromium;
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &chromium, "open");
    const QByteArray lesson = lessonBytes(QStringLiteral("Fractions"));
    const QString googleFolder = QStringLiteral("application/vnd.google-apps.folder");

    // Both services are set up before the accounts make their drives.
    CloudProviderSettings googleSettings;
    googleSettings.authorizationUrl = fake.url(QStringLiteral("/o/oauth2/auth?access_type=offline"));
    googleSettings.tokenUrl = fake.url(QStringLiteral("/o/oauth2/token"));
    googleSettings.apiUrl = fake.url(QString());
    googleSettings.uploadUrl = fake.url(QString());
    googleSettings.clientId = QStringLiteral("test-client.apps.example");
    setCloudProviderSettings(CloudProvider::Google, googleSettings);
    const QString clientId = QStringLiteral("6f2c1b0e-4a57-4c1e-9a43-0d5e8e1f2a3b");
    CloudProviderSettings microsoftSettings;
    microsoftSettings.authorizationUrl = fake.url(QStringLiteral("/common/oauth2/v2.0/authorize"));
    microsoftSettings.tokenUrl = fake.url(QStringLiteral("/common/oauth2/v2.0/token"));
    microsoftSettings.apiUrl = fake.url(QString());
    microsoftSettings.uploadUrl = fake.url(QString());
    microsoftSettings.clientId = clientId;
    microsoftSettings.redirectPort = 54345;
    setCloudProviderSettings(CloudProvider::Microsoft, microsoftSettings);

    cloudAccounts().clear();
    auto google = makeSharedCloudAccount();
    google->setDriveName(QStringLiteral("School Google Drive"));
    google->setDriveType(CloudAccount::GoogleDriveType);
    cloudAccounts().append(google);
    auto microsoft = makeSharedCloudAccount();
    microsoft->setDriveName(QStringLiteral("School OneDrive"));
    microsoft->setDriveType(CloudAccount::OneDriveType);
    cloudAccounts().append(microsoft);

    for (const auto &account : {google, microsoft})
        QObject::connect(account->drive(), &CloudDrive::loginFailed, [](const QString &message) { say(message); });

    // Google Drive: two folders, one with a folder inside.
    fake.control({{"files", QJsonArray{
        QJsonObject{{"id", "Lessons"}, {"name", "Lessons"}, {"mimeType", googleFolder}, {"parents", QJsonArray{"myroot"}}},
        QJsonObject{{"id", "Term1"}, {"name", "Term 1"}, {"mimeType", googleFolder}, {"parents", QJsonArray{"Lessons"}}},
        QJsonObject{{"id", "Photos"}, {"name", "Photos"}, {"mimeType", googleFolder}, {"parents", QJsonArray{"myroot"}}}}}});
    browseDrive(google, QStringLiteral("::cloud::google::drive::"), QStringLiteral("google"), chromium,
                {QStringLiteral("Lessons"), QStringLiteral("Photos")}, lesson);

    // OneDrive: two folders.
    fake.control({{"reset", true}});
    fake.control({{"client_id", clientId}});
    fake.control({{"files", QJsonArray{
        QJsonObject{{"id", "m-lessons"}, {"name", "Lessons"}, {"folder", true}, {"parents", QJsonArray{"root"}}},
        QJsonObject{{"id", "m-photos"}, {"name", "Photos"}, {"folder", true}, {"parents", QJsonArray{"root"}}}}}});
    browseDrive(microsoft, QStringLiteral("::cloud::one::drive::"), QStringLiteral("onedrive"), chromium,
                {QStringLiteral("Lessons"), QStringLiteral("Photos")}, lesson);

    say(g_failures ? QStringLiteral("%1 check(s) failed").arg(g_failures) : QStringLiteral("all checks held"));
    return g_failures ? 1 : 0;
}

#include "BrowserCloudShowcase.moc"
