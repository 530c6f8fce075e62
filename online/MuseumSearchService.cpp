#include "online/MuseumSearchService.h"

#include "online/SearchEndpoints.h"
#include "online/WebPageData.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

MuseumSearchService::MuseumSearchService()
{
    const SearchEndpoints endpoints = SearchEndpoints::current();
    m_collectionUrl = endpoints.museumUrl + QStringLiteral("/api/en/collection?");
    m_apiKey = endpoints.museumKey;
}

QList<MediaDataPtr> MuseumSearchService::doSearch(const QString &text)
{
    const QString key = encodeQuery(m_apiKey);
    const QString request = m_collectionUrl + QStringLiteral("q=") + encodeQuery(text) + QStringLiteral("&key=") + key
        + QStringLiteral("&format=json") + QStringLiteral("&ps=") + QString::number(maximumResultCount())
        + QStringLiteral("&imgonly=") + QStringLiteral("true");
    const QJsonArray works = QJsonDocument::fromJson(fetch(QUrl(request, QUrl::TolerantMode)))
                                 .object()
                                 .value(QLatin1String("artObjects"))
                                 .toArray();
    QList<MediaDataPtr> items;
    for (const QJsonValue &value : works) {
        const QJsonObject work = value.toObject();
        if (!work.contains(QLatin1String("webImage")) || !work.value(QLatin1String("hasImage")).toBool())
            continue;
        const QString title = work.value(QLatin1String("title")).toString();
        const QString image = work.value(QLatin1String("webImage")).toObject().value(QLatin1String("url")).toString();
        QString thumbnail = image;
        thumbnail.replace(QLatin1String("=s0"), QLatin1String("=s128"));

        QString description;
        QString web;
        if (work.contains(QLatin1String("links"))) {
            const QJsonObject links = work.value(QLatin1String("links")).toObject();
            const QString self = links.value(QLatin1String("self")).toString();
            web = links.value(QLatin1String("web")).toString();
            // The detail address comes from the answer: only an http(s) one
            // is asked (fetch refuses the rest).
            const QJsonObject detail =
                QJsonDocument::fromJson(
                    fetch(QUrl(self + QStringLiteral("?key=") + key + QStringLiteral("&format=json"), QUrl::TolerantMode)))
                    .object();
            if (detail.contains(QLatin1String("artObject"))) {
                const QJsonObject artObject = detail.value(QLatin1String("artObject")).toObject();
                if (artObject.contains(QLatin1String("label")))
                    description =
                        artObject.value(QLatin1String("label")).toObject().value(QLatin1String("description")).toString();
            }
        }
        items.append(std::make_shared<WebPageData>(3, title, description, QUrl(thumbnail, QUrl::TolerantMode),
                                                   QUrl(web, QUrl::TolerantMode), QUrl(image, QUrl::TolerantMode),
                                                   QString()));
    }
    return items;
}
