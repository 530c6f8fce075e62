#include "online/WikipediaSearchService.h"

#include "online/SearchEndpoints.h"
#include "online/WebPageData.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <exception>

WikipediaSearchService::WikipediaSearchService()
{
    const SearchEndpoints endpoints = SearchEndpoints::current();
    m_apiUrl = endpoints.wikipediaUrl + QStringLiteral("/w/api.php");
    m_extractBaseUrl = endpoints.wikipediaUrl
        + QStringLiteral("/w/api.php?format=json&action=query&prop=extracts&exintro=&explaintext=");
    m_thumbnailBaseUrl = endpoints.wikimediaUrl + QStringLiteral("/wikipedia/commons/thumb");
}

QList<MediaDataPtr> WikipediaSearchService::doSearch(const QString &text)
{
    const QString request = m_apiUrl + QStringLiteral("?action=query") + QStringLiteral("&list=search")
        + QStringLiteral("&srsearch=") + encodeQuery(text) + QStringLiteral("&format=json");
    const QJsonArray hits = QJsonDocument::fromJson(fetch(QUrl(request, QUrl::TolerantMode)))
                                .object()
                                .value(QLatin1String("query"))
                                .toObject()
                                .value(QLatin1String("search"))
                                .toArray();
    QList<MediaDataPtr> items;
    for (const QJsonValue &hit : hits) {
        try {
            const QString title = hit.toObject().value(QLatin1String("title")).toString();
            const QString picture = firstPageImage(title);
            if (picture.isEmpty())
                continue;
            const QString thumbnail = commonsThumbnailUrl(picture);
            const QUrl file(imageFileUrl(picture), QUrl::TolerantMode);
            items.append(std::make_shared<WebPageData>(0, title, picture, QUrl(thumbnail, QUrl::TolerantMode), file,
                                                       file, extractUrl(title)));
        } catch (const std::exception &) {
        }
    }
    return items;
}

namespace {

// The first page of "query"/"pages" (in name order) that has `member`, as an
// array; empty when none has it.
QJsonArray firstPageMember(const QByteArray &body, const QString &member)
{
    const QJsonObject pages =
        QJsonDocument::fromJson(body).object().value(QLatin1String("query")).toObject().value(QLatin1String("pages")).toObject();
    for (const QString &name : pages.keys()) {
        const QJsonObject page = pages.value(name).toObject();
        if (page.contains(member))
            return page.value(member).toArray();
    }
    return QJsonArray();
}

} // namespace

QString WikipediaSearchService::firstPageImage(const QString &title)
{
    try {
        const QString request = m_apiUrl + QStringLiteral("?action=query") + QStringLiteral("&titles=")
            + encodeQuery(title) + QStringLiteral("&prop=images") + QStringLiteral("&format=json");
        const QJsonArray images = firstPageMember(fetch(QUrl(request, QUrl::TolerantMode)), QStringLiteral("images"));
        return images.isEmpty() ? QString() : images.first().toObject().value(QLatin1String("title")).toString();
    } catch (...) {
        return QString();
    }
}

QString WikipediaSearchService::imageFileUrl(const QString &imageTitle)
{
    if (imageTitle.isEmpty())
        return QString();
    try {
        const QString request = m_apiUrl + QStringLiteral("?action=query") + QStringLiteral("&titles=")
            + encodeQuery(imageTitle) + QStringLiteral("&prop=imageinfo") + QStringLiteral("&iiprop=url")
            + QStringLiteral("&format=json");
        const QJsonArray info = firstPageMember(fetch(QUrl(request, QUrl::TolerantMode)), QStringLiteral("imageinfo"));
        return info.isEmpty() ? QString() : info.first().toObject().value(QLatin1String("url")).toString();
    } catch (...) {
        return QString();
    }
}

QString WikipediaSearchService::extractUrl(const QString &title) const
{
    return m_extractBaseUrl + QStringLiteral("&titles=") + encodeQuery(title);
}

QString WikipediaSearchService::commonsThumbnailUrl(const QString &imageTitle) const
{
    QString name = imageTitle;
    name.replace(QLatin1Char(' '), QLatin1Char('_'));
    name.remove(QStringLiteral("File:"), Qt::CaseSensitive);
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(name.toLatin1(), QCryptographicHash::Md5).toHex());
    return m_thumbnailBaseUrl + QLatin1Char('/') + digest.at(0) + QLatin1Char('/') + digest.left(2) + QLatin1Char('/')
        + name + QStringLiteral("/200px-") + name;
}
