/*
 * Turns a text search into picture items with two kinds of JSON request: doSearch() asks for the
 * matching pages, then calls pageDetails() for each new page id and builds an item around the
 * first JPEG address among that page's data objects. The requests run one after another, so the
 * time of a search grows with the number of distinct hits. An answer that is not a JSON object
 * reads as an empty one, so it leads to no items rather than to an error.
 */
#include "online/EolSearchService.h"

#include "online/SearchEndpoints.h"
#include "online/WebPageData.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <exception>

EolSearchService::EolSearchService()
{
    const SearchEndpoints endpoints = SearchEndpoints::current();
    // Both addresses end in "?", so the requests append their first parameter without a separator.
    m_searchUrl = endpoints.eolUrl + QStringLiteral("/api/search/1.0.json?");
    m_pagesUrl = endpoints.eolUrl + QStringLiteral("/api/pages/1.0.json?");
    m_apiKey = endpoints.eolKey;
}

QString EolSearchService::stripTags(QString text)
{
    // "<p>A <i>b</i></p>" becomes "A b". A "<" with no ">" after it stays, and so do entities such
    // as "&amp;".
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    return text.remove(tag);
}

QJsonObject EolSearchService::pageDetails(int id)
{
    const QString request = m_pagesUrl + QStringLiteral("id=") + QString::number(id) + QStringLiteral("&key=")
        + encodeQuery(m_apiKey) + QStringLiteral("&texts_per_page=1") + QStringLiteral("&images_per_page=1")
        + QStringLiteral("&details=true");
    return QJsonDocument::fromJson(fetch(QUrl(request, QUrl::TolerantMode))).object();
}

QList<MediaDataPtr> EolSearchService::doSearch(const QString &text)
{
    const QString request = m_searchUrl + QStringLiteral("q=") + encodeQuery(text) + QStringLiteral("&key=")
        + encodeQuery(m_apiKey) + QStringLiteral("&exact=false");
    const QJsonArray hits =
        QJsonDocument::fromJson(fetch(QUrl(request, QUrl::TolerantMode))).object().value(QLatin1String("results")).toArray();
    QList<int> seen;
    QList<MediaDataPtr> items;
    for (const QJsonValue &hit : hits) {
        // An exception here costs only this hit. The search request above lies outside the try, so
        // an exception from it ends the whole search.
        try {
            const QJsonObject object = hit.toObject();
            const int id = object.value(QLatin1String("id")).toInt();
            // Tested before the page request, so a repeated id costs no second one. An id that is
            // missing or not a number reads as 0, so of several such hits only the first is looked
            // up.
            if (seen.contains(id))
                continue;
            seen.append(id);
            const QString title = object.value(QLatin1String("title")).toString();
            const QString content = object.value(QLatin1String("content")).toString();
            const QUrl link(object.value(QLatin1String("link")).toString(), QUrl::TolerantMode);

            QString description;
            QString thumbnail;
            QUrl media;
            const QJsonArray dataObjects = pageDetails(id).value(QLatin1String("dataObjects")).toArray();
            for (const QJsonValue &value : dataObjects) {
                const QJsonObject data = value.toObject();
                const QString mimeType = data.value(QLatin1String("mimeType")).toString();
                if (mimeType.isEmpty())
                    continue;
                description = data.value(QLatin1String("description")).toString();
                if (mimeType.contains(QLatin1String("text/html")) && !description.isEmpty()) {
                    description = stripTags(description);
                } else if (mimeType.contains(QLatin1String("image/jpeg")) && media.isEmpty()) {
                    thumbnail = data.value(QLatin1String("eolThumbnailURL")).toString();
                    media = QUrl(data.value(QLatin1String("eolMediaURL")).toString(), QUrl::TolerantMode);
                }
            }
            // Only a JPEG entry sets media: a page with nothing but text or a PNG gives no item.
            if (media.isEmpty())
                continue;
            items.append(std::make_shared<WebPageData>(2, title, description.isEmpty() ? content : description,
                                                       QUrl(thumbnail, QUrl::TolerantMode), link, media, QString()));
        } catch (const std::exception &) {
        }
    }
    return items;
}
