#pragma once

#include "online/SearchService.h"

/// Finds pictures through the web-search API (version 7) and yields
/// ImageData items; the one service with an image-type filter. The safe-search
/// level (0 off, 1 moderate, 2 strict) and the image type ("Photo",
/// "AnimatedGif", "Clipart", "Line", "Transparent", empty for all) go into the
/// request; the subscription key goes into the "Ocp-Apim-Subscription-Key"
/// header. Address and key come from SearchEndpoints at construction.
/// Search worker thread only.
class BingImageSearchService : public SearchService
{
public:
    BingImageSearchService();

    QString name() const override { return QStringLiteral("Bing Images"); }
    void setImageFilter(const QString &filter) override { m_imageType = filter; }
    bool hasImageFilter() const override { return true; }
    QList<MediaDataPtr> doSearch(const QString &text) override;
    QByteArray fetch(const QUrl &url) override;

    void setSafeSearch(int level) { m_safeSearch = level; }
    int safeSearch() const { return m_safeSearch; }
    QString imageType() const { return m_imageType; }
    /// The service's address followed by "/bing/v7.0/".
    QString baseUrl() const { return m_baseUrl; }

    /// The market sent for the system locale: its name with "-" for "_".
    static QString market();

private:
    QString m_baseUrl;
    QString m_subscriptionKey;
    QString m_imageType = QStringLiteral("Photo");
    int m_safeSearch = 0;
};
