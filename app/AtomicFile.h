#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QSaveFile>

#include <functional>
#include <QString>

#include <memory>

/// Writes one file so that it is either wholly replaced or left as it was.
///
/// Every configuration file, app.config and the lesson package go through this
/// class. QSaveFile alone is not enough: its commit() ignores a failed fdatasync
/// and a short write without an error code, and on a full disk it once committed a
/// truncated file over a good one. So every write is counted, a short one fails
/// the commit, the file's size on disk is compared with the bytes written before
/// the rename, the data is synced to disk before the rename, and the folder is
/// synced after it.
///
/// Use: open(), write() as often as needed (or use device() for a stream writer),
/// then commit(). Destroying an uncommitted AtomicFile discards what was written
/// and keeps the old file. GUI thread or any single thread; not shared.
class AtomicFile
{
public:
    explicit AtomicFile(const QString &path);
    ~AtomicFile();
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    /// Creates the folder when missing and opens the temporary file.
    bool open();
    /// Appends bytes; false (and the file is doomed) when not all were written.
    bool write(const QByteArray &data);
    bool write(const char *data, qint64 size);
    /// Checks the byte counts, syncs and renames over the target. False keeps
    /// the old file untouched. With whileSyncing, the sync to disk runs on a
    /// helper thread and whileSyncing is called about every 10 ms on this one
    /// until it is done (a save on the GUI thread keeps its input alive).
    bool commit(const std::function<void()> &whileSyncing = {});
    /// Discards everything written so far.
    void cancel();

    /// The device for writers that stream into it (zip, JSON, text and data
    /// streams), open for writing and seekable. Every write through it is
    /// counted: one that is not taken whole dooms the file, even when the
    /// writer ignores the count, and commit() then fails.
    QIODevice *device();
    QString errorString() const { return m_error; }
    QString path() const { return m_path; }

private:
    class CountingDevice;

    bool fail(const QString &why);

    QString m_path;
    QSaveFile m_file;
    std::unique_ptr<CountingDevice> m_device;
    QString m_error;
    bool m_failed = false;
};

/// Writes data to path atomically; on failure the old file stays and error
/// (when given) says why.
bool writeFileAtomically(const QString &path, const QByteArray &data, QString *error = nullptr);
