// CPU cost of the instruments that stay open all lesson: a running digital
// stopwatch, a running analog stopwatch and a clock at speed 10, each shown
// for a while (30 s by default; the first argument gives seconds), measured
// with getrusage against an idle run of the same length. Also the time of 200
// resize events of a stopwatch. Run under Xvfb (scripts/bench.sh does).

#include "instruments/AnalogStopwatchTool.h"
#include "instruments/DigitalClock.h"
#include "instruments/Stopwatch.h"
#include "ui/Dialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QResizeEvent>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <functional>

namespace {

double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec
           + usage.ru_stime.tv_usec / 1e6;
}

/// CPU seconds spent while the event loop runs for `seconds` with what
/// `open` made shown over `window`.
double runFor(QWidget &window, int seconds, const std::function<QWidget *()> &open)
{
    QWidget *instrument = open ? open() : nullptr;
    if (instrument)
        instrument->show();
    QCoreApplication::processEvents();
    const double before = cpuSeconds();
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    const double spent = cpuSeconds() - before;
    delete instrument;
    QCoreApplication::processEvents();
    Q_UNUSED(window)
    return spent;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    setDialogSlideSuppressed(true);
    const int seconds = argc > 1 ? qMax(1, atoi(argv[1])) : 30;
    QWidget window;
    window.resize(1600, 900);
    window.show();

    const double idle = runFor(window, seconds, {});
    struct Case
    {
        const char *name;
        double targetPercent;
        std::function<QWidget *()> open;
    };
    const Case cases[] = {
        {"digital stopwatch", 2.0,
         [&window] {
             auto *s = new Stopwatch(&window);
             s->startOrStop();
             return s;
         }},
        {"analog stopwatch", 2.0,
         [&window] {
             auto *s = new AnalogStopwatchTool(&window);
             s->startOrStop();
             return s;
         }},
        {"clock at speed 10", 0.5,
         [&window] {
             auto *c = new DigitalClock(&window);
             c->speedUp();
             c->speedUp();
             return c;
         }},
    };
    bool ok = true;
    std::printf("idle run: %.3f s CPU in %d s\n", idle, seconds);
    for (const Case &c : cases) {
        const double spent = runFor(window, seconds, c.open);
        const double percent = qMax(0.0, spent - idle) / seconds * 100;
        const bool met = percent <= c.targetPercent;
        ok = ok && met;
        std::printf("%-20s %.2f %% of one core (target <= %.1f %%) %s\n", c.name, percent, c.targetPercent,
                    met ? "ok" : "MISSED");
    }

    Stopwatch stopwatch(&window);
    stopwatch.show();
    QCoreApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 200; ++i) {
        stopwatch.resize(379 + i, 225 + i / 2);
        QCoreApplication::processEvents();
    }
    const qint64 resizeMs = timer.elapsed();
    const bool resizeMet = resizeMs <= 200;
    ok = ok && resizeMet;
    std::printf("200 stopwatch resizes: %lld ms (target <= 200 ms) %s\n", static_cast<long long>(resizeMs),
                resizeMet ? "ok" : "MISSED");
    return ok ? 0 : 1;
}
