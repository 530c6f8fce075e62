#pragma once

#include "online/SearchService.h"

/// Searches an art museum's collection and makes one WebPageData item
/// (source 3) per work with a picture, with the work's label text as summary
/// (one detail request per work that links one). Address and key come from
/// SearchEndpoints at construction. Search worker thread only.
class MuseumSearchService : public SearchService
{
public:
    MuseumSearchService();

    QString name() const override { return QStringLiteral("Rijksmuseum"); }
    QList<MediaDataPtr> doSearch(const QString &text) override;

private:
    QString m_collectionUrl;
    QString m_apiKey;
};
