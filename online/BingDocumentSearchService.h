#pragma once

#include "online/SearchService.h"

/// Finds PDF documents through the web-search API (version 5) and yields
/// DocumentData items. Every request carries the subscription key in the
/// "Ocp-Apim-Subscription-Key" header. Address and key come from
/// SearchEndpoints at construction. Search worker thread only.
class BingDocumentSearchService : public SearchService
{
public:
    BingDocumentSearchService();

    QString name() const override { return QStringLiteral("Bing Documents"); }
    QList<MediaDataPtr> doSearch(const QString &text) override;
    QByteArray fetch(const QUrl &url) override;

    /// The service's address followed by "/bing/v5.0/".
    QString baseUrl() const { return m_baseUrl; }

private:
    QString m_baseUrl;
    QString m_subscriptionKey;
};
