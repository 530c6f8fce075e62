/*
 * Turns a search text into one web request for PDF files and the JSON answer into document items.
 * The constructor fixes address and key, doSearch() builds the request and reads the answer, and
 * fetch() adds the key header and blocks until the reply is there.
 */
#include "online/BingDocumentSearchService.h"

#include "online/DocumentData.h"
#include "online/HttpRequest.h"
#include "online/SearchEndpoints.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <exception>

BingDocumentSearchService::BingDocumentSearchService()
{
    const SearchEndpoints endpoints = SearchEndpoints::current();
    m_baseUrl = endpoints.bingDocumentsUrl + QStringLiteral("/bing/v5.0/");
    m_subscriptionKey = endpoints.bingDocumentsKey;
}

QByteArray BingDocumentSearchService::fetch(const QUrl &url)
{
    QMap<QString, QString> headers;
    headers.insert(QStringLiteral("Ocp-Apim-Subscription-Key"), m_subscriptionKey);
    return HttpRequest::getSync(url, headers, nullptr);
}

QList<MediaDataPtr> BingDocumentSearchService::doSearch(const QString &text)
{
    // The filter is written already percent-encoded, its "%20" being the space before the user's
    // words; only those words go through encodeQuery().
    const QString request = m_baseUrl + QStringLiteral("search?q=") + QStringLiteral("filetype:pdf%20")
        + encodeQuery(text) + QStringLiteral("&count=") + QString::number(resultCount());
    const QByteArray body = fetch(QUrl(request, QUrl::TolerantMode));
    // A body that is not JSON, or that lacks one of these members, gives an empty array at the end
    // of the chain, so a failed request ends as an empty result.
    const QJsonArray hits =
        QJsonDocument::fromJson(body).object().value(QLatin1String("webPages")).toObject().value(QLatin1String("value")).toArray();
    QList<MediaDataPtr> items;
    for (const QJsonValue &hit : hits) {
        try {
            const QJsonObject object = hit.toObject();
            const QString url = object.value(QLatin1String("url")).toString();
            qInfo("document found: %s", qPrintable(loggable(QUrl(url))));
            items.append(std::make_shared<DocumentData>(QUrl(url, QUrl::TolerantMode),
                                                        object.value(QLatin1String("name")).toString()));
        } catch (const std::exception &) {
        }
    }
    return items;
}
