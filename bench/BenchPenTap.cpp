// A tap on "draw_pen" in the open Draw popup of a lesson window: the time
// from the mouse release on the sub-button until the canvas is in tool mode
// 0 with the pen as the active command.
//
// Target: within 5 ms of the release (the largest of the measured taps).
#include "BenchSupport.h"

#include "canvas/Canvas.h"
#include "mainwindow/CommandBar.h"
#include "mainwindow/CommandBarButton.h"
#include "mainwindow/CommandBarPopup.h"
#include "mainwindow/MainWindow.h"
#include "ui/TouchTimestamp.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTextStream>

#include <algorithm>
#include <vector>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    auto *window = new MainWindow;
    window->resize(1280, 800);
    window->show();
    if (!QTest::qWaitForWindowExposed(window)) {
        out << "pen tap: the window was not shown\n";
        return 1;
    }
    CommandBarButton *draw = nullptr;
    for (CommandBarButton *button : window->commandBar()->categoryButtons()) {
        if (button->name() == QLatin1String("draw"))
            draw = button;
    }
    if (!draw || !draw->showPopup()) {
        out << "pen tap: no Draw popup\n";
        return 1;
    }
    QTest::qWait(700); // the slide in
    CommandBarButton *pen = nullptr;
    for (CommandBarButton *button : draw->buttons()) {
        if (button && button->name() == QLatin1String("draw_pen"))
            pen = button;
    }
    if (!pen) {
        out << "pen tap: no draw_pen button\n";
        return 1;
    }
    const QPoint centre = pen->rect().center();
    QVector<double> samples;
    for (int i = 0; i < 200; ++i) {
        window->resetTool();
        lastTouchTimestamp = 0;
        QTest::mousePress(pen, Qt::LeftButton, Qt::NoModifier, centre);
        QElapsedTimer timer;
        timer.start();
        QTest::mouseRelease(pen, Qt::LeftButton, Qt::NoModifier, centre);
        // Whatever the tap leaves queued counts too.
        while (window->canvas()->toolMode() != ToolMode::Draw || window->activeCommand() != QLatin1String("draw_pen")) {
            app.processEvents();
            if (timer.elapsed() > 1000)
                break;
        }
        samples.push_back(timer.nsecsElapsed() / 1e6);
        if (window->canvas()->toolMode() != ToolMode::Draw) {
            out << "pen tap: the tap did not reach the canvas\n";
            return 1;
        }
        QTest::qWait(30);
    }
    const double median = BenchSupport::median(samples);
    const double worst = BenchSupport::maximum(samples);
    out << "pen tap to canvas tool mode 0: median " << QString::number(median, 'f', 3) << " ms, worst "
        << QString::number(worst, 'f', 3) << " ms over " << samples.size() << " taps (target <= 5 ms)\n";
    delete window;
    return worst <= 5.0 ? 0 : 1;
}
