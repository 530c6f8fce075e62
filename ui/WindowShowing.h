#pragma once

#include <functional>

class QWidget;

/// Shows a top-level window the way the lesson window and the start screen
/// open: over the whole current screen (full screen when the fullScreen
/// setting is on, else maximised), then `shown`; with fadeIn the window
/// opacity runs from 0.05 to 1 over 1000 ms (linear) and `faded` follows.
/// Never calls `faded` without fadeIn. GUI thread only.
void showTopLevelWindow(QWidget *window, bool fadeIn, const std::function<void()> &shown,
                        std::function<void()> faded);
