/*
 * Builds one picture search from the text, the system's market, the safe-search level and the type
 * filter, and makes an image item of each hit in the JSON answer. The constructor takes address
 * and key once; the filter and level are members read anew at each doSearch(), so a change applies
 * from the next search on. fetch() sends the key as a header, which keeps it out of the address.
 */
#include "online/BingImageSearchService.h"

#include "online/HttpRequest.h"
#include "online/ImageData.h"
#include "online/SearchEndpoints.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <exception>

namespace {

// Any level other than 1 or 2, negative ones included, turns the filter off.
QString safeSearchText(int level)
{
    switch (level) {
    case 1:
        return QStringLiteral("Moderate");
    case 2:
        return QStringLiteral("Strict");
    default:
        return QStringLiteral("Off");
    }
}

} // namespace

BingImageSearchService::BingImageSearchService()
{
    const SearchEndpoints endpoints = SearchEndpoints::current();
    m_baseUrl = endpoints.bingImagesUrl + QStringLiteral("/bing/v7.0/");
    m_subscriptionKey = endpoints.bingImagesKey;
}

QString BingImageSearchService::market()
{
    // QLocale joins language and country with an underscore, the service expects a hyphen: "de_DE"
    // becomes "de-DE".
    return QLocale::system().name().replace(QLatin1Char('_'), QLatin1Char('-'));
}

QByteArray BingImageSearchService::fetch(const QUrl &url)
{
    QMap<QString, QString> headers;
    headers.insert(QStringLiteral("Ocp-Apim-Subscription-Key"), m_subscriptionKey);
    return HttpRequest::getSync(url, headers, nullptr);
}

QList<MediaDataPtr> BingImageSearchService::doSearch(const QString &text)
{
    qInfo("search query: %s", qPrintable(text));
    const QString locale = market();
    qInfo("search locale: %s", qPrintable(locale));
    QString request = m_baseUrl + QStringLiteral("images/search") + QStringLiteral("?q=") + encodeQuery(text)
        + QStringLiteral("&mkt=") + locale + QStringLiteral("&safeSearch=") + safeSearchText(m_safeSearch)
        + QStringLiteral("&count=") + QString::number(resultCount());
    // The type is one of the filter's own words; encoded all the same, so
    // that no stored setting can add parameters.
    if (!m_imageType.isEmpty())
        request += QStringLiteral("&imageType=%1").arg(encodeQuery(m_imageType));
    const QByteArray body = fetch(QUrl(request, QUrl::TolerantMode));
    qInfo("search results: %lld bytes", static_cast<long long>(body.size()));
    // An answer that cannot be parsed or has no "value" array counts as no hits, and the loop is
    // skipped.
    const QJsonArray hits = QJsonDocument::fromJson(body).object().value(QLatin1String("value")).toArray();
    // Taken from the filter that was asked for, not from the hit: with "AnimatedGif" every item is
    // marked animated, with an empty filter none is, whatever its encoding format says.
    const bool animated = m_imageType == QLatin1String("AnimatedGif");
    QList<MediaDataPtr> items;
    for (const QJsonValue &hit : hits) {
        // An exception costs the one hit that raised it; the loop goes on with the next.
        try {
            const QJsonObject object = hit.toObject();
            items.append(std::make_shared<ImageData>(
                QUrl(object.value(QLatin1String("contentUrl")).toString(), QUrl::TolerantMode),
                QUrl(object.value(QLatin1String("thumbnailUrl")).toString(), QUrl::TolerantMode),
                object.value(QLatin1String("name")).toString(), object.value(QLatin1String("encodingFormat")).toString(),
                animated));
        } catch (const std::exception &) {
        }
    }
    return items;
}
