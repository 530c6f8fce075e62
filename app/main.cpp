#include "app/Startup.h"

#include <QtWebEngine/qtwebengineglobal.h>

int main(int argc, char **argv)
{
    StartupHooks hooks;
    hooks.initWebEngine = [] { QtWebEngine::initialize(); };
    return runKelpaLumo(argc, argv, hooks);
}
