#pragma once

#include "online/Podcast.h"
#include "online/SearchService.h"

#include <QJsonArray>
#include <QString>

class QThread;
struct SearchEndpoints;

/// Where the podcast-search service is and how to sign in to it.
struct PodcastServiceSettings
{
    /// Base address, ending in "api/v2/" with its final slash.
    QString baseUrl;
    /// Sent with every request to an https address as "X-ListenAPI-Key"
    /// (never over plain http); never logged.
    QString apiKey;
};

/// The podcast provider of the online search, over the Listen Notes REST
/// service (API version 2).
///
/// Three jobs, one object per job: searchPodcasts() finds podcasts by name
/// for the podcast browser and reports them page by page; doSearch() finds
/// episodes matching a text (the online search's "Podcasts" results), or,
/// when the object was made for a podcast id, lists that podcast's episodes.
/// Every result is kept for 12 hours in PodcastCache, so a repeated search
/// sends no request.
///
/// All requests block the calling thread, which is always a worker thread;
/// the thread's interruption request ends a search early (nothing is cached
/// then). The service reports no errors: failures give fewer or no results
/// and a line in the log.
class ListenNotesSearchService : public SearchService
{
    Q_OBJECT

public:
    /// query: the search text, or the podcast id when byPodcastId is set.
    ListenNotesSearchService(const QString &query, bool byPodcastId);
    ~ListenNotesSearchService() override;

    QString name() const override;
    QList<MediaDataPtr> doSearch(const QString &text) override;
    /// A GET, with the API key header when url is https; keeps the HTTP
    /// status in lastHttpStatus().
    QByteArray fetch(const QUrl &url) override;

    /// The safe-search level (0 off, 1 moderate, 2 active); any non-zero level
    /// turns on the service's safe mode.
    void setSearchFilter(int level) { m_searchFilter = level; }
    int searchFilter() const { return m_searchFilter; }
    /// The HTTP status of the last request, 0 when it got no reply.
    int lastHttpStatus() const { return m_lastHttpStatus; }

    /// The service's address and key as this installation has them, unless
    /// set for this run: settingsFrom() the deployment's search endpoints and
    /// installation.ini beside the program.
    static PodcastServiceSettings settings();
    /// "podcastsUrl" and "podcastsKey" of the endpoints when they name the
    /// service, else the entries "baseUrl" and "apiKey" of the group
    /// [ListenNotes] of installationFile; an address and its key always come
    /// from the same place. Without either, the address is a placeholder
    /// under ".invalid" and the key empty.
    static PodcastServiceSettings settingsFrom(const SearchEndpoints &endpoints, const QString &installationFile);
    /// Whether settings() names a service (not the placeholder).
    static bool isConfigured();
    /// Replaces the settings for this run (tests point it at a local server);
    /// an empty base address goes back to the installation's.
    static void setSettings(const PodcastServiceSettings &settings);

    /// The fixed message logged for an HTTP status, empty for 200.
    static QString statusMessage(int status);

public slots:
    /// Finds podcasts named like the query: podcastFound() for each, page by
    /// page, then finished() (always, also when interrupted).
    void searchPodcasts();
    /// The episode listing of a podcast browser: doSearch() of the query,
    /// each item moved to `target` thread and announced with episodeFound(),
    /// then finished().
    void listEpisodes();

public:
    /// The thread listEpisodes() hands its items to (the GUI thread unless set).
    void setTargetThread(QThread *thread) { m_targetThread = thread; }

signals:
    void podcastFound(PodcastPtr podcast);
    void episodeFound(MediaDataPtr episode);
    void finished();

private:
    QByteArray searchRequest(const QByteArray &encodedQuery, int offset, int type);
    QList<MediaDataPtr> searchEpisodes(const QString &text);
    QList<MediaDataPtr> fetchPodcastEpisodes(const QString &podcastId);
    static QList<PodcastPtr> parsePodcasts(const QJsonArray &array);
    static QList<MediaDataPtr> parseEpisodes(const QJsonArray &array);
    void logStatus() const;

    PodcastServiceSettings m_settings;
    QString m_query;
    bool m_byPodcastId;
    int m_searchFilter = 0;
    int m_lastHttpStatus = 0;
    bool m_keyWithheldLogged = false;
    QThread *m_targetThread = nullptr;
};
