// The start screen's backgrounds: one water simulation step, one water frame
// at 1920 x 1080 (flat and during a fade; needs a display with OpenGL, e.g.
// Mesa llvmpipe under xvfb-run with QT_QPA_PLATFORM=xcb), one slide show fade
// frame with two 4000 x 3000 JPEGs, the GUI-thread stall of setImage on such
// a JPEG and the CPU share of an idle water surface after one touch.
#include "startscreen/SlideShowWidget.h"
#include "startscreen/WaterSimulation.h"
#include "startscreen/WaterSurface.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void report(const char *what, double ms, double targetMs)
{
    std::printf("%-52s %8.2f ms   (target <= %.0f ms) %s\n", what, ms, targetMs,
                ms <= targetMs ? "ok" : "OVER");
}

// A photo-like 4000 x 3000 JPEG: gradients with fine detail, so the decoder
// has real work.
QString writePhoto(const QTemporaryDir &dir, const QString &name, int seed)
{
    QImage image(4000, 3000, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int n = (x * 7919 + y * 104729 + seed * 31) % 23;
            line[x] = qRgb((x / 16 + n + seed * 40) & 255, (y / 12 + n) & 255,
                           int(128 + 100 * std::sin((x + y) * 0.002 + seed)));
        }
    }
    const QString path = dir.filePath(name);
    image.save(path, "JPEG", 90);
    return path;
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void waitMs(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Exposes the frame itself, so that a frame is timed without the window's
// composition.
class BenchSurface : public WaterSurface
{
public:
    using WaterSurface::paintGL;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;

    // 1. The simulation step with normals and coordinates, while ripples run.
    {
        auto water = std::make_unique<WaterSimulation>();
        std::vector<double> times;
        QElapsedTimer timer;
        for (int i = 0; i < 2000; ++i) {
            if (i % 10 == 0)
                water->addDrop(1 + (i * 37) % 123, 1 + (i * 53) % 123);
            timer.start();
            water->step();
            times.push_back(timer.nsecsElapsed() / 1e6);
        }
        report("water simulation step (median of 2000)", median(times), 2);
    }

    const QString photoA = writePhoto(dir, QStringLiteral("a.jpg"), 1);
    const QString photoB = writePhoto(dir, QStringLiteral("b.jpg"), 2);

    // 2. The slide show: setImage's stall and a fade frame.
    {
        SlideShowWidget slides;
        slides.setGeometry(QRect(0, 0, 1920, 1080));
        // The longest the GUI thread is held: the setImage call itself, or
        // one pass of the event loop while the picture arrives.
        std::vector<double> stalls;
        std::vector<double> arrivals;
        QElapsedTimer timer;
        QElapsedTimer whole;
        for (int i = 0; i < 6; ++i) {
            whole.start();
            timer.start();
            slides.setImage(i % 2 ? photoB : photoA);
            double longest = timer.nsecsElapsed() / 1e6;
            while (slides.isLoading()) {
                timer.start();
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                longest = std::max(longest, timer.nsecsElapsed() / 1e6);
            }
            arrivals.push_back(whole.nsecsElapsed() / 1e6);
            stalls.push_back(longest);
        }
        report("slide show setImage GUI stall, 4000 x 3000 JPEG", median(stalls), 50);
        std::printf("slide show picture shown %.1f ms after setImage (decoded off the GUI thread)\n",
                    median(arrivals));

        QImage frame(1920, 1080, QImage::Format_RGB32);
        std::vector<double> frames;
        for (int i = 0; i < 40; ++i) {
            slides.setTransition(i / 40.0);
            timer.start();
            slides.render(&frame);
            frames.push_back(timer.nsecsElapsed() / 1e6);
        }
        report("slide show fade frame at 1920 x 1080", median(frames), 16);
    }

    // 3. The water surface on the display's OpenGL.
    BenchSurface surface;
    surface.setWindowFlag(Qt::FramelessWindowHint);
    surface.setGeometry(QRect(0, 0, 1920, 1080));
    surface.show();
    if (!QTest::qWaitForWindowExposed(&surface) || (surface.grabFramebuffer(), !surface.isGlReady())) {
        std::printf("water surface frames: skipped, no OpenGL 3.0 compatibility context here "
                    "(run under xvfb-run with QT_QPA_PLATFORM=xcb)\n");
        return 0;
    }
    QOpenGLFunctions *gl = surface.context()->functions();
    auto frameMs = [&](int count) {
        std::vector<double> times;
        QElapsedTimer timer;
        for (int i = 0; i < count; ++i) {
            surface.addDrop(float(200 + (i * 97) % 1500), float(100 + (i * 61) % 900));
            surface.makeCurrent();
            timer.start();
            surface.paintGL();
            gl->glFinish();
            times.push_back(timer.nsecsElapsed() / 1e6);
        }
        return median(times);
    };
    {
        QElapsedTimer timer;
        timer.start();
        surface.setImage(photoA);
        const double setImageMs = timer.nsecsElapsed() / 1e6;
        surface.waitForPicture();
        surface.makeCurrent();
        timer.start();
        surface.paintGL(); // makes the texture
        gl->glFinish();
        std::printf("water setImage %.2f ms, first frame with its texture upload %.2f ms (reported)\n",
                    setImageMs, timer.nsecsElapsed() / 1e6);
        report("water frame at 1920 x 1080", frameMs(60), 25);
        surface.setImage(photoB);
        surface.waitForPicture();
        surface.setTransition(0.4);
        surface.makeCurrent();
        surface.paintGL();
        report("water frame during a fade (one pass)", frameMs(60), 30);
    }

    // 4. After one touch: the CPU share while the ripples run (30 ms ticks)
    // and once the water has settled and the ticks stopped.
    {
        surface.setTransition(1.0);
        QTest::mouseClick(&surface, Qt::LeftButton, Qt::NoModifier, QPoint(960, 540));
        auto share = [](int ms) {
            const double cpuBefore = cpuSeconds();
            QElapsedTimer wall;
            wall.start();
            waitMs(ms);
            return (cpuSeconds() - cpuBefore) / (wall.nsecsElapsed() / 1e9) * 100;
        };
        std::printf("start screen water after one touch, ripples running: %.0f %% of one core "
                    "(reported)\n", share(3000));
        QElapsedTimer settle;
        settle.start();
        while (surface.isRepainting() && settle.elapsed() < 60000)
            waitMs(100);
        std::printf("ripples settled after %.1f s; idle then: %.1f %% of one core (reported)\n",
                    settle.elapsed() / 1000.0 + 3, share(3000));
    }
    return 0;
}
