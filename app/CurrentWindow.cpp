#include "app/CurrentWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

QWidget *currentWindow = nullptr;

QScreen *currentScreen()
{
    if (currentWindow) {
        if (QWindow *handle = currentWindow->windowHandle()) {
            if (QScreen *screen = handle->screen())
                return screen;
        }
    }
    return QGuiApplication::primaryScreen();
}

void forgetCurrentWindow(const QWidget *window)
{
    if (currentWindow == window)
        currentWindow = nullptr;
}
