// Figures of video bookmarks, the camera's stills and the tag list, offscreen:
//  1. a video with 200 bookmarks: painting its strip (target <= 4 ms) and one
//     positionChanged (target <= 0.2 ms);
//  2. a camera still of a 1280 x 720 frame, from the grab to the capture-stack
//     item (target <= 20 ms); the camera is a looping file made with ffmpeg;
//  3. a tag list of 50 tags painted (target <= 2 ms).

#include "BenchSupport.h"

#include "canvas/Canvas.h"
#include "document/Document.h"
#include "document/Page.h"
#include "shapes/ink/Scribble.h"
#include "shapes/media/Camera2.h"
#include "shapes/media/Video.h"
#include "shapes/media/VlcCommon.h"
#include "shapes/media/VlcInstance.h"
#include "shapes/media/VlcQmlSource.h"
#include "shapes/structured/Tag.h"
#include "shapes/structured/TagList.h"
#include "ui/IconSet.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPainter>
#include <QProcess>
#include <QQuickWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

/// A video whose playback position is set by the benchmark.
class BenchVideo : public Video
{
public:
    // The frame spans x 100 to 900 and y 75 to 525, so it lies wholly inside the 1280 x 800 canvas
    // and target image.
    explicit BenchVideo(QObject *parent)
        : Video(QString(), parent)
    {
        setCenter(QPointF(500, 300));
        setSize(QSizeF(800, 450));
    }
    int time = 0;

protected:
    // These overrides stand in for a player: the video claims to be playing throughout, and a seek
    // merely stores the time, so decoding adds nothing to the figures.
    bool hasPlayback() const override { return true; }
    bool isPlaying() const override { return true; }
    int playbackTime() const override { return time; }
    void pausePlayback() override {}
    void seekPaused(int t) override { time = t; }
    void seekTo(int t) override { time = t; }
};

/// Median of `runs` timings of `work`, in milliseconds.
double medianMs(int runs, const std::function<void()> &work)
{
    return BenchSupport::median(BenchSupport::timesMs(runs, work));
}

// Only prints. The callers compare the value with the same limit again for the exit code, so a
// changed target has to be changed in both places.
void report(const char *what, double value, double target)
{
    std::printf("%-58s %8.3f ms  (target <= %.1f ms)  %s\n", what, value, target, value <= target ? "ok" : "MISSED");
}

// Runs the event loop in slices of 10 ms, so frames and timers are still delivered while it waits.
// The condition is checked once more at the end, so a result that arrives in the last slice
// counts.
bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

} // namespace

int main(int argc, char **argv)
{
    // The platform plugin is chosen when the QApplication is constructed, so the variables have to
    // be set before it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    qputenv("KELPALUMO_VLC_ARGS", "--aout=dummy");
    QApplication app(argc, argv);
    initIcons();
    bool ok = true;

    Canvas canvas;
    canvas.resize(1280, 800);
    QQuickWidget quick(QUrl(QStringLiteral("qrc:/Root.qml")));
    canvas.setQuickWidget(&quick);
    Document document;
    const PagePtr page = document.pageAt(0);
    canvas.setDocument(&document);
    canvas.setPage(page);

    // 1. Bookmarks.
    {
        auto video = std::make_shared<BenchVideo>(&canvas);
        page->addShape(video);
        VideoBookmarks marks;
        QPixmap frame(320, 180);
        frame.fill(Qt::darkCyan);
        // The times run from 0 to 298500 ms in steps of 1500. They are the map's keys, so they
        // must differ for all 200 bookmarks to be kept.
        for (int i = 0; i < 200; ++i) {
            VideoBookmark b;
            b.time = i * 1500;
            b.frame = frame;
            b.annotatedFrame = frame;
            auto stroke = std::make_shared<Scribble>(&canvas);
            stroke->addPoint(QPointF(300, 200), 4);
            stroke->addPoint(QPointF(360, 240), 4);
            b.annotations = {stroke};
            marks.insert(b.time, b);
        }
        video->applyBookmarkState(marks, {}, -1);
        QImage target(1280, 800, QImage::Format_ARGB32_Premultiplied);
        // Clearing the image and setting up the painter are part of the measured time.
        const double strip = medianMs(50, [&] {
            target.fill(Qt::transparent);
            QPainter painter(&target);
            video->paintAdorner(&painter);
        });
        report("strip of 200 bookmarks painted", strip, 4);
        ok = ok && strip <= 4;
        int step = 0;
        const double position = medianMs(2001, [&] {
            // Jumps 977 ms per call and wraps at 300000, just past the last bookmark: step 307 is
            // at 299939, step 308 at 916. A jump is shorter than the 1500 ms between bookmarks, so
            // some calls pass a bookmark and others stay between two.
            video->time = (step++ * 977) % 300000;
            video->positionChanged(0);
        });
        report("one positionChanged with 200 bookmarks", position, 0.2);
        ok = ok && position <= 0.2;
        canvas.discardShape(video);
    }

    // 2. Camera stills.
    {
        // The folder and the clip in it are deleted at the end of this block, so the camera that
        // plays the clip is discarded and reset before that.
        QTemporaryDir folder;
        const QString clip = folder.filePath(QStringLiteral("camera.mp4"));
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {"-y", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=25", "-t", "3",
                      "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", clip});
        // waitForFinished() also returns false when ffmpeg cannot be started, so a machine without
        // it fails the benchmark with this message.
        if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0) {
            std::printf("camera still: ffmpeg could not make the test file\n");
            ok = false;
        } else {
            vlcInstance = new VlcInstance(VlcCommon::args());
            // One made-up device, so the benchmark needs no real camera.
            Camera2::setCameraLister([] { return QList<CameraDevice>{{"/dev/video0", "Bench Camera"}}; });
            // The clip's path is captured by value, so the stored function does not refer to a
            // local variable. The clip lasts 3 seconds; the repeat option keeps it from running
            // out during the measurement.
            Camera2::setSourceMaker([clip](const QString &, bool) {
                return CameraSource{QUrl::fromLocalFile(clip).toString(), {":input-repeat=65535"}};
            });
            auto camera = std::make_shared<Camera2>(&canvas);
            page->addShape(camera);
            // Opening the source and decoding the first frame may take up to 15 seconds and stay
            // out of the timing.
            if (!waitFor([&] { return camera->videoSource()->frame() != nullptr; }, 15000)) {
                std::printf("camera still: no frame from the test source\n");
                ok = false;
            } else {
                const double still = medianMs(21, [&] { camera->capture(nullptr); });
                report("camera still of 1280 x 720, grab to capture-stack item", still, 20);
                // Each of the 21 timed runs must also have left an entry; quick captures that
                // store nothing fail.
                ok = ok && still <= 20 && camera->captureEntries().size() == 21;
            }
            canvas.discardShape(camera);
            camera.reset();
            // Both hooks are set on the class, not on this camera, so they would otherwise outlive
            // the block.
            Camera2::setCameraLister(nullptr);
            Camera2::setSourceMaker(nullptr);
        }
    }

    // 3. Tag list.
    {
        auto list = std::make_shared<TagList>(&canvas);
        list->setSize(QSizeF(300, 70));
        list->setCenter(QPointF(900, 100));
        page->addShape(list);
        for (int i = 0; i < 50; ++i) {
            auto tag = std::make_shared<Tag>(&canvas);
            tag->setText(QStringLiteral("Tag number %1").arg(i + 1));
            tag->setTimeStamp(quint64(1000 + i));
            tag->setSize(QSizeF(120, 40));
            tag->setCenter(QPointF(100 + i * 10, 400));
            // Cycles through the states 0, 1 and 2, which gives 17, 17 and 16 tags. Those in state
            // 2 get drop index 0, the others -1.
            tag->setMatchState(i % 3);
            tag->setDropIndex(i % 3 == 2 ? 0 : -1);
            page->addShape(tag);
        }
        // Has to come before the image is made, whose size is taken from the list's bounding
        // rectangle.
        list->updateSize();
        QImage target(list->boundingRect().size().toSize(), QImage::Format_ARGB32_Premultiplied);
        const double painted = medianMs(50, [&] {
            QPainter painter(&target);
            // Moves the list's top left corner to the image's origin: a corner at (750, 65) needs
            // a shift of (-750, -65).
            painter.translate(-list->boundingRect().topLeft());
            list->paintList(&painter);
        });
        report("tag list of 50 tags painted", painted, 2);
        ok = ok && painted <= 2;
    }
    // Locals are destroyed in reverse order, the page and document before the canvas, so the
    // canvas lets go of the page while they still exist.
    canvas.setPage(nullptr);
    return ok ? 0 : 1;
}
