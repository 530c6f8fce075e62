#pragma once

#include <QJsonObject>
#include <QString>

/// Reading and writing of the JSON configuration files of the data folder
/// (groups.config, equipment.config, feeds.config, bookmarks.config,
/// podcasts.config, podcast_cache.config, sport.config).
///
/// A file that exists but cannot be used (unreadable, not JSON, not an object,
/// absurdly large) is never overwritten by the empty store that results: it is
/// renamed aside ("<name>.unreadable-<date>-<time>") and the user is told once
/// through ConfigProblems. Should the rename fail, the path is blocked so that
/// no later write replaces it during this run.
///
/// Every write is atomic (AtomicFile): a failed write keeps the old file, is
/// logged and returns false. Thread-safe (the podcast cache may load from a
/// search thread).
namespace ConfigFile {

enum class ReadResult {
    Missing, ///< no such file: an empty store, not an error
    Read,    ///< parsed into a JSON object
    Corrupt, ///< existed but was unusable; kept aside (or blocked)
};

/// Largest file that is parsed at all; larger files count as corrupt.
constexpr qint64 maximumFileSize = 256 * 1024 * 1024;

/// Reads a file holding one JSON object. Missing and corrupt files give an
/// empty object; result (when given) tells the cases apart.
QJsonObject readObject(const QString &path, ReadResult *result = nullptr);

/// Writes the object indented, keys sorted, UTF-8, replacing the file
/// atomically. False (logged, old file kept) when it could not be written.
bool writeObject(const QString &path, const QJsonObject &object);

/// The path a corrupt file was moved to by the last readObject of path, or
/// empty when none was moved.
QString keptAsidePath(const QString &path);

} // namespace ConfigFile
