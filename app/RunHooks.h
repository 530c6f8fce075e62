#pragma once

#include <QString>

#include <functional>

class QWidget;

// How the folders above app/ plug into the run. app/ is the lowest folder and
// includes none above it, so the start-up (runKelpaLumo), the shut-down
// (cleanupGlobals) and the launcher reach the windows, the style, the icons,
// the media engine, the collaboration service and the stores of the upper
// subsystems only through the hooks below. The folder that owns the work has an
// installer that fills its hooks (e.g. installIconsRunStep in ui/IconSet.h):
//
//     void installIconsRunStep()
//     {
//         RunHooks::setStep(RunHooks::Step::Icons, [] { initIcons(); return QString(); });
//     }
//
// and installAll, in the top folder, calls every installer in start-up order.
// The run keeps its fixed order: each step runs at its place in runKelpaLumo,
// which traces it under its own name. A hook left empty is skipped (its trace
// line still comes). GUI thread.
namespace RunHooks {

// Sets every hook below: calls each folder's installer, in start-up order. The
// one list of them is startscreen/RunHookInstallers.cpp, the top folder, which
// defines this function (start-up is inverted by nature: app/ declares it and
// names nothing above). runKelpaLumo calls it before its first step; code that
// runs the launcher or cleanupGlobals without runKelpaLumo (tests) calls it
// itself or sets the hooks it needs. Calling it again sets the same hooks anew.
void installAll();

// The places in the run that upper folders fill, in the order they run.
enum class Step {
    LoadGroups,         // start-up, after the translation: the class groups store (instruments/)
    StyleSheet,         // start-up: sets the application style sheet (ui/)
    CreateVlc,          // start-up: the media engine (shapes/media/); returns "valid" or "invalid"
    Icons,              // start-up: the icon set (ui/)
    StartCollaboration, // start-up, after the first window: the phone service (collaboration/)
    SavePodcastCache,   // shut-down (cleanupGlobals): writes the podcast cache when changed (online/)
    DeleteBookmarks,    // shut-down (cleanupGlobals): the bookmarks model (online/)
    DeleteGameSettings, // shut-down (cleanupGlobals): the default game settings (sports/)
    StopCollaboration,  // shut-down: stops the phone service (collaboration/)
    DeleteVlc,          // shut-down: the media engine (shapes/media/)
    Count
};

// A step's work; returns the detail of its trace line (may be empty).
using StepFunction = std::function<QString()>;
void setStep(Step step, StepFunction function);
// Runs the step's hook; its detail, empty without a hook.
QString runStep(Step step);

// The first windows (see Launcher). Each opener makes its window, calls
// `shown` each time the window's hasShown signal comes, and shows it.
using WindowOpener = std::function<QWidget *(std::function<void()> shown)>;
// The start screen (startscreen/).
void setStartScreenOpener(WindowOpener opener);
QWidget *openStartScreen(std::function<void()> shown);
// The lesson window (mainwindow/); may throw.
void setLessonWindowOpener(WindowOpener opener);
QWidget *openLessonWindow(std::function<void()> shown);
// Reads the lesson file at `path` into a window made by the lesson window
// opener and keeps the path as the one it saves to; false when the lesson
// could not be read. May throw.
using LessonLoader = std::function<bool(QWidget *window, const QString &path)>;
void setLessonLoader(LessonLoader loader);
bool loadLesson(QWidget *window, const QString &path);

// The choice made in the update offer.
enum class UpdateChoice { None, UpdateNow, NotNow, SkipVersion };
// Shows the offer of `version` (modal, over `over` when it is not null) and
// returns the choice; None when it was closed without one (ui/).
using UpdateOffer = std::function<UpdateChoice(const QString &version, QWidget *over)>;
void setUpdateOffer(UpdateOffer offer);
UpdateChoice offerUpdate(const QString &version, QWidget *over);

} // namespace RunHooks
