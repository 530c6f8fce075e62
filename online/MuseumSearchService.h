#pragma once

#include "online/SearchService.h"

/// Searches an art museum's collection and makes one WebPageData item
/// (source 3) per work with a picture, with the work's label text as summary
/// (one detail request per work that links one on the collection's own
/// host: the request carries the key). Address and key come from
/// SearchEndpoints at construction. Search worker thread only.
class MuseumSearchService : public SearchService
{
public:
    MuseumSearchService();

    QString name() const override { return QStringLiteral("Rijksmuseum"); }
    QList<MediaDataPtr> doSearch(const QString &text) override;

private:
    /// Whether url is on the collection's scheme, host and port.
    bool sameService(const QUrl &url) const;

    QString m_collectionUrl;
    QString m_apiKey;
};
