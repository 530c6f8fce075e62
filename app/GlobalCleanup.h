#pragma once

#include <functional>

/// Releases the process-wide objects at exit, after saveSettings().
///
/// The owners of the lazily made globals install their step when they make
/// their object (and may clear it with an empty function); cleanupGlobals()
/// runs the installed steps once each, in the order of CleanupStep, and then
/// removes the translation. GUI thread.
enum class CleanupStep {
    SavePodcastCache,          ///< write the podcast cache when it is modified
    DeleteBookmarksModel,      ///< delete the bookmarks model
    DeleteDefaultGameSettings, ///< delete the default game settings
};

void setGlobalCleanup(CleanupStep step, std::function<void()> action);
void cleanupGlobals();
