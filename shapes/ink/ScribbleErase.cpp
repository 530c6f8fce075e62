// Erasing a stroke. Solid and calligraphic strokes (and every piece already
// cut from an outline) are cut by area: the stroke's filled outline minus the
// eraser's, split into closed pieces. Marker, pencil and polyline strokes are
// cut by points: the point list is split where the eraser trail crosses the
// centre line, and the cut ends are pulled back by the eraser's reach.

#include "shapes/ink/Scribble.h"

#include <QLineF>
#include <QMap>
#include <QPolygonF>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Pieces smaller than this (bounding box or fill area, square pixels) vanish.
constexpr double kMinPieceArea = 25;

QPainterPath eraserOutline(const QVector<QPointF> &points, double width)
{
    QPainterPath trail;
    if (points.isEmpty())
        return trail;
    trail.moveTo(points.first());
    for (int i = 1; i < points.size(); ++i)
        trail.lineTo(points[i]);
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    if (points.size() == 1) {
        // A stroker gives nothing for a lone point: the eraser is its disc.
        QPainterPath disc;
        disc.addEllipse(points.first(), width / 2, width / 2);
        return disc;
    }
    return stroker.createStroke(trail);
}

QRectF eraserBounds(const QVector<QPointF> &points, double width)
{
    if (points.isEmpty())
        return QRectF();
    double minX = points.first().x(), maxX = minX, minY = points.first().y(), maxY = minY;
    for (const QPointF &p : points) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    const double r = width / 2;
    return QRectF(QPointF(minX - r, minY - r), QPointF(maxX + r, maxY + r));
}

/// The closed subpaths of `path`, in order.
QList<QPainterPath> splitClosedSubpaths(const QPainterPath &path)
{
    QList<QPainterPath> result;
    QPainterPath current;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            if (!current.isEmpty()) {
                current.closeSubpath();
                result.append(current);
            }
            current = QPainterPath();
            current.moveTo(e.x, e.y);
            break;
        case QPainterPath::LineToElement:
            current.lineTo(e.x, e.y);
            break;
        case QPainterPath::CurveToElement:
            if (i + 2 < path.elementCount()) {
                const QPainterPath::Element c2 = path.elementAt(i + 1);
                const QPainterPath::Element end = path.elementAt(i + 2);
                current.cubicTo(QPointF(e.x, e.y), QPointF(c2.x, c2.y), QPointF(end.x, end.y));
            }
            i += 2;
            break;
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
    if (!current.isEmpty()) {
        current.closeSubpath();
        result.append(current);
    }
    return result;
}

/// Shoelace area of the path's fill polygon.
double polygonArea(const QPainterPath &path)
{
    const QPolygonF polygon = path.toFillPolygon(QTransform());
    const int n = polygon.size();
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        const QPointF a = polygon[i];
        const QPointF b = polygon[(i + 1) % n];
        sum += a.x() * b.y() - a.y() * b.x();
    }
    return std::abs(sum) / 2;
}

double distance(QPointF a, QPointF b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

bool nearAnyEraserPoint(QPointF point, double reach, const QVector<QPointF> &eraser)
{
    return std::any_of(eraser.cbegin(), eraser.cend(), [&](QPointF e) { return distance(e, point) < reach; });
}

void trimPieceStartNearEraser(QVector<QPointF> &piece, QVector<double> &widths, const QVector<QPointF> &eraser,
                              double eraserWidth)
{
    while (!piece.isEmpty() && nearAnyEraserPoint(piece.first(), eraserWidth / 2 + widths.first() / 2, eraser)) {
        piece.removeFirst();
        widths.removeFirst();
    }
}

void trimPieceEndNearEraser(QVector<QPointF> &piece, QVector<double> &widths, const QVector<QPointF> &eraser,
                            double eraserWidth)
{
    while (!piece.isEmpty() && nearAnyEraserPoint(piece.last(), eraserWidth / 2 + widths.last() / 2, eraser)) {
        piece.removeLast();
        widths.removeLast();
    }
}

void trimPieceStart(QVector<QPointF> &piece, QVector<double> &widths, QPointF crossing, double eraserWidth)
{
    while (!piece.isEmpty() && distance(piece.first(), crossing) < eraserWidth / 2 + widths.first() / 2) {
        piece.removeFirst();
        widths.removeFirst();
    }
}

void trimPieceEnd(QVector<QPointF> &piece, QVector<double> &widths, QPointF crossing, double eraserWidth)
{
    while (!piece.isEmpty() && distance(piece.last(), crossing) < eraserWidth / 2 + widths.last() / 2) {
        piece.removeLast();
        widths.removeLast();
    }
}

} // namespace

std::optional<QList<ShapePtr>> Scribble::erase(QVector<QPointF> path, double width)
{
    if (m_closed || path.isEmpty())
        return std::nullopt;

    // The costly outlines are built only for strokes the trail can reach.
    const QRectF reach = eraserBounds(path, width);
    QRectF extent;
    if (!m_erasedShape.isEmpty()) {
        extent = m_erasedShape.boundingRect();
    } else {
        const QPointF centre = boundingRect().center();
        const double grow = std::max(lineWidth(), m_diameters.value(0, 0.0)) / 2;
        extent = rotationTransform(angle(), centre.x(), centre.y())
                     .mapRect(boundingRect())
                     .adjusted(-grow, -grow, grow, grow);
    }
    if (!extent.intersects(reach))
        return std::nullopt;

    if (m_erasedShape.isEmpty() && m_lineStyle != SolidLine && m_lineStyle != Calligraphic)
        return cutPoints(path, width);

    const QPainterPath eraser = eraserOutline(path, width);
    if (!m_erasedShape.isEmpty()) {
        if (!m_erasedShape.intersects(eraser))
            return std::nullopt;
        return piecesFromOutline(m_erasedShape.subtracted(eraser), m_erasedShapeClip, reach);
    }
    if (m_lineStyle == Calligraphic) {
        const QPainterPath *outline = calligraphicOutline();
        if (!outline || !outline->intersects(eraser))
            return std::nullopt;
        return piecesFromOutline(outline->subtracted(eraser), *outline, reach);
    }
    const QPainterPath outline = solidOutline();
    if (!outline.intersects(eraser))
        return std::nullopt;
    return piecesFromOutline(outline.subtracted(eraser), outline, reach);
}

QPainterPath Scribble::solidOutline() const
{
    // The width the solid line is painted with, so that the pieces look like
    // the stroke they come from.
    const double width = m_diameters.value(0, lineWidth());
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    const int n = m_points.size();
    if (n > 2) {
        const std::vector<QPointF> points(m_points.cbegin(), m_points.cend());
        return stroker.createStroke(CatmullRomCurve(points).path(false));
    }
    if (n == 2 && m_points[0] == m_points[1]) {
        QPainterPath disc;
        disc.addEllipse(m_points[0], width / 2, width / 2);
        return disc;
    }
    QPainterPath line;
    if (n == 0)
        return line;
    line.moveTo(m_points[0]);
    for (int i = 1; i < n; ++i)
        line.lineTo(m_points[i]);
    if (n == 1) {
        // A lone point strokes to nothing: it is the round cap's disc.
        QPainterPath disc;
        disc.addEllipse(m_points[0], width / 2, width / 2);
        return disc;
    }
    return stroker.createStroke(line);
}

QList<ShapePtr> Scribble::piecesFromOutline(const QPainterPath &remainder, const QPainterPath &clip,
                                            const QRectF &eraserArea) const
{
    QList<ShapePtr> pieces;
    if (remainder.isEmpty())
        return pieces;
    // The stroker's outline overlaps itself inside the ink, so the containment
    // test must see only its outer edges; that simplification is costly and
    // made only for a piece that may be a hole's ring: one drawn by the
    // eraser's edge alone, inside the eraser's bounds.
    std::optional<QPainterPath> outerClip;
    for (const QPainterPath &subpath : splitClosedSubpaths(remainder)) {
        if (subpath.isEmpty())
            continue;
        const QRectF box = subpath.boundingRect();
        if (box.width() * box.height() < kMinPieceArea || polygonArea(subpath) < kMinPieceArea)
            continue;
        // A ring lying wholly inside the ink is the edge of a punched hole.
        if (eraserArea.contains(box)) {
            if (!outerClip)
                outerClip = clip.simplified();
            if (outerClip->contains(subpath))
                continue;
        }
        auto piece = std::make_shared<Scribble>(*this, subpath, clip);
        if (!piece->points().isEmpty())
            pieces.append(piece);
    }
    return pieces;
}

std::optional<QList<ShapePtr>> Scribble::cutPoints(const QVector<QPointF> &eraser, double eraserWidth) const
{
    const int n = m_points.size();
    QList<int> crossings;
    QMap<int, QPointF> crossingPoints;
    for (int k = 0; k + 1 < eraser.size(); ++k) {
        const QLineF eraserSegment(eraser[k], eraser[k + 1]);
        for (int j = 0; j + 1 < n; ++j) {
            QPointF at;
            if (eraserSegment.intersects(QLineF(m_points[j], m_points[j + 1]), &at) == QLineF::BoundedIntersection) {
                crossings.append(j);
                crossingPoints.insert(j, at);
            }
        }
    }
    if (crossings.isEmpty())
        return std::nullopt;

    std::sort(crossings.begin(), crossings.end());
    crossings.prepend(-1);
    crossings.append(n - 1);

    QList<ShapePtr> pieces;
    for (int c = 0; c + 1 < crossings.size(); ++c) {
        const int start = crossings[c] + 1;
        const int end = crossings[c + 1];
        if (end < start)
            continue;
        QVector<QPointF> piece = m_points.mid(start, end - start + 1);
        QVector<double> widths = m_diameters.mid(start, end - start + 1);
        widths.resize(piece.size());
        trimPieceStartNearEraser(piece, widths, eraser, eraserWidth);
        trimPieceEndNearEraser(piece, widths, eraser, eraserWidth);
        if (crossingPoints.contains(start - 1))
            trimPieceStart(piece, widths, crossingPoints.value(start - 1), eraserWidth);
        if (crossingPoints.contains(end))
            trimPieceEnd(piece, widths, crossingPoints.value(end), eraserWidth);
        if (piece.isEmpty())
            continue;
        if (start > 0)
            piece.prepend(crossingPoints.value(start - 1));
        if (end < n - 1)
            piece.append(crossingPoints.value(end));

        const std::vector<QPointF> curvePoints(piece.cbegin(), piece.cend());
        const QPainterPath curve = CatmullRomCurve(curvePoints).path(false);
        const double length = curve.length();
        if (start > 0) {
            const double r = eraserWidth / 2 + widths.first() / 2;
            if (length > r)
                piece.first() = curve.pointAtPercent(curve.percentAtLength(r));
            widths.prepend(widths.first());
        }
        if (end < n - 1) {
            const double r = eraserWidth / 2 + widths.last() / 2;
            if (length > r)
                piece.last() = curve.pointAtPercent(curve.percentAtLength(length - r));
            widths.append(widths.last());
        }
        if (piece.size() <= 1)
            continue;

        auto stroke = std::make_shared<Scribble>(parent(), piece, widths, lineColor());
        // The whole colour: a translucent marker stays translucent where cut.
        stroke->setLineAlpha(lineAlpha());
        stroke->setLineStyle(m_lineStyle);
        stroke->setLineWidth(lineWidth());
        if (!m_diameters.isEmpty())
            stroke->m_diameters.first() = m_diameters.first();
        stroke->setHighlighter(isHighlighter());
        pieces.append(stroke);
    }
    return pieces;
}
