#pragma once

#include "online/MediaData.h"

/// A video found by the video search. It keeps no content address: the
/// video id and the preview address identify it, and the playback link is
/// looked up from the id when it is placed.
class VideoData : public MediaData
{
public:
    VideoData(const QString &videoId, const QString &title, const QUrl &thumbnailUrl);

    QString title() const override { return m_title; }
    QUrl contentUrl() const override { return QUrl(); }

    QString videoId() const { return m_videoId; }

private:
    QString m_videoId;
    QString m_title;
};
