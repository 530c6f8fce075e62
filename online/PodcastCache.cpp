/*
 * Keeps the answers to podcast searches, episode searches and episode listings together with the
 * time they were given, and serves them again until they reach the age limit. The first call of
 * instance() creates the cache and loads podcast_cache.config; the save functions write back the
 * entries that can still be served. Two mutexes share the work: the creation mutex guards the
 * pointer to the process-wide object, s_mutex the tables and the modified flag. Search threads and
 * the GUI thread can therefore use the same cache.
 */
#include "online/PodcastCache.h"

#include "app/ConfigFile.h"
#include "app/DataPaths.h"
#include "online/AudioData.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QMutexLocker>
#include <QRecursiveMutex>
#include <QPointer>
#include <QThread>

// Not recursive: a method that holds it must not call another one that locks it. servable() and
// now() take no lock and may be called under it.
QMutex PodcastCache::s_mutex;

namespace {

// Recursive: the file is loaded while the creating thread holds the mutex,
// and the loader asks for the existing instance.
QRecursiveMutex &creationMutex()
{
    static QRecursiveMutex mutex;
    return mutex;
}

// Returns a reference, so callers can also replace the pointer. Hold creationMutex() for as long
// as the reference is used.
PodcastCache *&instancePointer()
{
    static PodcastCache *cache = nullptr;
    return cache;
}

// Title, audio address and picture address are all that is stored of an episode; anything else an
// item holds is lost on saving.
QJsonArray episodesToJson(const QList<MediaDataPtr> &episodes)
{
    QJsonArray array;
    for (const MediaDataPtr &episode : episodes) {
        QJsonObject json;
        json.insert(QStringLiteral("title"), episode->title());
        json.insert(QStringLiteral("audioUrl"), episode->contentUrl().toString(QUrl::FullyEncoded));
        json.insert(QStringLiteral("thumbnailUrl"),
                    episode->thumbnailUrl().toString(QUrl::FullyEncoded));
        array.append(json);
    }
    return array;
}

// Tolerates incomplete JSON: an unreadable time becomes an invalid one, which servable() refuses,
// and a missing episode list becomes an empty one.
std::shared_ptr<EpisodeCacheEntry> episodeEntryFromJson(const QJsonObject &json)
{
    auto entry = std::make_shared<EpisodeCacheEntry>();
    entry->timestamp = QDateTime::fromString(json.value(QStringLiteral("timestamp")).toString(),
                                             Qt::ISODate);
    const QJsonArray episodes = json.value(QStringLiteral("episodes")).toArray();
    for (const QJsonValue &value : episodes) {
        const QJsonObject episode = value.toObject();
        entry->episodes.append(std::make_shared<AudioData>(
            QUrl(episode.value(QStringLiteral("audioUrl")).toString(), QUrl::TolerantMode),
            QUrl(episode.value(QStringLiteral("thumbnailUrl")).toString(), QUrl::TolerantMode),
            episode.value(QStringLiteral("title")).toString()));
    }
    return entry;
}

// ISO text holds whole seconds: 10:00:00.900 is saved as 10:00:00, so rounding cannot put a saved
// time ahead of the real one.
QString timestampText(const QDateTime &timestamp)
{
    return timestamp.toString(Qt::ISODate);
}

} // namespace

// Counts full hours, dropping the rest: 7199 seconds give 119 minutes and then 1 hour. An invalid
// time gives 0, the same as a brand-new one, so callers that care must test validity themselves,
// as servable() does.
qint64 hoursSince(const QDateTime &time, const QDateTime &now)
{
    const qint64 seconds = time.isValid() ? time.secsTo(now) : 0;
    return seconds / 60 / 60;
}

PodcastCache::PodcastCache(QObject *parent)
    : QObject(parent)
{
}

PodcastCache::~PodcastCache()
{
    // The application object deletes the process-wide cache at exit.
    QMutexLocker lock(&creationMutex());
    // Not so when destroyInstance() deletes the cache, since it empties the pointer first; a
    // successor made in the meantime must stay registered.
    if (instancePointer() == this)
        instancePointer() = nullptr;
}

// The mutex is held until the file is loaded, so a second thread that asks meanwhile waits and
// does not see a half-filled cache. Later calls return the existing object without reading the
// file.
PodcastCache *PodcastCache::instance()
{
    QMutexLocker lock(&creationMutex());
    // A reference to the shared pointer: the assignments below register the new object at once,
    // which loadPodcastCache() relies on to find it.
    PodcastCache *&cache = instancePointer();
    if (cache)
        return cache;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        cache = new PodcastCache(app);
    } else {
        // Made on a search thread: the object moves to the GUI thread at once,
        // and the parent is set there, since a parent may only be given to an
        // object on the parent's own thread. No thread waits for the GUI
        // thread, so a GUI thread that waits for a search thread cannot lock up.
        cache = new PodcastCache();
        // Has to be called here, on the thread that made the object, and while it has no parent.
        cache->moveToThread(app->thread());
        // The cache may be destroyed before the queued call runs; the guard is then null.
        QPointer<PodcastCache> guard(cache);
        QMetaObject::invokeMethod(
            app,
            [guard] {
                if (guard && !guard->parent())
                    guard->setParent(QCoreApplication::instance());
            },
            Qt::QueuedConnection);
    }
    loadPodcastCache();
    return cache;
}

PodcastCache *PodcastCache::existingInstance()
{
    QMutexLocker lock(&creationMutex());
    return instancePointer();
}

// Saves nothing, so unsaved entries are lost unless written before. The pointer is emptied under
// the mutex and the object deleted after its release; a call of instance() from then on makes a
// new cache and loads the file again.
void PodcastCache::destroyInstance()
{
    PodcastCache *cache = nullptr;
    {
        QMutexLocker lock(&creationMutex());
        std::swap(cache, instancePointer());
    }
    delete cache;
}

// A valid m_fixedNow replaces the clock for all age checks.
QDateTime PodcastCache::now() const
{
    return m_fixedNow.isValid() ? m_fixedNow : QDateTime::currentDateTime();
}

bool PodcastCache::servable(const QDateTime &timestamp) const
{
    // An entry whose time is unreadable, or lies ahead (the clock was set
    // back), has no age that can be trusted: it is not served, and the next
    // search asks the service again.
    const QDateTime current = now();
    if (!timestamp.isValid() || timestamp > current)
        return false;
    // The age is in full hours, so an entry is served up to the last second before validHours is
    // reached and refused from that moment on.
    return hoursSince(timestamp, current) < validHours;
}

// The query must match exactly. An empty list can mean no entry, an entry that is too old or one
// without podcasts; the caller cannot tell which. The podcasts are shared, not copied.
QList<PodcastPtr> PodcastCache::podcastSearch(const QString &query) const
{
    QMutexLocker lock(&s_mutex);
    const auto entry = m_podcastSearches.value(query);
    if (!entry || !servable(entry->timestamp))
        return {};
    return entry->podcasts;
}

QList<MediaDataPtr> PodcastCache::freshEpisodes(const EpisodeTable &table, const QString &key) const
{
    QMutexLocker lock(&s_mutex);
    const auto entry = table.value(key);
    if (!entry || !servable(entry->timestamp))
        return {};
    // Whoever receives an item changes it (icon, thread), so every answer gets
    // items of its own.
    QList<MediaDataPtr> episodes;
    episodes.reserve(entry->episodes.size());
    for (const MediaDataPtr &episode : entry->episodes)
        episodes.append(std::make_shared<AudioData>(episode->contentUrl(), episode->thumbnailUrl(),
                                                    episode->title()));
    return episodes;
}

// Takes no lock here, because freshEpisodes() locks s_mutex itself and a second lock on the same
// thread would block forever.
QList<MediaDataPtr> PodcastCache::episodeSearch(const QString &query) const
{
    return freshEpisodes(m_episodeSearches, query);
}

QList<MediaDataPtr> PodcastCache::podcastEpisodes(const QString &podcastId) const
{
    return freshEpisodes(m_episodesByPodcast, podcastId);
}

// Replaces an earlier entry for the same query. The entry is kept, not copied, so the caller must
// not change it afterwards, and it must not be null, as write() reads it unchecked.
void PodcastCache::setPodcastSearch(const QString &query,
                                    const std::shared_ptr<PodcastCacheEntry> &entry)
{
    QMutexLocker lock(&s_mutex);
    m_podcastSearches.insert(query, entry);
    m_modified = true;
}

void PodcastCache::setEpisodeSearch(const QString &query,
                                    const std::shared_ptr<EpisodeCacheEntry> &entry)
{
    QMutexLocker lock(&s_mutex);
    m_episodeSearches.insert(query, entry);
    m_modified = true;
}

void PodcastCache::setPodcastEpisodes(const QString &podcastId,
                                      const std::shared_ptr<EpisodeCacheEntry> &entry)
{
    QMutexLocker lock(&s_mutex);
    m_episodesByPodcast.insert(podcastId, entry);
    m_modified = true;
}

// Set by the three setters but not by read(), so loading the file alone gives no reason to save.
bool PodcastCache::isModified() const
{
    QMutexLocker lock(&s_mutex);
    return m_modified;
}

// Leaves out entries that can no longer be served, so the file sheds them on each save while the
// tables in memory keep them. The lock is held throughout, also while the lambda below runs.
void PodcastCache::write(QJsonObject &json) const
{
    QMutexLocker lock(&s_mutex);
    QJsonArray podcastSearches;
    for (auto it = m_podcastSearches.cbegin(); it != m_podcastSearches.cend(); ++it) {
        if (!servable(it.value()->timestamp))
            continue;
        QJsonArray podcasts;
        for (const PodcastPtr &podcast : it.value()->podcasts) {
            QJsonObject p;
            p.insert(QStringLiteral("id"), podcast->id);
            p.insert(QStringLiteral("title"), podcast->title);
            podcasts.append(p);
        }
        QJsonObject entry;
        entry.insert(QStringLiteral("query"), it.key());
        entry.insert(QStringLiteral("timestamp"), timestampText(it.value()->timestamp));
        entry.insert(QStringLiteral("podcasts"), podcasts);
        podcastSearches.append(entry);
    }
    // Both episode tables have the same form and differ in the name of their key: query or
    // podcastId.
    auto episodeTable = [this](const EpisodeTable &table, const QString &keyName) {
        QJsonArray array;
        for (auto it = table.cbegin(); it != table.cend(); ++it) {
            if (!servable(it.value()->timestamp))
                continue;
            QJsonObject entry;
            entry.insert(keyName, it.key());
            entry.insert(QStringLiteral("timestamp"), timestampText(it.value()->timestamp));
            entry.insert(QStringLiteral("episodes"), episodesToJson(it.value()->episodes));
            array.append(entry);
        }
        return array;
    };
    json.insert(QStringLiteral("podcastSearch"), podcastSearches);
    json.insert(QStringLiteral("episodeSearch"),
                episodeTable(m_episodeSearches, QStringLiteral("query")));
    json.insert(QStringLiteral("podcastEpisodes"),
                episodeTable(m_episodesByPodcast, QStringLiteral("podcastId")));
}

// Replaces the whole contents; a missing section leaves its table empty. Ages are not checked here
// but at each lookup. If a query occurs twice, the later entry wins.
void PodcastCache::read(const QJsonObject &json)
{
    QMutexLocker lock(&s_mutex);
    m_podcastSearches.clear();
    m_episodeSearches.clear();
    m_episodesByPodcast.clear();
    const QJsonArray podcastSearches = json.value(QStringLiteral("podcastSearch")).toArray();
    for (const QJsonValue &value : podcastSearches) {
        const QJsonObject entryJson = value.toObject();
        auto entry = std::make_shared<PodcastCacheEntry>();
        entry->timestamp = QDateTime::fromString(
            entryJson.value(QStringLiteral("timestamp")).toString(), Qt::ISODate);
        const QJsonArray podcasts = entryJson.value(QStringLiteral("podcasts")).toArray();
        for (const QJsonValue &p : podcasts) {
            auto podcast = std::make_shared<Podcast>();
            podcast->id = p.toObject().value(QStringLiteral("id")).toString();
            podcast->title = p.toObject().value(QStringLiteral("title")).toString();
            entry->podcasts.append(podcast);
        }
        m_podcastSearches.insert(entryJson.value(QStringLiteral("query")).toString(), entry);
    }
    const QJsonArray episodeSearches = json.value(QStringLiteral("episodeSearch")).toArray();
    for (const QJsonValue &value : episodeSearches) {
        const QJsonObject entryJson = value.toObject();
        m_episodeSearches.insert(entryJson.value(QStringLiteral("query")).toString(),
                                 episodeEntryFromJson(entryJson));
    }
    const QJsonArray podcastEpisodes = json.value(QStringLiteral("podcastEpisodes")).toArray();
    for (const QJsonValue &value : podcastEpisodes) {
        const QJsonObject entryJson = value.toObject();
        m_episodesByPodcast.insert(entryJson.value(QStringLiteral("podcastId")).toString(),
                                   episodeEntryFromJson(entryJson));
    }
}

// Fills an existing cache and does not create one. If the file cannot be read, the cache keeps
// what it holds.
void loadPodcastCache(const QString &folder)
{
    PodcastCache *cache = PodcastCache::existingInstance();
    if (!cache)
        return;
    const QString path = QDir(folder).filePath(QStringLiteral("podcast_cache.config"));
    ConfigFile::ReadResult result;
    const QJsonObject json = ConfigFile::readObject(path, &result);
    if (result == ConfigFile::ReadResult::Read)
        cache->read(json);
}

void loadPodcastCache()
{
    loadPodcastCache(dataPath());
}

// Returns false when there is no cache to save, otherwise the outcome of writing the file.
bool savePodcastCache(const QString &folder)
{
    PodcastCache *cache = PodcastCache::existingInstance();
    if (!cache)
        return false;
    QJsonObject json;
    cache->write(json);
    return ConfigFile::writeObject(QDir(folder).filePath(QStringLiteral("podcast_cache.config")), json);
}

bool savePodcastCache()
{
    return savePodcastCache(dataPath());
}

// When all answers came from the cache, nothing was set and the file is left alone. The outcome of
// the save is not reported.
void savePodcastCacheIfModified()
{
    PodcastCache *cache = PodcastCache::existingInstance();
    if (cache && cache->isModified())
        savePodcastCache();
}
