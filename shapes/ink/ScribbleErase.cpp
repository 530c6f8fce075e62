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
#include <functional>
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


void setRound(QPainterPathStroker &stroker, double width)
{
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
}

/// Whether two rectangles overlap or touch; unlike QRectF::intersects this
/// also holds for a rectangle of zero width or height (a straight segment).
bool boxesMeet(const QRectF &a, const QRectF &b)
{
    return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() && b.top() <= a.bottom();
}

/// The winding number of `path`'s flattened outline around `point`.
int windingAt(const QPainterPath &path, QPointF point)
{
    int winding = 0;
    for (const QPolygonF &polygon : path.toSubpathPolygons()) {
        const int n = polygon.size();
        for (int i = 0; i < n; ++i) {
            const QPointF a = polygon[i];
            const QPointF b = polygon[(i + 1) % n];
            const double side = (b.x() - a.x()) * (point.y() - a.y()) - (point.x() - a.x()) * (b.y() - a.y());
            if (a.y() <= point.y()) {
                if (b.y() > point.y() && side > 0)
                    ++winding;
            } else if (b.y() <= point.y() && side < 0) {
                --winding;
            }
        }
    }
    return winding;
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
    if (m_points.size() > 2)
        return cutSolidLocally(eraser, reach);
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

std::optional<QList<ShapePtr>> Scribble::cutSolidLocally(const QPainterPath &eraser, const QRectF &reach) const
{
    const double width = m_diameters.value(0, lineWidth());
    QPainterPathStroker stroker;
    setRound(stroker, width);
    const std::vector<QPointF> points(m_points.cbegin(), m_points.cend());
    const QPainterPath curve = CatmullRomCurve(points).path(false);
    const int segments = (curve.elementCount() - 1) / 3;
    const auto at = [&curve](int i) { return QPointF(curve.elementAt(i).x, curve.elementAt(i).y); };

    // A segment lies inside the hull of its four Bezier points; its ink lies
    // within half the width of that. A segment whose inked box stays clear of
    // the trail's bounds (with a margin, so that the ends where runs meet are
    // well away from the eraser) cannot be cut.
    const double grow = width / 2 + 2;
    const QRectF near = reach.adjusted(-grow, -grow, grow, grow);
    struct Run
    {
        int first; // first segment
        int end;   // one past the last segment
        bool touched;
        QPainterPath outline;
    };
    std::vector<Run> runs;
    for (int j = 0; j < segments; ++j) {
        double minX = at(3 * j).x(), maxX = minX, minY = at(3 * j).y(), maxY = minY;
        for (int k = 1; k <= 3; ++k) {
            const QPointF p = at(3 * j + k);
            minX = std::min(minX, p.x());
            maxX = std::max(maxX, p.x());
            minY = std::min(minY, p.y());
            maxY = std::max(maxY, p.y());
        }
        const bool touched = boxesMeet(QRectF(QPointF(minX, minY), QPointF(maxX, maxY)), near);
        if (runs.empty() || runs.back().touched != touched)
            runs.push_back(Run{j, j + 1, touched, {}});
        else
            runs.back().end = j + 1;
    }
    if (std::none_of(runs.cbegin(), runs.cend(), [](const Run &r) { return r.touched; }))
        return std::nullopt;

    // Each run is the same chain of Bezier segments as the whole curve; the
    // round caps where two runs meet cover what the round join did.
    for (Run &run : runs) {
        QPainterPath part;
        part.moveTo(at(3 * run.first));
        for (int j = run.first; j < run.end; ++j)
            part.cubicTo(at(3 * j + 1), at(3 * j + 2), at(3 * j + 3));
        run.outline = stroker.createStroke(part);
    }
    bool hit = false;
    for (const Run &run : runs)
        hit = hit || (run.touched && run.outline.intersects(eraser));
    if (!hit)
        return std::nullopt;

    // Nodes: the missed runs as they are and the closed pieces the eraser
    // leaves of each touched run. A piece holding the point where its run
    // meets a missed one is joined to it.
    struct Node
    {
        QPainterPath path;
        bool whole; // a missed run
        bool joined = false;
    };
    std::vector<Node> nodes;
    std::vector<int> runNode(runs.size(), -1);
    std::vector<int> parent;
    const std::function<int(int)> root = [&](int i) { return parent[i] == i ? i : parent[i] = root(parent[i]); };
    const auto join = [&](int a, int b) {
        nodes[a].joined = nodes[b].joined = true;
        parent[root(a)] = root(b);
    };
    for (std::size_t r = 0; r < runs.size(); ++r) {
        if (!runs[r].touched) {
            runNode[r] = int(nodes.size());
            nodes.push_back(Node{runs[r].outline, true});
            parent.push_back(runNode[r]);
        }
    }
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const Run &run = runs[r];
        if (!run.touched)
            continue;
        const QPainterPath remainder = run.outline.subtracted(eraser);
        std::optional<QPainterPath> outerRun;
        for (const QPainterPath &subpath : splitClosedSubpaths(remainder)) {
            if (subpath.isEmpty())
                continue;
            const int node = int(nodes.size());
            nodes.push_back(Node{subpath, false});
            parent.push_back(node);
            std::optional<QPointF> meeting;
            if (r > 0 && subpath.contains(at(3 * run.first))) {
                join(node, runNode[r - 1]);
                meeting = at(3 * run.first);
            }
            if (r + 1 < runs.size() && subpath.contains(at(3 * run.end))) {
                join(node, runNode[r + 1]);
                meeting = at(3 * run.end);
            }
            if (meeting) {
                // Where the piece and the missed run overlap (the caps at the
                // meeting point) they must wind the same way, so that the
                // winding fill covers the overlap once. Every run's outline
                // winds as this run's: they are stroked along the same curve.
                if ((windingAt(subpath, *meeting) > 0) != (windingAt(run.outline, *meeting) > 0))
                    nodes[node].path = subpath.toReversed();
                continue;
            }
            // A lone piece: slivers vanish, and so does the ring of a hole
            // punched inside the ink (near the eraser the stroke's outline is
            // this run's).
            const QRectF box = subpath.boundingRect();
            if (box.width() * box.height() < kMinPieceArea || polygonArea(subpath) < kMinPieceArea) {
                nodes.pop_back();
                parent.pop_back();
                continue;
            }
            if (reach.contains(box)) {
                if (!outerRun)
                    outerRun = run.outline.simplified();
                if (outerRun->contains(subpath)) {
                    nodes.pop_back();
                    parent.pop_back();
                }
            }
        }
    }

    // The pieces: each group of joined nodes.
    struct Group
    {
        QList<int> members;
        QRectF box;
    };
    QList<Group> groups;
    QMap<int, int> groupOf;
    for (int i = 0; i < int(nodes.size()); ++i) {
        const int g = root(i);
        if (!groupOf.contains(g)) {
            groupOf.insert(g, groups.size());
            groups.append(Group{});
        }
        Group &group = groups[groupOf.value(g)];
        group.members.append(i);
        group.box = group.box.united(nodes[i].path.boundingRect());
    }
    // Pieces that meet away from the trail (a stroke crossing itself) are one.
    for (int a = 0; a < groups.size(); ++a) {
        for (int b = groups.size() - 1; b > a; --b) {
            if (!boxesMeet(groups[a].box, groups[b].box))
                continue;
            bool meet = false;
            for (int i : groups[a].members) {
                for (int k : groups[b].members)
                    meet = meet || nodes[i].path.intersects(nodes[k].path);
            }
            if (meet) {
                groups[a].members += groups[b].members;
                groups[a].box = groups[a].box.united(groups[b].box);
                groups.removeAt(b);
                b = groups.size();
            }
        }
    }

    // The runs' outlines together cover the stroke's outline: its clip.
    QPainterPath clip;
    clip.setFillRule(Qt::WindingFill);
    for (const Run &run : runs)
        clip.addPath(run.outline);
    QList<ShapePtr> pieces;
    for (const Group &group : groups) {
        QPainterPath outline;
        if (group.members.size() == 1 && !nodes[group.members.first()].whole) {
            outline = nodes[group.members.first()].path;
        } else {
            outline.setFillRule(Qt::WindingFill);
            for (int i : group.members)
                outline.addPath(nodes[i].path);
        }
        auto piece = std::make_shared<Scribble>(*this, outline, clip);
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
