#pragma once

#include "online/MediaData.h"

/// A picture found by the web image search: the full-size picture, its
/// preview, its name, its file format as the search reported it and whether
/// it is an animated GIF (then placed as an animated picture).
class ImageData : public MediaData
{
public:
    ImageData(const QUrl &contentUrl, const QUrl &thumbnailUrl, const QString &name, const QString &encodingFormat,
              bool animated);

    QString title() const override { return m_name; }
    QUrl contentUrl() const override { return m_contentUrl; }

    QString encodingFormat() const { return m_encodingFormat; }
    bool isAnimated() const { return m_animated; }

private:
    QUrl m_contentUrl;
    QString m_name;
    QString m_encodingFormat;
    bool m_animated;
};
