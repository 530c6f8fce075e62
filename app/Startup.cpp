#include "app/Startup.h"

#include "app/CrashHandler.h"
#include "app/CurrentWindow.h"
#include "app/DataPaths.h"
#include "app/Edition.h"
#include "app/GStreamerSetup.h"
#include "app/Launcher.h"
#include "app/Logger.h"
#include "app/MetaTypeRegistry.h"
#include "app/Platform.h"
#include "app/ResourceBundles.h"
#include "app/RunHooks.h"
#include "app/RunGuard.h"
#include "app/Settings.h"
#include "app/StartupTrace.h"
#include "app/StyleConstants.h"
#include "app/GlobalCleanup.h"
#include "app/Translation.h"

#include <QApplication>
#include <QCursor>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QLoggingCategory>
#include <QOpenGLContext>
#include <QPixmap>
#include <QQuickWindow>
#include <QResource>
#include <QScreen>
#include <QSplashScreen>
#include <QTimer>
#include <QWidget>

#include <memory>

using StartupTrace::step;

namespace {

const char *const environmentNames[] = {"QT_OPENGL", "QT_IM_MODULE", "QML2_IMPORT_PATH",
                                        "QT_VIRTUALKEYBOARD_STYLE",
                                        "QT_VIRTUALKEYBOARD_LAYOUT_PATH",
                                        "QT_VIRTUALKEYBOARD_DESKTOP_DISABLE"};

QString environmentSummary()
{
    QStringList parts;
    for (const char *name : environmentNames)
        parts.append(QLatin1String(name) + QLatin1Char('=') + QString::fromLocal8Bit(qgetenv(name)));
    return parts.join(QLatin1Char(' '));
}

// The program's file name, which names its data folder (as QCoreApplication
// names itself after argv[0]).
QString programName(int argc, char **argv)
{
    if (argc < 1 || !argv[0])
        return QString();
    const QString path = QString::fromLocal8Bit(argv[0]);
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

void setProgramFolderVariable(const char *name, const QString &folder)
{
    qputenv(name, QDir::toNativeSeparators(folder).toLatin1());
}

QSplashScreen *showSplashScreen()
{
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen && !QGuiApplication::screens().isEmpty())
        screen = QGuiApplication::screens().first();
    // Read as a picture, not as a pixmap by file name: that would keep a copy
    // in the pixmap cache for the whole run.
    auto *splash = new QSplashScreen(QPixmap::fromImage(QImage(QStringLiteral(":/icons/icons/splashscreen.png"))));
    if (screen)
        splash->move(screen->availableGeometry().center() - splash->rect().center());
    splash->show();
    return splash;
}

// A font's bytes as the resource bundle holds them: without a copy when they
// are stored uncompressed (as the fonts are), so the font database and each
// font face read the bundle itself and only the pages they touch are loaded.
// Registered by file name, the font would be read into memory twice: once for
// the database and once more for every face made from it.
QByteArray resourceBytes(const QString &path)
{
    const QResource resource(path);
    if (!resource.isValid())
        return QByteArray();
    if (resource.compressionAlgorithm() == QResource::NoCompression)
        return QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()), int(resource.size()));
    return resource.uncompressedData();
}

void installFonts()
{
    for (const char *name : {":/fonts/Lato-Bold.ttf", ":/fonts/Lato-Light.ttf", ":/fonts/Lato-Semibold.ttf"})
        QFontDatabase::addApplicationFontFromData(resourceBytes(QLatin1String(name)));
    QApplication::setFont(QFont(uiFontFamily, 10));
}

// The feature sets the installation switched on, for the trace.
QString editionSummary()
{
    QStringList sets;
    if (edition->hasHealth())
        sets << QStringLiteral("health");
    if (edition->hasSport())
        sets << QStringLiteral("sport");
    return sets.isEmpty() ? QStringLiteral("education") : sets.join(QLatin1Char(','));
}

// Every Qt Quick scene of the program (the lesson window's above all) draws
// with the renderer the settings name; it is fixed before the first scene
// exists. The software renderer paints the scene into the window's own
// buffer, so a widget that paints a few pixels (ink under the pen) shows
// them at once, while a window with an OpenGL scene widget composes and
// swaps the whole window with every such paint. An explicit QT_QUICK_BACKEND
// of the environment is left to Qt.
QString chooseSceneRenderer()
{
    if (!qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        return QStringLiteral("environment ") + QString::fromLocal8Bit(qgetenv("QT_QUICK_BACKEND"));
    if (openGLScene()) {
        QQuickWindow::setSceneGraphBackend(QSGRendererInterface::OpenGL);
        return QStringLiteral("opengl");
    }
    QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
    return QStringLiteral("software");
}

// The start-up made every window a plain raster one (no OpenGL so far).
bool s_openGLLeftOut = false;

} // namespace

bool openGLLeftOutOfRun()
{
    return s_openGLLeftOut;
}

bool openGLContextsAvailable()
{
    // Asked once for the run: the answer cannot change, and the driver stays
    // loaded after the first context either way.
    static const bool available = [] {
        QOpenGLContext context;
        return context.create();
    }();
    if (available)
        s_openGLLeftOut = false;
    return available;
}

void createOpenGLWindow(QWidget *window)
{
    if (!window || window->windowHandle())
        return;
    const bool forced = QCoreApplication::testAttribute(Qt::AA_ForceRasterWidgets);
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets, false);
    window->winId();
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets, forced);
}

void setKeyboardEnvironment()
{
    qputenv("QT_IM_MODULE", "qtvirtualkeyboard");
    qputenv("QML2_IMPORT_PATH", ":/keyboard_styles/");
    qputenv("QT_VIRTUALKEYBOARD_STYLE", "kelpa");
    qputenv("QT_VIRTUALKEYBOARD_LAYOUT_PATH", ":/keyboard/layouts");
    // The keyboards are the program's own: a dialog shows its keyboard by the
    // field it is for. Left to itself, the input method would cover the whole
    // screen with a keyboard window of its own for a field that takes the
    // focus before any of them exists (black where nothing composes the
    // screen, and with no way to close it).
    qputenv("QT_VIRTUALKEYBOARD_DESKTOP_DISABLE", "1");
}

int runKelpaLumo(int &argc, char **argv, const StartupHooks &hooks)
{
    // The upper folders' steps, windows and update offer (no trace line of its own).
    RunHooks::installAll();
    RunGuard guard(QStringLiteral("Zevo.Kelpa"));
    // Only a running instance ends the start; without a guard the program
    // runs unguarded rather than not at all.
    if (!guard.tryToRun() && guard.outcome() == RunGuard::Outcome::AnotherInstance) {
        step("another-instance");
        return 0;
    }
    step("guard", guard.outcome() == RunGuard::Outcome::Running ? guard.lockFolder() : QStringLiteral("none"));

    registerResourceBundles();
    step("resources", QStringLiteral("fonts=%1").arg(
        QFile::exists(QStringLiteral(":/fonts/Lato-Semibold.ttf")) ? "readable" : "missing"));

    qputenv("QT_OPENGL", "desktop");
    QLoggingCategory::setFilterRules(QStringLiteral("qt.scenegraph.general=true"));
    Platform::declareDpiAware();
    qInfo() << Platform::initComponentRuntime();
    setKeyboardEnvironment();
    step("environment", environmentSummary());

    registerSharedPointerTypes();
    step("metatypes");

    // OpenGL (the driver, its probe by the first window, a context the application
    // shares) costs tens of megabytes, so a run that draws nothing with it does
    // not load it until something does. The xcb platform loads its GL integration
    // with the first window whose surface may hold OpenGL, and every widget window
    // is such a window unless raster widgets are forced: so they are, and a window
    // that holds an OpenGL widget is made through createOpenGLWindow (the water
    // background of a start screen, once the setting is turned on). The web
    // engine shares OpenGL contexts with the application, which Qt 5.15 only
    // allows to be set before the application object exists; with the software
    // scene it draws without them.
    const bool openGL = openGLWantedAtStart(programName(argc, argv));
    if (!openGL) {
        QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
        s_openGLLeftOut = true;
    }
    if (openGL && hooks.initWebEngine)
        hooks.initWebEngine();
    step("webengine", openGL ? QStringLiteral("opengl") : QStringLiteral("no-opengl"));

    int result = 0;
    {
        auto application = std::make_unique<QApplication>(argc, argv);
        step("application", environmentSummary());
        // The built-in keyboard's input method passes dead keys on one by one.
        Platform::installKeyComposition(application.get());

        // The feature sets this installation offers, fixed for the run before
        // anything asks the edition.
        Edition::readInstalledFeatures(QCoreApplication::applicationDirPath());
        step("edition", editionSummary());

        loadSettings();
        step("settings");
        step("scene", chooseSceneRenderer());
        loadTranslation();
        step("translation");
        RunHooks::runStep(RunHooks::Step::LoadGroups);
        step("groups");

        installCrashHandler(dataPath() + QStringLiteral("Logs/"));
        step("crashdumps");

        const QString programFolder = QCoreApplication::applicationDirPath();
        setProgramFolderVariable("GST_PLUGIN_PATH", programFolder + QStringLiteral("/gstreamer-1.0"));
        setProgramFolderVariable("GIO_EXTRA_MODULES", programFolder + QStringLiteral("/gio/modules"));

        QSplashScreen *splash = showSplashScreen();
        step("splash");

        // Its variables are set here, before any other thread could read the
        // environment; GStreamer itself (its plug-in registry, a few megabytes)
        // comes with its first use: recording or the screen stream.
        qputenv("GST_DEBUG", "2");
        // Its warnings (plug-ins it cannot load on this computer, sound
        // formats it does not map) go to a file of their own in the log
        // folder, not to the terminal at every start.
        if (qEnvironmentVariableIsEmpty("GST_DEBUG_FILE") && QDir().mkpath(logFolderPath()))
            qputenv("GST_DEBUG_FILE", QFile::encodeName(logFolderPath() + QStringLiteral("/gstreamer.txt")));
        step("gstreamer", QStringLiteral("first use"));

        installFonts();
        step("fonts", QApplication::font().family());
        RunHooks::runStep(RunHooks::Step::StyleSheet);
        step("stylesheet");

        QCoreApplication::setAttribute(Qt::AA_SynthesizeTouchForUnhandledMouseEvents, false);
        if (suppressClickSynthesis())
            QCoreApplication::setAttribute(Qt::AA_SynthesizeMouseForUnhandledTouchEvents, false);
        step("attributes");

        step("vlc", RunHooks::runStep(RunHooks::Step::CreateVlc));

        RunHooks::runStep(RunHooks::Step::Icons);
        step("icons");


        if (!disableLogFile()) {
            startLogger(dataPath() + QStringLiteral("Logs/"));
            step("logger");
            qInfo("KelpaLumo %s started", KL_VERSION);
        }
        if (guard.outcome() == RunGuard::Outcome::NoGuard)
            qWarning("%s; starting without one", qPrintable(guard.notice()));
        else if (!guard.notice().isEmpty())
            qInfo("%s", qPrintable(guard.notice()));

        // A traced run ends by itself. The timer repeats: the first lesson may
        // show a modal message before the main loop runs, and a quit inside
        // that message's loop only ends the message.
        bool quitAfterOk = false;
        const int quitAfterMs = qEnvironmentVariableIntValue(StartupTrace::quitVariable, &quitAfterOk);
        if (quitAfterOk) {
            auto *quitTimer = new QTimer(application.get());
            quitTimer->setInterval(quitAfterMs);
            QObject::connect(quitTimer, &QTimer::timeout, application.get(), &QCoreApplication::quit);
            quitTimer->start();
        }

        auto launcher = std::make_unique<Launcher>();
        QObject::connect(launcher.get(), &Launcher::done, splash, [splash] { delete splash; });
        launcher->start(argc, argv);
        step("launcher", currentWindow ? QString::fromLatin1(currentWindow->metaObject()->className())
                                       : QStringLiteral("none"));
        if (hooks.afterLaunch)
            hooks.afterLaunch();

        RunHooks::runStep(RunHooks::Step::StartCollaboration);
        step("collaboration");

        // The secret service is asked once the first window is up.
        QTimer::singleShot(0, application.get(), [] { loadSecrets(); });

        result = application->exec();
        step("exec", QString::number(result));

        saveSettings();
        step("save-settings");
        cleanupGlobals();
        step("cleanup-globals");
        RunHooks::runStep(RunHooks::Step::StopCollaboration);
        // The event loop has ended: run the deletions the service scheduled.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        step("stop-collaboration");
        RunHooks::runStep(RunHooks::Step::DeleteVlc);
        step("delete-vlc");
        deinitGStreamer();
        step("gst-deinit");
        stopLogger();
        step("stop-logger");
        launcher.reset();
        step("destroy-launcher");
    }
    step("destroy-application");
    guard.release();
    step("release-guard");
    return result;
}
