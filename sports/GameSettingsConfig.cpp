/*
 * Holds one process-wide settings record in a function-local static and moves it to and from
 * sport.config through ConfigFile. Loading and saving both go through ensureRecord(), so a record
 * exists before either touches it.
 */
#include "sports/GameSettingsConfig.h"

#include "app/ConfigFile.h"
#include "app/DataPaths.h"
#include "app/RunHooks.h"

#include <QDir>

#include <memory>

namespace {

std::unique_ptr<GameSettings> &defaultRecord()
{
    static std::unique_ptr<GameSettings> record;
    return record;
}

QString sportFile(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("sport.config"));
}

GameSettings &ensureRecord()
{
    std::unique_ptr<GameSettings> &record = defaultRecord();
    if (!record)
        record = std::make_unique<GameSettings>();
    return *record;
}

} // namespace

GameSettings *defaultGameSettings()
{
    // Only a missing record triggers a read, so later calls return the same object with its
    // in-place changes and leave the file alone.
    if (!defaultRecord()) {
        ensureRecord();
        loadDefaultGameSettings();
    }
    return defaultRecord().get();
}

void loadDefaultGameSettings(const QString &folder)
{
    ensureRecord().readJson(ConfigFile::readObject(sportFile(folder)));
}

void loadDefaultGameSettings()
{
    loadDefaultGameSettings(dataPath());
}

bool saveDefaultGameSettings(const QString &folder)
{
    return ConfigFile::writeObject(sportFile(folder), ensureRecord().toJson());
}

bool saveDefaultGameSettings()
{
    return saveDefaultGameSettings(dataPath());
}

void deleteDefaultGameSettings()
{
    // Pointers handed out earlier by defaultGameSettings() dangle after this, so callers should
    // fetch the record again.
    defaultRecord().reset();
}

void installGameSettingsRunStep()
{
    RunHooks::setStep(RunHooks::Step::DeleteGameSettings, [] {
        deleteDefaultGameSettings();
        return QString();
    });
}
