// Saving a large lesson from the lesson window while the teacher keeps
// touching the board:
// - a 500 MB video and 50 photos of 12 MP (one 4000 x 3000 JPEG, stored 50
//   times), saved in the foreground while an input event is posted every
//   10 ms: media MB/s against the disk's sequential write speed, the time the
//   lesson's snapshot takes, and the longest wait of an input event;
// - the same lesson closed with "save": the time until the window is hidden
//   (the save runs on a worker thread).
// Targets: snapshot <= 50 ms, no input waits over 50 ms, media at least half
// the disk's sequential speed, the window hidden within 50 ms.
//
// bench_lesson_save [folder]   (default: a folder under the current one;
// it needs about 1.5 GB free and is removed afterwards)

#include "app/DataPaths.h"
#include "document/ArchiveContext.h"
#include "document/Document.h"
#include "document/Page.h"
#include "document/ShapeFactory.h"
#include "mainwindow/LessonWindowServices.h"
#include "mainwindow/MainWindow.h"
#include "shapes/ink/Scribble.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPointer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include <unistd.h>

namespace {

// Times how a real lesson window saves large media, and turns the targets into an exit code. main
// writes one random video and one photo, and fill puts shapes on the first page that stream those
// files when saved. The first block saves while a second thread posts InputEvents that InputWatch
// times on the GUI thread; both read one shared clock. The second block closes a new window and
// handles events until it is destroyed. Both blocks clear allOk on a missed target, and both rely
// on the service hooks installed before the first window is made.
constexpr qint64 kVideoBytes = 500LL * 1024 * 1024;
constexpr int kPhotos = 50;

/// A media file streamed into the package as media shapes do (stored).
class BenchMedia : public Scribble
{
public:
    // Only the path and the two parts of the entry name are held, so copying the shape copies no
    // media bytes.
    BenchMedia(const QString &file, const QString &prefix, const QString &suffix)
        : Scribble(nullptr)
        , source(file)
        , entryPrefix(prefix)
        , entrySuffix(suffix)
    {
    }
    BenchMedia(const BenchMedia &other) = default;
    // The lesson is saved from a copy, so the copy has to be a BenchMedia as well; a plain
    // Scribble would write no media entry.
    ShapePtr clone(bool) override { return std::make_shared<BenchMedia>(*this); }
    QString typeName() const override { return QStringLiteral("benchMedia"); }
    void save(QJsonObject &json, ArchiveContext *archive) override
    {
        Scribble::save(json, archive);
        ArchiveContext *context = archive;
        // The counters belong to the archive, so shapes sharing one file still get separate
        // entries. With the image counter at 0, the first photo becomes image0.jpg and the next
        // image1.jpg.
        const int number = entryPrefix == QLatin1String("video") ? context->videoEntryCount++ : context->imageEntryCount++;
        const QString entry = entryPrefix + QString::number(number) + entrySuffix;
        QFile file(source);
        // A file that cannot be opened is reported through the archive, since save has no return
        // value of its own.
        if (!file.open(QIODevice::ReadOnly))
            context->fail(QStringLiteral("missing media"));
        else
            context->writeEntry(entry, &file, 0);
        json.insert(QStringLiteral("entry"), entry);
    }
    QString source;
    QString entryPrefix;
    QString entrySuffix;
};

/// One posted input event and when it was posted.
class InputEvent : public QEvent
{
public:
    static QEvent::Type kind()
    {
        // Registered once and then reused, so sender and receiver compare the same number. The
        // first call may come from the posting thread, and C++ makes the setup of a local static
        // thread-safe.
        static const int type = QEvent::registerEventType();
        return QEvent::Type(type);
    }
    explicit InputEvent(qint64 postedNs)
        : QEvent(kind())
        , posted(postedNs)
    {
    }
    qint64 posted;
};

/// Records how long posted input waited for the GUI thread.
class InputWatch : public QObject
{
public:
    explicit InputWatch(const QElapsedTimer &clock)
        : m_clock(clock)
    {
    }
    // Runs on the thread that owns this object, here the GUI thread, so the wait ends only when
    // that thread gets back to its events. An event posted at 120 ms and handled at 165 ms counts
    // as 45 ms.
    bool event(QEvent *event) override
    {
        // This check is what makes the cast below valid; other events go to QObject.
        if (event->type() != InputEvent::kind())
            return QObject::event(event);
        const qint64 now = m_clock.nsecsElapsed();
        const qint64 waited = now - static_cast<InputEvent *>(event)->posted;
        if (waited > longest) {
            longest = waited;
            longestAt = now;
        }
        ++handled;
        return true;
    }
    qint64 longest = 0;
    qint64 longestAt = 0; ///< when the longest wait ended, on the clock
    int handled = 0;

private:
    // A reference to the clock the poster also reads, so the two time stamps can be subtracted.
    // The clock must outlive this object.
    const QElapsedTimer &m_clock;
};

// Writes whole 4 MB chunks, 125 of them for the 500 MB video, and returns MB/s, or 0 when the file
// cannot be opened. The time includes making the random bytes.
double writeRandomFile(const QString &path, qint64 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return 0;
    QByteArray chunk(4 << 20, Qt::Uninitialized);
    QRandomGenerator random(7);
    QElapsedTimer timer;
    timer.start();
    for (qint64 done = 0; done < bytes; done += chunk.size()) {
        // fillRange counts 32-bit words, hence the size divided by 4.
        random.fillRange(reinterpret_cast<quint32 *>(chunk.data()), chunk.size() / 4);
        file.write(chunk);
    }
    // flush hands Qt's buffer to the system and fdatasync waits for the disk; without them the
    // rate would partly measure the memory cache.
    file.flush();
    fdatasync(file.handle());
    return bytes / 1048576.0 / (timer.nsecsElapsed() / 1e9);
}

// Random noise over slow colour ramps keeps the JPEG from packing down to almost nothing. Noise
// and ramp each stay within 0 to 127, so a channel reaches at most 254 and cannot overflow.
QString writePhoto(const QString &folder)
{
    QImage photo(4000, 3000, QImage::Format_RGB32);
    QRandomGenerator random(3);
    for (int y = 0; y < photo.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x)
            line[x] = qRgb(int(random.bounded(128)) + (x / 16) % 128, int(random.bounded(128)) + (y / 16) % 128,
                           int(random.bounded(128)) + ((x + y) / 32) % 128);
    }
    const QString path = folder + QStringLiteral("/photo.jpg");
    photo.save(path, "JPG", 90);
    return path;
}

// The lesson must already have a first page. All 50 photo shapes name the same file, yet each one
// writes its own entry.
void fill(Document *lesson, const QString &video, const QString &photo)
{
    const PagePtr page = lesson->pageAt(0);
    page->addShape(std::make_shared<BenchMedia>(video, QStringLiteral("video"), QStringLiteral(".webm")));
    for (int i = 0; i < kPhotos; ++i)
        page->addShape(std::make_shared<BenchMedia>(photo, QStringLiteral("image"), QStringLiteral(".jpg")));
}

const char *verdict(bool ok)
{
    return ok ? "ok" : "MISSED";
}

} // namespace

int main(int argc, char **argv)
{
    // Both settings are read by Qt as it starts up, so they come before QApplication.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QApplication application(argc, argv);
    const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    // The media and the saved lessons share this folder, so the saves are compared with the speed
    // of the disk they really use.
    QTemporaryDir folder(base + QStringLiteral("/bench_lesson_save-XXXXXX"));
    if (!folder.isValid()) {
        std::fprintf(stderr, "cannot make a folder in %s\n", qPrintable(base));
        return 1;
    }
    // These hooks replace the window's dialogs, so nothing waits for a person. The 0 from
    // askToSave is the choice that closeLesson is expected to return further down.
    LessonWindowServices &services = LessonWindowServices::instance();
    services.showMessage = [](const QString &title, const QString &text, QWidget *) {
        std::fprintf(stderr, "message: %s: %s\n", qPrintable(title), qPrintable(text));
    };
    services.screenSize = [](const QWidget *) { return QSize(1920, 1080); };
    services.useSplash = [] { return false; };
    services.askToSave = [] { return 0; };

    const QString video = folder.filePath(QStringLiteral("video.webm"));
    const double disk = writeRandomFile(video, kVideoBytes);
    const QString photo = writePhoto(folder.path());
    // The sum serves twice: as the amount behind the save rate, and as the size the background
    // file has to exceed.
    const qint64 mediaBytes = kVideoBytes + kPhotos * QFileInfo(photo).size();
    std::printf("disk: sequential write %.0f MB/s; media %.0f MB (video 500 MB, %d photos of %.1f MB)\n", disk,
                mediaBytes / 1048576.0, kPhotos, QFileInfo(photo).size() / 1048576.0);

    // Foreground save with input arriving every 10 ms.
    bool allOk = true;
    {
        auto *window = new MainWindow;
        window->showWindow(false);
        fill(window->document(), video, photo);
        QElapsedTimer snapshotTimer;
        snapshotTimer.start();
        // Timed alone, before the poster starts, so it affects neither the save time nor the input
        // waits.
        const DocumentSnapshot snapshot = window->document()->snapshot();
        const double snapshotMs = snapshotTimer.nsecsElapsed() / 1e6;
        Q_UNUSED(snapshot);

        QElapsedTimer clock;
        clock.start();
        InputWatch watch(clock);
        std::atomic<bool> running{true};
        std::thread poster([&] {
            while (running) {
                // postEvent may be called from any thread and takes ownership of the event. The
                // stamp is taken here on the posting thread, so it does not depend on how busy the
                // GUI thread is.
                QCoreApplication::postEvent(&watch, new InputEvent(clock.nsecsElapsed()));
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
        const QString path = folder.filePath(QStringLiteral("foreground.klp"));
        const qint64 saveStart = clock.nsecsElapsed();
        QElapsedTimer saveTimer;
        saveTimer.start();
        // Input is handled during the save only if saveNow lets events through. If it held the
        // thread for 5 s, the first event would be delivered afterwards with a wait of about 5000
        // ms.
        const bool saved = window->saveNow(path, QSize(), {}, {});
        const double seconds = saveTimer.nsecsElapsed() / 1e9;
        running = false;
        // The poster uses watch, clock and running, so it must have ended before they go out of
        // scope; a std::thread destroyed without join would also end the program.
        poster.join();
        // Delivers what is still queued, so a wait that was open when the save ended counts as
        // well.
        QCoreApplication::sendPostedEvents(&watch);
        // For example, 1000 MB saved in 4 s is 250 MB/s, which meets the target on a disk of up to
        // 500 MB/s.
        const double rate = mediaBytes / 1048576.0 / seconds;
        const double longestMs = watch.longest / 1e6;
        std::printf("foreground save: %s in %.2f s, %.0f MB/s (target >= %.0f: %s)\n", saved ? "written" : "FAILED",
                    seconds, rate, disk / 2, verdict(rate >= disk / 2));
        std::printf("snapshot: %.1f ms (target <= 50: %s)\n", snapshotMs, verdict(snapshotMs <= 50));
        std::printf("input: %d events, longest wait %.1f ms, ending %.0f ms into the save (target <= 50: %s)\n",
                    watch.handled, longestMs, (watch.longestAt - saveStart) / 1e6, verdict(longestMs <= 50));
        allOk = allOk && saved && rate >= disk / 2 && snapshotMs <= 50 && longestMs <= 50;
        delete window;
        // Frees the space before the second lesson of the same size is written.
        QFile::remove(path);
    }

    // Closing with "save": the window goes while the worker writes.
    {
        const QString path = folder.filePath(QStringLiteral("background.klp"));
        services.choosePath = [path](int, const QString &, const QString &, const QStringList &) {
            return LessonWindowServices::ChosenPath(path, nullptr);
        };
        // QPointer turns null when the window is destroyed, which the loop below uses as its sign
        // that the save is over. This window is therefore not deleted here.
        QPointer<MainWindow> window = new MainWindow;
        window->showWindow(false);
        fill(window->document(), video, photo);
        // fill adds its shapes straight to the page, so the lesson is marked as changed by hand
        // before closing.
        window->canvas()->setModified(true);
        QElapsedTimer timer;
        timer.start();
        const int choice = window->closeLesson(false);
        const double hiddenMs = timer.nsecsElapsed() / 1e6;
        // The pointer is tested first because closeLesson could already have destroyed the window;
        // that case counts as not hidden.
        const bool hidden = window && window->isHidden();
        // The GUI thread has to keep handling events here for the window to finish closing and be
        // destroyed.
        while (window)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        const double doneSeconds = timer.nsecsElapsed() / 1e9;
        // The media are stored unpacked, so a complete package is larger than their sum. A missing
        // file has size 0 and fails the same test.
        const bool written = QFileInfo(path).size() > mediaBytes;
        std::printf("background save: window %s after %.1f ms (target <= 50: %s); file %s after %.2f s\n",
                    hidden ? "hidden" : "NOT hidden", hiddenMs, verdict(hidden && hiddenMs <= 50),
                    written ? "written" : "MISSING", doneSeconds);
        allOk = allOk && choice == 0 && hidden && hiddenMs <= 50 && written;
    }
    // 2 stands for a missed target or a failed save, as against 1 for a folder that could not be
    // made.
    return allOk ? 0 : 2;
}
