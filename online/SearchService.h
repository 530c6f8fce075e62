#pragma once

#include "online/MediaData.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

/// The base of the online search services (and of the cloud folder adapter):
/// a name, an optional image filter, a blocking search and a blocking fetch.
///
/// Made without a Qt parent on the thread that uses it (the search worker's)
/// and deleted through its virtual destructor. Services never throw out of
/// search(): a failing doSearch() gives an empty list.
class SearchService : public QObject
{
    Q_OBJECT

public:
    SearchService();
    ~SearchService() override;

    /// The provider id under which the results are announced and delivered.
    virtual QString name() const = 0;
    /// Restricts the next search to one kind of picture (the base keeps none).
    virtual void setImageFilter(const QString &filter);
    /// Whether the provider offers image filters (the base: no).
    virtual bool hasImageFilter() const;
    /// The service's own search, blocking.
    virtual QList<MediaDataPtr> doSearch(const QString &text) = 0;
    /// A blocking GET of url through HttpRequest::getSync: the body, or
    /// nothing for an address that is not http(s), a body beyond
    /// HttpRequest::maxBodyBytes(), more than three redirects (or one from
    /// https down to http), a stall, a call past HttpRequest::callDeadlineMs()
    /// or an interruption of the thread.
    virtual QByteArray fetch(const QUrl &url);

    /// doSearch() with a copy of text, without the results whose content
    /// address is set but not http(s); any exception gives an empty list.
    QList<MediaDataPtr> search(const QString &text);

    /// Counts of the service (the maximum and the wanted result count among them).
    int pageCount() const { return m_pageCount; }
    int maxResults() const { return m_maxResults; }
    int resultCount() const { return m_resultCount; }
    int defaultResultCount() const { return m_pageCount; }
    int maximumResultCount() const { return m_maxResults; }
    /// The number of results to ask for, kept within 1 and maximumResultCount().
    void setResultCount(int count);

    /// The query made fit for a request address as one query value: spaces
    /// as "%20", other characters as their percent-encoded UTF-8 bytes, and
    /// the delimiters ('&', '=', '+', '#', '?', '/') encoded as well, so that
    /// the user's words cannot change the request's parameters.
    static QString encodeQuery(const QString &query);

    /// How long the waits of the subclasses (the cloud adapter's) may take.
    static int fetchTimeoutMs();
    static void setFetchTimeoutMs(int milliseconds);
    /// "host/path" of url, for logs: query and fragment may carry signatures.
    static QString loggable(const QUrl &url);

private:
    QList<MediaDataPtr> withWebContentOnly(QList<MediaDataPtr> items);

    int m_pageCount = 50;
    int m_maxResults = 50;
    int m_resultCount = 50;
};
