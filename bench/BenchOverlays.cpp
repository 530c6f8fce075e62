// Painting one drag step of the full-window overlays on a 3840 x 2160 board
// (the size of large classroom boards): the curtain pulled across the board,
// the spotlight with a hole of radius 600 moved across it, the ruler at 60
// degrees slid along. Each step is a real mouse move through the overlay's
// input path followed by the window's repaint of what the step changed
// (board below included, flushed to the screen), 200 steps each. Also the
// whole overlay repainted, for comparison. Run the release build under Xvfb
// with a 3840 x 2160 screen:
//   xvfb-run -s "-screen 0 3840x2160x24" env QT_QPA_PLATFORM=xcb build/release/bin/bench_overlays
// With --lesson-window the board below is the lesson window itself (canvas
// over its Qt Quick scene, composed by OpenGL: llvmpipe under Xvfb); the
// targets are for the overlays' own painting over the plain board.

#include "instruments/CurtainOverlay.h"
#include "instruments/RulerOverlay.h"
#include "instruments/SpotlightOverlay.h"
#include "mainwindow/LessonWindowServices.h"
#include "mainwindow/MainWindow.h"
#include "ui/IconSet.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QMouseEvent>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kSteps = 200;
constexpr double kTargetMs = 4.0;

void mouse(QWidget *target, QEvent::Type type, QPointF pos)
{
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, pos, pos, Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

/// Paints what is pending now, as the event loop would before the next frame.
void paintPending()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    QApplication::sync();
}

struct Figures
{
    double meanMs;
    double worstMs;
};

/// A drag of kSteps moves from `from` to `to`, each move painted at once.
Figures drag(QWidget *overlay, QPointF from, QPointF to)
{
    mouse(overlay, QEvent::MouseButtonPress, from);
    paintPending();
    std::vector<double> times;
    QElapsedTimer timer;
    for (int i = 1; i <= kSteps; ++i) {
        timer.start();
        mouse(overlay, QEvent::MouseMove, from + (to - from) * i / kSteps);
        paintPending();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    mouse(overlay, QEvent::MouseButtonRelease, to);
    paintPending();
    double sum = 0;
    for (double t : times)
        sum += t;
    return {sum / times.size(), *std::max_element(times.begin(), times.end())};
}

/// The whole overlay (and the board below) repainted, mean of 20.
double fullRepaintMs(QWidget *overlay)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 20; ++i) {
        overlay->repaint();
        QApplication::sync();
    }
    return timer.nsecsElapsed() / 1e6 / 20;
}

void report(const char *name, const Figures &step, double full)
{
    std::printf("%-34s drag step mean %.2f ms, worst %.2f ms (target <= %.1f ms) %s; whole overlay %.2f ms\n", name,
                step.meanMs, step.worstMs, kTargetMs, step.meanMs <= kTargetMs ? "ok" : "MISSED", full);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    initIcons();
    const bool lessonWindow = app.arguments().contains(QStringLiteral("--lesson-window"));
    // The board below: an opaque white widget, as cheap as a board can be,
    // or the lesson window.
    LessonWindowServices::instance().useSplash = [] { return false; };
    QWidget plain;
    MainWindow *window = lessonWindow ? new MainWindow : nullptr;
    QWidget &board = window ? *static_cast<QWidget *>(window) : plain;
    if (!window) {
        plain.setAutoFillBackground(true);
        QPalette palette = plain.palette();
        palette.setColor(QPalette::Window, Qt::white);
        plain.setPalette(palette);
    }
    board.setGeometry(0, 0, 3840, 2160);
    board.show();
    QApplication::processEvents();
    if (board.size() != QSize(3840, 2160))
        std::printf("note: the board is %d x %d, not 3840 x 2160\n", board.width(), board.height());
    std::printf("board below: %s\n", window ? "the lesson window" : "a plain white widget");

    {
        auto *curtain = new CurtainOverlay(&board);
        curtain->setGeometry(board.rect());
        curtain->show();
        paintPending();
        // Pulled from the right edge's middle over the board and back.
        const Figures step = drag(curtain, QPointF(3839, 1079), QPointF(400, 1079));
        report("curtain, pulled across", step, fullRepaintMs(curtain));
        delete curtain;
    }
    {
        auto *spotlight = new SpotlightOverlay(&board);
        spotlight->setGeometry(board.rect());
        spotlight->load(QJsonObject{{"x", 700}, {"y", 1079}, {"radius", 600}});
        spotlight->show();
        paintPending();
        const Figures step = drag(spotlight, QPointF(700, 1079), QPointF(3200, 1079));
        report("spotlight radius 600, moved across", step, fullRepaintMs(spotlight));
        delete spotlight;
    }
    {
        auto *ruler = new RulerOverlay(&board);
        ruler->setGeometry(board.rect());
        ruler->show();
        paintPending();
        const Figures step = drag(ruler, QPointF(1000, 1000), QPointF(2800, 1300));
        report("ruler at 60 degrees, slid along", step, fullRepaintMs(ruler));
        delete ruler;
    }
    delete window;
    return 0;
}
