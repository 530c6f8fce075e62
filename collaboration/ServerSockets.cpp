/*
 * Finds the accepted IPv4 connections of one port by walking the process's own descriptors, and
 * refuses or shuts them down from outside the threads that serve them. Each call scans afresh
 * through sockets(); what lasts between calls is the set of admitted inodes, which enforceCap()
 * reads and updates under the mutex.
 */
#include "collaboration/ServerSockets.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>

#include <algorithm>

#if defined(Q_OS_LINUX)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

QList<ServerSockets::Socket> ServerSockets::sockets() const
{
    QList<Socket> found;
#if defined(Q_OS_LINUX)
    // Socket links lead to no path on disk, so Qt lists them as System entries. A descriptor
    // closed since the listing fails the fstat() below.
    const QStringList entries = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System);
    for (const QString &entry : entries) {
        bool ok = false;
        const int fd = entry.toInt(&ok);
        if (!ok)
            continue;
        struct stat info;
        if (fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode))
            continue;
        sockaddr_in local{};
        socklen_t length = sizeof local;
        if (getsockname(fd, reinterpret_cast<sockaddr *>(&local), &length) != 0 || local.sin_family != AF_INET
            || ntohs(local.sin_port) != m_port)
            continue;
        sockaddr_in remote{};
        length = sizeof remote;
        // The listening socket has no peer.
        if (getpeername(fd, reinterpret_cast<sockaddr *>(&remote), &length) != 0 || remote.sin_family != AF_INET)
            continue;
        found.append({fd, quint64(info.st_ino), QHostAddress(ntohl(remote.sin_addr.s_addr)).toString()});
    }
#endif
    return found;
}

int ServerSockets::enforceCap(const QByteArray &refusal)
{
    QMutexLocker lock(&m_mutex);
    // sockets() takes no lock itself, so it can be called with the mutex held.
    QList<Socket> open = sockets();
    // Roughly in the order they were accepted.
    std::sort(open.begin(), open.end(), [](const Socket &a, const Socket &b) { return a.inode < b.inode; });
    QSet<quint64> present;
    QHash<QString, int> kept;
    // Admitted connections are counted before any new one is judged, so newcomers get only what is
    // left. With a cap of 2, one admitted and two new, the first new one raises the count to 2 and
    // the second is refused.
    for (const Socket &socket : open) {
        present.insert(socket.inode);
        if (m_admitted.contains(socket.inode))
            ++kept[socket.peer];
    }
    // Descriptors that were closed meanwhile may be reused: forget them.
    m_admitted.intersect(present);
    int refused = 0;
    for (const Socket &socket : open) {
        if (m_admitted.contains(socket.inode))
            continue;
        // A reference into the hash, starting at 0 for an unknown peer, so each admission counts
        // against that peer's later sockets.
        int &count = kept[socket.peer];
        if (count < m_cap) {
            ++count;
            m_admitted.insert(socket.inode);
            continue;
        }
#if defined(Q_OS_LINUX)
        // The socket is shut down but not closed: closing would free its number for reuse while
        // the serving thread still holds it.
        if (!refusal.isEmpty())
            (void)::send(socket.fd, refusal.constData(), size_t(refusal.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
        ::shutdown(socket.fd, SHUT_RDWR);
#else
        Q_UNUSED(refusal);
#endif
        ++refused;
    }
    return refused;
}

void ServerSockets::shutDownAll()
{
    QMutexLocker lock(&m_mutex);
#if defined(Q_OS_LINUX)
    for (const Socket &socket : sockets())
        ::shutdown(socket.fd, SHUT_RDWR);
#endif
}

QHash<QString, int> ServerSockets::connectionsByPeer() const
{
    QHash<QString, int> counts;
    for (const Socket &socket : sockets())
        ++counts[socket.peer];
    return counts;
}
