// Video in the lesson window's scene, under Xvfb (the program restarts itself
// through xvfb-run when no display is set): 10 s of a 1080p25 H.264 file in a
// video shape of 1280 x 720 on the canvas of a lesson-window set-up (the QML
// scene under the canvas in one 1920 x 1080 window), with its magnifier on
// it, once with the software scene (the default) and once with the OpenGL
// scene, each in a run of its own:
//   - frames the video's item and the magnifier's round picture showed
//     (target >= 245 of 250 each);
//   - the GUI thread's CPU time per frame (target <= 4 ms), which with the
//     software scene includes drawing the scene and with the OpenGL scene its
//     GL calls (Mesa's rasteriser threads draw besides).
// The medium is made with ffmpeg in a temporary folder.

#include "canvas/Canvas.h"
#include "canvas/QuickWidget.h"
#include "document/Document.h"
#include "document/Page.h"
#include "instruments/MagnifierPicture.h"
#include "shapes/media/Video.h"
#include "shapes/media/VlcCommon.h"
#include "shapes/media/VlcInstance.h"
#include "shapes/media/VlcQmlSource.h"
#include "shapes/media/VlcQmlVideoOutput.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Runs the event loop until `done` or `ms` have passed.
void waitFor(const std::function<bool()> &done, int ms)
{
    if (done())
        return;
    QEventLoop loop;
    QTimer poll;
    QElapsedTimer timer;
    timer.start();
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || timer.elapsed() >= ms)
            loop.quit();
    });
    poll.start(10);
    loop.exec();
}

qint64 threadCpuNs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// One scene renderer, in this process (chosen by QT_QUICK_BACKEND).
int playInLessonScene(const QString &file)
{
    QWidget window;
    window.resize(1920, 1080);
    auto *quick = new QuickWidget(&window);
    auto *canvas = new Canvas(&window);
    quick->setResizeMode(QQuickWidget::SizeRootObjectToView);
    quick->setSource(QUrl(QStringLiteral("qrc:/Root.qml")));
    quick->setGeometry(window.rect());
    quick->stackUnder(canvas);
    canvas->setGeometry(window.rect());
    Document document;
    PagePtr page = std::make_shared<Page>();
    document.insertPage(0, page);
    canvas->setDocument(&document);
    canvas->setQuickWidget(quick);
    canvas->setPage(page);
    window.show();
    waitFor([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }, 5000);

    auto video = std::make_shared<Video>(file, canvas);
    video->setCenter(QPointF(960, 540));
    video->setSize(QSizeF(1280, 720));
    page->addShape(video);
    QQuickItem *item = video->quickItem();
    auto *output = item ? item->property("output").value<VlcQmlVideoOutput *>() : nullptr;
    video->toggleMagnifier();
    auto magnifier = video->magnifier();
    QQuickItem *magnifierItem = magnifier ? magnifier->quickItem() : nullptr;
    auto *picture = magnifierItem ? magnifierItem->findChild<MagnifierPicture *>(QStringLiteral("picture")) : nullptr;
    if (!output || !picture) {
        std::printf("the video or its magnifier has no item\n");
        return 1;
    }
    // The shape takes its first frame for the page first (and pauses).
    waitFor([&] { return !video->cachedFrame().isNull(); }, 10000);
    waitFor([] { return false; }, 300);

    const qint64 cpuBefore = threadCpuNs();
    VlcQmlSource *source = video->videoSource();
    const quint64 before = source->framesPresented();
    const quint64 shownBefore = output->framesShown();
    const quint64 magnifiedBefore = picture->framesShown();
    video->playPause(true);
    waitFor([&] { return source->player() && source->framesPresented() > before; }, 10000);
    // Until no frame came for a second (the end; at most 20 s).
    QElapsedTimer quiet;
    quiet.start();
    quint64 seen = source->framesPresented();
    waitFor([&] {
        if (source->framesPresented() != seen) {
            seen = source->framesPresented();
            quiet.restart();
        }
        return quiet.elapsed() > 1000;
    }, 20000);
    // The last frames reach the scene.
    waitFor([] { return false; }, 300);
    const double busyMs = (threadCpuNs() - cpuBefore) / 1e6;
    const QString renderer = quick->quickWindow()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software
        ? QStringLiteral("software")
        : QStringLiteral("OpenGL");
    std::printf("%s scene: %llu of 250 frames decoded, %llu shown by the video's item, %llu by the magnifier "
                "(target >= 245)\n",
                qPrintable(renderer), static_cast<unsigned long long>(source->framesPresented() - before),
                static_cast<unsigned long long>(output->framesShown() - shownBefore),
                static_cast<unsigned long long>(picture->framesShown() - magnifiedBefore));
    const double frames = std::max<quint64>(output->framesShown() - shownBefore, 1);
    std::printf("%s scene: GUI-thread CPU time %.0f ms in all, %.2f ms per frame (target <= 4 ms)\n",
                qPrintable(renderer), busyMs, busyMs / frames);
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && !qEnvironmentVariableIsSet("KL_BENCH_NO_XVFB")) {
        qputenv("KL_BENCH_NO_XVFB", "1");
        qunsetenv("QT_QPA_PLATFORM");
        std::vector<char *> args{const_cast<char *>("xvfb-run"), const_cast<char *>("-a"), const_cast<char *>("-s"),
                                 const_cast<char *>("-screen 0 1920x1080x24")};
        for (int i = 0; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        execvp("xvfb-run", args.data());
        std::printf("xvfb-run is missing; running without a display\n");
    }
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen" && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qunsetenv("QT_QPA_PLATFORM");
    qputenv("KELPALUMO_VLC_ARGS", "--aout=dummy");
    if (argc == 3 && qstrcmp(argv[1], "--play") == 0) {
        QApplication app(argc, argv);
        vlcInstance = new VlcInstance(VlcCommon::args(), &app);
        if (!vlcInstance->isValid()) {
            std::printf("libvlc could not be set up\n");
            return 1;
        }
        return playInLessonScene(QString::fromLocal8Bit(argv[2]));
    }

    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    const QString hd = folder.filePath(QStringLiteral("hd.mp4"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-y", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25", "-t", "10",
                  "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", hd});
    if (!ffmpeg.waitForFinished(300000) || ffmpeg.exitCode() != 0) {
        std::printf("ffmpeg could not make the medium\n");
        return 1;
    }
    int result = 0;
    for (const char *backend : {"software", ""}) {
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), QString::fromLatin1(backend));
        run.setProcessEnvironment(env);
        run.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        run.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--play"), hd});
        if (!run.waitForFinished(120000) || run.exitCode() != 0)
            result = 1;
    }
    return result;
}
