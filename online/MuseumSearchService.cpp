/*
 * Turns one collection search into a list of items, asking for each work's label text with a
 * further request. doSearch() runs the requests one after another, so its duration grows with the
 * number of works that have links. The key goes into the search address and, once sameService()
 * has accepted the host, into each detail address.
 */
#include "online/MuseumSearchService.h"

#include "online/SearchEndpoints.h"
#include "online/WebPageData.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

MuseumSearchService::MuseumSearchService()
{
    // Read once here: a later change of the endpoints does not reach an existing object.
    const SearchEndpoints endpoints = SearchEndpoints::current();
    m_collectionUrl = endpoints.museumUrl + QStringLiteral("/api/en/collection?");
    m_apiKey = endpoints.museumKey;
}

bool MuseumSearchService::sameService(const QUrl &url) const
{
    // Ports are compared as written, with 0 for none, so an address with ":443" does not match the
    // same https host without it. Two addresses without a host would be equal, hence the last
    // test.
    const QUrl collection(m_collectionUrl);
    return url.scheme().compare(collection.scheme(), Qt::CaseInsensitive) == 0
        && url.host().compare(collection.host(), Qt::CaseInsensitive) == 0 && url.port(0) == collection.port(0)
        && !url.host().isEmpty();
}

QList<MediaDataPtr> MuseumSearchService::doSearch(const QString &text)
{
    // Encoded once for both kinds of request, since it is pasted into the address text.
    const QString key = encodeQuery(m_apiKey);
    const QString request = m_collectionUrl + QStringLiteral("q=") + encodeQuery(text) + QStringLiteral("&key=") + key
        + QStringLiteral("&format=json") + QStringLiteral("&ps=") + QString::number(maximumResultCount())
        + QStringLiteral("&imgonly=") + QStringLiteral("true");
    // A failed fetch or an answer of another shape becomes an empty array at some step of this
    // chain, and the search then returns an empty list.
    const QJsonArray works = QJsonDocument::fromJson(fetch(QUrl(request, QUrl::TolerantMode)))
                                 .object()
                                 .value(QLatin1String("artObjects"))
                                 .toArray();
    QList<MediaDataPtr> items;
    for (const QJsonValue &value : works) {
        const QJsonObject work = value.toObject();
        // A missing or non-boolean "hasImage" counts as false.
        if (!work.contains(QLatin1String("webImage")) || !work.value(QLatin1String("hasImage")).toBool())
            continue;
        const QString title = work.value(QLatin1String("title")).toString();
        const QString image = work.value(QLatin1String("webImage")).toObject().value(QLatin1String("url")).toString();
        QString thumbnail = image;
        // An address ending in "=s0" gets "=s128" for the preview, while image keeps the original
        // for the item. Without "=s0" both are the same.
        thumbnail.replace(QLatin1String("=s0"), QLatin1String("=s128"));

        QString description;
        QString web;
        if (work.contains(QLatin1String("links"))) {
            const QJsonObject links = work.value(QLatin1String("links")).toObject();
            const QString self = links.value(QLatin1String("self")).toString();
            web = links.value(QLatin1String("web")).toString();
            // The detail address comes from the answer and gets the key: it
            // is asked only on the collection's own host, so the key goes
            // nowhere else.
            const QUrl detailUrl(self + QStringLiteral("?key=") + key + QStringLiteral("&format=json"), QUrl::TolerantMode);
            // Without a "self" link the address is just "?key=..." and has no host, so it is
            // refused here and nothing is sent. The description then stays empty, but the work is
            // still listed with its web address.
            const QJsonObject detail =
                sameService(detailUrl) ? QJsonDocument::fromJson(fetch(detailUrl)).object() : QJsonObject();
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
