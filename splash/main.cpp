// Whirlo: shows a spinner in the middle of the screen, above every other window,
// while KelpaLumo opens a window. KelpaLumo kills it when the window is in place;
// left alone it quits by itself after 20 seconds (WHIRLO_QUIT_AFTER_MS changes
// that time, in milliseconds).

#include "splash/SpinnerWidget.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QTimer>

namespace {

constexpr int defaultQuitAfterMs = 20000;

int quitAfterMs()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("WHIRLO_QUIT_AFTER_MS", &ok);
    return ok && ms >= 0 ? ms : defaultQuitAfterMs;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);

    SpinnerWidget spinner;
    spinner.setStyleSheet(QStringLiteral("background:transparent;"));
    spinner.setAttribute(Qt::WA_TranslucentBackground);
    // Past the window manager: above every other window, where it is put
    // before it is first made, with no frame; so Qt knows where the window is
    // (the spinner changes its size once, under a compositor).
    spinner.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                           | Qt::CustomizeWindowHint | Qt::X11BypassWindowManagerHint);
    spinner.resize(spinner.sizeHint());
    QScreen *screen = spinner.screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        spinner.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, spinner.size(),
                                                screen->availableGeometry()));
    }
    spinner.show();

    QTimer::singleShot(quitAfterMs(), &app, &QCoreApplication::quit);
    return app.exec();
}
