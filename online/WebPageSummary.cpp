/*
 * Draws a card with a picture on the left and a title above a summary on its right, saves and
 * loads it as JSON and reads legacy records. paint() and paintContent() prepare the painter and
 * leave the drawing to paintCard(), which gets the picture's place from pictureRect();
 * loadLegacy() uses the same function to make the frame wide enough for text and picture. The
 * summary may also come later: the handler set up by fetchSummary() fills it in and repaints when
 * the answer arrives.
 */
#include "online/WebPageSummary.h"

#include "document/ArchiveContext.h"
#include "document/ArchiveImages.h"
#include "document/LegacyContentItem.h"
#include "document/LinkOpener.h"
#include "document/PictureDecoding.h"
#include "document/PixmapBase64.h"
#include "document/ShapeFactory.h"

#include "app/StyleConstants.h"
#include "online/HttpRequest.h"
#include "ui/SvgPainting.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Legacy pictures are decoded no larger than this.
constexpr int kLegacyPictureSide = 640;

} // namespace

WebPageSummary::WebPageSummary(QObject *parent)
    : FramedShape(parent)
{
    setFrameSize(QSizeF(300, 100));
    setCenter(QPointF(400, 300));
}

// m_thumbnailKept goes with m_thumbnail, since writeArchiveImage() is given both. A running
// fetchSummary() is not carried over: its answer reaches only the card that began it.
WebPageSummary::WebPageSummary(const WebPageSummary &other)
    : FramedShape(other)
    , m_title(other.m_title)
    , m_summary(other.m_summary)
    , m_thumbnail(other.m_thumbnail)
    , m_thumbnailKept(other.m_thumbnailKept)
    , m_hiresImageUrl(other.m_hiresImageUrl)
    , m_contentType(other.m_contentType)
    , m_imageMode(other.m_imageMode)
{
}

void WebPageSummary::save(QJsonObject &json, ArchiveContext *archive)
{
    FramedShape::save(json, archive);
    // The picture is an entry of the package; only outside a package save
    // (which has no entries) does it go inline.
    QString thumbnail = writeArchiveImage(archive, m_thumbnail, m_thumbnailKept);
    if (!archive && !m_thumbnail.isNull())
        thumbnail = encodePixmapBase64(m_thumbnail);
    json.insert(QStringLiteral("thumbnail"), thumbnail);
    json.insert(QStringLiteral("contentType"), m_contentType);
    json.insert(QStringLiteral("title"), m_title);
    json.insert(QStringLiteral("summary"), m_summary);
    json.insert(QStringLiteral("hiresImageUrl"), m_hiresImageUrl.toString());
    json.insert(QStringLiteral("imageMode"), m_imageMode);
}

void WebPageSummary::load(const QJsonObject &json, ArchiveContext *archive)
{
    FramedShape::load(json, archive);
    const QJsonValue thumbnail = json.value(QStringLiteral("thumbnail"));
    // An entry name ("image3.png") has a dot, Base64 text never has.
    if (thumbnail.toString().contains(QLatin1Char('.')))
        readArchiveImage(archive, m_thumbnail, thumbnail, &m_thumbnailKept);
    else
        m_thumbnail = decodePixmapBase64(thumbnail.toString());
    // Missing keys give content type 0, empty texts, an empty address and no image mode.
    m_contentType = json.value(QStringLiteral("contentType")).toInt(0);
    m_title = json.value(QStringLiteral("title")).toString();
    m_summary = json.value(QStringLiteral("summary")).toString();
    m_hiresImageUrl = QUrl(json.value(QStringLiteral("hiresImageUrl")).toString(), QUrl::TolerantMode);
    m_imageMode = json.value(QStringLiteral("imageMode")).toBool(false);
}

void WebPageSummary::loadLegacy(LegacyContentItem &item)
{
    FramedShape::loadLegacy(item);
    // Cleared first, so that a record without a decodable picture leaves none from before.
    m_thumbnail = QPixmap();
    if (!item.fileData.isEmpty()) {
        QBuffer buffer;
        buffer.setData(item.fileData);
        buffer.open(QIODevice::ReadOnly);
        const QImage picture = decodePictureToFit(&buffer, QSize(kLegacyPictureSide, kLegacyPictureSide));
        if (!picture.isNull())
            m_thumbnail = QPixmap::fromImage(picture);
    }
    for (QString part : item.extraParams.split(QLatin1Char(';'))) {
        part = part.trimmed();
        if (part.startsWith(QLatin1String("Title"))) {
            part.remove(QStringLiteral("Title="));
            m_title = QTextDocumentFragment::fromHtml(part).toPlainText();
        } else if (part.startsWith(QLatin1String("Description"))) {
            part.remove(QStringLiteral("Description="));
            m_summary = QTextDocumentFragment::fromHtml(part).toPlainText();
        } else if (part.startsWith(QLatin1String("Link"))) {
            part.remove(QStringLiteral("Link="));
            // As for every legacy shape, a link to a page of the lesson
            // becomes the page link it stands for.
            part.replace(QStringLiteral("kelpa://whiteboard/page/"), QStringLiteral("page://"));
            setLink(part);
        }
    }
    if (!m_summary.isEmpty()) {
        // The import multiplies the frame by the record's size factors.
        QSizeF size = measureText(m_summary, 10);
        // Dividing cancels that multiplication: a measured width of 400 with factor 2 is set as
        // 200 and comes out as 400 again. A factor of zero or less is left out, which also avoids
        // dividing by zero.
        if (item.width > 0)
            size.setWidth(size.width() / item.width);
        if (item.height > 0)
            size.setHeight(size.height() / item.height);
        // The picture's width depends on the frame's height alone, so the height must be final
        // here: a 200 x 100 picture beside text 50 high adds 100.
        if (!m_thumbnail.isNull())
            size.setWidth(size.width() + pictureRect(QRectF(QPointF(0, 0), size)).width());
        setFrameSize(size);
    } else if (!m_thumbnail.isNull()) {
        setFrameSize(QSizeF(m_thumbnail.size()));
    }
}

QSizeF WebPageSummary::measureText(const QString &text, int pointSize)
{
    QFont font(uiFontFamily);
    font.setPointSize(pointSize);
    QTextDocument document;
    document.setDefaultFont(font);
    QTextCursor cursor(&document);
    cursor.select(QTextCursor::Document);
    QTextCharFormat format;
    format.setFontFamily(uiFontFamily);
    format.setFontPointSize(pointSize);
    // Set while the document is empty, so that the text inserted next takes this font.
    cursor.setBlockCharFormat(format);
    cursor.movePosition(QTextCursor::Start);
    cursor.insertText(text);
    // Lines wrap at the width of 80 'm': 880 if one is 11 wide. The height read below follows from
    // this wrapping.
    document.setTextWidth(80 * QFontMetrics(font).horizontalAdvance(QLatin1Char('m')));
    return document.size();
}

// True only for a tap on the link button; any other control button acts too, but the result is
// false.
bool WebPageSummary::tap(QPointF point, ShapePtr)
{
    const int count = controlButtonCount();
    const int button = controlButtonAt(point, count);
    if (button < 0)
        return false;
    // With a link set, its button is the last but one: index 2 of 4.
    if (!link().isEmpty() && button == count - 2) {
        // A web page goes straight to the browser (the board stays as it
        // is); page links and local files keep the checks of every link.
        if (LinkOpener::classify(link()) == LinkOpener::Kind::Web)
            LinkOpener::open(QUrl(link(), QUrl::TolerantMode));
        else
            activateLink();
        return true;
    }
    activateControlButton(button);
    return false;
}

// A picture lower than the frame keeps its size and is centred vertically; otherwise it is scaled
// to the frame's height in proportion. A 200 x 100 picture becomes 100 x 50 in a frame 50 high,
// and starts 100 below the top of one 300 high. Without a picture the width is 0, so text starts
// at the left edge. The width is not held to the frame; the callers' clip cuts the rest.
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
        // Stretched over the whole card, whatever the picture's proportions, and without text.
        painter->drawPixmap(card.toRect(), m_thumbnail);
        return;
    }
    const QRectF picture = pictureRect(card);
    if (!m_thumbnail.isNull())
        painter->drawPixmap(picture.toRect(), m_thumbnail);
    // Text needs more than 20 units beside the picture: on a card from 0 to 300, a picture ending
    // at 280 leaves none.
    if (!(picture.right() < card.right() - 20))
        return;
    QFont titleFont(uiFontFamily);
    titleFont.setPointSize(14);
    painter->setPen(Qt::black);
    painter->setFont(titleFont);
    const QRectF titleRect(picture.right() + 10, card.top(), card.right() - picture.right() - 10, 1000);
    const int titleFlags = Qt::TextWordWrap | Qt::AlignTop | Qt::AlignHCenter;
    // The title may be laid out taller than the card; only the card shows.
    drawTextInRect(painter, m_title, titleRect, titleFlags, angle(), card.height());
    // Measured with the font, rectangle and flags used for drawing, so the summary starts right
    // below the wrapped title. A title as tall as the card leaves no summary.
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
    // Rotation comes before the clip, so that the clip rectangle turns with the card instead of
    // cutting its corners.
    if (angle() != 0)
        rotatePainter(painter, angle(), card.center().x(), card.center().y());
    painter->setClipRect(card, Qt::IntersectClip);
    paintCard(painter);
    painter->restore();
}

// Like paint(), but unrotated and without its early returns.
void WebPageSummary::paintContent(QPainter *painter)
{
    painter->save();
    painter->setRenderHints(QPainter::Antialiasing | QPainter::HighQualityAntialiasing);
    painter->setClipRect(boundingRect(), Qt::IntersectClip);
    paintCard(painter);
    painter->restore();
}

void WebPageSummary::fetchSummary(const QUrl &url)
{
    auto *request = new HttpRequest;
    // A card deleted meanwhile takes its request with it.
    request->setParent(this);
    connect(request, &HttpRequest::responseReceived, this, [this, request] {
        // Deferred because this handler runs inside the request's own signal; response() is still
        // read below.
        request->deleteLater();
        const QJsonObject pages = QJsonDocument::fromJson(request->response())
                                      .object()
                                      .value(QLatin1String("query"))
                                      .toObject()
                                      .value(QLatin1String("pages"))
                                      .toObject();
        // The page keys are not known beforehand, so each is tried until one has an "extract". An
        // answer that is not JSON gives no keys, and the summary stays as it was.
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
    // The same text as the registration key below; changing one alone would give the shape two
    // names.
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

double WebPageSummary::insertSize() const
{
    return 360;
}

namespace {
// Constructing this static object does the registering; nothing reads the variable afterwards,
// hence the attribute.
[[maybe_unused]] const ShapeFactory::Registration webPageSummaryRegistration(QStringLiteral("webPageSummary"), [](QObject *p) -> ShapePtr {
    return std::make_shared<WebPageSummary>(p);
});
} // namespace
