// Signs a OneDrive account in against the fake Microsoft service with
// headless Chromium as the desktop's web browser: the consent page redirects
// to "http://localhost:54345/", which Chromium resolves and reaches the
// drive's listener on 127.0.0.1. Then uploads a real lesson of about 8 MB
// (three chunks of the upload session), downloads it and compares the
// SHA-256 of both, and lists a folder of pictures through the cloud adapter
// on the search worker's thread, drawing every item's icon into icons.png.
//
// Run through onedrive_run.sh, which gives it a private home folder. Prints
// what it did; exits with 0 when every check held.

#include "../FakeCloud.h"

#include "app/CloudAccount.h"
#include "app/Logger.h"
#include "app/Settings.h"
#include "document/Document.h"
#include "document/Page.h"
#include "files/OneDrive.h"
#include "online/OnlineSearchWorker.h"
#include "ui/IconSet.h"

#include <QApplication>
#include <QBuffer>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>

#include <cstdio>

namespace {

// Set once in main, before the browser object builds its profile and screenshot paths from it.
QString g_out;
// Raised by check and read at the end of main, where it decides the exit code.
int g_failures = 0;

// Flushes after each line, so the output is complete up to that point even when it goes to a pipe
// or the program dies.
void say(const QString &text)
{
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

// Records a failure and carries on. Where the following steps cannot work without the result, main
// tests it again and returns.
void check(bool ok, const QString &what)
{
    say(QStringLiteral("%1 %2").arg(ok ? QStringLiteral("[ok]  ") : QStringLiteral("[FAIL]"), what));
    if (!ok)
        ++g_failures;
}

// Runs an event loop until the condition holds or the time is up, so signals, network replies and
// process events are still handled while main waits. The condition is tested every 20 ms, and once
// beforehand so that a result already there costs no wait. The last test after the loop decides,
// so a condition met just at the deadline still counts.
bool waitFor(const std::function<bool()> &done, int ms)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    // The loop is the receiver, so if it is gone before the time is up, the timer has nothing left
    // to quit.
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    poll.start(20);
    if (!done())
        loop.exec();
    return done();
}

QByteArray sha256(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

// A file that cannot be opened gives an empty array, the same as an empty file.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A picture that PNG cannot squeeze: about 3 bytes per pixel in the package.
QPixmap noise(int width, int height)
{
    // Each pixel takes four bytes in memory. The top one is forced to 0xff below and the other
    // three stay random, which leaves PNG about three bytes per pixel that it cannot shrink.
    QImage image(width, height, QImage::Format_RGB32);
    auto *random = QRandomGenerator::global();
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = random->generate() | 0xff000000u;
    }
    return QPixmap::fromImage(image);
}

// Gives the picture as base64 text, because it travels to the fake service inside a JSON object.
QString pngBase64(const QColor &colour, const QString &text)
{
    QImage image(120, 90, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.setPen(Qt::white);
    painter.drawText(image.rect(), Qt::AlignCenter, text);
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(png.toBase64());
}

} // namespace

// Stands in for the desktop's browser. QDesktopServices calls open by its name through the
// meta-object system, so the method has to stay an invokable slot with this signature and the
// class needs Q_OBJECT.
class ChromiumBrowser : public QObject
{
    Q_OBJECT

public:
    QUrl opened;
    // Stays at -1 until Chromium has ended. A process that fails to start emits no finished
    // signal, so main's wait then runs into its time limit.
    int exitCode = -1;

public slots:
    // Starts the process and returns at once. Waiting here would block the event loop that has to
    // answer Chromium's request to the redirect address.
    void open(const QUrl &url)
    {
        opened = url;
        say(QStringLiteral("browser opens the consent page on %1").arg(url.host()));
        auto *chromium = new QProcess(this);
        chromium->setProgram(QStringLiteral("/usr/bin/chromium"));
        chromium->setArguments({QStringLiteral("--headless=new"), QStringLiteral("--no-sandbox"),
                                QStringLiteral("--disable-gpu"), QStringLiteral("--no-first-run"),
                                QStringLiteral("--hide-scrollbars"), QStringLiteral("--window-size=900,400"),
                                QStringLiteral("--user-data-dir=") + g_out + QStringLiteral("/chromium-profile"),
                                QStringLiteral("--screenshot=") + g_out + QStringLiteral("/onedrive-confirmation.png"),
                                url.toString(QUrl::FullyEncoded)});
        chromium->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The exit code arrives after Chromium has loaded the page, written the screenshot and
        // closed, so main can use it as the sign that the picture is there.
        connect(chromium, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
                [this](int code) { exitCode = code; });
        chromium->start();
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Wrong usage exits with 2, to tell it from the 1 of a failed check.
    if (argc < 2) {
        say(QStringLiteral("usage: onedrive_showcase <output folder>"));
        return 2;
    }
    g_out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(g_out);
    // Started before the sign-in, so the search through the logs at the end covers the whole
    // exchange.
    startLogger();
    loadSettings();
    initIcons();

    FakeCloud fake;
    check(fake.running(), QStringLiteral("fake Microsoft service listens on 127.0.0.1:%1").arg(fake.port()));
    if (!fake.running())
        return 1;
    // The same id goes to the fake service and into the provider settings below, so the two have
    // to be changed together.
    const QString clientId = QStringLiteral("6f2c1b0e-4a57-4c1e-9a43-0d5e8e1f2a3b");
    fake.control({{"client_id", clientId}});

    CloudProviderSettings microsoft;
    microsoft.authorizationUrl = fake.url(QStringLiteral("/common/oauth2/v2.0/authorize"));
    microsoft.tokenUrl = fake.url(QStringLiteral("/common/oauth2/v2.0/token"));
    microsoft.apiUrl = fake.url(QString());
    microsoft.uploadUrl = fake.url(QString());
    microsoft.clientId = clientId;
    // The redirect address checked after the sign-in names this port.
    microsoft.redirectPort = 54345;
    setCloudProviderSettings(CloudProvider::Microsoft, microsoft);

    ChromiumBrowser browser;
    // Sends every http address that this process opens through QDesktopServices to the object
    // above, and has to be in place before login.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "open");

    std::shared_ptr<CloudAccount> account;
    for (const auto &candidate : cloudAccounts()) {
        if (candidate->driveType() == CloudAccount::OneDriveType)
            account = candidate;
    }
    // Null when there is no such account or when its drive is of another class. The check reports
    // either case, and the run stops because everything below uses the drive.
    auto *drive = account ? qobject_cast<OneDrive *>(account->drive()) : nullptr;
    check(drive, QStringLiteral("the account \"%1\" made its OneDrive").arg(account ? account->driveName() : QString()));
    if (!drive)
        return 1;

    bool granted = false;
    QObject::connect(drive, &OneDrive::accessGranted, [&granted] { granted = true; });
    QObject::connect(drive, &CloudDrive::loginFailed, [](const QString &message) { say(message); });
    drive->login();
    // The signals were connected before login, so a quick answer is not missed.
    check(waitFor([&] { return granted; }, 60000), QStringLiteral("signed in through the browser"));
    // Chromium may still be writing the screenshot after access was granted. The result of this
    // wait is not used, since the test for the file below shows whether it worked.
    waitFor([&] { return browser.exitCode >= 0; }, 30000);
    // The address is percent-encoded inside the query and is decoded here to compare it as plain
    // text.
    const QString redirect = QUrlQuery(browser.opened).queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded);
    check(redirect == QLatin1String("http://localhost:54345/"), QStringLiteral("the redirect named %1").arg(redirect));
    check(QFile::exists(g_out + QStringLiteral("/onedrive-confirmation.png")),
          QStringLiteral("Chromium's screenshot of the confirmation page: onedrive-confirmation.png"));

    // A real lesson of about 8 MB: two pages with pictures PNG cannot squeeze.
    Document lesson;
    lesson.appendNewPage();
    lesson.appendNewPage();
    // 1500 x 1400 pixels at about 3 bytes make 6.3 MB, and 900 x 700 on the second page make 1.9
    // MB, about 8.2 MB together. Smaller pictures would change the number of chunks expected
    // below.
    lesson.pageAt(0)->setBackgroundImage(noise(1500, 1400));
    lesson.pageAt(1)->setBackgroundImage(noise(900, 700));
    QPixmap thumbnail(640, 360);
    thumbnail.fill(QColor(QStringLiteral("#00A7C9")));
    const QString lessonPath = g_out + QStringLiteral("/Big lesson.klp");
    QString error;
    check(lesson.save(lessonPath, thumbnail, &error), QStringLiteral("lesson package written ") + error);
    const QByteArray bytes = readAll(lessonPath);
    // Not the name on disk: a "#" would start the fragment of a URL if it were sent without
    // encoding, so this name tests that too.
    const QString name = QStringLiteral("Big lesson #1.klp");
    bool uploaded = false;
    bool uploadFailed = false;
    drive->setThumbnail(name, thumbnail);
    drive->upload(bytes, name, QStringLiteral("root"), QStringLiteral("application/x.kelpa"),
                  [&](QByteArray) { uploaded = true; }, [&] { uploadFailed = true; });
    // Ends on either callback, so a refused upload does not use up the whole minute.
    waitFor([&] { return uploaded || uploadFailed; }, 60000);
    int chunks = 0;
    for (const QJsonValue &entry : fake.log()) {
        if (entry.toObject().value("path").toString().startsWith(QLatin1String("/upload/")))
            ++chunks;
    }
    // The division rounds up, so one byte beyond two full chunks already needs a third. The fixed
    // 3 makes sure the lesson stays large enough to have a chunk between the first and the last.
    check(uploaded && chunks == (bytes.size() + OneDrive::kChunkSize - 1) / OneDrive::kChunkSize && chunks == 3,
          QStringLiteral("uploaded %1 (%2 bytes, sha256 %3) in %4 chunks")
              .arg(name)
              .arg(bytes.size())
              .arg(QString::fromLatin1(sha256(bytes)))
              .arg(chunks));

    QByteArray downloaded;
    bool downloadedOk = false;
    bool done = false;
    // The file is looked up by name and folder, as it was uploaded. The callback sets done last,
    // when the data and the result are in place.
    drive->downloadWithProgress(drive->fileId(name, QStringLiteral("root")), 0, [&](QByteArray data, bool ok) {
        downloaded = data;
        downloadedOk = ok;
        done = true;
    });
    waitFor([&] { return done; }, 60000);
    check(downloadedOk && sha256(downloaded) == sha256(bytes),
          QStringLiteral("downloaded again: sha256 %1").arg(QString::fromLatin1(sha256(downloaded))));

    // A folder of pictures, some without thumbnails, listed as the browser lists it.
    QJsonArray files;
    const QList<QColor> colours{QColor("#E4572E"), QColor("#29335C"), QColor("#F3A712"), QColor("#669BBC"),
                                QColor("#A8C686"), QColor("#8E44AD")};
    for (int i = 0; i < colours.size(); ++i) {
        QJsonObject file{{"id", QStringLiteral("pic%1").arg(i)}, {"name", QStringLiteral("Picture %1.png").arg(i + 1)},
                         {"mimeType", "image/png"}, {"parents", QJsonArray{"photos"}}, {"content", "png"}};
        // Picture 5 is offered without a thumbnail, so the listing has to cope with both kinds in
        // one folder.
        if (i == 4)
            file.insert("no_thumbnails", true);
        else
            file.insert("thumb", pngBase64(colours.at(i), QStringLiteral("Picture %1").arg(i + 1)));
        files.append(file);
    }
    fake.control({{"files", files}});
    // The thread lives on the stack, so it has to be stopped and waited for before main returns.
    QThread thread;
    auto *worker = new OnlineSearchWorker(QStringLiteral("images"), 0, 120, 90, nullptr, QString(),
                                          QStringLiteral("photos"));
    worker->moveToThread(&thread);
    QList<MediaDataPtr> items;
    bool finished = false;
    // With app as the context both lambdas run in the main thread, so the list and the flag need
    // no lock. Queued calls keep their order, so the items are in before finished is set.
    QObject::connect(worker, &OnlineSearchWorker::resultReady, &app,
                     [&](const QString &, MediaDataPtr item) { items.append(item); });
    QObject::connect(worker, &OnlineSearchWorker::finished, &app, [&] { finished = true; });
    thread.start();
    // Calls into an object of another thread are posted to that thread's event loop, so the search
    // runs there and not here.
    QMetaObject::invokeMethod(worker, [worker, drive] { worker->searchCloudDrive(drive); });
    waitFor([&] { return finished; }, 30000);
    // Posted before quit, so the worker is deleted in its own thread.
    worker->deleteLater();
    thread.quit();
    thread.wait();
    // Cells are 140 pixels apart, 120 for the icon and 20 for the gap: six items need 860 pixels,
    // and item 2 starts at 300. The extra 20 keep the width valid when nothing was listed.
    QImage sheet(items.size() * 140 + 20, 150, QImage::Format_RGB32);
    sheet.fill(QColor("#383838"));
    {
        // The inner block ends the painter before the sheet is saved.
        QPainter painter(&sheet);
        painter.setPen(Qt::white);
        for (int i = 0; i < items.size(); ++i) {
            painter.drawPixmap(20 + i * 140, 10, items.at(i)->icon().pixmap(120, 90));
            painter.drawText(QRect(20 + i * 140, 105, 120, 30), Qt::AlignCenter, items.at(i)->title());
        }
    }
    sheet.save(g_out + QStringLiteral("/icons.png"));
    check(finished && items.size() == colours.size(),
          QStringLiteral("listed %1 pictures through the adapter; their icons in icons.png").arg(items.size()));

    const QString token = account->token();
    const QString logFolder = logFolderPath();
    // Logging ends before the files are read, so nothing is added to them during the search.
    stopLogger();
    QByteArray logs;
    // Joins the files of the log folder, so a log split over several files is searched as a whole.
    for (const QFileInfo &file : QDir(logFolder).entryInfoList(QDir::Files))
        logs += readAll(file.filePath());
    check(!logs.contains(token.toUtf8()) && !logs.contains("secret-signature"),
          QStringLiteral("the log holds neither the token nor a thumbnail signature"));

    say(g_failures ? QStringLiteral("%1 check(s) failed").arg(g_failures) : QStringLiteral("all checks held"));
    return g_failures ? 1 : 0;
}

#include "OneDriveShowcase.moc"
