/*
 * Stores a found picture's details, handing the thumbnail address to MediaData and keeping the
 * rest itself.
 */
#include "online/ImageData.h"

ImageData::ImageData(const QUrl &contentUrl, const QUrl &thumbnailUrl, const QString &name,
                     const QString &encodingFormat, bool animated)
    : MediaData(thumbnailUrl),
      m_contentUrl(contentUrl),
      m_name(name),
      m_encodingFormat(encodingFormat),
      m_animated(animated)
{
}
