#pragma once

#include "online/MediaData.h"
#include "online/Podcast.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>

#include <memory>

/// One cached podcast search.
struct PodcastCacheEntry
{
    QDateTime timestamp; ///< local time the entry was stored; invalid in a new entry
    QList<PodcastPtr> podcasts;
};

/// One cached episode search or episode list of a podcast.
struct EpisodeCacheEntry
{
    QDateTime timestamp;
    QList<MediaDataPtr> episodes; ///< AudioData items, in service order
};

/// Whole hours from time to now, truncated toward zero (negative for a time in
/// the future); 0 for an invalid time.
qint64 hoursSince(const QDateTime &time, const QDateTime &now = QDateTime::currentDateTime());

/// Remembers podcast searches, episode searches and the episodes of podcasts
/// for 12 hours, also across runs (podcast_cache.config, see the functions below).
/// An entry without a readable timestamp, or with one in the future, counts
/// as expired.
///
/// Threads: the search threads look up and store concurrently; all six
/// operations and read/write hold one class-wide mutex. The one process-wide
/// instance comes from instance(), which may be called from any thread: the
/// cache always lives on the GUI thread with the application object as its
/// parent (set on the GUI thread), and its file is read once.
class PodcastCache : public QObject
{
public:
    explicit PodcastCache(QObject *parent = nullptr);
    ~PodcastCache() override;

    /// Entries are served while younger than this many hours.
    static constexpr qint64 validHours = 12;

    /// The process-wide cache, made (and filled from its file) on first use.
    static PodcastCache *instance();
    /// The process-wide cache if it has been made, else null; never makes it.
    static PodcastCache *existingInstance();
    /// Deletes the process-wide cache (exit, tests); the next instance() makes
    /// a new one.
    static void destroyInstance();

    QList<PodcastPtr> podcastSearch(const QString &query) const;
    /// New AudioData items made from the cached ones (title, addresses; no icon).
    QList<MediaDataPtr> episodeSearch(const QString &query) const;
    QList<MediaDataPtr> podcastEpisodes(const QString &podcastId) const;

    void setPodcastSearch(const QString &query, const std::shared_ptr<PodcastCacheEntry> &entry);
    void setEpisodeSearch(const QString &query, const std::shared_ptr<EpisodeCacheEntry> &entry);
    void setPodcastEpisodes(const QString &podcastId, const std::shared_ptr<EpisodeCacheEntry> &entry);

    /// True once anything has been stored since the cache was made.
    bool isModified() const;

    /// Puts the entries that can still be served into json under
    /// "podcastSearch", "episodeSearch" and "podcastEpisodes".
    void write(QJsonObject &json) const;
    /// Empties the tables and fills them from json; leaves isModified alone.
    void read(const QJsonObject &json);

    /// Lets tests fix "now" for expiry; an invalid time means the real clock.
    void setNowForTesting(const QDateTime &now) { m_fixedNow = now; }

private:
    using EpisodeTable = QMap<QString, std::shared_ptr<EpisodeCacheEntry>>;

    QDateTime now() const;
    bool servable(const QDateTime &timestamp) const;
    QList<MediaDataPtr> freshEpisodes(const EpisodeTable &table, const QString &key) const;

    static QMutex s_mutex;

    QMap<QString, std::shared_ptr<PodcastCacheEntry>> m_podcastSearches;
    EpisodeTable m_episodeSearches;
    EpisodeTable m_episodesByPodcast;
    bool m_modified = false;
    QDateTime m_fixedNow;
};

// The cache's file, podcast_cache.config in the data folder (or `folder`).
/// Fills the existing podcast cache from its file; nothing without a cache.
void loadPodcastCache();
void loadPodcastCache(const QString &folder);
/// Writes the existing podcast cache; false without a cache or on failure.
bool savePodcastCache();
bool savePodcastCache(const QString &folder);
/// At exit: writes the cache when it exists and something was stored in it.
void savePodcastCacheIfModified();
