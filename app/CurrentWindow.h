#pragma once

class QScreen;
class QWidget;

// The top-level window most recently shown (the start screen, a lesson window or
// the split-screen window), or null when none is. Set by the launcher and by each
// window's showWindow; a window's destructor clears it when it still points to that
// window. Not owning. GUI thread only.
extern QWidget *currentWindow;

// The screen that currentWindow's native window is on, or the primary screen when
// no window is current (or it has no native window yet). Null only when the
// application has no screen at all.
QScreen *currentScreen();

// Clears currentWindow when it points to the given window; windows call this from
// their destructors.
void forgetCurrentWindow(const QWidget *window);
