#pragma once

#include "online/SearchService.h"

#include <QJsonObject>

/// Searches the encyclopedia-of-life service and makes one WebPageData item
/// (source 2) per distinct page that has a picture, with the page's text as
/// summary. One search request, then one page request per distinct hit.
/// Address and key come from SearchEndpoints at construction. Search worker
/// thread only.
class EolSearchService : public SearchService
{
public:
    EolSearchService();

    QString name() const override { return QStringLiteral("Encyclopedia of Life"); }
    QList<MediaDataPtr> doSearch(const QString &text) override;

    /// The page request of id: one text and one picture with their details.
    QJsonObject pageDetails(int id);

    /// text with every run from a "<" to the next ">" removed.
    static QString stripTags(QString text);

private:
    QString m_searchUrl;
    QString m_pagesUrl;
    QString m_apiKey;
};
