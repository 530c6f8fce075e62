// The podcast browser lists a podcast of 50 episodes whose thumbnail server
// answers each request after 500 ms, while the episode list is scrolled down
// and up by 6 px every 16 ms, until every thumbnail has been served and the
// list has scrolled once more over all of it.
//
// Figures: the browser's frames (how long the window's paint, one update
// request, takes) while the list fills and scrolls, target <= 16 ms; the
// longest stall of the GUI thread (the longest time its event loop spends on
// one event from its top, a nested event loop within it included; a timer
// probe misses a network wait in a nested loop), target <= 50 ms.
//
// The same source builds against a tree whose list downloads a thumbnail
// while it paints the row (build it there beside this one and run both in
// one call): there each newly shown row stalls the window for the download.
//
// A real window: run it under Xvfb (QT_QPA_PLATFORM is left as given; with
// no display it falls back to offscreen and says so). Private home folder;
// traffic stays on 127.0.0.1.
#include "app/MetaTypeRegistry.h"
#include "online/FileSearchResults.h"
#include "online/ListenNotesSearchService.h"
#include "online/PodcastBrowser.h"
#include "online/PodcastsModel.h"
#include "online/SearchResultsModel.h"
#include "tests/HostileHttpServer.h"
#include "ui/ExpandingListView.h"
#include "ui/IconSet.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr int episodeCount = 50;
constexpr int thumbnailDelayMs = 500;
constexpr double frameTargetMs = 16.0;
constexpr double stallTargetMs = 50.0;
constexpr int giveUpMs = 120000;

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

/// Times what the GUI thread does with each event taken from the top of its
/// event loop, and the browser window's paints among them.
class MeteredApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (m_depth > 0) {
            ++m_depth;
            const bool done = QApplication::notify(receiver, event);
            --m_depth;
            return done;
        }
        ++m_depth;
        QElapsedTimer clock;
        clock.start();
        const double cpuBefore = threadCpuMs();
        const bool frame = receiver == window && event->type() == QEvent::UpdateRequest;
        const bool done = QApplication::notify(receiver, event);
        const double ms = clock.nsecsElapsed() / 1e6;
        --m_depth;
        if (measuring) {
            longestMs = std::max(longestMs, ms);
            const double cpu = threadCpuMs() - cpuBefore;
            if (ms > longestMs - 1e-9)
                longestCpuMs = cpu;
            if (frame) {
                frames.push_back(ms);
                if (ms >= longestFrameMs) {
                    longestFrameMs = ms;
                    longestFrameCpuMs = cpu;
                }
            }
        }
        return done;
    }

    QObject *window = nullptr;
    bool measuring = false;
    double longestMs = 0;
    /// The processor time this thread spent on the longest event and the
    /// longest frame: what is left of their wall time is waiting (for the
    /// network, or for a processor on a busy machine).
    double longestCpuMs = 0;
    double longestFrameMs = 0;
    double longestFrameCpuMs = 0;
    std::vector<double> frames;

private:
    int m_depth = 0;
};

QByteArray thumbnail(int index)
{
    QImage image(240, 160, QImage::Format_RGB32);
    QPainter painter(&image);
    for (int y = 0; y < 160; y += 8) {
        for (int x = 0; x < 240; x += 8)
            painter.fillRect(x, y, 8, 8, QColor::fromHsv((x + y + index * 29) % 360, 180, 120 + (x * y) % 120));
    }
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray episodeList(const QString &base)
{
    QJsonArray episodes;
    for (int i = 0; i < episodeCount; ++i)
        episodes.append(QJsonObject{{"title", QStringLiteral("Episode %1").arg(i + 1)},
                                    {"audio", QStringLiteral("https://cdn.example.org/%1.mp3").arg(i)},
                                    {"thumbnail", QStringLiteral("%1/thumb/%2.png").arg(base).arg(i)}});
    return QJsonDocument(QJsonObject{{"total_episodes", episodeCount}, {"episodes", episodes}}).toJson();
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[index];
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(name, home.path().toUtf8() + "/" + name);
    const bool display = !qEnvironmentVariableIsEmpty("DISPLAY");
    if (!display && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    MeteredApplication app(argc, argv);
    initIcons();
    registerSharedPointerTypes();

    QList<QByteArray> pictures;
    for (int i = 0; i < episodeCount; ++i)
        pictures << thumbnail(i);
    QString base;
    HostileHttpServer server([&pictures, &base](const QByteArray &target) {
        HostileHttpServer::Answer answer;
        if (target.startsWith("/thumb/")) {
            answer.headers = "Content-Type: image/png\r\n";
            answer.body = pictures.value(target.mid(7).split('.').value(0).toInt());
            answer.delayMs = thumbnailDelayMs;
        } else {
            answer.headers = "Content-Type: application/json\r\n";
            answer.body = episodeList(base);
        }
        return answer;
    });
    if (!server.isListening()) {
        std::printf("the loopback server did not start\n");
        return 1;
    }
    base = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
    ListenNotesSearchService::setSettings({base + QStringLiteral("/api/v2/"), QString()});

    PodcastsModel favorites;
    favorites.append(std::make_shared<Podcast>(Podcast{QStringLiteral("bench"), QStringLiteral("Bench")}));
    auto *browser = new PodcastBrowser;
    browser->setFavoritesModel(&favorites);
    browser->resize(989, 722);
    browser->show();
    QElapsedTimer wait;
    wait.start();
    while ((!browser->windowHandle() || !browser->windowHandle()->isExposed()) && wait.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    app.window = browser;

    std::printf("podcast browser: %d episodes, each thumbnail answered after %d ms, the list scrolled 6 px / 16 ms "
                "(%s)\n",
                episodeCount, thumbnailDelayMs, display ? "X display" : "offscreen, no display");

    QListView *list = browser->episodesView()->searchView();
    int step = 6;
    int sweeps = 0;
    QTimer scroll;
    scroll.setTimerType(Qt::PreciseTimer);
    QObject::connect(&scroll, &QTimer::timeout, [list, &step, &sweeps] {
        QScrollBar *bar = list->verticalScrollBar();
        if (bar->maximum() <= 0)
            return;
        const int next = bar->value() + step;
        if (next >= bar->maximum() || next <= 0) {
            step = -step;
            ++sweeps;
        }
        bar->setValue(std::clamp(next, 0, bar->maximum()));
    });

    app.measuring = true;
    QElapsedTimer run;
    run.start();
    emit browser->favoritesView()->clicked(favorites.index(0));
    scroll.start(16);
    SearchResultsModel *model = browser->episodesView()->model();
    int sweepsAtEnd = -1;
    qint64 filledMs = -1;
    while (run.elapsed() < giveUpMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // The episode list is one answer, the thumbnails the others.
        if (filledMs < 0 && model->rowCount() == episodeCount && server.completed() >= episodeCount + 1) {
            filledMs = run.elapsed();
            sweepsAtEnd = sweeps;
        }
        // Once all is there, one more sweep down and up over the whole list.
        if (filledMs >= 0 && sweeps >= sweepsAtEnd + 2)
            break;
    }
    app.measuring = false;
    scroll.stop();

    const double frameMax = app.frames.empty() ? 0 : *std::max_element(app.frames.begin(), app.frames.end());
    const double frameMedian = percentile(app.frames, 0.5);
    const double frame99 = percentile(app.frames, 0.99);
    if (filledMs >= 0)
        std::printf("list filled, every thumbnail served: %lld ms\n", static_cast<long long>(filledMs));
    else
        std::printf("list not filled within %d ms (%d rows, %d thumbnails served)\n", giveUpMs, model->rowCount(),
                    std::max(0, server.completed() - 1));
    std::printf("frames: %zu, median %.1f ms, 99th percentile %.1f ms, longest %.1f ms (%.1f ms of it on the "
                "processor)   target <= %.0f ms\n",
                app.frames.size(), frameMedian, frame99, frameMax, app.longestFrameCpuMs, frameTargetMs);
    std::printf("longest GUI-thread stall: %.1f ms (%.1f ms of it on the processor)   target <= %.0f ms\n",
                app.longestMs, app.longestCpuMs, stallTargetMs);
    const bool ok = filledMs >= 0 && frameMax <= frameTargetMs && app.longestMs <= stallTargetMs;
    std::printf("%s\n", ok ? "PASS" : "FAIL");
    delete browser;
    return ok ? 0 : 1;
}
