#pragma once

#include <functional>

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

// Whether this run started without OpenGL (the software scene and no water
// background were chosen): nothing can make an OpenGL context until the next start.
bool openGLLeftOutOfRun();
