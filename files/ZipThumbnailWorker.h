#pragma once

#include "online/MediaData.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class ZipDrive;
class ZipDriveFile;

/// Turns the file entries of one archive folder into result items with
/// previews, on a worker thread, and delivers them one by one in the manner
/// of the online search worker: provider() once (no image filter), then
/// resultReady() per file entry, then finished().
///
/// It opens the archive a second time with a handle of its own. A preview
/// comes from the thumbnail cache (key: the entry's path, timestamp "")
/// when there; otherwise picture entries (by suffix) are decompressed, within
/// a size cap, and decoded into the 120 x 80 box; other entries are not read
/// and keep the default icon. Items are moved to the GUI thread before they
/// are emitted; their icons are made there. An interruption request of the
/// thread is honoured before each entry and after each delivered item.
///
/// Made without a parent and moved to its thread; deleted with it.
class ZipThumbnailWorker : public QObject
{
    Q_OBJECT

public:
    ZipThumbnailWorker(ZipDrive *drive, QString archivePath, const char *password,
                       QList<std::shared_ptr<ZipDriveFile>> entries);
    ~ZipThumbnailWorker() override;

    /// The pause after each delivered item (25 ms), spacing out the deliveries
    /// to the GUI thread. Tests pass one that does not sleep.
    void setPause(std::function<void()> pause) { m_pause = std::move(pause); }
    /// Called on the worker's thread as each file entry is turned into an item.
    void setEntryObserver(std::function<void(int fileIndex)> observer) { m_observer = std::move(observer); }
    /// Entries decompressed by the last run (any thread).
    int decompressedCount() const { return m_decompressed.load(); }

    /// Largest picture entry decompressed for a preview, in bytes.
    static constexpr qint64 maxPreviewEntryBytes = 64LL * 1024 * 1024;

signals:
    void provider(const QString &providerId, bool imageFilter);
    void resultReady(const QString &providerId, MediaDataPtr mediaData);
    void finished();

public slots:
    void getThumbnails();

private:
    ZipDrive *m_drive;
    QString m_archivePath;
    QByteArray m_password;
    QList<std::shared_ptr<ZipDriveFile>> m_entries;
    std::function<void()> m_pause;
    std::function<void(int)> m_observer;
    std::atomic<int> m_decompressed{0};
};
