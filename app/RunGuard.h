#pragma once

#include <QString>

/// Keeps a second copy of the program from starting while one already runs
/// for the same user.
///
/// The marker that an instance runs is an exclusive flock() on a file in the
/// user's private runtime folder; a second lock file serialises every check
/// and take, so two processes that start together cannot both win. The
/// kernel drops both locks when the process ends in any way (also kill -9),
/// so a dead instance never blocks the next start. Both file names are
/// derived from the application key, the user id and a salt, so guards of
/// different users never meet even when they share a folder.
///
/// Not copyable. Main thread only.
class RunGuard
{
public:
    /// Guard for the current user in the user's runtime folder
    /// ($XDG_RUNTIME_DIR, else a private folder under the temp folder).
    explicit RunGuard(const QString &key);
    /// Guard in lockFolder for userId; lets tests place the markers and
    /// stand in for another user.
    RunGuard(const QString &key, const QString &lockFolder, uint userId);
    ~RunGuard();

    RunGuard(const RunGuard &) = delete;
    RunGuard &operator=(const RunGuard &) = delete;

    /// True when this process now holds the guard (then it keeps it until
    /// release()). False when another instance holds it or the marker could
    /// not be made.
    bool tryToRun();
    /// True when another instance holds the guard; false in the holder itself.
    bool isAnotherRunning();
    /// Gives the guard up; harmless when not held.
    void release();

    /// 40 lower-case hex digits of SHA-1(UTF-8 of key, then of salt).
    static QString generateKeyHash(const QString &key, const QString &salt);

    /// The folder used when none is given: $XDG_RUNTIME_DIR when it is a
    /// folder of this user, else "<temp>/kelpalumo-<uid>" (made 0700).
    /// Empty when no safe folder can be had.
    static QString defaultLockFolder();

    QString memLockKey() const { return m_memLockKey; }
    QString sharedmemKey() const { return m_sharedmemKey; }

private:
    int openLockFile(const QString &name) const;
    bool lockMem();
    void unlockMem();

    QString m_key;
    QString m_memLockKey;
    QString m_sharedmemKey;
    QString m_folder;
    int m_markerFd = -1;
    int m_memLockFd = -1;
};
