// The media download queue with one host that drips: ten web pictures queued
// for placement, the first from a host on 127.0.0.2 that sends its head and
// then one byte every 5 s, the other nine from a host on 127.0.0.1 that
// answers at once (640 x 480 PNG pictures).
//
// Targets: the nine finish within the time they take alone (measured first,
// without the dripping item) plus the dripping item's deadline; the GUI
// thread never stalls over 50 ms meanwhile (a 5 ms timer measures the gaps).
//
// The download deadline is lowered to 20 s for the run where the build has
// one to lower (FileDownloader::setDefaultDeadlineMs), so the same source
// measures a build without deadlines too: there the nine wait for the
// dripping item, and the run gives up on them after the deadline plus 30 s.
//
// Runs in a private home folder; traffic stays on 127.0.0.0/8.
#include "document/DownloadHandler.h"
#include "document/ShapeFactory.h"
#include "importexport/MediaDownloadQueue.h"
#include "online/FileDownloader.h"
#include "online/ImageData.h"
#include "shapes/media/Image.h"
#include "tests/HostileHttpServer.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <memory>
#include <type_traits>

namespace {

constexpr int normalItems = 9;
constexpr int deadlineMs = 20000;
constexpr int dripIntervalMs = 5000;
constexpr double stallTargetMs = 50.0;

// Lowers the deadline where the build has one; a build without leaves it be.
template<class T, class = void>
struct HasDeadline : std::false_type
{
};
template<class T>
struct HasDeadline<T, std::void_t<decltype(T::setDefaultDeadlineMs(0))>> : std::true_type
{
};
template<class T>
bool lowerDeadline(int ms)
{
    if constexpr (HasDeadline<T>::value) {
        T::setDefaultDeadlineMs(ms);
        return true;
    } else {
        (void)ms;
        return false;
    }
}

QByteArray picture(int index)
{
    QImage image(640, 480, QImage::Format_RGB32);
    QPainter painter(&image);
    for (int y = 0; y < 480; y += 4) {
        for (int x = 0; x < 640; x += 4)
            painter.fillRect(x, y, 4, 4, QColor::fromHsv((x + y + index * 40) % 360, 200, (x * y) % 255));
    }
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class Handler : public DownloadHandler
{
public:
    void downloadComplete(ShapePtr shape) override { ended(shape, true); }
    void downloadFailed(ShapePtr shape) override { ended(shape, false); }

    QSet<Shape *> normal;
    QElapsedTimer clock;
    int normalDone = 0;
    int normalFailed = 0;
    qint64 lastNormalMs = -1;
    int others = 0;

private:
    void ended(const ShapePtr &shape, bool ok)
    {
        if (!normal.contains(shape.get())) {
            ++others;
            return;
        }
        ++normalDone;
        normalFailed += ok ? 0 : 1;
        if (normalDone == normal.size())
            lastNormalMs = clock.elapsed();
    }
};

/// The longest gap between the ticks of a 5 ms timer on the GUI thread.
class StallMeter
{
public:
    StallMeter()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            if (m_last >= 0)
                m_worst = qMax(m_worst, double(now - m_last) / 1e6);
            m_last = now;
        });
        m_timer.setTimerType(Qt::PreciseTimer);
        m_clock.start();
        m_timer.start(5);
    }
    /// The longest gap, less the timer's own 5 ms.
    double worstMs() const { return qMax(0.0, m_worst - 5.0); }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = -1;
    double m_worst = 0;
};

struct Run
{
    qint64 normalMs = -1; ///< until the nine were placed; -1: not within the wait
    int failed = 0;
    double stallMs = 0;
};

/// Queues the nine (after the dripping one when `withDrip`) and waits for the
/// nine, at most `waitMs`.
Run run(HostileHttpServer &fast, HostileHttpServer &drip, bool withDrip, int waitMs)
{
    QWidget canvas;
    ShapeFactory factory(&canvas);
    Handler handler;
    MediaDownloadQueue *queue = MediaDownloadQueue::of(&factory);
    QList<ShapePtr> placed;
    const auto enqueue = [&](const QUrl &url, bool normal) {
        QPixmap icon(120, 80);
        icon.fill(Qt::lightGray);
        auto image = std::make_shared<Image>(icon, static_cast<QObject *>(&canvas));
        placed << image;
        if (normal)
            handler.normal.insert(image.get());
        queue->enqueue(MediaDownloadQueue::Kind::Picture, image,
                       std::make_shared<ImageData>(url, QUrl(), QStringLiteral("picture"), QStringLiteral("png"), false),
                       &handler);
    };
    StallMeter stalls;
    handler.clock.start();
    if (withDrip)
        enqueue(drip.url(QStringLiteral("/dripping.png")), false);
    for (int i = 0; i < normalItems; ++i)
        enqueue(fast.url(QStringLiteral("/%1.png").arg(i)), true);
    QElapsedTimer wait;
    wait.start();
    while (handler.lastNormalMs < 0 && wait.elapsed() < waitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    Run result;
    result.normalMs = handler.lastNormalMs;
    result.failed = handler.normalFailed;
    result.stallMs = stalls.worstMs();
    factory.cancelDownloads();
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(name, home.path().toUtf8() + "/" + name);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QList<QByteArray> pictures;
    for (int i = 0; i < normalItems; ++i)
        pictures << picture(i);
    HostileHttpServer fast([&pictures](const QByteArray &target) {
        HostileHttpServer::Answer answer;
        answer.headers = "Content-Type: image/png\r\n";
        answer.body = pictures.value(target.mid(1).split('.').value(0).toInt());
        return answer;
    });
    HostileHttpServer drip(
        [](const QByteArray &) {
            HostileHttpServer::Answer answer;
            answer.kind = HostileHttpServer::Answer::Kind::Drip;
            answer.headers = "Content-Type: image/png\r\n";
            answer.dripBytes = 300000;
            answer.intervalMs = dripIntervalMs;
            return answer;
        },
        "127.0.0.2");
    if (!fast.isListening() || !drip.isListening()) {
        std::printf("the loopback servers did not start\n");
        return 1;
    }
    const bool lowered = lowerDeadline<FileDownloader>(deadlineMs);
    std::printf("media download queue: %d pictures of about %lld KB, one more from a host dripping 1 byte / %d s\n",
                normalItems, static_cast<long long>(pictures.first().size() / 1024), dripIntervalMs / 1000);
    std::printf("download deadline: %s\n", lowered ? "20 s (lowered for the run)" : "none in this build");

    // One run first that is not counted: the first transfers of a process
    // load Qt's network back end.
    run(fast, drip, false, 60000);
    // The time the nine take alone: the slowest of three runs, as the
    // machine's load varies from run to run.
    Run alone;
    bool allPlaced = true;
    for (int i = 0; i < 3; ++i) {
        const Run one = run(fast, drip, false, 60000);
        allPlaced = allPlaced && one.normalMs >= 0;
        alone.normalMs = qMax(alone.normalMs, one.normalMs);
        alone.failed += one.failed;
        alone.stallMs = qMax(alone.stallMs, one.stallMs);
    }
    if (!allPlaced)
        alone.normalMs = -1;
    const Run stalled = run(fast, drip, true, deadlineMs + 30000);
    bool ok = alone.normalMs >= 0 && alone.failed == 0;
    std::printf("the nine alone (slowest of 3): %lld ms (%d failed)\n", static_cast<long long>(alone.normalMs),
                alone.failed);
    if (stalled.normalMs >= 0) {
        const qint64 limit = alone.normalMs + deadlineMs + MediaDownloadQueue::pauseMs;
        std::printf("the nine behind the drip:      %lld ms (%d failed)   target <= %lld ms (alone + deadline)\n",
                    static_cast<long long>(stalled.normalMs), stalled.failed, static_cast<long long>(limit));
        ok = ok && stalled.normalMs <= limit && stalled.failed == 0;
    } else {
        std::printf("the nine behind the drip:      not placed within %d ms   target <= alone + deadline\n",
                    deadlineMs + 30000);
        ok = false;
    }
    const double worst = qMax(alone.stallMs, stalled.stallMs);
    std::printf("longest GUI-thread stall:      %.1f ms (alone %.1f, behind the drip %.1f)   target <= %.0f ms\n",
                worst, alone.stallMs, stalled.stallMs, stallTargetMs);
    ok = ok && worst <= stallTargetMs;
    std::printf("%s\n", ok ? "PASS" : "FAIL");
    return ok ? 0 : 1;
}
