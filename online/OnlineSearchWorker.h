#pragma once

#include "app/SearchProviders.h"
#include "online/MediaData.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class CloudDrive;
class SearchService;

/// Runs search services on its own thread and hands their items to the GUI
/// thread one by one: provider() announces a service, resultReady() carries
/// each item (already moved to the application's main thread, its icon or a
/// pending picture loaded), finished() ends a run.
///
/// Meant to be moved to a QThread of its own; stops early when that thread's
/// interruption is requested. The services come from makers: the online
/// services from servicesMaker(), the adapter that lists a cloud folder from
/// cloudServiceMaker() (filled by the cloud drives' folder). Tests fill them too.
class OnlineSearchWorker : public QObject
{
    Q_OBJECT

public:
    /// The services of one search run (the caller owns and deletes them).
    using ServicesMaker = std::function<QList<SearchService *>(const OnlineSearchWorker &worker)>;
    /// The service that lists folderId of drive. The guard was taken on the
    /// drive's (the GUI) thread: the worker hands it on without reading it.
    using CloudServiceMaker = std::function<SearchService *(const QPointer<CloudDrive> &drive, const QString &folderId)>;

    OnlineSearchWorker(const QString &query, int safeSearch, int thumbnailWidth, int thumbnailHeight,
                       const SearchProviders *switches, const QString &imageType, const QString &folderId);
    /// A worker for one service alone (searchSelectedService()), which it
    /// takes over; the service was made on the caller's thread.
    explicit OnlineSearchWorker(SearchService *service);
    ~OnlineSearchWorker() override;

    static void setServicesMaker(ServicesMaker maker);
    static void setCloudServiceMaker(CloudServiceMaker maker);

    QString query() const { return m_query; }
    int safeSearch() const { return m_safeSearch; }
    int thumbnailWidth() const { return m_thumbnailWidth; }
    int thumbnailHeight() const { return m_thumbnailHeight; }
    /// A copy of the switches given to the constructor.
    const SearchProviders &switches() const { return m_switches; }
    QString imageType() const { return m_imageType; }
    QString folderId() const { return m_folderId; }

public slots:
    /// Runs every service of servicesMaker().
    void search();
    /// Lists the worker's folder id of drive through the cloud adapter; drive
    /// is guarded on the GUI thread, where its account may go meanwhile.
    void searchCloudDrive(const QPointer<CloudDrive> &drive);
    /// Runs the worker's own service with an empty query and delivers its
    /// items without announcing a provider (a podcast's episode listing).
    void searchSelectedService();
    /// Repeats provider's search with the image filter; while a run is under
    /// way the filter waits and that provider's delivery stops (also the item
    /// whose picture was loading). The re-run announces no provider: its
    /// section stays where it is. Of two filters for one provider that wait
    /// together, the later one runs.
    void applyFilter(const QString &provider, const QString &filter);

signals:
    void provider(const QString &provider, bool imageFilter);
    void resultReady(const QString &provider, MediaDataPtr item);
    void finished();

private:
    /// Searches with service and delivers its items; announces the
    /// provider first when `announce` is set.
    void run(SearchService *service, bool announce = true);
    void runPendingFilters();
    static bool interrupted();

    QString m_query;
    int m_safeSearch;
    int m_thumbnailWidth;
    int m_thumbnailHeight;
    SearchProviders m_switches;
    QString m_imageType;
    QString m_folderId;
    QMap<QString, QString> m_pendingFilters;
    bool m_running = false;
    SearchService *m_service = nullptr;
};
