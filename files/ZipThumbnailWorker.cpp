/*
 * Makes each result item in one pass over the entries, taking its image from the cache if there,
 * else from the decompressed picture, else leaving it null. getThumbnails() is the whole run: it
 * works through its own zip handle, and each way out of it emits finished(), so a receiver can
 * wait for that signal alone. The pause and observer hooks are plain members read during the run,
 * so set them before it starts.
 */
#include "files/ZipThumbnailWorker.h"

#include "app/FileTypes.h"
#include "files/ZipDrive.h"
#include "files/ZipDriveFile.h"
#include "files/ZipDriveFileData.h"
#include "online/ThumbnailCache.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

#include <quazip/quazip.h>

ZipThumbnailWorker::ZipThumbnailWorker(ZipDrive *drive, QString archivePath, const char *password,
                                       QList<std::shared_ptr<ZipDriveFile>> entries)
    : m_drive(drive)
    , m_archivePath(std::move(archivePath))
    , m_password(password ? QByteArray(password) : QByteArray())
    , m_entries(std::move(entries))
    , m_pause([] { QThread::msleep(25); })
{
    // Items cross to the GUI thread in queued signals.
    qRegisterMetaType<MediaDataPtr>("MediaDataPtr");
}

ZipThumbnailWorker::~ZipThumbnailWorker() = default;

void ZipThumbnailWorker::getThumbnails()
{
    m_decompressed = 0;
    QuaZip zip(m_archivePath);
    // When the archive does not open, finished() comes without a provider() before it.
    if (!zip.open(QuaZip::mdUnzip)) {
        emit finished();
        return;
    }
    const QString providerId = tr("Safety Library");
    emit provider(providerId, false);

    QThread *thread = QThread::currentThread();
    QThread *guiThread = QCoreApplication::instance() ? QCoreApplication::instance()->thread() : nullptr;
    int fileIndex = 0;
    for (const std::shared_ptr<ZipDriveFile> &entry : qAsConst(m_entries)) {
        if (!entry || entry->isDir)
            continue;
        if (thread->isInterruptionRequested()) {
            emit finished();
            return;
        }
        if (m_observer)
            m_observer(fileIndex);
        // Counts file entries only: for a folder, a.png and b.png the observer gets 0 and 1.
        ++fileIndex;

        auto item = std::make_shared<ZipDriveFileData>(m_drive, entry);
        QImage cached;
        {
            ThumbnailCache cache;
            cached = cache.getImage(entry->path, QString());
        }
        if (!cached.isNull()) {
            item->setThumbnailImage(cached);
        } else if (imageSuffixes.contains(QFileInfo(entry->path).suffix().toLower())
                   && zip.setCurrentFile(entry->path, QuaZip::csDefault)) {
            // Counted before the read, so an entry that yields no picture counts too.
            ++m_decompressed;
            item->makeThumbnail(ZipDrive::readCurrentEntry(&zip, m_password, maxPreviewEntryBytes));
        } else {
            item->setThumbnailImage(QImage());
        }
        // Qt lets only the thread an object lives in push it to another, so this must happen here,
        // before the item is handed over.
        if (guiThread)
            item->moveToThread(guiThread);
        emit resultReady(providerId, item);
        if (thread->isInterruptionRequested()) {
            emit finished();
            return;
        }
        if (m_pause)
            m_pause();
    }
    emit finished();
}
