#pragma once

#include <QPointer>
#include <QString>
#include <QtGlobal>

#include <functional>

class QThread;

/// Values every file browser of the process shares: the folder last shown
/// (a new browser starts there), the time of the last handled double tap and
/// the threads of the running local thumbnail, search and archive workers
/// (each deletes itself when it has finished, and its slot then reads null,
/// also where the deletion comes before the slot is cleared). GUI thread only.
class FileBrowserShared
{
public:
    static FileBrowserShared &instance();

    QString lastFolder;
    /// Clock::nowMs() of the last handled double tap; 0 before the first.
    qint64 lastDoubleClick = 0;
    QPointer<QThread> thumbnailThread;
    QPointer<QThread> searchThread;
    QPointer<QThread> archiveThread;

    /// Clears `slot` when it still names `finished`: a run that was
    /// interrupted and replaced finishes late and must leave its successor.
    static void clearIfCurrent(QPointer<QThread> &slot, QThread *finished);

    /// Whether the storage holding a path has its medium ready. Replaceable so
    /// that a drive without a medium can be shown without such a drive.
    static bool storageReady(const QString &path);
    static void setStorageProbe(std::function<bool(const QString &)> probe);
};
