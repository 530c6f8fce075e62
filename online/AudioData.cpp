/*
 * Gives the thumbnail address to the base class and keeps the content address and title.
 */
#include "online/AudioData.h"

AudioData::AudioData(const QUrl &contentUrl, const QUrl &thumbnailUrl, const QString &title)
    : MediaData(thumbnailUrl)
    , m_contentUrl(contentUrl)
    , m_title(title)
{
}
