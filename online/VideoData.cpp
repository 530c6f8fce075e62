/*
 * Hands the preview address to MediaData and keeps id and title.
 */
#include "online/VideoData.h"

VideoData::VideoData(const QString &videoId, const QString &title, const QUrl &thumbnailUrl)
    : MediaData(thumbnailUrl),
      m_videoId(videoId),
      m_title(title)
{
}
