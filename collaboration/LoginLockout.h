#pragma once

#include <QHash>
#include <QString>

// The wrong-PIN record of the phone server, by socket peer address (never by
// anything the request says about itself). Five wrong PINs in a row lock the
// peer out for 60 s; every further lockout doubles the time, up to 15 min. A
// right PIN, or 15 min without a try, forgets the peer. At most
// maxPeers peers are kept; the one whose last wrong PIN is oldest goes first.
//
// Times are milliseconds of the caller's clock. Not thread-safe: the web
// server guards it.
class LoginLockout
{
public:
    static constexpr int maxFailures = 5;
    static constexpr qint64 firstLockMs = 60 * 1000;
    static constexpr qint64 longestLockMs = 15 * 60 * 1000;
    static constexpr qint64 forgetAfterMs = 15 * 60 * 1000;
    static constexpr int maxPeers = 4096;

    // Milliseconds the peer must still wait before its PIN is even looked at;
    // 0 when it may try.
    qint64 remainingLockMs(const QString &peer, qint64 now) const;
    // Counts a wrong PIN; true when this one locks the peer out (the caller
    // logs it).
    bool recordFailure(const QString &peer, qint64 now);
    // A try while locked out (its PIN not looked at): the peer is still
    // trying, so its record is not forgotten.
    void recordLockedAttempt(const QString &peer, qint64 now);
    // A right PIN: the peer starts afresh.
    void recordSuccess(const QString &peer);

    int size() const { return int(m_peers.size()); }

private:
    struct Peer {
        int failures = 0;
        int lockouts = 0;
        qint64 lockedUntil = 0;
        qint64 lastFailure = 0;
    };
    void dropOldest();

    QHash<QString, Peer> m_peers;
};
