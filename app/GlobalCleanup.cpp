#include "app/GlobalCleanup.h"

#include "app/GameSettingsConfig.h"
#include "app/OnlineConfig.h"
#include "app/Translation.h"

void cleanupGlobals()
{
    savePodcastCacheIfModified();
    deleteBookmarksModel();
    deleteDefaultGameSettings();
    removeTranslation();
}
