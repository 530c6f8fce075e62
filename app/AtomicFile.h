#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>

/// Writes one file so that it is either wholly replaced or left as it was.
///
/// Every configuration file, app.config and the lesson package go through this
/// class. QSaveFile alone is not enough: its commit() ignores a failed fdatasync
/// and a short write without an error code, and on a full disk it once committed a
/// truncated file over a good one. So each write's result is checked, the data is
/// synced to disk before the rename, and the folder is synced after it.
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
    /// Syncs and renames over the target. False keeps the old file untouched.
    bool commit();
    /// Discards everything written so far.
    void cancel();

    /// The underlying device, for writers that stream into it (zip, JSON).
    /// A short write through it is caught by commit(): the written byte count
    /// is compared with what the device reports.
    QSaveFile *device() { return &m_file; }
    QString errorString() const { return m_error; }
    QString path() const { return m_path; }

private:
    bool fail(const QString &why);

    QString m_path;
    QSaveFile m_file;
    QString m_error;
    bool m_failed = false;
};

/// Writes data to path atomically; on failure the old file stays and error
/// (when given) says why.
bool writeFileAtomically(const QString &path, const QByteArray &data, QString *error = nullptr);
