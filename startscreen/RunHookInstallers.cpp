// Every installer of app/RunHooks.h, in the order the run first uses its hook.
// startscreen/ is the top folder, the one that may name all of them; app/
// declares RunHooks::installAll and runKelpaLumo calls it before its first step
// (start-up is inverted by nature: app/ includes no folder above it).

#include "app/RunHooks.h"

#include "collaboration/MobileCollaboration.h"
#include "instruments/GroupConfig.h"
#include "mainwindow/MainWindow.h"
#include "online/OnlineConfig.h"
#include "shapes/media/VlcInstance.h"
#include "sports/GameSettingsConfig.h"
#include "startscreen/StartScreen.h"
#include "ui/IconSet.h"
#include "ui/StyleSheets.h"
#include "ui/UpdateDialog.h"

void RunHooks::installAll()
{
    // Start-up steps.
    installGroupsRunStep();         // LoadGroups (instruments/)
    installStyleSheetRunStep();     // StyleSheet (ui/)
    installVlcRunSteps();           // CreateVlc, and DeleteVlc at shut-down (shapes/media/)
    installIconsRunStep();          // Icons (ui/)
    // The launcher: the first window, then the update offer over it.
    installLessonWindowOpener();    // lesson window opener and loader (mainwindow/)
    installStartScreenOpener();     // start screen opener (startscreen/)
    installUpdateOffer();           // update offer (ui/)
    // After the first window, and StopCollaboration at shut-down.
    installCollaborationRunSteps(); // StartCollaboration, StopCollaboration (collaboration/)
    // Shut-down steps (cleanupGlobals).
    installOnlineRunSteps();        // SavePodcastCache, DeleteBookmarks (online/)
    installGameSettingsRunStep();   // DeleteGameSettings (sports/)
}
