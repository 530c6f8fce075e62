#include "app/Startup.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    StartupHooks hooks;
    // All the web engine needs of the start-up is OpenGL context sharing, which has
    // to be decided before the application object exists. The engine itself (a
    // library of well over 100 MB) is not linked into the program: the code that
    // makes web pages loads it when the first page is made.
    hooks.initWebEngine = [] { QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); };
    return runKelpaLumo(argc, argv, hooks);
}
