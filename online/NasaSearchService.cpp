/*
 * Turns one library search into a list of items, choosing the preview by media type. doSearch()
 * takes a picture's preview straight from the search answer, but for a video it calls
 * videoPreviewUrl(), which fetches and scans that item's asset list before the loop goes on.
 */
#include "online/NasaSearchService.h"

#include "online/SearchEndpoints.h"
#include "online/WebPageData.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Changes spaces only, so parts already encoded are not encoded twice: "a b%20c.jpg" becomes
// "a%20b%20c.jpg". The parameter is a copy, so the caller's text stays as it was.
QString spacesEncoded(QString text)
{
    return text.replace(QLatin1Char(' '), QLatin1String("%20"));
}

} // namespace

NasaSearchService::NasaSearchService()
    : m_searchUrl(SearchEndpoints::current().nasaUrl + QStringLiteral("/search"))
{
}

QString NasaSearchService::videoPreviewUrl(const QString &assetsUrl)
{
    // The asset list is a bare array of addresses. A failed fetch or other JSON gives an empty
    // array, and so an empty result.
    const QJsonArray assets =
        QJsonDocument::fromJson(fetch(QUrl(spacesEncoded(assetsUrl), QUrl::TolerantMode))).array();
    for (const QJsonValue &asset : assets) {
        const QString address = asset.toString();
        if (address.contains(QLatin1String("preview_thumb_00002")))
            return spacesEncoded(address);
    }
    return QString();
}

QList<MediaDataPtr> NasaSearchService::doSearch(const QString &text)
{
    const QString request = m_searchUrl + QStringLiteral("?q=") + encodeQuery(text);
    const QJsonArray found = QJsonDocument::fromJson(fetch(QUrl(request, QUrl::TolerantMode)))
                                 .object()
                                 .value(QLatin1String("collection"))
                                 .toObject()
                                 .value(QLatin1String("items"))
                                 .toArray();
    QList<MediaDataPtr> items;
    for (const QJsonValue &value : found) {
        const QJsonObject item = value.toObject();
        const QJsonArray data = item.value(QLatin1String("data")).toArray();
        const QString assets = item.value(QLatin1String("href")).toString();
        // Skipped before the preview is chosen, so an item without data costs no extra request.
        if (data.isEmpty())
            continue;
        // Title, description and media type come from the first data entry; further entries are
        // ignored.
        const QJsonObject first = data.first().toObject();
        const QString title = first.value(QLatin1String("title")).toString();
        const QString description = first.value(QLatin1String("description")).toString();
        const QString mediaType = first.value(QLatin1String("media_type")).toString();
        const QJsonArray links = item.value(QLatin1String("links")).toArray();
        // Stays empty for a picture without links, for other media types and for a video whose
        // list has no match; the item is listed all the same.
        QString thumbnail;
        if (!links.isEmpty() && mediaType == QLatin1String("image"))
            thumbnail = spacesEncoded(links.first().toObject().value(QLatin1String("href")).toString());
        else if (mediaType == QLatin1String("video"))
            thumbnail = videoPreviewUrl(assets);
        // The asset list's address serves as the content address too, as no separate web page is
        // taken from the answer.
        const QUrl assetsAddress(assets, QUrl::TolerantMode);
        items.append(std::make_shared<WebPageData>(4, title, description, QUrl(thumbnail, QUrl::TolerantMode),
                                                   assetsAddress, assetsAddress, QString()));
    }
    return items;
}
