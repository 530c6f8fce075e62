// Signs a Google Drive account in against the fake Google service with
// headless Chromium as the desktop's web browser, so the sign-in redirect
// really travels through a browser to the drive's local listener; then lists
// the root folder, uploads a lesson written by the lesson package writer,
// downloads it again, compares the SHA-256 of both, and reads the thumbnail
// the upload carried. Finally it checks that no listener is left and that
// the token texts are neither in app.config nor in the log.
//
// Run through run.sh, which gives it a private home folder. Writes the
// browser's screenshot of the confirmation page, the lesson and the
// thumbnail into the folder given as its argument. Prints what it did; exits
// with 0 when every check held.

#include "../FakeCloud.h"

#include "app/CloudAccount.h"
#include "app/DataPaths.h"
#include "app/Logger.h"
#include "app/Settings.h"
#include "document/Document.h"
#include "files/GoogleDrive.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTimer>

#include <cstdio>

namespace {

// Set once in main before the browser can be opened, and read by ChromiumBrowser for its profile
// and screenshot. Paths are built by adding a slash and a name.
QString g_out;
// Raised only by check and turned into the exit code at the end of main.
int g_failures = 0;

void say(const QString &text)
{
    std::printf("%s\n", qPrintable(text));
    // Output to a pipe or file is buffered in blocks. Flushing each line keeps it in step with
    // Chromium's messages, which go straight to the error channel.
    std::fflush(stdout);
}

// A failed check is counted but does not stop the run. Where later steps depend on the condition,
// main tests it again and returns.
void check(bool ok, const QString &what)
{
    say(QStringLiteral("%1 %2").arg(ok ? QStringLiteral("[ok]  ") : QStringLiteral("[FAIL]"), what));
    if (!ok)
        ++g_failures;
}

// Waits in the event loop until done() holds or the time is up.
bool waitFor(const std::function<bool()> &done, int ms)
{
    // Network replies, process signals and the drive's listener are all served by this nested loop
    // while main appears to wait. The condition is asked every 20 ms, so it must be cheap and free
    // of side effects.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    // The loop is the context object, so a timeout still outstanding when the function returns is
    // dropped along with it.
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    poll.start(20);
    // The loop is entered only if the condition does not hold yet. It is asked once more at the
    // end, so something that completes just as the time runs out still counts.
    if (!done())
        loop.exec();
    return done();
}

QByteArray sha256(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

// A file that cannot be opened gives the same empty result as an empty file, which is why the
// token checks at the end also ask for content.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

/// The desktop's web browser: headless Chromium, which loads the consent
/// page, follows its redirect and keeps a screenshot of the last page.
class ChromiumBrowser : public QObject
{
    Q_OBJECT

public:
    // Kept so that main can read the redirect address out of the consent request after the
    // sign-in.
    QUrl opened;
    // Stays at -1 until the process reports its end, so a value of 0 or more means that Chromium
    // is done. If it never starts, the wait in main simply runs out and the screenshot check
    // decides.
    int exitCode = -1;

public slots:
    // Called by name through QDesktopServices. It starts Chromium without waiting for it, because
    // the redirect can be answered only once control is back in the event loop.
    void open(const QUrl &url)
    {
        opened = url;
        say(QStringLiteral("browser opens the consent page on %1").arg(url.host()));
        auto *chromium = new QProcess(this);
        chromium->setProgram(QStringLiteral("/usr/bin/chromium"));
        // The profile lies in the output folder, apart from any other Chromium profile. The
        // address is passed fully encoded so that the redirect address nested in its query arrives
        // intact.
        chromium->setArguments({QStringLiteral("--headless=new"), QStringLiteral("--no-sandbox"),
                                QStringLiteral("--disable-gpu"), QStringLiteral("--no-first-run"),
                                QStringLiteral("--hide-scrollbars"), QStringLiteral("--window-size=900,400"),
                                QStringLiteral("--user-data-dir=") + g_out + QStringLiteral("/chromium-profile"),
                                QStringLiteral("--screenshot=") + g_out + QStringLiteral("/confirmation.png"),
                                url.toString(QUrl::FullyEncoded)});
        chromium->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // QProcess::finished is overloaded in Qt 5, so the wanted signature has to be named. The
        // lambda takes just the exit code.
        connect(chromium, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
                [this](int code) { exitCode = code; });
        chromium->start();
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        say(QStringLiteral("usage: cloud_showcase <output folder>"));
        return 2;
    }
    g_out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(g_out);
    startLogger();
    loadSettings();

    FakeCloud fake;
    check(fake.running(), QStringLiteral("fake Google service listens on 127.0.0.1:%1").arg(fake.port()));
    if (!fake.running())
        return 1;
    // These two files are what the root listing below is expected to return.
    fake.control({{"files", QJsonArray{QJsonObject{{"id", "w1"}, {"name", "Welcome.klp"}, {"content", "PK"}},
                                       QJsonObject{{"id", "n1"}, {"name", "Notes.pdf"}, {"content", "%PDF"}}}}});

    // The addresses point at the port the fake service got at run time. They are set before
    // account->drive() is called further down, so that the sign-in goes to the fake service.
    CloudProviderSettings google;
    google.authorizationUrl = fake.url(QStringLiteral("/o/oauth2/auth?access_type=offline"));
    google.tokenUrl = fake.url(QStringLiteral("/o/oauth2/token"));
    google.apiUrl = fake.url(QString());
    google.uploadUrl = fake.url(QString());
    google.clientId = QStringLiteral("test-client.apps.example");
    setCloudProviderSettings(CloudProvider::Google, google);

    ChromiumBrowser browser;
    // The fake service uses plain http, so this one scheme is enough to send the consent page to
    // the browser object instead of the desktop's own.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "open");

    std::shared_ptr<CloudAccount> account;
    // The loop does not stop at the first match, so with several Google accounts the last one is
    // used.
    for (const auto &candidate : cloudAccounts()) {
        if (candidate->driveType() == CloudAccount::GoogleDriveType)
            account = candidate;
    }
    auto *drive = account ? qobject_cast<GoogleDrive *>(account->drive()) : nullptr;
    check(drive, QStringLiteral("the account \"%1\" made its Google drive").arg(account ? account->driveName() : QString()));
    if (!drive)
        return 1;

    bool granted = false;
    QObject::connect(drive, &GoogleDrive::accessGranted, [&granted] { granted = true; });
    QObject::connect(drive, &CloudDrive::loginFailed, [](const QString &message) { say(message); });
    drive->login();
    check(waitFor([&] { return granted; }, 60000), QStringLiteral("signed in through the browser"));
    // Access can be granted before Chromium has finished its screenshot. Waiting for its exit
    // keeps the file check below from coming too early.
    waitFor([&] { return browser.exitCode >= 0; }, 30000);
    check(QFile::exists(g_out + QStringLiteral("/confirmation.png")),
          QStringLiteral("Chromium's screenshot of the confirmation page: confirmation.png"));
    // The redirect address is itself a percent-encoded value inside the query, so it is decoded
    // before being parsed. Without a port the result is -1, which the check below rejects.
    const int listenerPort = QUrl(QUrlQuery(browser.opened).queryItemValue(QStringLiteral("redirect_uri"),
                                                                            QUrl::FullyDecoded))
                                 .port();
    QProcess ss;
    ss.start(QStringLiteral("ss"), {QStringLiteral("-ltn")});
    ss.waitForFinished();
    const QString listeners = QString::fromLocal8Bit(ss.readAllStandardOutput());
    // The blank after the number makes the match exact: port 4000 is not found in an entry for
    // port 40001.
    check(listenerPort > 0 && !listeners.contains(QStringLiteral(":%1 ").arg(listenerPort)),
          QStringLiteral("ss -ltn shows no listener left on the redirect port %1").arg(listenerPort));

    QList<CloudFile> root;
    bool listed = false;
    // The callback fills local variables by reference, so main waits for it before reading them.
    drive->listFolder(QString(), QStringLiteral("root"), [&](QList<CloudFile> files) {
        root = files;
        listed = true;
    });
    waitFor([&] { return listed; }, 10000);
    QStringList names;
    for (const CloudFile &file : qAsConst(root))
        names << QStringLiteral("%1 (%2 bytes)").arg(file.name).arg(file.size);
    check(listed && root.size() == 2, QStringLiteral("root folder: ") + names.join(QStringLiteral(", ")));

    Document lesson;
    lesson.appendNewPage();
    QPixmap thumbnail(640, 360);
    thumbnail.fill(QColor(QStringLiteral("#00A7C9")));
    {
        // The painter lives in a block of its own because painting must have ended before the
        // pixmap is saved and handed on.
        QPainter painter(&thumbnail);
        painter.setPen(Qt::white);
        painter.setFont(QFont(QStringLiteral("Lato"), 40));
        painter.drawText(thumbnail.rect(), Qt::AlignCenter, QStringLiteral("Showcase lesson"));
    }
    const QString lessonPath = g_out + QStringLiteral("/Showcase lesson.klp");
    QString error;
    check(lesson.save(lessonPath, thumbnail, &error), QStringLiteral("lesson package written ") + error);
    const QByteArray bytes = readAll(lessonPath);
    const QString name = QStringLiteral("Showcase lesson.klp");
    // The upload call takes only bytes and a name, so the picture is left with the drive
    // beforehand under that same name.
    drive->setThumbnail(name, thumbnail);
    bool uploaded = false;
    bool uploadFailed = false;
    // Success and failure have separate flags, so a failed upload ends the wait at once instead of
    // after 20 seconds.
    drive->upload(bytes, name, QStringLiteral("root"), QStringLiteral("application/x.kelpa"),
                  [&](QByteArray) { uploaded = true; }, [&] { uploadFailed = true; });
    waitFor([&] { return uploaded || uploadFailed; }, 20000);
    check(uploaded, QStringLiteral("uploaded %1 (%2 bytes, sha256 %3)").arg(name).arg(bytes.size()).arg(QString::fromLatin1(sha256(bytes))));

    // The entry is looked up by name and folder without a new listing. Its id is what the file
    // information request below needs.
    const CloudFile stored = drive->cachedFile(name, QStringLiteral("root"));
    QByteArray downloaded;
    bool downloadedOk = false;
    bool done = false;
    // done tells that the callback has come and downloadedOk how it went, so a failed download
    // also ends the wait.
    drive->downloadWithProgress(stored, [&](QByteArray data, bool ok) {
        downloaded = data;
        downloadedOk = ok;
        done = true;
    });
    waitFor([&] { return done; }, 20000);
    check(downloadedOk && sha256(downloaded) == sha256(bytes),
          QStringLiteral("downloaded again: sha256 %1").arg(QString::fromLatin1(sha256(downloaded))));

    CloudFile info;
    bool informed = false;
    drive->fileInfo(stored.id, [&](CloudFile file) {
        info = file;
        informed = true;
    });
    waitFor([&] { return informed; }, 10000);
    // Stays a null image of 0 x 0 if the file has no thumbnail link, which makes the size check
    // below fail.
    QImage picture;
    if (!info.thumbnailLink.isEmpty()) {
        // The reply is deleted here by hand once its data has been read into the image.
        QNetworkReply *reply = drive->authorizedGet(QUrl(info.thumbnailLink));
        waitFor([reply] { return reply->isFinished(); }, 10000);
        picture = QImage::fromData(reply->readAll(), "PNG");
        delete reply;
        picture.save(g_out + QStringLiteral("/thumbnail.png"));
    }
    // The picture was handed over at 640 x 360 and is expected back at half that size in both
    // directions.
    check(picture.size() == QSize(320, 180),
          QStringLiteral("thumbnail read back: %1 x %2 px, thumbnail.png").arg(picture.width()).arg(picture.height()));

    const QString token = account->token();
    const QString refresh = account->refreshToken();
    // Saving after the sign-in makes app.config reflect an account that holds tokens. Both texts
    // are taken from the account first, as they are what to search for.
    saveSettings();
    const QString logFolder = logFolderPath();
    // The logger is stopped before its files are read, so nothing is added to them during the
    // search.
    stopLogger();
    QByteArray logs;
    for (const QFileInfo &file : QDir(logFolder).entryInfoList(QDir::Files))
        logs += readAll(file.filePath());
    const QByteArray config = readAll(dataPath() + QStringLiteral("app.config"));
    // A missing file would read as empty and contain no token either, so the content is required
    // first. The same goes for the log below.
    check(!config.isEmpty() && !config.contains(token.toUtf8()) && !config.contains(refresh.toUtf8()),
          QStringLiteral("app.config (%1 bytes) holds neither token").arg(config.size()));
    check(!logs.isEmpty() && !logs.contains(token.toUtf8()) && !logs.contains(refresh.toUtf8()),
          QStringLiteral("the log (%1 bytes) holds neither token").arg(logs.size()));

    say(g_failures ? QStringLiteral("%1 check(s) failed").arg(g_failures) : QStringLiteral("all checks held"));
    // Returns 1 for any failed check, as the early exits above do for a missing service or drive,
    // while 2 stands for a missing argument.
    return g_failures ? 1 : 0;
}

#include "CloudShowcase.moc"
