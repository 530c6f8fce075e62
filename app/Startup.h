#pragma once

#include <functional>

class QWidget;

// What the program file adds to the start-up that the core library cannot do
// itself (the web engine is linked into the program only, so the tests stay light).
struct StartupHooks {
    // Prepares the web engine; runs before the application object is made.
    std::function<void()> initWebEngine;
    // Runs once the launcher has opened the first window, before the event loop
    // (programs that drive the real windows, such as benchmarks, start here).
    std::function<void()> afterLaunch;
};

// The whole run of KelpaLumo: the start-up steps, the event loop and the shut-down
// steps, in their fixed order. Returns the process exit status: 0 when another
// instance already runs, otherwise the event loop's result. argc must outlive the
// call (it is handed to the application object). Main thread, once.
int runKelpaLumo(int &argc, char **argv, const StartupHooks &hooks);

// Selects the built-in keyboard as the input method, with its style and key
// layouts, and without a keyboard window of the input method's own: only the
// program's keyboards show (environment variables; before the application
// object exists). The dead keys of other keyboards need
// Platform::installKeyComposition afterwards.
void setKeyboardEnvironment();

// Whether this run has left OpenGL out so far: it started with the software scene
// and no water background, and nothing has made an OpenGL context since. Its
// windows are plain raster windows then, and the xcb platform has not loaded the
// GL driver. Code that could do a job either way (converting video frames) does
// it without OpenGL while this holds, rather than load the driver for itself.
bool openGLLeftOutOfRun();

// Whether OpenGL contexts can be made in this run, found by making one (which
// loads the GL driver where the run had left it out, so ask only when about to
// draw with it). False where the platform has no OpenGL: the environment left
// it out (QT_XCB_GL_INTEGRATION=none), the X server has no GLX. GUI thread.
bool openGLContextsAvailable();

// Makes the native window of a top-level widget that is to hold an OpenGL widget
// (QOpenGLWidget), as one whose surface can show it, also in a run that forced
// raster windows at start; the run's other windows stay as they were. Before the
// window is shown; nothing happens to one that has its native window already.
void createOpenGLWindow(QWidget *window);
