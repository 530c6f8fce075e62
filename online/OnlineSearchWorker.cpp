#include "online/OnlineSearchWorker.h"

#include "online/SearchService.h"
#include "online/ThumbnailCache.h"

#include <QCoreApplication>
#include <QMutex>
#include <QThread>

#include <memory>
#include <vector>

namespace {

// Function-local, so that makers registered from static initialisers of
// other sources find them made.
struct Makers
{
    QMutex mutex;
    OnlineSearchWorker::ServicesMaker services;
    OnlineSearchWorker::CloudServiceMaker cloud;
};

Makers &makers()
{
    static Makers instance;
    return instance;
}

} // namespace

OnlineSearchWorker::OnlineSearchWorker(const QString &query, int safeSearch, int thumbnailWidth,
                                       int thumbnailHeight, const SearchProviders *switches,
                                       const QString &imageType, const QString &folderId)
    : m_query(query),
      m_safeSearch(safeSearch),
      m_thumbnailWidth(thumbnailWidth),
      m_thumbnailHeight(thumbnailHeight),
      m_switches(switches ? *switches : SearchProviders()),
      m_imageType(imageType),
      m_folderId(folderId)
{
    // The items cross to the GUI thread in queued signals.
    qRegisterMetaType<MediaDataPtr>("MediaDataPtr");
}

OnlineSearchWorker::OnlineSearchWorker(SearchService *service)
    : OnlineSearchWorker(QString(), 0, 0, 0, nullptr, QString(), QString())
{
    m_service = service;
}

OnlineSearchWorker::~OnlineSearchWorker()
{
    // Normally handed back to its thread's event loop at the end of the run.
    delete m_service;
}

void OnlineSearchWorker::searchSelectedService()
{
    if (m_service && !interrupted()) {
        // The service lives in the caller's thread; its blocking requests
        // run here, each with a network manager of its own.
        m_running = true;
        run(m_service, false);
        m_running = false;
    }
    emit finished();
    if (m_service) {
        SearchService *service = m_service;
        m_service = nullptr;
        // Deleted by its own (the caller's) thread.
        service->deleteLater();
    }
}

void OnlineSearchWorker::setServicesMaker(ServicesMaker maker)
{
    QMutexLocker lock(&makers().mutex);
    makers().services = std::move(maker);
}

void OnlineSearchWorker::setCloudServiceMaker(CloudServiceMaker maker)
{
    QMutexLocker lock(&makers().mutex);
    makers().cloud = std::move(maker);
}

bool OnlineSearchWorker::interrupted()
{
    return QThread::currentThread()->isInterruptionRequested();
}

void OnlineSearchWorker::search()
{
    ServicesMaker maker;
    {
        QMutexLocker lock(&makers().mutex);
        maker = makers().services;
    }
    m_running = true;
    const QList<SearchService *> services = maker ? maker(*this) : QList<SearchService *>();
    std::vector<std::unique_ptr<SearchService>> owned;
    for (SearchService *service : services)
        owned.emplace_back(service);
    // Every section appears, in the run's order, before the first search.
    if (!interrupted()) {
        for (SearchService *service : services)
            emit provider(service->name(), service->hasImageFilter());
    }
    for (SearchService *service : services) {
        if (interrupted())
            break;
        run(service, false);
    }
    owned.clear();
    m_running = false;
    runPendingFilters();
    emit finished();
}

void OnlineSearchWorker::searchCloudDrive(const QPointer<CloudDrive> &drive)
{
    CloudServiceMaker maker;
    {
        QMutexLocker lock(&makers().mutex);
        maker = makers().cloud;
    }
    std::unique_ptr<SearchService> service(maker && !drive.isNull() ? maker(drive, m_folderId) : nullptr);
    m_running = true;
    if (service && !interrupted())
        run(service.get());
    m_running = false;
    emit finished();
}

void OnlineSearchWorker::applyFilter(const QString &provider, const QString &filter)
{
    m_pendingFilters.insert(provider, filter);
    if (m_running)
        return;
    runPendingFilters();
    emit finished();
}

void OnlineSearchWorker::runPendingFilters()
{
    while (!m_pendingFilters.isEmpty() && !interrupted()) {
        const QString provider = m_pendingFilters.firstKey();
        const QString filter = m_pendingFilters.take(provider);
        ServicesMaker maker;
        {
            QMutexLocker lock(&makers().mutex);
            maker = makers().services;
        }
        const QList<SearchService *> services = maker ? maker(*this) : QList<SearchService *>();
        for (SearchService *service : services) {
            std::unique_ptr<SearchService> owned(service);
            if (service->name() != provider || interrupted())
                continue;
            service->setImageFilter(filter);
            m_running = true;
            // Not announced again: the file browser emptied the section when
            // the filter was chosen, and it stays in its tab.
            run(service, false);
            m_running = false;
        }
    }
}

void OnlineSearchWorker::run(SearchService *service, bool announce)
{
    const QString name = service->name();
    if (announce)
        emit provider(name, service->hasImageFilter());
    const QList<MediaDataPtr> items = service->search(m_query);
    ThumbnailCache cache;
    QThread *main = QCoreApplication::instance() ? QCoreApplication::instance()->thread() : nullptr;
    for (const MediaDataPtr &item : items) {
        if (interrupted() || m_pendingFilters.contains(name))
            break;
        if (!item)
            continue;
        const QUrl thumbnail = item->thumbnailUrl();
        const QImage cached = thumbnail.isEmpty() ? QImage() : cache.getImage(thumbnail.toString(), QString());
        if (!cached.isNull())
            item->setPendingImage(cached);
        else
            item->loadIcon();
        // Looked for here: the views do not ask for it again.
        item->setPictureTried();
        // A filter chosen during the download emptied the section; this item
        // belongs to the old filter.
        if (interrupted() || m_pendingFilters.contains(name))
            break;
        if (main && item->thread() != main)
            item->moveToThread(main);
        emit resultReady(name, item);
    }
}
