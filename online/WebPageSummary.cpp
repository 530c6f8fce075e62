#include "online/WebPageSummary.h"

#include "document/PixmapBase64.h"
#include "document/ShapeFactory.h"

#include <QJsonObject>

WebPageSummary::WebPageSummary(QObject *parent)
    : FramedShape(parent)
{
}

WebPageSummary::WebPageSummary(const WebPageSummary &other)
    : FramedShape(other)
    , m_title(other.m_title)
    , m_summary(other.m_summary)
    , m_thumbnail(other.m_thumbnail)
    , m_hiresImageUrl(other.m_hiresImageUrl)
{
}

void WebPageSummary::save(QJsonObject &json)
{
    FramedShape::save(json);
    json.insert(QStringLiteral("title"), m_title);
    json.insert(QStringLiteral("summary"), m_summary);
    if (!m_thumbnail.isNull())
        json.insert(QStringLiteral("thumbnail"), encodePixmapBase64(m_thumbnail));
    if (!m_hiresImageUrl.isEmpty())
        json.insert(QStringLiteral("hiresImageUrl"), m_hiresImageUrl.toString());
}

void WebPageSummary::load(const QJsonObject &json)
{
    FramedShape::load(json);
    m_title = json.value(QStringLiteral("title")).toString();
    m_summary = json.value(QStringLiteral("summary")).toString();
    m_thumbnail = decodePixmapBase64(json.value(QStringLiteral("thumbnail")).toString());
    m_hiresImageUrl = QUrl(json.value(QStringLiteral("hiresImageUrl")).toString());
}

ShapePtr WebPageSummary::clone(bool)
{
    return std::make_shared<WebPageSummary>(*this);
}

QString WebPageSummary::typeName() const
{
    return QStringLiteral("webPageSummary");
}

bool WebPageSummary::forceTextureAfterScale() const
{
    return true;
}

bool WebPageSummary::fullScreenCovers() const
{
    return false;
}

namespace {
[[maybe_unused]] const ShapeFactory::Registration registration(QStringLiteral("webPageSummary"), [](QObject *p) -> ShapePtr {
    return std::make_shared<WebPageSummary>(p);
});
} // namespace
