#include "online/MediaData.h"

MediaData::MediaData(const QUrl &thumbnailUrl)
    : m_thumbnailUrl(thumbnailUrl)
{
}

QIcon MediaData::icon()
{
    if (m_icon.isNull())
        loadIcon();
    return m_icon;
}
