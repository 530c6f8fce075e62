#pragma once

#include "online/MediaData.h"

/// An audio file found online, such as a podcast episode.
class AudioData : public MediaData
{
public:
    AudioData(const QUrl &contentUrl, const QUrl &thumbnailUrl, const QString &title);

    QString title() const override { return m_title; }
    QUrl contentUrl() const override { return m_contentUrl; }

private:
    QUrl m_contentUrl;
    QString m_title;
};
