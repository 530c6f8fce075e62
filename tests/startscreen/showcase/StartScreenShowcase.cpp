// Start screen showcase: minimises three lessons, grabs the start screen with
// its strip, then shows them side by side and grabs the split screen.
// Usage: start_screen_showcase <output folder>  (run on an X server).

#include "app/CurrentWindow.h"
#include "app/Settings.h"
#include "mainwindow/LessonWindowServices.h"
#include "mainwindow/MainWindow.h"
#include "startscreen/SplitScreenWindow.h"
#include "startscreen/StartScreen.h"

#include <QApplication>
#include <QScreen>
#include <QTest>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    setLessonsImported(true);
    LessonWindowServices::instance().useSplash = [] { return false; };
    // As a teacher would: a new lesson from the start screen, minimised again.
    auto *window = new MainWindow;
    window->showWindow(false);
    // Pictures for the eye, not verdicts: each fixed wait below lets the
    // window's slides and the strip's animations end before the picture.
    for (int i = 0; i < 3; ++i) {
        QTest::qWait(300); // the lesson window in place
        window->homeMinimize();
        auto *start = qobject_cast<StartScreen *>(currentWindow);
        emit start->transitionDone();
        if (i == 2)
            break;
        start->newCanvas();
        window = qobject_cast<MainWindow *>(currentWindow);
        emit window->transitionDone();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    auto *start = qobject_cast<StartScreen *>(currentWindow);
    QTest::qWait(500); // the strip's scroll ends
    start->grab().save(out + QStringLiteral("/strip.png"));
    QTest::keyClick(start, Qt::Key_A);
    QTest::qWait(200); // the selection's highlight fades in
    start->grab().save(out + QStringLiteral("/selected.png"));
    start->showMultiple();
    QTest::qWait(800); // the windows side by side, their GL surfaces drawn
    // The lessons' canvases are GL surfaces: take the screen, not the widget.
    QGuiApplication::primaryScreen()->grabWindow(0).save(out + QStringLiteral("/split.png"));
    return 0;
}
