#pragma once

#include "sports/GameSettings.h"

#include <QString>

/// The process-wide default game settings and their file sport.config in the
/// data folder. Made and loaded on first use; written only when the sport
/// settings dialog saves a new default; deleted at exit.
/// The functions with a folder argument work on that folder. GUI thread only.

/// The default record, made with the built-in defaults and filled from
/// sport.config on the first call. Callers read and change it in place.
GameSettings *defaultGameSettings();

/// Fills the default record from sport.config; keys the file lacks keep their
/// values. Nothing without a file; a corrupt file is kept aside (ConfigFile).
void loadDefaultGameSettings();
void loadDefaultGameSettings(const QString &folder);

/// Writes the default record (made first if needed). False (logged, old file
/// kept) when the write failed.
bool saveDefaultGameSettings();
bool saveDefaultGameSettings(const QString &folder);

/// Deletes the default record (exit); the next defaultGameSettings() makes a
/// new one.
void deleteDefaultGameSettings();

/// Sets this folder's RunHooks: DeleteGameSettings. Called by
/// RunHooks::installAll (startscreen/RunHookInstallers.cpp).
void installGameSettingsRunStep();
