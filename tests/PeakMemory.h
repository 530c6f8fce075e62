#pragma once

// The peak resident memory of the test process (VmHWM), for tests that show
// a hostile input is read within bounds: reset the peak, feed the input, and
// compare.

#include <QByteArray>
#include <QFile>

namespace PeakMemory {

/// The peak resident size since the last reset, KiB; -1 when unknown.
inline qint64 kib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

/// Sets the peak to the current resident size; false when the system refused.
inline bool reset()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

} // namespace PeakMemory
