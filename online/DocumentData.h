#pragma once

#include "online/MediaData.h"

/// A PDF document found on the web. It has no preview address and never
/// downloads one: it shows the PDF icon unless an icon is set.
class DocumentData : public MediaData
{
public:
    DocumentData(const QUrl &contentUrl, const QString &name);

    QString title() const override { return m_name; }
    QUrl contentUrl() const override { return m_contentUrl; }
    void loadIcon() override {}
    QIcon fallbackIcon() const override;

private:
    QUrl m_contentUrl;
    QString m_name;
};
