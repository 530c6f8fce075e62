#include "online/YouTubeSearchService.h"

#include "online/SearchEndpoints.h"
#include "online/VideoData.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

YouTubeSearchService::YouTubeSearchService()
{
    const SearchEndpoints endpoints = SearchEndpoints::current();
    m_searchUrl = endpoints.youtubeUrl + QStringLiteral("/youtube/v3/search?part=snippet&type=video&q=");
    m_apiKey = endpoints.youtubeKey;
}

QList<MediaDataPtr> YouTubeSearchService::doSearch(const QString &text)
{
    const QString request = m_searchUrl + encodeQuery(text) + QStringLiteral("&key=") + encodeQuery(m_apiKey)
        + QStringLiteral("&videoEmbeddable=true") + QStringLiteral("&maxResults=") + QString::number(50);
    const QJsonArray videos =
        QJsonDocument::fromJson(fetch(QUrl(request, QUrl::TolerantMode))).object().value(QLatin1String("items")).toArray();
    QList<MediaDataPtr> items;
    for (const QJsonValue &value : videos) {
        const QJsonObject video = value.toObject();
        const QJsonObject snippet = video.value(QLatin1String("snippet")).toObject();
        const QString thumbnail = snippet.value(QLatin1String("thumbnails"))
                                      .toObject()
                                      .value(QLatin1String("medium"))
                                      .toObject()
                                      .value(QLatin1String("url"))
                                      .toString();
        items.append(std::make_shared<VideoData>(video.value(QLatin1String("id")).toObject().value(QLatin1String("videoId")).toString(),
                                                 snippet.value(QLatin1String("title")).toString(),
                                                 QUrl(thumbnail, QUrl::TolerantMode)));
    }
    return items;
}
