// Screen recording and the desktop mode on a real X server, to look at:
//   recording_showcase <out folder>
// Records the screen for 3 s through the lesson window's toggle, presses the
// toggle twice at once, then enters the desktop mode, writes over the screen,
// grabs it (desktop.png), sends a capture to the lesson and grabs the lesson
// window (lesson.png). The recordings land in the desktop folder.

#include "canvas/Canvas.h"
#include "document/Page.h"
#include "mainwindow/DesktopToolbar.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/ScreenRecorder.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString out = app.arguments().value(1, QStringLiteral("."));
    QDir().mkpath(out);

    auto *window = new MainWindow;
    window->showWindow(false);
    const auto step = [](int ms, std::function<void()> what) { QTimer::singleShot(ms, qApp, std::move(what)); };

    step(800, [window] {
        window->screenToVideo();
        std::printf("recording: %s\n", window->screenRecorder() ? qPrintable(window->screenRecorder()->filePath()) : "not started");
    });
    step(3800, [window] {
        window->screenToVideo();
        std::printf("stopped\n");
        // Twice at once: a start and an immediate stop.
        window->screenToVideo();
        window->screenToVideo();
    });
    step(6000, [window, out] {
        window->drawOnDesktop();
        DesktopToolbar *toolbar = window->desktopToolbar();
        toolbar->annotate();
        Canvas *overlay = toolbar->overlay();
        QTest::qWaitForWindowExposed(overlay);
        QTest::mousePress(overlay, Qt::LeftButton, {}, QPoint(200, 200));
        for (int i = 1; i <= 40; ++i)
            QTest::mouseMove(overlay, QPoint(200 + i * 15, 200 + int(80 * std::sin(i / 4.0))), 10);
        QTest::mouseRelease(overlay, Qt::LeftButton, {}, QPoint(800, 200));
        std::printf("overlay strokes: %d\n", int(overlay->page()->shapes().size()));
        if (qEnvironmentVariableIsSet("SHOWCASE_FULL_REPAINT"))
            overlay->update();
        // A picture for the eye, not a verdict.
        QTest::qWait(1500); // the overlay's scene composed by OpenGL, the recording running on
        QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), out + QStringLiteral("/import.png")});
        QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("xwininfo -root -children | head -30 > ") + out + QStringLiteral("/windows.txt")});
        std::printf("overlay winid %llx\n", static_cast<unsigned long long>(overlay->winId()));
        std::printf("overlay: visible %d geometry %d,%d %dx%d\n", overlay->isVisible(), overlay->x(), overlay->y(),
                    overlay->width(), overlay->height());
        overlay->grab().save(out + QStringLiteral("/overlay.png"));
        QGuiApplication::primaryScreen()->grabWindow(0).save(out + QStringLiteral("/desktop.png"));
        DesktopToolbar::setCaptureHooks({}, [](const QPixmap &) { return 3; });
        toolbar->capture();
        toolbar->backToMain();
    });
    step(11000, [window, out] {
        QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), out + QStringLiteral("/lesson.png")});
        std::printf("lesson page shapes: %d\n", int(window->canvas()->page()->shapes().size()));
        const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        std::printf("desktop: %s: %s\n", qPrintable(desktop),
                    qPrintable(QDir(desktop).entryList({QStringLiteral("kelpa-*.mp4")}).join(QLatin1Char(' '))));
        window->close();
    });
    step(12500, [] { QApplication::quit(); });
    return app.exec();
}
