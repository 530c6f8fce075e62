/*
 * Keeps one record per peer, made by its first failure and dropped by a success. The caller asks
 * remainingLockMs first, then reports the outcome, using the same clock throughout.
 */
#include "collaboration/LoginLockout.h"

qint64 LoginLockout::remainingLockMs(const QString &peer, qint64 now) const
{
    const auto it = m_peers.constFind(peer);
    if (it == m_peers.cend() || it->lockedUntil <= now)
        return 0;
    return it->lockedUntil - now;
}

bool LoginLockout::recordFailure(const QString &peer, qint64 now)
{
    auto it = m_peers.find(peer);
    if (it == m_peers.end()) {
        if (m_peers.size() >= maxPeers)
            dropOldest();
        it = m_peers.insert(peer, Peer());
    } else if (now - it->lastFailure >= forgetAfterMs) {
        *it = Peer();
    }
    Peer &record = *it;
    record.lastFailure = now;
    // A failure during a running lock renews lastFailure but is not counted, so it cannot lengthen
    // the lock.
    if (record.lockedUntil > now)
        return false;
    if (++record.failures < maxFailures)
        return false;
    record.failures = 0;
    qint64 lock = firstLockMs;
    // The first lockout lasts 60 s, the next ones 120, 240 and 480 s; the fifth would reach 960 s
    // and is cut to 900 s below.
    for (int i = 0; i < record.lockouts && lock < longestLockMs; ++i)
        lock *= 2;
    ++record.lockouts;
    record.lockedUntil = now + qMin(lock, longestLockMs);
    return true;
}

void LoginLockout::recordLockedAttempt(const QString &peer, qint64 now)
{
    const auto it = m_peers.find(peer);
    if (it != m_peers.end())
        it->lastFailure = now;
}

void LoginLockout::recordSuccess(const QString &peer)
{
    m_peers.remove(peer);
}

void LoginLockout::dropOldest()
{
    auto oldest = m_peers.begin();
    for (auto it = m_peers.begin(); it != m_peers.end(); ++it) {
        if (it->lastFailure < oldest->lastFailure)
            oldest = it;
    }
    if (oldest != m_peers.end())
        m_peers.erase(oldest);
}
