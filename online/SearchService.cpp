#include "online/SearchService.h"

#include "online/HttpRequest.h"

#include <QAtomicInt>

#include <algorithm>
#include <exception>

namespace {

QAtomicInt s_fetchTimeoutMs(30000);

} // namespace

SearchService::SearchService() = default;

SearchService::~SearchService() = default;

void SearchService::setImageFilter(const QString &filter)
{
    Q_UNUSED(filter)
}

bool SearchService::hasImageFilter() const
{
    return false;
}

QList<MediaDataPtr> SearchService::search(const QString &text)
{
    const QString copy = text;
    try {
        return withWebContentOnly(doSearch(copy));
    } catch (const std::exception &e) {
        qWarning("search service %s failed: %s", qPrintable(name()), e.what());
    } catch (...) {
        qWarning("search service %s failed", qPrintable(name()));
    }
    return {};
}

QByteArray SearchService::fetch(const QUrl &url)
{
    // Addresses also come from answers (detail and asset links): the helper
    // fetches only web addresses, follows at most three redirects (never from
    // https down to http), caps the body and ends a call that drips or stalls.
    return HttpRequest::getSync(url);
}

QList<MediaDataPtr> SearchService::withWebContentOnly(QList<MediaDataPtr> items)
{
    // An answer names the content's address; one that points anywhere but the
    // web (a local file, data, another scheme) is no result. Items reached
    // through their source (cloud files) have none.
    const auto foreign = [](const MediaDataPtr &item) {
        const QUrl url = item ? item->contentUrl() : QUrl();
        return !item || (!url.isEmpty() && !HttpRequest::isFetchable(url));
    };
    const int before = items.size();
    items.erase(std::remove_if(items.begin(), items.end(), foreign), items.end());
    if (items.size() != before)
        qInfo("search service %s: %d results without a web address dropped", qPrintable(name()),
              before - items.size());
    return items;
}

void SearchService::setResultCount(int count)
{
    m_resultCount = qMin(qMax(count, 1), m_maxResults);
}

QString SearchService::encodeQuery(const QString &query)
{
    // One query value: only unreserved characters stay as they are, so a '&',
    // '=' or '#' in the user's words cannot add or end request parameters.
    return QString::fromLatin1(QUrl::toPercentEncoding(query));
}

int SearchService::fetchTimeoutMs()
{
    return s_fetchTimeoutMs.loadRelaxed();
}

void SearchService::setFetchTimeoutMs(int milliseconds)
{
    s_fetchTimeoutMs.storeRelaxed(milliseconds);
}

QString SearchService::loggable(const QUrl &url)
{
    return url.host() + url.path();
}
