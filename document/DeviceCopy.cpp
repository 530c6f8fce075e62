/*
 * Moves bytes through one small buffer and stops at the first read or write that falls short,
 * leaving in the target what was written until then.
 */
#include "document/DeviceCopy.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QString>

#include <memory>

namespace {

constexpr qint64 kCopyChunkSize = 4096;

} // namespace

bool copyDevice(QIODevice *source, QIODevice *target)
{
    if (!source || !target)
        return false;
    const std::unique_ptr<char[]> buffer(new char[kCopyChunkSize]);
    while (!source->atEnd()) {
        // The chunk size is an upper limit: a file of 10000 bytes typically arrives as 4096, 4096
        // and 1808, so the write uses the count returned.
        const qint64 got = source->read(buffer.get(), kCopyChunkSize);
        // Nothing read before the end is a short read too: the source broke off.
        if (got <= 0)
            return false;
        if (target->write(buffer.get(), got) != got)
            return false;
    }
    return true;
}

bool copyFileToDevice(const QString &path, QIODevice *target)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const bool copied = copyDevice(&file, target);
    file.close();
    return copied;
}
