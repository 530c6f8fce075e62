// Cloud drives against the fake Google and Microsoft services
// (tests/files/fake_cloud_server.py on 127.0.0.1), both drives:
//
// (a) a folder of 200 pictures at 50 ms latency per request, half of them
//     without a thumbnail link in the listing, listed through the search
//     worker and the cloud adapter as the file browser lists it. Targets: the
//     first result item reaches the GUI thread <= 300 ms after the listing's
//     answer; longest GUI-thread stall <= 16 ms (a 4 ms timer measures the
//     gaps); the total time is reported.
// (b) upload and download of a 200 MB lesson: throughput, and the peak RSS
//     added over the process before the data existed <= file size + 64 MB
//     (one copy of the data; chunks are not copied again).
// (c) a drive that does not answer, searched through the cloud adapter on a
//     worker thread: the search ends at its fetch time-out (300 ms set;
//     target <= 400 ms), and <= 200 ms after its thread is asked to stop.
//
// Runs in a private home folder (no real settings, keyring or cache touched).
#include "app/CloudAccount.h"
#include "app/CredentialStore.h"
#include "app/Settings.h"
#include "files/CloudDrive.h"
#include "files/CloudDriveService.h"
#include "online/SearchService.h"

#include <QOAuth2AuthorizationCodeFlow>
#include "online/OnlineSearchWorker.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <memory>

namespace {

// Half of these get no thumbnail link. lessonBytes is 209,715,200, which still fits an int.
constexpr int fileCount = 200;
constexpr int lessonBytes = 200 * 1024 * 1024;

// Returns one field of the process status in KiB, or 0 if it cannot be read. The key includes its
// colon: from "VmRSS:   123456 kB" the key is cut off, the rest trimmed, and the part before the
// space gives 123456.
qint64 statusKiB(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// Resets the peak RSS (VmHWM) to the current RSS.
void resetPeak()
{
    // If this file cannot be opened the earlier peak stays, so the memory figure can come out too
    // high but not too low.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Runs the fake cloud server as a child process for as long as the object lives. start() must have
// succeeded before url() or control() is used, because the port is known only from the server's
// first line of output.
class Fake
{
public:
    bool start()
    {
        m_process.setProgram(QStringLiteral("/usr/bin/python3"));
        m_process.setArguments({QStringLiteral(KL_FAKE_CLOUD_SERVER)});
        m_process.start();
        // Up to 10 s for the process to start and another 10 s for its first output.
        if (!m_process.waitForStarted(10000) || !m_process.waitForReadyRead(10000))
            return false;
        const QByteArray line = m_process.readLine().trimmed();
        // "port 43210" gives 43210. Any other line, or a number that does not parse, gives 0 and
        // start() fails.
        m_port = line.startsWith("port ") ? line.mid(5).toInt() : 0;
        return m_port > 0;
    }
    ~Fake()
    {
        // The process is killed and then waited for, so that the QProcess member is not destroyed
        // while its child still runs.
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    QUrl url(const QString &path) const { return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path)); }
    // Sends one command as JSON and returns only when the reply has finished, so a step that
    // follows does not overtake it. Other events of the calling thread are handled meanwhile.
    void control(const QJsonObject &command)
    {
        QNetworkAccessManager network;
        QNetworkRequest request(url(QStringLiteral("/_control")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        QNetworkReply *reply = network.post(request, QJsonDocument(command).toJson());
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        // The reply is a child of the local manager; it is deleted here, before the manager goes
        // out of scope.
        delete reply;
    }

private:
    QProcess m_process;
    int m_port = 0;
};

// Keeps the calling thread's events going until done() holds or the time is up. It does not tell
// which of the two happened, so callers look at their own flags afterwards.
void waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The URL-safe form writes - and _ where plain Base64 has + and /. The two services are given
// different forms in main.
QByteArray pngBase64(bool urlSafe)
{
    QImage image(96, 72, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return urlSafe ? png.toBase64(QByteArray::Base64UrlEncoding) : png.toBase64();
}

// Times in milliseconds. firstItemMs counts from the listing's answer, not from the start of the
// search, and stays -1 if either moment was not seen.
struct Listing
{
    qint64 firstItemMs = -1;
    qint64 totalMs = 0;
    qint64 stallMs = 0;
    int items = 0;
};

// Runs one search on a worker thread while this thread receives the items and a timer watches how
// long it is kept from its event loop.
Listing listFolder(CloudDrive *drive, const QString &query, const QString &listingPath)
{
    Listing result;
    QElapsedTimer clock;
    qint64 listingAnswered = -1;
    // Notes when the first reply for the listing's path arrives; later replies with that path, and
    // those for thumbnails, leave the time alone.
    QMetaObject::Connection watch = QObject::connect(
        drive->oauth()->networkAccessManager(), &QNetworkAccessManager::finished, drive, [&](QNetworkReply *reply) {
            if (listingAnswered < 0 && reply->url().path() == listingPath)
                listingAnswered = clock.elapsed();
        });
    QThread thread;
    auto *worker = new OnlineSearchWorker(query, 0, 96, 72, nullptr, QString(), QStringLiteral("root"));
    worker->moveToThread(&thread);
    bool finished = false;
    qint64 firstItem = -1;
    // With the drive as context the slot runs on the drive's thread, not the worker's, so the time
    // includes the way to the GUI thread.
    QObject::connect(worker, &OnlineSearchWorker::resultReady, drive, [&](const QString &, MediaDataPtr item) {
        if (firstItem < 0)
            firstItem = clock.elapsed();
        // Asks for the icon here so that any work it takes on the GUI thread shows up in the
        // stall.
        item->icon();
        ++result.items;
    });
    QObject::connect(worker, &OnlineSearchWorker::finished, drive, [&] { finished = true; });
    QTimer ticker;
    qint64 last = -1;
    ticker.setInterval(4);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        // A stall is the gap between two ticks less the 4 ms interval: ticks at 100 and 125 ms
        // give 21, over the target of 16. The first tick has nothing to compare with.
        if (last >= 0)
            result.stallMs = qMax(result.stallMs, now - last - 4);
        last = now;
    });
    thread.start();
    clock.start();
    ticker.start();
    // The worker belongs to the other thread, so this call is queued and runs there once the
    // thread's event loop is up.
    QMetaObject::invokeMethod(worker, [worker, drive] { worker->searchCloudDrive(drive); });
    waitUntil([&] { return finished; }, 120000);
    ticker.stop();
    result.totalMs = clock.elapsed();
    result.firstItemMs = (firstItem >= 0 && listingAnswered >= 0) ? firstItem - listingAnswered : -1;
    // The watching slot holds references to locals of this function, so it must be gone before
    // they are.
    QObject::disconnect(watch);
    // Deletion is posted to the worker's own thread before that is told to quit. Waiting
    // afterwards keeps the QThread from being destroyed while it runs.
    worker->deleteLater();
    thread.quit();
    thread.wait();
    return result;
}

struct Transfer
{
    double uploadMBs = 0;
    double downloadMBs = 0;
    qint64 uploadPeakMiB = 0;
    qint64 downloadPeakMiB = 0;
    bool same = false;
    bool ok = false;
};

// Uploads a generated lesson, downloads it again and compares digests. Both peaks are measured
// from the memory in use just before that direction began; a failed upload returns early with same
// and ok still false.
Transfer transfer(CloudDrive *drive, const std::function<QString(const QString &)> &idOf)
{
    Transfer result;
    // Taken before the data exists, so the peak includes the 200 MB themselves; the limit in main
    // allows for that one copy.
    const qint64 before = statusKiB("VmRSS:");
    resetPeak();
    QByteArray data(lessonBytes, Qt::Uninitialized);
    // One write per 4096 bytes touches the memory throughout the array, so that it counts as
    // resident, and makes neighbouring blocks differ.
    for (int i = 0; i < data.size(); i += 4096)
        data[i] = char(i / 4096);
    const QByteArray digest = QCryptographicHash::hash(data, QCryptographicHash::Sha256);
    bool done = false;
    bool ok = false;
    QElapsedTimer clock;
    clock.start();
    // Success sets both flags, failure only done, so the wait below ends either way. The callbacks
    // refer to locals, which is why the function has to wait for them.
    drive->upload(data, QStringLiteral("big lesson.klp"), QStringLiteral("root"), QStringLiteral("application/x.kelpa"),
                  [&](QByteArray) { done = ok = true; }, [&] { done = true; });
    // QByteArray shares its data, so the upload keeps the bytes while it needs them. Giving up the
    // reference here lets them be freed when the upload lets go.
    data.clear();
    data.squeeze();
    waitUntil([&] { return done; }, 600000);
    // MiB divided by milliseconds, times 1000: 200 MiB in 400 ms is 500 per second. The lower
    // bound of 1 ms avoids a division by zero.
    result.uploadMBs = lessonBytes / 1048576.0 / qMax<qint64>(1, clock.elapsed()) * 1000.0;
    result.uploadPeakMiB = (statusKiB("VmHWM:") - before) / 1024;
    if (!ok)
        return result;

    const QString id = idOf(QStringLiteral("big lesson.klp"));
    // A new baseline, because the upload may have left the process larger than it was at first.
    const qint64 beforeDownload = statusKiB("VmRSS:");
    resetPeak();
    done = ok = false;
    QByteArray back;
    clock.restart();
    drive->downloadWithProgress(id, lessonBytes, [&](QByteArray bytes, bool success) {
        back = bytes;
        ok = success;
        done = true;
    });
    waitUntil([&] { return done; }, 600000);
    result.downloadMBs = lessonBytes / 1048576.0 / qMax<qint64>(1, clock.elapsed()) * 1000.0;
    result.downloadPeakMiB = (statusKiB("VmHWM:") - beforeDownload) / 1024;
    // Hashed only after the clock and the peak have been read, so checking adds to neither.
    result.same = ok && QCryptographicHash::hash(back, QCryptographicHash::Sha256) == digest;
    result.ok = ok;
    return result;
}

// A value of -1 means that the search did not end within the 30 s allowed for it.
struct Silent
{
    qint64 timeoutMs = -1;
    qint64 interruptedMs = -1;
};

// Searches `drive` while the fake holds every answer for a minute.
Silent silentDrive(Fake &fake, CloudDrive *drive)
{
    Silent result;
    // The time-out is shared by all searches, so the old value is kept and put back at the end.
    const int fetchTimeout = SearchService::fetchTimeoutMs();
    fake.control({{"latency_ms", 60000}});
    QThread thread;
    auto *context = new QObject;
    // An object living on the thread makes the calls below run there, as invokeMethod uses the
    // thread of its context.
    context->moveToThread(&thread);
    thread.start();
    // Written by the searching thread and polled by this one, hence atomic.
    std::atomic<qint64> ended{-1};
    QElapsedTimer clock;
    auto search = [&] {
        QMetaObject::invokeMethod(context, [&] {
            CloudDriveService service(drive, QStringLiteral("root"));
            service.search(QStringLiteral("images"));
            ended = clock.elapsed();
        });
    };

    SearchService::setFetchTimeoutMs(300);
    clock.start();
    search();
    waitUntil([&] { return ended >= 0; }, 30000);
    result.timeoutMs = ended;

    // Far longer than the wait below, so the second search cannot end by its time-out and the
    // figure shows the effect of the interruption alone.
    SearchService::setFetchTimeoutMs(60000);
    ended = -1;
    clock.start();
    search();
    // The request is on its way by then; the clock restarts at the stop.
    waitUntil([] { return false; }, 200);
    clock.restart();
    thread.requestInterruption();
    waitUntil([&] { return ended >= 0; }, 30000);
    result.interruptedMs = ended;

    // The thread is stopped and waited for before the locals its search refers to go away. Then
    // the time-out and the latency are restored for the next drive.
    context->deleteLater();
    thread.quit();
    thread.wait();
    SearchService::setFetchTimeoutMs(fetchTimeout);
    fake.control({{"latency_ms", 0}});
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    // Set before QApplication and before settings are read, so that the paths lead into the
    // temporary folder, which is removed when main ends.
    for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(name, home.path().toUtf8() + "/" + name);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    CredentialStore::instance().setBackend(std::make_unique<MemoryCredentialBackend>());

    Fake fake;
    if (!fake.start()) {
        out << "the fake cloud server did not start\n";
        return 1;
    }
    CloudProviderSettings google;
    google.authorizationUrl = fake.url(QStringLiteral("/o/oauth2/auth"));
    google.tokenUrl = fake.url(QStringLiteral("/o/oauth2/token"));
    // An empty path gives the server's bare address, which serves both API calls and uploads.
    google.apiUrl = google.uploadUrl = fake.url(QString());
    google.clientId = QStringLiteral("test-client.apps.example");
    setCloudProviderSettings(CloudProvider::Google, google);
    // Copied from the Google settings: the API and upload addresses and the client id stay the
    // same, and only the two sign-in addresses differ.
    CloudProviderSettings microsoft = google;
    microsoft.authorizationUrl = fake.url(QStringLiteral("/common/oauth2/v2.0/authorize"));
    microsoft.tokenUrl = fake.url(QStringLiteral("/common/oauth2/v2.0/token"));
    setCloudProviderSettings(CloudProvider::Microsoft, microsoft);

    bool failed = false;
    for (int type : {int(CloudAccount::GoogleDriveType), int(CloudAccount::OneDriveType)}) {
        const bool isGoogle = type == CloudAccount::GoogleDriveType;
        const QString label = isGoogle ? QStringLiteral("Google Drive") : QStringLiteral("OneDrive");
        fake.control({{"reset", true}});
        // Tells the server of the refresh token that the account is given below. It follows the
        // reset, which would otherwise come after it.
        fake.control({{"grant_refresh", "bench-refresh"}});
        auto account = makeSharedCloudAccount();
        account->setDriveName(label);
        account->setDriveType(type);
        account->setRefreshToken(QStringLiteral("bench-refresh"));
        CloudDrive *drive = account->drive();
        QMetaObject::invokeMethod(drive, "login");
        waitUntil([drive] { return drive->isGranted(); }, 10000);
        if (!drive->isGranted()) {
            out << label << ": sign-in failed\n";
            failed = true;
            continue;
        }

        QJsonArray files;
        for (int i = 0; i < fileCount; ++i) {
            // Odd numbers get no link: 100 of the 200 files.
            const bool noLink = i % 2 == 1;
            QJsonObject file{{"id", QStringLiteral("f%1").arg(i)}, {"name", QStringLiteral("photo %1.png").arg(i)},
                             {"mimeType", "image/png"}, {"parents", QJsonArray{"root"}}, {"content", "png"},
                             {"no_thumbnails", noLink}};
            if (isGoogle) {
                // For Google the picture sits in the file's content hints in URL-safe Base64; for
                // OneDrive it is a field of its own in plain Base64.
                file.insert("metadata", QJsonObject{{"contentHints", QJsonObject{{"thumbnail", QJsonObject{
                    {"image", QString::fromLatin1(pngBase64(true))}, {"mimeType", "image/png"}}}}}});
            } else {
                file.insert("thumb", QString::fromLatin1(pngBase64(false)));
            }
            files.append(file);
        }
        // The latency is set together with the files, after the sign-in, so it slows the listing
        // and not the preparation.
        fake.control({{"files", files}, {"latency_ms", 50}});
        const Listing listing = listFolder(drive, isGoogle ? QString() : QStringLiteral("images"),
                                           isGoogle ? QStringLiteral("/drive/v3/files")
                                                    : QStringLiteral("/v1.0/me/drive/root/children"));
        out << label << " (a) " << listing.items << " items of " << fileCount << " at 50 ms latency\n"
            << "  first item after the listing's answer: " << listing.firstItemMs << " ms (target <= 300 ms)\n"
            << "  total: " << listing.totalMs << " ms\n"
            << "  longest GUI-thread stall: " << listing.stallMs << " ms (target <= 16 ms)\n";
        out.flush();
        // A search that timed out shows up as too few items, and an unseen first item as -1. Both
        // count as failures.
        failed = failed || listing.items != fileCount || listing.firstItemMs < 0 || listing.firstItemMs > 300
            || listing.stallMs > 16;

        fake.control({{"latency_ms", 0}});
        const Transfer t = transfer(drive, [drive](const QString &name) {
            return drive->cachedFile(name, QStringLiteral("root")).id;
        });
        // 200 + 64 = 264 MiB.
        const qint64 limit = lessonBytes / 1048576 + 64;
        out << label << " (b) 200 MB lesson: upload " << QString::number(t.uploadMBs, 'f', 1) << " MB/s, peak +"
            << t.uploadPeakMiB << " MiB; download " << QString::number(t.downloadMBs, 'f', 1) << " MB/s, peak +"
            << t.downloadPeakMiB << " MiB (target <= " << limit << " MiB each); content "
            << (t.same ? "identical" : "DIFFERS") << "\n";
        out.flush();
        // A transfer that failed is covered by same, which then stays false.
        failed = failed || !t.same || t.uploadPeakMiB > limit || t.downloadPeakMiB > limit;

        const Silent silent = silentDrive(fake, drive);
        out << label << " (c) silent drive: the search ends " << silent.timeoutMs
            << " ms after it started at a 300 ms time-out (target <= 400 ms), " << silent.interruptedMs
            << " ms after its thread is asked to stop (target <= 200 ms)\n";
        out.flush();
        // Ending before 300 ms also fails, as the time-out cannot have been what ended the search;
        // the same test catches -1.
        failed = failed || silent.timeoutMs < 300 || silent.timeoutMs > 400 || silent.interruptedMs < 0
            || silent.interruptedMs > 200;
    }
    // Failures of both drives are gathered, so the second is still measured when the first misses
    // a target.
    return failed ? 1 : 0;
}
