/*
 * Keeps the one process-wide instance and a replaceable storage check as function-local statics,
 * built on first use; while the probe is empty storageReady() asks QStorageInfo, so handing
 * setStorageProbe() an empty function brings the real check back.
 */
#include "files/FileBrowserShared.h"

#include <QStorageInfo>
#include <QThread>

namespace {
std::function<bool(const QString &)> &probeSlot()
{
    static std::function<bool(const QString &)> probe;
    return probe;
}
} // namespace

FileBrowserShared &FileBrowserShared::instance()
{
    static FileBrowserShared shared;
    return shared;
}

void FileBrowserShared::clearIfCurrent(QPointer<QThread> &slot, QThread *finished)
{
    if (slot == finished)
        slot = nullptr;
}

bool FileBrowserShared::storageReady(const QString &path)
{
    if (probeSlot())
        return probeSlot()(path);
    const QStorageInfo storage(path);
    return storage.isValid() && storage.isReady();
}

void FileBrowserShared::setStorageProbe(std::function<bool(const QString &)> probe)
{
    probeSlot() = std::move(probe);
}
