// The animated page turn in a lesson window, to look at on an X server:
//   page_turn_showcase lesson.klp [delay ms]
// opens the lesson over the whole screen and, after the delay (3000 ms unless given),
// asks for the animated turn to the next page the way a finished activity
// does (the canvas's requestNextPageAnimated). It prints "turn" when it asks,
// "started" when the snapshot starts to turn away and "done" when it is gone;
// take screenshots in between.

#include "canvas/Canvas.h"
#include "mainwindow/MainWindow.h"

#include <QApplication>
#include <QParallelAnimationGroup>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <memory>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: page_turn_showcase lesson.klp [delay ms]\n");
        return 2;
    }
    MainWindow window;
    if (!window.loadLesson(args.at(1), nullptr, false)) {
        std::fprintf(stderr, "the lesson could not be opened\n");
        return 1;
    }
    window.resize(QApplication::primaryScreen()->size());
    window.show();
    const int delay = args.size() > 2 ? args.at(2).toInt() : 3000;
    QTimer::singleShot(delay, &window, [&window] {
        std::printf("turn\n");
        std::fflush(stdout);
        emit window.canvas()->requestNextPageAnimated();
        auto *poll = new QTimer(&window);
        auto started = std::make_shared<bool>(false);
        QObject::connect(poll, &QTimer::timeout, &window, [&window, poll, started] {
            if (window.pageTurnAnimation()) {
                if (!*started)
                    std::printf("started\n");
                std::fflush(stdout);
                *started = true;
                return;
            }
            if (*started) {
                std::printf("done\n");
                std::fflush(stdout);
                poll->stop();
            }
        });
        poll->start(20);
    });
    return app.exec();
}
