#pragma once

class QWidget;

// The operating system's on-screen keyboard, called up instead of the built-in
// VirtualKeyboard when the systemKeyboard setting is on. In tablet mode the desktop
// shows its own keyboard, so these functions then start and close nothing. The
// process itself is the platform layer's (Platform::startSystemKeyboard and
// friends). GUI thread only.

// Starts the system keyboard 10 ms later (after the focus change that asked for it
// has settled), unless the desktop is in tablet mode.
void showSystemKeyboard();

// Closes a running system keyboard, unless the desktop is in tablet mode.
void hideSystemKeyboard();

// Placement hook, called after showSystemKeyboard() with the arguments of
// VirtualKeyboard::placeNear. The system keyboard places itself, so it does nothing.
void positionSystemKeyboard(QWidget *widget, int placement);

// True in tablet mode (the desktop's keyboard is at hand) or while the system
// keyboard runs.
bool isSystemKeyboardVisible();

// Whether text entry should use the system keyboard: the systemKeyboard setting is
// on and the keyboard program is installed. When the setting is on but the program
// is missing, the built-in keyboard stands in; the first time in a run this is
// logged and said in a notification on `noticeParent` (when given).
bool useSystemKeyboard(QWidget *noticeParent = nullptr);
