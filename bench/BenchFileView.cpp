// The file view of the file browser over a large folder: 2,000 lessons (written
// by the lesson package writer, 200 x 150 previews) and 200 photos of
// 4000 x 3000, shown as the browser shows them (initFileView,
// ThumbnailProxyModel, the thumbnail worker on its own thread).
//
// Targets: first painted frame with names <= 300 ms after the root is set; all
// lesson thumbnails within 3 s (8 cores); longest GUI-thread stall while they
// stream <= 16 ms (a 4 ms timer measures the gaps); one scroll frame over the
// filled view <= 16 ms; memory added by the thumbnail map <= 120 MB.
#include "BenchSupport.h"

#include "document/Document.h"
#include "files/FileBrowser.h"
#include "files/ThumbnailMap.h"
#include "files/ThumbnailProxyModel.h"
#include "files/ThumbnailWorker.h"
#include "ui/Dialog.h"

#include "ui_FileBrowser.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QListView>
#include <QMutexLocker>
#include <QPainter>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTextStream>
#include <QThread>
#include <QTimer>

namespace {

constexpr int lessonCount = 2000;
constexpr int photoCount = 200;

qint64 rssKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// The folder of the benchmark, made once and kept in the cache folder.
QString prepareFolder(QTextStream &out)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
                           + QStringLiteral("/kelpalumo-bench-fileview");
    QDir dir(folder);
    if (dir.entryList(QDir::Files).size() == lessonCount + photoCount)
        return folder;
    out << "making the folder " << folder << " (once)\n";
    out.flush();
    dir.removeRecursively();
    QDir().mkpath(folder);

    QImage preview(200, 150, QImage::Format_RGB32);
    QPainter painter(&preview);
    painter.fillRect(preview.rect(), Qt::white);
    painter.setPen(QPen(Qt::darkBlue, 4));
    painter.drawEllipse(QRect(30, 20, 140, 110));
    painter.end();
    const QString firstLesson = dir.filePath(QStringLiteral("lesson-0000.klp"));
    {
        Document document;
        if (!document.save(firstLesson, QPixmap::fromImage(preview)))
            qFatal("the lesson writer failed");
    }
    for (int i = 1; i < lessonCount; ++i)
        QFile::copy(firstLesson, dir.filePath(QStringLiteral("lesson-%1.klp").arg(i, 4, 10, QLatin1Char('0'))));

    QImage photo(4000, 3000, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < photo.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x)
            line[x] = qRgb((x / 16) % 256, (y / 12) % 256, int(random.bounded(64)) + 96);
    }
    const QString firstPhoto = dir.filePath(QStringLiteral("photo-000.jpg"));
    photo.save(firstPhoto, "JPEG", 85);
    for (int i = 1; i < photoCount; ++i)
        QFile::copy(firstPhoto, dir.filePath(QStringLiteral("photo-%1.jpg").arg(i, 3, 10, QLatin1Char('0'))));
    return folder;
}

class PaintWatch : public QObject
{
public:
    std::function<void()> onPaint;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && onPaint)
            QTimer::singleShot(0, this, [this] { if (onPaint) onPaint(); });
        return false;
    }
};

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().split(' ').value(0)) : QString();
}

int lessonThumbnails()
{
    QMutexLocker lock(&thumbnailMapMutex);
    int count = 0;
    for (auto it = thumbnailMap.cbegin(); it != thumbnailMap.cend(); ++it)
        count += it.key().endsWith(QLatin1String(".klp"));
    return count;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const QString folder = prepareFolder(out);
    out << "cores: " << QThread::idealThreadCount() << "\n";

    QListView view;
    Dialog::initFileView(&view);
    ThumbnailProxyModel model;
    view.setModel(&model);
    view.resize(1108, 567);
    view.show();
    QCoreApplication::processEvents();

    const qint64 rssBefore = rssKiB();
    PaintWatch watch;
    view.viewport()->installEventFilter(&watch);
    QElapsedTimer sinceRoot;
    double firstFrameMs = -1;
    watch.onPaint = [&] {
        if (firstFrameMs < 0 && model.rowCount(view.rootIndex()) > 0)
            firstFrameMs = sinceRoot.nsecsElapsed() / 1e6;
    };

    // Stalls: the longest gap between the ticks of a 4 ms timer.
    QElapsedTimer tickClock;
    qint64 lastTick = 0;
    double longestGapMs = 0;
    double longestGapAtMs = 0;
    bool streaming = false;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(4);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = tickClock.nsecsElapsed();
        if (streaming && lastTick > 0) {
            const double gap = (now - lastTick) / 1e6;
            if (gap > longestGapMs) {
                longestGapMs = gap;
                longestGapAtMs = sinceRoot.nsecsElapsed() / 1e6;
            }
        }
        lastTick = now;
    });
    tickClock.start();
    ticker.start();

    // The same timer with nothing else to do: what the machine itself adds.
    streaming = true;
    QElapsedTimer idle;
    idle.start();
    while (idle.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    const double idleGapMs = longestGapMs;
    longestGapMs = 0;
    lastTick = 0;
    streaming = false;

    sinceRoot.start();
    const QModelIndex root = model.setRootPath(folder);
    view.setRootIndex(root);

    // The thumbnail run as the file browser wires it.
    auto *thread = new QThread;
    auto *worker = new ThumbnailWorker(folder, 120, 80);
    worker->moveToThread(thread);
    double longestRelayoutMs = 0;
    QObject::connect(worker, &ThumbnailWorker::thumbnailsAvailable, &model, [&model, &longestRelayoutMs] {
        QElapsedTimer relayout;
        relayout.start();
        publishPendingThumbnails();
        emit model.layoutChanged();
        longestRelayoutMs = std::max(longestRelayoutMs, relayout.nsecsElapsed() / 1e6);
    });
    double lessonsDoneMs = -1;
    QObject::connect(worker, &ThumbnailWorker::thumbnailsAvailable, &model, [&] {
        if (lessonsDoneMs < 0 && lessonThumbnails() == lessonCount)
            lessonsDoneMs = sinceRoot.nsecsElapsed() / 1e6;
    });
    QObject::connect(thread, &QThread::started, worker, &ThumbnailWorker::generateThumbnails);
    QObject::connect(worker, &ThumbnailWorker::finished, thread, &QThread::quit);
    QObject::connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    bool done = false;
    double allDoneMs = 0;
    QObject::connect(thread, &QThread::finished, &app, [&] {
        done = true;
        allDoneMs = sinceRoot.nsecsElapsed() / 1e6;
    });
    streaming = true;
    // KL_BENCH_NO_THUMBNAILS=1: the folder alone, to tell the model's own cost from the thumbnails'.
    if (qEnvironmentVariableIsSet("KL_BENCH_NO_THUMBNAILS")) {
        QTimer::singleShot(2000, &app, [&] { done = true; });
        QObject::connect(&app, &QCoreApplication::aboutToQuit, thread, [thread] { thread->start(); });
    } else {
        thread->start();
    }

    QElapsedTimer limit;
    limit.start();
    while (!done && limit.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    streaming = false;
    QCoreApplication::processEvents();
    publishPendingThumbnails();
    const qint64 rssAfter = rssKiB();

    // One scroll frame over the filled view.
    QVector<double> frames;
    QScrollBar *bar = view.verticalScrollBar();
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer frame;
        frame.start();
        bar->setValue(bar->value() + bar->pageStep());
        view.viewport()->repaint();
        frames << frame.nsecsElapsed() / 1e6;
    }

    out << QStringLiteral("first frame with names:   %1 ms (target <= 300)\n").arg(firstFrameMs, 0, 'f', 1);
    out << QStringLiteral("all lesson thumbnails:    %1 ms (target <= 3000)\n").arg(lessonsDoneMs, 0, 'f', 0);
    out << QStringLiteral("all thumbnails (total):   %1 ms\n").arg(allDoneMs, 0, 'f', 0);
    out << QStringLiteral("longest GUI stall:        %1 ms (target <= 16), at %2 ms; longest relayout %3 ms\n")
               .arg(longestGapMs, 0, 'f', 1)
               .arg(longestGapAtMs, 0, 'f', 0)
               .arg(longestRelayoutMs, 0, 'f', 1);
    out << QStringLiteral("  (the same timer on an idle view: %1 ms; load average: %2)\n")
               .arg(idleGapMs, 0, 'f', 1)
               .arg(loadAverage());
    out << QStringLiteral("scroll frame (median/max): %1 / %2 ms (target <= 16)\n")
               .arg(BenchSupport::median(frames), 0, 'f', 1)
               .arg(BenchSupport::maximum(frames), 0, 'f', 1);
    out << QStringLiteral("memory added by the map:  %1 MB (target <= 120; %2 thumbnails)\n")
               .arg((rssAfter - rssBefore) / 1024.0, 0, 'f', 1)
               .arg(thumbnailMap.size());

    // The file browser in Load File mode on the same folder, thumbnails made
    // anew: construction to its first painted frame with names, then the
    // longest GUI stall while its thumbnails stream in.
    {
        QMutexLocker lock(&thumbnailMapMutex);
        thumbnailMap.clear();
    }
    view.hide();
    double browserFirstFrameMs = -1;
    double firstFrameStallMs = 0;
    longestGapMs = 0;
    lastTick = 0;
    const double browserStartAtMs = sinceRoot.nsecsElapsed() / 1e6;
    QElapsedTimer sinceBrowser;
    sinceBrowser.start();
    auto *browser = new FileBrowser(folder, nullptr);
    browser->setMode(FileBrowser::LoadFile);
    PaintWatch browserWatch;
    QListView *browserView = browser->form()->fileView;
    browserView->viewport()->installEventFilter(&browserWatch);
    browserWatch.onPaint = [&] {
        if (browserFirstFrameMs < 0 && browser->files()->rowCount(browser->files()->index(folder)) > 0) {
            browserFirstFrameMs = sinceBrowser.nsecsElapsed() / 1e6;
            // Stalls count from the first frame on: the streaming phase. The
            // gap that holds the first frame's own painting ends at the next
            // tick, so the count restarts just after it.
            QTimer::singleShot(20, [&] {
                firstFrameStallMs = longestGapMs;
                longestGapMs = 0;
            });
        }
    };
    browser->show();
    streaming = true;
    QElapsedTimer browserRun;
    browserRun.start();
    while (browserRun.elapsed() < 8000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    streaming = false;
    out << QStringLiteral("browser (mode 2) first frame with names: %1 ms (target <= 300)\n")
               .arg(browserFirstFrameMs, 0, 'f', 1);
    out << QStringLiteral("browser longest GUI stall while streaming: %1 ms (target <= 16), at %2 ms after construction\n")
               .arg(longestGapMs, 0, 'f', 1)
               .arg(longestGapAtMs - browserStartAtMs, 0, 'f', 0);
    out << QStringLiteral("  (up to and with the first frame: %1 ms)\n").arg(firstFrameStallMs, 0, 'f', 1);
    delete browser;
    return 0;
}
