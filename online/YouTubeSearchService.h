#pragma once

#include "online/SearchService.h"

/// Searches the video data API for embeddable videos and makes one
/// VideoData item per video (its id, title and medium-size preview); always
/// asks for 50 videos in one request. Address and key come from
/// SearchEndpoints at construction. Search worker thread only.
class YouTubeSearchService : public SearchService
{
public:
    YouTubeSearchService();

    QString name() const override { return QStringLiteral("YouTube"); }
    QList<MediaDataPtr> doSearch(const QString &text) override;

private:
    QString m_searchUrl;
    QString m_apiKey;
};
