/*
 * Sizes and shows a window, then optionally fades it in with an animation the window owns; `shown`
 * runs before the function returns, `faded` later from the event loop.
 */
#include "ui/WindowShowing.h"

#include "app/CurrentWindow.h"
#include "app/Platform.h"
#include "app/Settings.h"

#include <QPropertyAnimation>
#include <QScreen>
#include <QWidget>

namespace {
constexpr double kFadeStartOpacity = 0.05;
constexpr int kFadeDurationMs = 1000;
} // namespace

void showTopLevelWindow(QWidget *window, bool fadeIn, const std::function<void()> &shown,
                        std::function<void()> faded)
{
    // Lowered before showing, so the window does not flash up opaque ahead of the fade.
    if (fadeIn)
        window->setWindowOpacity(kFadeStartOpacity);
    // Without a window manager (a bare X server) nothing would size the window.
    if (QScreen *screen = currentScreen())
        window->setGeometry(fullScreen() ? screen->geometry() : screen->availableGeometry());
    if (fullScreen()) {
        window->winId(); // the native window must exist for the border call
        Platform::setHasBorderInFullScreen(window->windowHandle(), true);
        window->showFullScreen();
    } else {
        window->showMaximized();
    }
    if (shown)
        shown();
    if (!fadeIn)
        return;
    auto *fade = new QPropertyAnimation(window, "windowOpacity", window);
    fade->setStartValue(kFadeStartOpacity);
    fade->setEndValue(1.0);
    fade->setDuration(kFadeDurationMs);
    // Halfway, at 500 ms, the opacity is 0.05 + 0.95 * 0.5 = 0.525.
    fade->setEasingCurve(QEasingCurve::Linear);
    // If the window is destroyed mid-fade, the animation goes with it and `faded` is not called.
    QObject::connect(fade, &QPropertyAnimation::finished, window, [fade, faded = std::move(faded)] {
        if (faded)
            faded();
        // Deferred because the animation is still emitting the signal that runs this lambda.
        fade->deleteLater();
    });
    fade->start();
}
