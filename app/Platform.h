#pragma once

#include <QString>
#include <QStringList>

#include <cstddef>

class QCoreApplication;
class QFont;
class QWindow;

// What differs between the desktops KelpaLumo runs on, behind one set of free
// functions. Each operating system has its own implementation file
// (Platform_linux.cpp here), chosen by CMake. All functions run on the GUI thread.
namespace Platform {

#if defined(Q_OS_WIN)
inline constexpr bool isWindows = true;
#else
inline constexpr bool isWindows = false;
#endif

#if defined(Q_OS_MACOS)
inline constexpr bool isMac = true;
#else
inline constexpr bool isMac = false;
#endif

// Lets a full-screen window keep a one-pixel border where the desktop would
// otherwise treat it as an exclusive full-screen surface (and stop overlays and
// the on-screen keyboard from showing above it). Nothing to do on Linux.
void setHasBorderInFullScreen(QWindow *window, bool hasBorder);

// Declares the process aware of the screen's pixel density. Called by the start-up
// before the application object exists. Nothing to do where Qt handles it alone.
void declareDpiAware();

// Prepares the component runtime of the platform for the main thread and returns
// its status code (0 means success). Called once by the start-up.
long initComponentRuntime();

// Whether the separate splash program runs while a lesson window or the start
// screen opens (see startSplash).
bool useSplashProgram();

// The font families that every computer of this platform has: lessons embed the
// files of all other families they use. The lists of Windows and macOS stay in the
// resources (":/std_fonts_win.txt", ":/std_fonts_mac.txt") for lessons made there;
// this returns the list of the platform the program runs on.
QStringList standardFonts();

// The resource that holds the standard-font list of this platform, one family a line.
QString standardFontsResource();

// True when the desktop reports touch as the user's way of working for the current
// top-level window. False whenever the mode cannot be learned.
bool isTabletMode();

// Lets the dead keys and compose-key sequences of the desktop's keyboards (hardware
// keyboards and the desktop's on-screen keyboard) combine into one character while
// the program's input method is the built-in keyboard's, which does not combine them.
// Call once, right after the application object exists.
void installKeyComposition(QCoreApplication *application);

// The desktop's own on-screen keyboard (the program "onboard" on Linux desktops), used
// instead of the built-in one when the systemKeyboard setting is on. The program runs
// as a child process of KelpaLumo, so only the keyboard started here is found and
// closed.

// Whether the on-screen keyboard program is installed (the command is set or found).
bool systemKeyboardInstalled();
// Starts the on-screen keyboard unless it already runs; false when it could not start.
bool startSystemKeyboard();
// Asks a running on-screen keyboard to close. False, and nothing is sent, when none runs.
bool closeSystemKeyboard();
// Whether the on-screen keyboard started here still runs.
bool systemKeyboardRunning();
// The program and arguments that start the on-screen keyboard. The default is "onboard"
// from the search path with no arguments; an empty program means none is installed.
// Tests pass a stand-in program here.
void setSystemKeyboardCommand(const QString &program, const QStringList &arguments);

// The absolute path of the font file that the platform selects for the font (family,
// weight, italic), or an empty text when no installed file provides it.
QString fontFilePath(const QFont &font);

// The sound the desktop plays for its default beep (on Windows the sound file of the
// current sound scheme), or an empty text where there is none or it cannot be read.
QString defaultBeepSound();

// Sets the sound of the default beep; an empty text silences it. Does nothing where
// the desktop has no such setting (Linux desktops: the beep is the desktop's own).
void setDefaultBeepSound(const QString &sound);

// Lets the calling thread (any thread, unlike the functions above) yield the processor
// to the GUI thread and to the rest of the desktop: background work such as decoding
// thumbnails calls it on its own threads. Where threads have no priority of their own
// to lower, it does nothing.
void lowerCurrentThreadPriority();

// The libvlc location of the default sound input, for a capture source that
// also records sound ("alsa://default" on Linux).
QString defaultAudioInput();

// Memory for large pictures that stay mostly empty (the canvas's live layer): zeros
// that take no memory of the system until they are written, in whole pages (these
// three run on any thread). Null when the system has none to give.
void *reserveZeroedMemory(std::size_t bytes);
void releaseZeroedMemory(void *memory, std::size_t bytes);
// Gives reserved memory that starts and ends on page bounds back to the system; it
// reads as zeros again. Returns false where it cannot (another range, a system
// without it): the caller then writes the zeros itself.
bool discardZeroedMemory(void *memory, std::size_t bytes);

// Gives the memory the program has freed (a closed window's pictures) back to the
// system where the allocator keeps it for reuse.
void returnFreedMemory();

} // namespace Platform
