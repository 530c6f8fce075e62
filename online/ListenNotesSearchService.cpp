/*
 * Searches a podcast web service for podcasts or episodes, page by page, with a cache in front.
 * searchPodcasts() and listEpisodes() announce what they find by signals and end with finished();
 * doSearch() returns episodes as a list, found by text or by podcast id. Requests go through
 * fetch(), which blocks the calling thread and leaves the HTTP status in m_lastHttpStatus for
 * logStatus() to read. The loops look for a stop request before and after each fetch, and a search
 * seen to be stopped is not cached.
 */
#include "online/ListenNotesSearchService.h"

#include "online/AudioData.h"
#include "online/HttpRequest.h"
#include "online/PodcastCache.h"
#include "online/SearchEndpoints.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>
#include <QThread>

#include <exception>
#include <memory>

Q_LOGGING_CATEGORY(lcPodcasts, "kelpalumo.online.podcasts")

namespace {

// Guards overrideSettings, which setSettings() writes and settings() reads, possibly on different
// threads.
QMutex settingsMutex;
PodcastServiceSettings overrideSettings;

bool interrupted()
{
    return QThread::currentThread()->isInterruptionRequested();
}

// An empty body or one that is not a JSON object gives an empty object. Lookups in it yield an
// empty array or 0, which the paging loops take as the end, so failed requests need no branch of
// their own.
QJsonObject topObject(const QByteArray &body)
{
    return QJsonDocument::fromJson(body).object();
}

} // namespace

// The settings are copied once, so a later setSettings() affects new objects and cannot change
// address or key halfway through a search.
ListenNotesSearchService::ListenNotesSearchService(const QString &query, bool byPodcastId)
    : m_settings(settings())
    , m_query(query)
    , m_byPodcastId(byPodcastId)
{
}

ListenNotesSearchService::~ListenNotesSearchService() = default;

PodcastServiceSettings ListenNotesSearchService::settings()
{
    {
        // The inner scope releases the lock before the settings are looked up elsewhere; the
        // returned copy is made while it is still held.
        QMutexLocker lock(&settingsMutex);
        if (!overrideSettings.baseUrl.isEmpty())
            return overrideSettings;
    }
    return settingsFrom(SearchEndpoints::current(),
                        QCoreApplication::applicationDirPath() + QStringLiteral("/installation.ini"));
}

PodcastServiceSettings ListenNotesSearchService::settingsFrom(const SearchEndpoints &endpoints,
                                                              const QString &installationFile)
{
    PodcastServiceSettings result;
    // Address and key are taken from the same source as a pair, so a key is not sent to an address
    // configured elsewhere.
    if (SearchEndpoints::isConfigured(endpoints.podcastsUrl)) {
        result.baseUrl = endpoints.podcastsUrl;
        result.apiKey = endpoints.podcastsKey;
    } else {
        // Installations configured before the search services had one file.
        QSettings installation(installationFile, QSettings::IniFormat);
        const QString address = installation.value(QStringLiteral("ListenNotes/baseUrl")).toString().trimmed();
        // An address that is not http or https with a host is ignored, and the key beside it is
        // then not read.
        if (HttpRequest::isFetchable(QUrl(address, QUrl::StrictMode))) {
            result.baseUrl = address;
            result.apiKey = installation.value(QStringLiteral("ListenNotes/apiKey")).toString().trimmed();
        }
    }
    // Unconfigured, the placeholder address never resolves: nothing is sent anywhere.
    if (result.baseUrl.isEmpty())
        result.baseUrl = QStringLiteral("https://listen-api.invalid/api/v2/");
    // Request paths are appended as plain text: without the slash, "api/v2" and "search" would
    // join to "api/v2search".
    if (!result.baseUrl.endsWith(QLatin1Char('/')))
        result.baseUrl += QLatin1Char('/');
    return result;
}

bool ListenNotesSearchService::isConfigured()
{
    // Judges the settings in force now, an override included, not those an existing object has
    // copied.
    return SearchEndpoints::isConfigured(settings().baseUrl);
}

void ListenNotesSearchService::setSettings(const PodcastServiceSettings &settings)
{
    QMutexLocker lock(&settingsMutex);
    overrideSettings = settings;
    // An empty address must stay empty: it means there is no override, while a lone "/" would
    // count as one in settings().
    if (!overrideSettings.baseUrl.isEmpty() && !overrideSettings.baseUrl.endsWith(QLatin1Char('/')))
        overrideSettings.baseUrl += QLatin1Char('/');
}

QString ListenNotesSearchService::name() const
{
    return QStringLiteral("Podcasts");
}

QByteArray ListenNotesSearchService::fetch(const QUrl &url)
{
    QMap<QString, QString> headers;
    // The key is a secret: it never travels in clear text.
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0) {
        if (!m_settings.apiKey.isEmpty())
            headers.insert(QStringLiteral("X-ListenAPI-Key"), m_settings.apiKey);
    } else if (!m_settings.apiKey.isEmpty() && !m_keyWithheldLogged) {
        // Set once per object, so a search of many pages logs this a single time.
        m_keyWithheldLogged = true;
        qCInfo(lcPodcasts) << "podcast search: the service is not reached over https, its key is not sent";
    }
    // getSync() sets the status to 0 before it starts, so the status of an earlier request does
    // not linger after a failure.
    return HttpRequest::getSync(url, headers, &m_lastHttpStatus);
}

QString ListenNotesSearchService::statusMessage(int status)
{
    switch (status) {
    case 200:
        return {};
    case 401:
        return QStringLiteral("podcast search 401: wrong api key or your account is suspended");
    case 404:
        return QStringLiteral("podcast search 404: endpoint not exist, or podcast / episode not exist");
    case 429:
        return QStringLiteral("podcast search 429: you are using FREE plan and you exceed the quota limit");
    case 500:
        return QStringLiteral("podcast search 500: something wrong on our end");
    // Also covers 0, the status left when a request was refused, timed out or was stopped.
    default:
        return QStringLiteral("podcast search: unknown http code ") + QString::number(status);
    }
}

// Only logs. The callers go on with the body whatever the status, and a body without results ends
// their loops.
void ListenNotesSearchService::logStatus() const
{
    const QString message = statusMessage(m_lastHttpStatus);
    if (!message.isEmpty())
        qCInfo(lcPodcasts).noquote() << message;
}

QByteArray ListenNotesSearchService::searchRequest(const QByteArray &encodedQuery, int offset, int type)
{
    // The query must arrive percent-encoded, since it is pasted in as it is. With type 1, offset
    // 10 and no filter, "a&b" gives "search?q=a%26b&offset=10&type=podcast".
    QString address = m_settings.baseUrl + QStringLiteral("search?q=") + QString::fromLatin1(encodedQuery)
                      + QStringLiteral("&offset=") + QString::number(offset);
    if (m_searchFilter != 0)
        address += QStringLiteral("&safe_mode=1");
    if (type == 1)
        address += QStringLiteral("&type=podcast");
    const QByteArray body = fetch(QUrl(address, QUrl::TolerantMode));
    logStatus();
    return body;
}

void ListenNotesSearchService::searchPodcasts()
{
    PodcastCache *cache = PodcastCache::instance();
    const QList<PodcastPtr> cached = cache->podcastSearch(m_query);
    // An empty list counts as a miss, so a query that found nothing is sent again next time.
    if (!cached.isEmpty()) {
        for (const PodcastPtr &podcast : cached)
            emit podcastFound(podcast);
        emit finished();
        return;
    }

    // Every character that could end the parameter is encoded.
    const QByteArray encoded = QUrl::toPercentEncoding(m_query);
    auto entry = std::make_shared<PodcastCacheEntry>();
    int count = 0;
    int offset = 0;
    // The limit is checked before a page is requested and nothing is trimmed: with a limit of 50
    // and pages of 20, the loop ends at 60.
    while (count < maxResults() && !interrupted()) {
        const QByteArray body = searchRequest(encoded, offset, 1);
        // The request may have been cut short by the stop, so its page is dropped unread.
        if (interrupted())
            break;
        const QJsonObject top = topObject(body);
        const QList<PodcastPtr> page = parsePodcasts(top.value(QStringLiteral("results")).toArray());
        for (const PodcastPtr &podcast : page)
            emit podcastFound(podcast);
        entry->podcasts += page;
        count += page.size();
        // A page without results ends the search, whatever the totals say.
        if (page.isEmpty())
            break;
        // A missing total reads as 0 and ends the search after this page.
        if (count >= top.value(QStringLiteral("total")).toInt())
            break;
        // A missing offset reads as 0, and going on with it would fetch the first page again.
        offset = top.value(QStringLiteral("next_offset")).toInt();
        if (offset == 0)
            break;
    }
    // After a stop the list may be partial; cached, it would pass for the full answer later.
    if (!interrupted() && !entry->podcasts.isEmpty()) {
        entry->timestamp = QDateTime::currentDateTime();
        cache->setPodcastSearch(m_query, entry);
    }
    emit finished();
}

void ListenNotesSearchService::listEpisodes()
{
    // Without a target thread the items go to the application object's thread.
    QThread *target = m_targetThread ? m_targetThread : QCoreApplication::instance()->thread();
    const QList<MediaDataPtr> items = search(m_query);
    for (const MediaDataPtr &item : items) {
        if (interrupted())
            break;
        // Moved before it is announced, so that receivers meet an item that already lives in the
        // target thread.
        item->moveToThread(target);
        emit episodeFound(item);
    }
    emit finished();
}

QList<MediaDataPtr> ListenNotesSearchService::doSearch(const QString &text)
{
    // In podcast mode m_query holds the podcast's id, and text is ignored.
    return m_byPodcastId ? fetchPodcastEpisodes(m_query) : searchEpisodes(text);
}

QList<MediaDataPtr> ListenNotesSearchService::searchEpisodes(const QString &text)
{
    PodcastCache *cache = PodcastCache::instance();
    QList<MediaDataPtr> result = cache->episodeSearch(text);
    if (!result.isEmpty())
        return result;

    const QByteArray encoded = QUrl::toPercentEncoding(text);
    int offset = 0;
    // Records that the loop was cut short. A stop request arriving after the last page leaves it
    // false, so a complete result is still cached; a partial one is returned but not stored.
    bool stopped = false;
    while (result.size() < maxResults()) {
        if (interrupted()) {
            stopped = true;
            break;
        }
        const QByteArray body = searchRequest(encoded, offset, 0);
        if (interrupted()) {
            stopped = true;
            break;
        }
        const QJsonObject top = topObject(body);
        const QList<MediaDataPtr> page = parseEpisodes(top.value(QStringLiteral("results")).toArray());
        if (page.isEmpty())
            break;
        result += page;
        // With a total of 23 and pages of 10, the sizes 10, 20 and 23 are compared, and the third
        // page ends the loop without another request.
        if (result.size() >= top.value(QStringLiteral("total")).toInt())
            break;
        offset = top.value(QStringLiteral("next_offset")).toInt();
        if (offset == 0)
            break;
    }
    if (!stopped && !result.isEmpty()) {
        auto entry = std::make_shared<EpisodeCacheEntry>();
        entry->timestamp = QDateTime::currentDateTime();
        entry->episodes = result;
        cache->setEpisodeSearch(text, entry);
    }
    return result;
}

QList<MediaDataPtr> ListenNotesSearchService::fetchPodcastEpisodes(const QString &podcastId)
{
    PodcastCache *cache = PodcastCache::instance();
    QList<MediaDataPtr> result = cache->podcastEpisodes(podcastId);
    if (!result.isEmpty())
        return result;

    // One path segment: a "/", "?" or "#" in the id cannot change the path
    // or add parameters.
    const QString segment = QString::fromLatin1(QUrl::toPercentEncoding(podcastId));
    // This endpoint pages by publication date, not by offset; 0 stands for the first page, which
    // is asked for without the parameter.
    qint64 nextPubDate = 0;
    bool stopped = false;
    while (result.size() < maxResults()) {
        if (interrupted()) {
            stopped = true;
            break;
        }
        // The id "a/b" gives "podcasts/a%2Fb".
        QString address = m_settings.baseUrl + QStringLiteral("podcasts/") + segment;
        if (nextPubDate != 0)
            address += QStringLiteral("?next_episode_pub_date=") + QString::number(nextPubDate);
        const QByteArray body = fetch(QUrl(address, QUrl::StrictMode));
        logStatus();
        if (interrupted()) {
            stopped = true;
            break;
        }
        const QJsonObject top = topObject(body);
        const QList<MediaDataPtr> page = parseEpisodes(top.value(QStringLiteral("episodes")).toArray());
        if (page.isEmpty())
            break;
        result += page;
        if (result.size() >= top.value(QStringLiteral("total_episodes")).toInt())
            break;
        // Read as 64 bits: a time such as 1700000000000 does not fit an int, so toInt() would
        // return 0 and end the listing after one page.
        nextPubDate = top.value(QStringLiteral("next_episode_pub_date")).toVariant().toLongLong();
        if (nextPubDate == 0)
            break;
    }
    if (!stopped && !result.isEmpty()) {
        auto entry = std::make_shared<EpisodeCacheEntry>();
        entry->timestamp = QDateTime::currentDateTime();
        entry->episodes = result;
        cache->setPodcastEpisodes(podcastId, entry);
    }
    return result;
}

QList<PodcastPtr> ListenNotesSearchService::parsePodcasts(const QJsonArray &array)
{
    QList<PodcastPtr> result;
    for (const QJsonValue &value : array) {
        try {
            // An element that is not an object still yields an entry, with empty id and title, so
            // it counts towards the totals the caller compares.
            const QJsonObject object = value.toObject();
            auto podcast = std::make_shared<Podcast>();
            podcast->id = object.value(QStringLiteral("id")).toString();
            podcast->title = object.value(QStringLiteral("title_original")).toString();
            result << podcast;
        } catch (const std::exception &) {
            continue;
        }
    }
    return result;
}

QList<MediaDataPtr> ListenNotesSearchService::parseEpisodes(const QJsonArray &array)
{
    QList<MediaDataPtr> result;
    for (const QJsonValue &value : array) {
        try {
            const QJsonObject object = value.toObject();
            // Both names occur because search results and a podcast's episode list share this
            // parser. A "title" that is present wins, even when it is empty.
            const QString title = object.contains(QStringLiteral("title"))
                                      ? object.value(QStringLiteral("title")).toString()
                                      : object.value(QStringLiteral("title_original")).toString();
            const QUrl audio(object.value(QStringLiteral("audio")).toString(), QUrl::TolerantMode);
            const QUrl thumbnail(object.value(QStringLiteral("thumbnail")).toString(), QUrl::TolerantMode);
            result << std::make_shared<AudioData>(audio, thumbnail, title);
        } catch (const std::exception &) {
            continue;
        }
    }
    return result;
}
