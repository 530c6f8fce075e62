#include "online/WebPageSummary.h"

#include "document/PixmapBase64.h"
#include "document/ShapeFactory.h"

#include "online/HttpRequest.h"

#include <QJsonDocument>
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
    , m_contentType(other.m_contentType)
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
    json.insert(QStringLiteral("contentType"), m_contentType);
}

void WebPageSummary::load(const QJsonObject &json)
{
    FramedShape::load(json);
    m_title = json.value(QStringLiteral("title")).toString();
    m_summary = json.value(QStringLiteral("summary")).toString();
    m_thumbnail = decodePixmapBase64(json.value(QStringLiteral("thumbnail")).toString());
    m_hiresImageUrl = QUrl(json.value(QStringLiteral("hiresImageUrl")).toString());
    m_contentType = json.value(QStringLiteral("contentType")).toInt(0);
}

void WebPageSummary::fetchSummary(const QUrl &url)
{
    auto *request = new HttpRequest;
    // A card deleted meanwhile takes its request with it.
    request->setParent(this);
    connect(request, &HttpRequest::responseReceived, this, [this, request] {
        request->deleteLater();
        const QJsonObject pages = QJsonDocument::fromJson(request->response())
                                      .object()
                                      .value(QLatin1String("query"))
                                      .toObject()
                                      .value(QLatin1String("pages"))
                                      .toObject();
        for (const QString &key : pages.keys()) {
            const QJsonObject page = pages.value(key).toObject();
            if (page.contains(QLatin1String("extract"))) {
                m_summary = page.value(QLatin1String("extract")).toString();
                break;
            }
        }
        update(true);
        repaint();
    });
    request->get(url);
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
