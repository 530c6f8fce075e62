// Video playback figures, run under Xvfb (the program restarts itself on an X
// server of its own when no display is set, unless KL_BENCH_NO_XVFB is):
//  1. converting a 1920 x 1080 I420 frame to RGB, on the CPU and through the
//     OpenGL pixel buffer (target <= 10 ms each);
//  2. 10 s of a 1080p25 H.264 file in the QML video item: frames shown (target
//     >= 245 of 250) and GUI-thread CPU time per frame (target <= 4 ms);
//  3. a page of 10 videos: time until every first frame is taken (target
//     <= 1.5 s per video on average).
// The media are made with ffmpeg in a temporary folder.

#include "BenchSupport.h"

#include "shapes/media/AsyncJobQueue.h"
#include "shapes/media/VideoFrameBuffer.h"
#include "shapes/media/Video.h"
#include "shapes/media/VlcCommon.h"
#include "shapes/media/VlcInstance.h"
#include "shapes/media/VlcMedia.h"
#include "shapes/media/VlcMediaPlayer.h"
#include "shapes/media/VlcQmlSource.h"
#include "shapes/media/VlcQmlVideoOutput.h"
#include "shapes/media/YuvConverter.h"

#include <QApplication>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

namespace {

// Blocks until the process ends. The result is false when ffmpeg cannot be started, runs longer
// than 300 s or exits with a code other than 0; -y overwrites an existing output instead of
// asking.
bool ffmpeg(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("ffmpeg"), QStringList{"-y", "-loglevel", "error"} + arguments);
    return process.waitForFinished(300000) && process.exitCode() == 0;
}

// Runs the event loop (sleeping while idle) until `done` or `ms` have passed.
void waitFor(const std::function<bool()> &done, int ms)
{
    // A condition that already holds returns here, without waiting for the first 10 ms tick.
    if (done())
        return;
    QEventLoop loop;
    QTimer poll;
    QElapsedTimer timer;
    timer.start();
    // The condition is checked on the calling thread between other events, so playback and signals
    // go on meanwhile. Running out of time is not reported: callers look at the state again
    // afterwards.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || timer.elapsed() >= ms)
            loop.quit();
    });
    poll.start(10);
    loop.exec();
}

void benchConversion()
{
    auto frame = VlcYUVVideoFrame::create(1920, 1080);
    // The fixed seed gives the same samples in every run, so figures can be compared between runs.
    QRandomGenerator random(5);
    for (auto &plane : frame->planes)
        for (auto &sample : plane)
            sample = uchar(16 + random.bounded(220));
    const int rounds = 20;
    QImage image;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rounds; ++i)
        YuvConverter::convert(*frame, image);
    std::printf("CPU conversion 1920x1080: %.2f ms per frame (target <= 10 ms)\n", timer.nsecsElapsed() / 1e6 / rounds);

    // A tiny buffer is enough to learn whether OpenGL is in use; without it the two GL figures are
    // skipped and the reason is printed.
    VideoFrameBuffer probe(16, 16);
    if (!probe.usesOpenGL()) {
        std::printf("GL conversion: not measured (%s)\n", qPrintable(probe.fallbackReason()));
        return;
    }
    timer.restart();
    for (int i = 0; i < rounds; ++i)
        image = VideoFrameBuffer::convert(frame);
    std::printf("GL conversion 1920x1080 (buffer made, drawn, read back, freed): %.2f ms per frame (target <= 10 ms)\n",
                timer.nsecsElapsed() / 1e6 / rounds);
    // Made before the timer restarts, so this figure leaves out the cost of creating the buffer
    // and holds only drawing and reading back.
    VideoFrameBuffer buffer(1920, 1080);
    timer.restart();
    for (int i = 0; i < rounds; ++i) {
        buffer.render(frame);
        image = buffer.toImage();
    }
    std::printf("GL conversion 1920x1080 (one buffer reused): %.2f ms per frame\n", timer.nsecsElapsed() / 1e6 / rounds);
}

// CPU time of the calling thread (the GUI thread), nanoseconds.
qint64 threadCpuNs()
{
    // This clock stands still while the thread sleeps, and leaves out the work of other threads.
    // Only the difference of two readings taken on the same thread means anything.
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void benchPlayback(const QString &file)
{
    QQuickView view;
    view.resize(1280, 720);
    QQmlComponent component(view.engine(), QUrl(QStringLiteral("qrc:/VideoPlayer.qml")));
    auto *item = qobject_cast<QQuickItem *>(component.create());
    if (!item) {
        std::printf("playback: VideoPlayer.qml did not load: %s\n", qPrintable(component.errorString()));
        return;
    }
    // An item created from a component has no visual parent; without one the window would not draw
    // it.
    item->setParentItem(view.contentItem());
    item->setSize(QSizeF(1280, 720));
    auto *output = item->property("output").value<VlcQmlVideoOutput *>();
    view.show();
    waitFor([&] { return view.isExposed(); }, 5000);

    VlcMediaPlayer player(vlcInstance);
    VlcMedia media(file, true, vlcInstance);
    VlcQmlSource source;
    source.setPlayer(&player);
    // The chain from player to source to output is complete before the file is opened, so that the
    // first frames already have somewhere to go.
    output->setSource(&source);
    const qint64 cpuBefore = threadCpuNs();
    player.open(&media);
    // The clip lasts 10 s, so 20 s leaves room for a slow start. An error ends the wait early, and
    // the counts below then show how far playback came.
    waitFor([&] { return player.state() == Vlc::Ended || player.state() == Vlc::Error; }, 20000);
    const double busyMs = (threadCpuNs() - cpuBefore) / 1e6;
    std::printf("10 s of 1080p25 in the QML item: %llu of 250 frames decoded, %llu taken by the item, %llu shown "
                "(target >= 245)\n",
                static_cast<unsigned long long>(source.framesPresented()),
                static_cast<unsigned long long>(output->framesReceived()),
                static_cast<unsigned long long>(output->framesShown()));
    // At least 1, so that a run which showed nothing does not divide by zero. With 250 frames
    // shown, 500 ms of CPU time gives 2 ms per frame.
    const double shown = std::max<quint64>(output->framesShown(), 1);
    std::printf("GUI-thread CPU time: %.0f ms in all, %.2f ms per shown frame (target <= 4 ms)\n", busyMs,
                busyMs / shown);
}

void benchFirstFrames(const QString &file)
{
    std::vector<std::shared_ptr<Video>> videos;
    for (int i = 0; i < 10; ++i)
        videos.push_back(std::make_shared<Video>(file));
    // The videos are constructed before the clock starts; only the preloading is timed.
    QElapsedTimer timer;
    timer.start();
    for (auto &video : videos)
        video->startPreload();
    waitFor(
        [&] {
            for (auto &video : videos)
                if (video->cachedFrame().isNull())
                    return false;
            return true;
        },
        60000);
    // Counted again because the wait may have ended at its 60 s limit with some frames still
    // missing.
    int done = 0;
    for (auto &video : videos)
        done += !video->cachedFrame().isNull();
    std::printf("page of 10 videos: %d first frames in %.2f s, %.2f s per video (target <= 1.5 s)\n", done,
                timer.elapsed() / 1000.0, timer.elapsed() / 1000.0 / 10);
}

} // namespace

int main(int argc, char **argv)
{
    // This comes before QApplication, which picks its platform plugin when constructed.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && !qEnvironmentVariableIsSet("KL_BENCH_NO_XVFB")) {
        qunsetenv("QT_QPA_PLATFORM");
        return BenchSupport::runUnderXvfb(argc, argv, QSize(1920, 1080));
    }
    // With a display at hand, the offscreen setting is dropped so that Qt uses the real window
    // system.
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen" && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qunsetenv("QT_QPA_PLATFORM");
    qputenv("KELPALUMO_VLC_ARGS", "--aout=dummy");
    QApplication app(argc, argv);
    // VideoPlayer.qml is loaded later, in benchPlayback, which reads its output property as this
    // type.
    VlcQmlVideoOutput::registerQmlType();
    vlcInstance = new VlcInstance(VlcCommon::args(), &app);
    if (!vlcInstance->isValid()) {
        std::printf("libvlc could not be set up\n");
        return 1;
    }
    QTemporaryDir folder;
    const QString hd = folder.filePath(QStringLiteral("hd.mp4"));
    const QString small = folder.filePath(QStringLiteral("small.mp4"));
    // 10 s at 25 frames a second make the 250 frames that benchPlayback counts against. The second
    // clip is made only if the first succeeded.
    if (!ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25", "-t", "10", "-c:v", "libx264", "-preset",
                 "ultrafast", "-pix_fmt", "yuv420p", hd})
        || !ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25", "-f", "lavfi", "-i", "sine", "-t", "5",
                    "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", small})) {
        std::printf("ffmpeg could not make the media\n");
        return 1;
    }
    benchConversion();
    benchPlayback(hd);
    benchFirstFrames(small);
    // Missed targets are only printed; the exit status is 1 just for a failed setup.
    return 0;
}
