#pragma once

#include <QObject>
#include <QPixmap>
#include <QString>
#include <QStringList>

class FileDownloader;
class QSvgRenderer;

/// The small icons of web sites shown beside bookmarks.
///
/// icon() answers from the folder "FavIcons" in the data folder, one file per
/// host ("www_example_org.ico" holding the lookup service's answer bytes as
/// they came). A host without a file is queued for a download from the
/// favicon lookup service ("<base>/favicon/?url=<host>"), one download at a
/// time; each stored icon is announced with iconDownloaded(), after which the
/// callers ask again. An empty file marks a host whose lookup failed: it is
/// never asked again. Files never expire.
///
/// The one process-wide instance is favIconCache(). GUI thread only.
class FavIconCache : public QObject
{
    Q_OBJECT

public:
    explicit FavIconCache(QObject *parent = nullptr);
    ~FavIconCache() override;

    /// The site icon of pageAddress when known (else a null pixmap); never
    /// blocks on the network.
    QPixmap icon(const QString &pageAddress);

    /// Lets the running download end without storing a successful answer
    /// and starts no further one until the next icon() of an unknown host.
    void stop() { m_stopped = true; }
    bool isStopped() const { return m_stopped; }
    /// Addresses waiting for their download, oldest first.
    QStringList pending() const { return m_pending; }

    /// "www_example_org.ico" for "https://www.example.org/page".
    static QString iconFileName(const QString &pageAddress);
    /// The icon file's full path; makes the folder "FavIcons" when missing.
    static QString iconPath(const QString &pageAddress);
    /// The lookup service's base address (scheme and host): the entry
    /// "baseUrl" of the group [FavIcons] of installation.ini beside the
    /// program, unless set for this run. Empty: no lookups at all.
    static QString serviceBase();
    /// Replaces the base address for this run; empty goes back to the installation's.
    static void setServiceBase(const QString &base);

    /// The largest answer stored as an icon, bytes; a bigger one counts as a failure.
    static constexpr int maxIconBytes = 1024 * 1024;

signals:
    /// A new icon file was stored (it does not say for which page).
    void iconDownloaded();

private:
    static QPixmap renderSvgIcon(QSvgRenderer &renderer);
    void requestIcon(const QString &pageAddress);
    void downloadNext();
    void finishDownload(const QString &pageAddress, bool ok, QObject *context);

    QStringList m_pending;
    FileDownloader *m_downloader = nullptr;
    bool m_downloading = false;
    bool m_stopped = false;
};

/// The process-wide favicon cache, made on first use without a parent.
FavIconCache *favIconCache();

/// Stops the queue of the process-wide cache (the bookmark browser calls it
/// when it goes).
void stopFavIconDownloads();
