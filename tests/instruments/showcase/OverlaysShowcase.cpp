// The curtain, the spotlight and the ruler over a lesson window, to look at
// and drive with xdotool, not a test:
//   overlays_showcase <lesson.klp>
// The window fills the screen. Opens the lesson when the file exists (its
// overlays come back with their pages). The overlays cover the whole window
// and take all its input, so the commands are keys:
//   Ctrl+D pencil on/off (draw ink with the mouse)   Ctrl+1 curtain
//   Ctrl+2 spotlight   Ctrl+3 ruler (again: closes it)
//   Ctrl+Right / Ctrl+Left next / previous page       Ctrl+S save
//   Ctrl+G / Ctrl+K spread / pinch two fingers over the spotlight's hole
//   Ctrl+H put a finger down at (300, 300) and keep it there; Ctrl+R lift it
//   Ctrl+T turn the ruler with two fingers by 30 degrees   Ctrl+Q quit
// xdotool has no touch, so the fingers are touch events of a touch device
// made here (QTest), sent through the window as a touch screen would.

#include "document/Document.h"
#include "document/Page.h"
#include "instruments/RulerOverlay.h"
#include "instruments/SpotlightOverlay.h"
#include "mainwindow/MainWindow.h"
#include "ui/Dialog.h"
#include "ui/IconSet.h"

#include <QApplication>
#include <QFileInfo>
#include <QScreen>
#include <QShortcut>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

void onKey(MainWindow *window, const char *keys, std::function<void()> action)
{
    auto *shortcut = new QShortcut(QKeySequence(QString::fromLatin1(keys)), window);
    shortcut->setContext(Qt::ApplicationShortcut);
    QObject::connect(shortcut, &QShortcut::activated, window, std::move(action));
}

/// Two fingers about `centre`, `from` px apart, moving to `to` px apart and
/// turning by `turn` degrees, in 10 steps 16 ms apart.
void twoFingers(QWidget *window, QTouchDevice *device, QPointF centre, double from, double to, double turn)
{
    auto step = std::make_shared<int>(0);
    auto place = [centre](double distance, double degrees, int finger) {
        const double a = (degrees + (finger == 1 ? 180.0 : 0.0)) * M_PI / 180.0;
        return (centre + QPointF(std::cos(a), std::sin(a)) * distance / 2).toPoint();
    };
    QTest::touchEvent(window, device).press(1, place(from, 0, 1), window).press(2, place(from, 0, 2), window);
    auto *timer = new QTimer(window);
    timer->setInterval(16);
    QObject::connect(timer, &QTimer::timeout, window, [=] {
        ++*step;
        const double t = *step / 10.0;
        const double distance = from + (to - from) * t;
        const double degrees = turn * t;
        if (*step < 10) {
            QTest::touchEvent(window, device)
                .move(1, place(distance, degrees, 1), window)
                .move(2, place(distance, degrees, 2), window);
            return;
        }
        QTest::touchEvent(window, device)
            .release(1, place(distance, degrees, 1), window)
            .release(2, place(distance, degrees, 2), window);
        timer->deleteLater();
    });
    timer->start();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    initIcons();
    if (app.arguments().size() < 2) {
        std::fprintf(stderr, "usage: overlays_showcase <lesson.klp>\n");
        return 2;
    }
    const QString path = app.arguments().at(1);
    setDialogSlideSuppressed(true);
    QTouchDevice *device = QTest::createTouchDevice();

    // The window's own canvas and lesson, opened as the start screen opens a lesson.
    MainWindow window;
    window.setGeometry(QGuiApplication::primaryScreen()->geometry());
    window.show();
    Document &lesson = *window.document();
    if (QFileInfo::exists(path)) {
        if (!window.loadLesson(path, nullptr, true)) {
            std::fprintf(stderr, "cannot open %s\n", qPrintable(path));
            return 1;
        }
    } else {
        lesson.appendNewPage();
        lesson.appendNewPage();
    }
    auto report = [&window, &lesson] {
        std::printf("page %d of %d: curtain %s, spotlight %s, ruler %s\n", lesson.indexOf(window.canvas()->page()) + 1,
                    lesson.pageCount(), window.openCurtain() ? "open" : "none",
                    window.openSpotlight() ? "open" : "none", window.openRuler() ? "open" : "none");
        std::fflush(stdout);
    };

    onKey(&window, "Ctrl+D", [&window] { window.togglePencilTool(QStringLiteral("draw_pencil")); });
    onKey(&window, "Ctrl+1", [&] { window.showCurtain(); report(); });
    onKey(&window, "Ctrl+2", [&] { window.showSpotlight(); report(); });
    onKey(&window, "Ctrl+3", [&] { window.showRuler(); report(); });
    onKey(&window, "Ctrl+Right", [&] { window.nextPage(); report(); });
    onKey(&window, "Ctrl+Left", [&] { window.previousPage(); report(); });
    onKey(&window, "Ctrl+S", [&window, path] {
        QString error;
        const bool saved = window.document()->save(path, window.grab().scaled(320, 200), &error);
        std::printf("%s\n", saved ? "saved" : qPrintable(QStringLiteral("not saved: ") + error));
        std::fflush(stdout);
    });
    auto holeCentre = [&window] {
        SpotlightOverlay *spotlight = window.openSpotlight();
        return spotlight ? QPointF(spotlight->holeCenter()) : QPointF(window.rect().center());
    };
    onKey(&window, "Ctrl+G", [&] { twoFingers(&window, device, holeCentre(), 100, 300, 0); });
    onKey(&window, "Ctrl+K", [&] { twoFingers(&window, device, holeCentre(), 300, 100, 0); });
    onKey(&window, "Ctrl+T", [&] { twoFingers(&window, device, QPointF(window.rect().center()), 200, 200, 30); });
    onKey(&window, "Ctrl+H", [&window, device] { QTest::touchEvent(&window, device).press(7, QPoint(300, 300), &window); });
    onKey(&window, "Ctrl+R", [&window, device] {
        QTest::touchEvent(&window, device).release(7, QPoint(300, 300), &window);
        SpotlightOverlay *spotlight = window.openSpotlight();
        std::printf("finger lifted; spotlight %s\n", spotlight ? "open" : "closed");
        std::fflush(stdout);
    });
    onKey(&window, "Ctrl+Q", [] { QCoreApplication::quit(); });

    window.changePage(lesson.currentPage());
    report();
    return app.exec();
}
