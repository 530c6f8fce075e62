#pragma once

// The process's peak resident memory, for tests that show a hostile file is
// refused before it is unpacked (Linux).

#include <QByteArray>
#include <QFile>

namespace peakmemory {

/// Peak resident memory in bytes since the last reset(); -1 when unknown.
inline qint64 peak()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

/// Starts measuring the peak afresh ("5" to clear_refs resets it).
inline bool reset()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

} // namespace peakmemory
