#include "shapes/ink/AutoShape.h"

#include "document/ArchiveContext.h"
#include "document/ShapeFactory.h"
#include "document/StyleState.h"

#include <QBrush>
#include <QImage>
#include <QJsonObject>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QVector>

#include <algorithm>
#include <cmath>

namespace {

const double pi = 4 * std::atan(1.0);

/// The pattern fills being painted on this thread, outermost first: a pattern
/// that is already among them would paint itself for ever.
thread_local QVector<const Shape *> patternsInProgress;

/// A copy of a pattern under the pattern's id, with copies of the patterns it
/// holds in turn, as deep as they are painted.
ShapePtr copyPattern(const ShapePtr &pattern, int depth)
{
    if (!pattern || depth >= AutoShape::kMaxPatternDepth)
        return nullptr;
    ShapePtr copy = pattern->clone(true);
    copy->setId(pattern->id());
    auto source = std::dynamic_pointer_cast<AutoShape>(pattern);
    auto filled = std::dynamic_pointer_cast<AutoShape>(copy);
    if (source && filled)
        filled->setFillPattern(copyPattern(source->fillPattern(), depth + 1));
    return copy;
}

/// Largest side of the one tile image that a fill with too many tiles repeats.
constexpr int kMaxTileImageSide = 1024;
/// Least side of the block of tiles that such a fill repeats.
constexpr int kTileBlockSide = 64;

} // namespace

AutoShape::AutoShape(int shapeType, QObject *parent)
    : FilledShape(parent)
    , m_shapeType(shapeType)
{
}

AutoShape::AutoShape(const AutoShape &other)
    : FilledShape(other)
    , m_shapeType(other.m_shapeType)
{
}

// --- Drawing -------------------------------------------------------------------

void AutoShape::paint(QPainter *painter)
{
    if (!existingQuickItem() || Tool::isExporting()) {
        painter->save();
        if (angle() != 0)
            rotatePainter(painter, angle(), center().x(), center().y());
        drawOutline(painter);
        painter->restore();
    }
    Shape::paint(painter);
}

void AutoShape::paintContent(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    drawOutline(painter);
}

void AutoShape::drawOutline(QPainter *painter)
{
    const QRectF frame = boundingRect();
    if (m_fillPattern)
        drawPattern(painter, frame);
    else
        drawFigure(painter, frame);
}

void AutoShape::drawPattern(QPainter *painter, const QRectF &frame)
{
    const Shape *pattern = m_fillPattern.get();
    if (patternsInProgress.size() >= kMaxPatternDepth || patternsInProgress.contains(pattern)
        || patternsInProgress.contains(this) || pattern == this)
        return;
    patternsInProgress.append(this);

    const QRectF tile = m_fillPattern->boundingRect();
    // A tile of a file may be as small as it likes: one pixel is the least
    // that paints anything.
    const double tw = std::max(1.0, std::isfinite(tile.width()) ? tile.width() : 1.0);
    const double th = std::max(1.0, std::isfinite(tile.height()) ? tile.height() : 1.0);
    const double columns = std::floor(frame.width() / tw + 1);
    const double rows = std::floor(frame.height() / th + 1);

    painter->save();
    painter->setClipRect(frame, Qt::ReplaceClip);
    painter->translate(frame.left(), frame.top());
    if (columns * rows <= kMaxTiles) {
        const int nx = int(columns);
        const int ny = int(rows);
        for (int i = 0; i < nx; ++i) {
            for (int j = 0; j < ny; ++j) {
                painter->save();
                painter->translate(i * tw, j * th);
                m_fillPattern->paintForExport(painter);
                painter->restore();
            }
        }
    } else if (tile.isValid()) {
        // Too many tiles to paint one by one: paint one into a picture, repeat
        // it over a block of at least kTileBlockSide pixels (a texture of a
        // pixel or two is slow to repeat) and let the painter repeat that.
        const int iw = std::max(1, int(std::ceil(std::min(tw, double(kMaxTileImageSide)))));
        const int ih = std::max(1, int(std::ceil(std::min(th, double(kMaxTileImageSide)))));
        QImage image(iw, ih, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter tilePainter(&image);
            tilePainter.setRenderHints(painter->renderHints());
            tilePainter.scale(iw / tw, ih / th);
            tilePainter.translate(-tile.topLeft());
            m_fillPattern->paintForExport(&tilePainter);
        }
        const int kx = std::max(1, (kTileBlockSide + iw - 1) / iw);
        const int ky = std::max(1, (kTileBlockSide + ih - 1) / ih);
        QImage block(iw * kx, ih * ky, QImage::Format_ARGB32_Premultiplied);
        block.fill(Qt::transparent);
        {
            QPainter blockPainter(&block);
            blockPainter.fillRect(block.rect(), QBrush(image));
        }
        QBrush brush(block);
        QTransform placement;
        placement.translate(tile.left(), tile.top());
        placement.scale(tw / iw, th / ih);
        brush.setTransform(placement);
        painter->fillRect(QRectF(QPointF(0, 0), frame.size()), brush);
    }
    painter->restore();
    patternsInProgress.removeLast();
}

void AutoShape::drawFigure(QPainter *painter, const QRectF &r)
{
    const double w = r.width();
    const double h = r.height();
    const double cx = r.center().x();
    const double cy = r.center().y();

    QPen pen(lineWidth() > 0 ? lineColor() : QColor(Qt::transparent));
    pen.setStyle(Qt::PenStyle(dashStyle()));
    pen.setWidthF(lineWidth());
    pen.setJoinStyle(Qt::MiterJoin);
    painter->setPen(pen);
    painter->setBrush(QBrush(m_fillColor));

    auto degrees = [](double a) { return a * pi / 180; };
    switch (m_shapeType) {
    case Rectangle:
        painter->drawRect(r);
        break;
    case Hexagon: {
        QPolygonF polygon;
        for (int k = 0; k < 6; ++k) {
            const double a = degrees(k * 60);
            polygon << QPointF(cx + w / 2 * std::cos(a), cy + h / 2 * std::sin(a));
        }
        painter->drawPolygon(polygon);
        break;
    }
    case Star: {
        QPolygonF polygon;
        for (int k = 0; k < 10; ++k) {
            const double a = degrees(90 + k * 36);
            const double f = k % 2 == 0 ? 0.4 : 1.0;
            polygon << QPointF(cx + f * w / 2 * std::cos(a), cy + f * h / 2 * std::sin(a));
        }
        painter->drawPolygon(polygon, Qt::OddEvenFill);
        break;
    }
    case Ellipse:
        painter->drawEllipse(r);
        break;
    case RightTriangle:
        painter->drawPolygon(QPolygonF({r.topLeft(), r.bottomLeft(), r.bottomRight()}));
        break;
    case Triangle:
        painter->drawPolygon(QPolygonF({QPointF(cx, r.top()), r.bottomLeft(), r.bottomRight()}));
        break;
    case LeftTriangle:
        painter->drawPolygon(QPolygonF({r.topRight(), r.bottomRight(), r.bottomLeft()}));
        break;
    case LeftCallout:
    case RightCallout: {
        if (w < 3 || h < 3) {
            painter->drawRect(r);
            break;
        }
        const bool left = m_shapeType == LeftCallout;
        const double startAngle = left ? -30 : -120;
        QPainterPath bubble;
        bubble.arcMoveTo(r, startAngle);
        bubble.arcTo(r, startAngle, 335);
        bubble.lineTo(left ? r.bottomRight() : r.bottomLeft());
        bubble.closeSubpath();
        painter->drawPath(bubble);
        break;
    }
    default:
        break;
    }
}

// --- Style -----------------------------------------------------------------------

bool AutoShape::acceptsStyle(bool) const
{
    return true;
}

// --- Geometry ----------------------------------------------------------------------

QList<QPointF> AutoShape::handlePoints(QRectF frame) const
{
    QList<QPointF> points = Shape::handlePoints(frame);
    points << QPointF(frame.left(), frame.center().y()) << QPointF(frame.right(), frame.center().y())
           << QPointF(frame.center().x(), frame.top()) << QPointF(frame.center().x(), frame.bottom());
    return points;
}

bool AutoShape::snapsToSquare() const
{
    return true;
}

bool AutoShape::canGoFullScreen() const
{
    return false;
}

bool AutoShape::canCrop() const
{
    return false;
}

bool AutoShape::canFlip() const
{
    return true;
}

// --- Lesson JSON --------------------------------------------------------------------

ShapePtr AutoShape::clone(bool)
{
    return std::make_shared<AutoShape>(*this);
}

void AutoShape::fixCloneReferences(PagePtr, Page *, ShapePtr source)
{
    if (auto original = std::dynamic_pointer_cast<AutoShape>(source))
        m_fillPattern = copyPattern(original->m_fillPattern, 1);
}

QString AutoShape::typeName() const
{
    return QStringLiteral("autoShape");
}

bool AutoShape::paintsGeometryOnly() const
{
    return true;
}

void AutoShape::save(QJsonObject &json, ArchiveContext *archive)
{
    FramedShape::save(json, archive);
    json.insert(QStringLiteral("shapeType"), m_shapeType);
    json.insert(QStringLiteral("fillColor"), static_cast<qint32>(m_fillColor.rgba()));
    if (m_fillPattern) {
        const QString id = m_fillPattern->id();
        json.insert(QStringLiteral("fillPattern"), id);
        if (ArchiveContext *context = archive)
            context->definitionShapes.insert(id, m_fillPattern);
    }
}

void AutoShape::load(const QJsonObject &json, ArchiveContext *archive)
{
    FramedShape::load(json, archive);
    m_shapeType = json.value(QStringLiteral("shapeType")).toInt();
    m_fillColor = QColor::fromRgba(static_cast<QRgb>(json.value(QStringLiteral("fillColor")).toInt()));
    m_fillPattern = nullptr;
    const QString pattern = json.value(QStringLiteral("fillPattern")).toString();
    if (!pattern.isEmpty()) {
        if (ArchiveContext *context = archive)
            m_fillPattern = context->definitionShapes.value(pattern);
    }
}

namespace {
[[maybe_unused]] const ShapeFactory::Registration registration(QStringLiteral("autoShape"), [](QObject *p) -> ShapePtr {
    return std::make_shared<AutoShape>(0, p);
});
} // namespace
