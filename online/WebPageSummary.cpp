#include "online/WebPageSummary.h"

#include "document/PixmapBase64.h"
#include "document/ShapeFactory.h"

#include "app/StyleConstants.h"
#include "online/HttpRequest.h"
#include "ui/SvgPainting.h"

#include <QFontMetricsF>
#include <QPainter>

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
    , m_imageMode(other.m_imageMode)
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
    json.insert(QStringLiteral("imageMode"), m_imageMode);
}

void WebPageSummary::load(const QJsonObject &json)
{
    FramedShape::load(json);
    m_title = json.value(QStringLiteral("title")).toString();
    m_summary = json.value(QStringLiteral("summary")).toString();
    m_thumbnail = decodePixmapBase64(json.value(QStringLiteral("thumbnail")).toString());
    m_hiresImageUrl = QUrl(json.value(QStringLiteral("hiresImageUrl")).toString());
    m_contentType = json.value(QStringLiteral("contentType")).toInt(0);
    m_imageMode = json.value(QStringLiteral("imageMode")).toBool(false);
}

QRectF WebPageSummary::pictureRect(const QRectF &frame) const
{
    const int w = m_thumbnail.width();
    const int h = m_thumbnail.height();
    if (h <= 0)
        return QRectF(frame.left(), frame.top(), 0, frame.height());
    if (frame.height() > h)
        return QRectF(frame.left(), frame.center().y() - h / 2, w, h);
    const qreal scale = frame.height() / h;
    return QRectF(frame.left(), frame.top(), w * scale, h * scale);
}

void WebPageSummary::paintCard(QPainter *painter)
{
    const QRectF card = boundingRect();
    if (m_imageMode) {
        painter->drawPixmap(card.toRect(), m_thumbnail);
        return;
    }
    const QRectF picture = pictureRect(card);
    if (!m_thumbnail.isNull())
        painter->drawPixmap(picture.toRect(), m_thumbnail);
    if (!(picture.right() < card.right() - 20))
        return;
    QFont titleFont(uiFontFamily);
    titleFont.setPointSize(14);
    painter->setPen(Qt::black);
    painter->setFont(titleFont);
    const QRectF titleRect(picture.right() + 10, card.top(), card.right() - picture.right() - 10, 1000);
    const int titleFlags = Qt::TextWordWrap | Qt::AlignTop | Qt::AlignHCenter;
    drawTextInRect(painter, m_title, titleRect, titleFlags, angle());
    const qreal titleHeight = QFontMetricsF(titleFont).boundingRect(titleRect, titleFlags, m_title).height();
    if (card.bottom() > card.top() + titleHeight) {
        QFont summaryFont(uiFontFamily);
        summaryFont.setPointSize(10);
        painter->setFont(summaryFont);
        const QRectF summaryRect(titleRect.left(), card.top() + titleHeight, titleRect.width(),
                                 card.height() - titleHeight);
        drawTextInRect(painter, m_summary, summaryRect, Qt::TextWordWrap | Qt::AlignTop | Qt::AlignLeft, angle());
    }
}

void WebPageSummary::paint(QPainter *painter)
{
    if (existingQuickItem() && !Tool::isExporting())
        return;
    const QRectF card = boundingRect();
    if (card.width() < 5 || card.height() < 5)
        return;
    painter->save();
    painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform
                            | QPainter::HighQualityAntialiasing);
    if (angle() != 0)
        rotatePainter(painter, angle(), card.center().x(), card.center().y());
    paintCard(painter);
    painter->restore();
}

void WebPageSummary::paintContent(QPainter *painter)
{
    painter->setRenderHints(QPainter::Antialiasing | QPainter::HighQualityAntialiasing);
    paintCard(painter);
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
[[maybe_unused]] const ShapeFactory::Registration webPageSummaryRegistration(QStringLiteral("webPageSummary"), [](QObject *p) -> ShapePtr {
    return std::make_shared<WebPageSummary>(p);
});
} // namespace
