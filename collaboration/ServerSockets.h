#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>

// The accepted TCP connections of one listening port, as the kernel sees
// them, for what civetweb offers no hook: it hands a connection to a worker
// thread before anything of the request is known, and that thread then waits
// for the request line for the whole request time-out. Refusing a peer's
// surplus connections there keeps one peer from occupying every worker
// thread, and shutting every connection down wakes the workers when the
// server stops.
//
// The sockets are found among the process's open descriptors; only sockets
// bound to the port (and not the listening one) are touched. On systems
// without /proc/self/fd nothing is found and nothing is done.
class ServerSockets
{
public:
    explicit ServerSockets(quint16 port, int perPeerCap)
        : m_port(port)
        , m_cap(perPeerCap)
    {
    }

    // Keeps every peer at no more than the cap: connections seen earlier stay,
    // new ones of a peer at its cap are answered `refusal` (best effort,
    // without blocking) and shut down. Returns how many were refused.
    int enforceCap(const QByteArray &refusal);

    // Shuts down every accepted connection of the port (reads and writes
    // fail at once in the threads serving them).
    void shutDownAll();

    // The open connections by peer address, for tests and diagnostics.
    QHash<QString, int> connectionsByPeer() const;

private:
    struct Socket {
        int fd;
        quint64 inode;
        QString peer;
    };
    QList<Socket> sockets() const;

    quint16 m_port;
    int m_cap;
    QMutex m_mutex;
    // Inodes of the connections let through, so later scans keep them.
    QSet<quint64> m_admitted;
};
