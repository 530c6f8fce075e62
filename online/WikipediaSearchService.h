#pragma once

#include "online/SearchService.h"

/// Finds encyclopedia articles through the MediaWiki action API and makes
/// one WebPageData item (source 0) per article that has a picture: the
/// article's title, the picture's 200-pixel thumbnail on the media server,
/// the picture file's address and the address of the article's plain-text
/// introduction. Addresses come from SearchEndpoints at construction.
/// Search worker thread only.
class WikipediaSearchService : public SearchService
{
public:
    WikipediaSearchService();

    QString name() const override { return QStringLiteral("Wikipedia"); }
    QList<MediaDataPtr> doSearch(const QString &text) override;

    /// The title of the first picture of the article, empty when none.
    QString firstPageImage(const QString &title);
    /// The address of the picture's file, empty when the lookup finds none.
    QString imageFileUrl(const QString &imageTitle);
    /// Where the article's introduction can be fetched as plain text.
    QString extractUrl(const QString &title) const;
    /// The picture's 200-pixel thumbnail in the media server's hashed layout.
    QString commonsThumbnailUrl(const QString &imageTitle) const;

private:
    QString m_apiUrl;
    QString m_extractBaseUrl;
    QString m_thumbnailBaseUrl;
};
