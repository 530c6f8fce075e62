#pragma once

#include "online/SearchService.h"

/// Searches a space agency's image and video library and makes one
/// WebPageData item (source 4) per item: pictures take their first link as
/// preview, videos the second preview picture of their asset list (one more
/// request each). The address comes from SearchEndpoints at construction; no
/// key is sent. Search worker thread only.
class NasaSearchService : public SearchService
{
public:
    NasaSearchService();

    QString name() const override { return QStringLiteral("NASA"); }
    QList<MediaDataPtr> doSearch(const QString &text) override;

    /// The first address of the asset list at assetsUrl that holds
    /// "preview_thumb_00002", spaces as "%20"; empty when there is none.
    QString videoPreviewUrl(const QString &assetsUrl);

private:
    QString m_searchUrl;
};
