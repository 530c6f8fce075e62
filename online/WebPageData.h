#pragma once

#include "online/MediaData.h"

/// A web page or article found online: an encyclopedia article, a feed
/// entry, an encyclopedia-of-life page, a museum work or a space library
/// item. contentType tells the source (0 encyclopedia article, 1 feed entry,
/// 2 encyclopedia of life, 3 museum, 4 space library) and chooses the icon
/// shown while the page has no preview of its own.
class WebPageData : public MediaData
{
public:
    WebPageData(int contentType, const QString &title, const QString &summary, const QUrl &thumbnailUrl,
                const QUrl &contentUrl, const QUrl &hiresImageUrl, const QString &extractUrl);

    QString title() const override { return m_title; }
    QUrl contentUrl() const override { return m_contentUrl; }
    QIcon fallbackIcon() const override;

    int contentType() const { return m_contentType; }
    QString summary() const { return m_summary; }
    /// Where the page's summary text can be fetched; empty when it has none.
    QString extractUrl() const { return m_extractUrl; }
    /// The page's large picture; may equal the content address or be empty.
    virtual QUrl hiresImageUrl() const { return m_hiresImageUrl; }

private:
    int m_contentType;
    QString m_title;
    QString m_summary;
    QUrl m_contentUrl;
    QUrl m_hiresImageUrl;
    QString m_extractUrl;
};
