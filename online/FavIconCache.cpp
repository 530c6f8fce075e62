/*
 * Answers icon requests from files and fills the gaps through a queue: icon() reads the host's
 * file or passes the page to requestIcon(), downloadNext() hands one queued page at a time to a
 * shared FileDownloader, and finishDownload() writes the file and schedules the next. The file on
 * disk is the only result kept, so every icon() call reads and decodes it again. Its three states
 * steer the flow: missing means ask, empty means failed, anything else is decoded.
 */
#include "online/FavIconCache.h"

#include "app/AtomicFile.h"
#include "app/DataPaths.h"
#include "online/FileDownloader.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QSettings>
#include <QSvgRenderer>
#include <QTimer>
#include <QUrl>

namespace {

constexpr int kIconDeadlineMs = 60 * 1000;

// Handed out by reference, so setServiceBase() can write to the same string that serviceBase()
// reads.
QString &overrideBase()
{
    static QString base;
    return base;
}

QString hostOf(const QString &pageAddress)
{
    return QUrl(pageAddress, QUrl::TolerantMode).host(QUrl::FullyDecoded);
}

/// Replaces the file at path wholly or not at all.
bool storeWhole(const QString &path, const QByteArray &bytes)
{
    AtomicFile file(path);
    return file.open() && file.write(bytes) && file.commit();
}

} // namespace

FavIconCache::FavIconCache(QObject *parent)
    : QObject(parent)
{
}

FavIconCache::~FavIconCache() = default;

QString FavIconCache::serviceBase()
{
    // Looked at on every call, before the cached entry, so a replaced base also counts after the
    // installation's was read.
    if (!overrideBase().isEmpty())
        return overrideBase();
    // Read once: rows ask for their icon on every paint.
    static const QString installed =
        QSettings(QCoreApplication::applicationDirPath() + QStringLiteral("/installation.ini"), QSettings::IniFormat)
            .value(QStringLiteral("FavIcons/baseUrl"))
            .toString();
    return installed;
}

void FavIconCache::setServiceBase(const QString &base)
{
    overrideBase() = base;
}

QString FavIconCache::iconFileName(const QString &pageAddress)
{
    return hostOf(pageAddress).replace(QLatin1Char('.'), QLatin1Char('_')) + QStringLiteral(".ico");
}

QString FavIconCache::iconPath(const QString &pageAddress)
{
    // The folder name is appended directly, so dataPath() has to end with a separator. mkdir()
    // makes one level only: the data folder itself must exist.
    const QString folder = dataPath() + QStringLiteral("FavIcons/");
    if (!QFileInfo::exists(folder))
        QDir(dataPath()).mkdir(QStringLiteral("FavIcons"));
    return folder + iconFileName(pageAddress);
}

QPixmap FavIconCache::renderSvgIcon(QSvgRenderer &renderer)
{
    QPixmap pixmap(128, 128);
    // A new pixmap holds undefined pixels; without the fill they would show around the drawing.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, 128, 128));
    return pixmap;
}

QPixmap FavIconCache::icon(const QString &pageAddress)
{
    const QString path = iconPath(pageAddress);
    const QFileInfo info(path);
    if (!info.exists()) {
        requestIcon(pageAddress);
        return {};
    }
    if (info.size() == 0)
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Bounds the memory used for a file that did not come from finishDownload(), which stores at
    // most maxIconBytes.
    const QByteArray bytes = file.read(maxIconBytes + 1);
    // SVG goes to the renderer below, which draws it at full icon size
    // rather than at its own (often 16 x 16) size.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // Detected from the content, since each file is named ".ico" whatever the service sent. An
    // unrecognised format is empty and still goes through both load attempts, then to the SVG
    // renderer.
    const QByteArray format = QImageReader::imageFormat(&buffer);
    QPixmap pixmap;
    if (!format.startsWith("svg") && (pixmap.loadFromData(bytes) || pixmap.loadFromData(bytes, "PNG")))
        return pixmap;
    QSvgRenderer renderer(bytes);
    if (renderer.isValid())
        return renderSvgIcon(renderer);
    return {};
}

void FavIconCache::requestIcon(const QString &pageAddress)
{
    m_stopped = false;
    if (serviceBase().isEmpty())
        return;
    if (!m_pending.contains(pageAddress)) {
        m_pending.append(pageAddress);
        downloadNext();
    }
}

void FavIconCache::downloadNext()
{
    if (!m_downloader) {
        m_downloader = new FileDownloader(this);
        // An icon is small: one that takes longer than this is not worth the
        // wait of the icons behind it.
        m_downloader->setDeadlineMs(qMin(FileDownloader::defaultDeadlineMs(), kIconDeadlineMs));
    }
    // The downloader drops a running download when a new one starts, so the next page waits until
    // finishDownload() clears the flag.
    if (m_downloading || m_pending.isEmpty())
        return;
    const QString pageAddress = m_pending.takeFirst();
    const QString address = serviceBase() + QStringLiteral("/favicon/?url=%1").arg(hostOf(pageAddress));

    m_downloading = true;
    // Deleting the context drops both connections at once.
    auto *context = new QObject;
    connect(m_downloader, &FileDownloader::downloaded, context,
            [this, pageAddress, context] { finishDownload(pageAddress, true, context); });
    connect(m_downloader, &FileDownloader::downloadError, context,
            [this, pageAddress, context] { finishDownload(pageAddress, false, context); });
    m_downloader->download(QUrl(address, QUrl::TolerantMode));
}

void FavIconCache::finishDownload(const QString &pageAddress, bool ok, QObject *context)
{
    const QByteArray bytes = ok ? m_downloader->data() : QByteArray();
    if (ok && bytes.size() > maxIconBytes)
        ok = false;
    if (ok) {
        // A good answer after stop() leaves no file behind, so the host counts as unknown and can
        // be asked for again.
        if (!m_stopped) {
            if (storeWhole(iconPath(pageAddress), bytes))
                emit iconDownloaded();
        }
    } else {
        // An empty file marks the host as failed, also after stop().
        storeWhole(iconPath(pageAddress), QByteArray());
    }
    // Cleared only after iconDownloaded(), so a receiver that calls icon() straight from the
    // signal can queue a page but not start a download in the middle of this one's end.
    m_downloading = false;
    context->deleteLater();
    // The delay lets the downloader's signal return and the old context be deleted before the
    // downloader is used again.
    if (!m_stopped)
        QTimer::singleShot(10, this, &FavIconCache::downloadNext);
}

FavIconCache *favIconCache()
{
    // Never deleted, so no destructor runs during the static teardown at program end.
    static FavIconCache *cache = new FavIconCache;
    return cache;
}

void stopFavIconDownloads()
{
    favIconCache()->stop();
}
