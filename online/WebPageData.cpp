/*
 * Keeps a page's texts and addresses, leaves the preview address to MediaData and picks the
 * fallback icon by content type.
 */
#include "online/WebPageData.h"

#include "ui/IconSet.h"

WebPageData::WebPageData(int contentType, const QString &title, const QString &summary, const QUrl &thumbnailUrl,
                         const QUrl &contentUrl, const QUrl &hiresImageUrl, const QString &extractUrl)
    : MediaData(thumbnailUrl),
      m_contentType(contentType),
      m_title(title),
      m_summary(summary),
      m_contentUrl(contentUrl),
      m_hiresImageUrl(hiresImageUrl),
      m_extractUrl(extractUrl)
{
}

QIcon WebPageData::fallbackIcon() const
{
    // A null pointer here becomes a null QIcon.
    const QIcon *source = defaultSourceIcon(m_contentType);
    return source ? *source : QIcon();
}
