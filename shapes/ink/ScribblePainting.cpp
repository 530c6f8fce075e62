// Painting of the five line styles of a stroke, its rectangles and the
// painting hints the canvas uses while the stroke is drawn.
#include "shapes/ink/Scribble.h"

#include "shapes/ink/CatmullRomCurve.h"
#include "shapes/ink/InkGeometry.h"
#include "shapes/ink/StrokeGeometry.h"

#include <QPainter>
#include <QPolygonF>
#include <QRadialGradient>

#include <algorithm>

namespace {

// Strokes of up to this many points repaint whole while they are drawn with
// a dashed pen (the dash pattern restarts with every drawn part).
constexpr int kWholeDashedRepaint = 100;

// A dash style number as a Qt pen style; numbers Qt has no pattern for draw solid.
Qt::PenStyle penStyle(int dashStyle)
{
    if (dashStyle < Qt::NoPen || dashStyle > Qt::DashDotDotLine)
        return Qt::SolidLine;
    return Qt::PenStyle(dashStyle);
}

// The polyline pen is the line width cut to whole pixels (a width read from a
// lesson may be anything, so it is bounded before the cut).
int wholePixels(double width)
{
    if (!(width > 0))
        return 0;
    return int(std::min(width, 1e6));
}

QVector<QPointF> pointsFrom(const QVector<QPointF> &points, int fromIndex)
{
    return points.mid(std::clamp(fromIndex, 0, int(points.size())));
}

} // namespace

// --- Painting hints ------------------------------------------------------------

int Scribble::incrementalStart() const
{
    const int count = m_points.size();
    switch (m_lineStyle) {
    case Calligraphic:
        return count - 6;
    case Marker:
        return count - 2;
    default:
        return count - 3;
    }
}

bool Scribble::paintsIncrementally() const
{
    if (m_lineStyle == Calligraphic)
        return true;
    if (isHighlighter())
        return false;
    if (m_lineStyle == Marker || m_lineStyle == Pencil || m_lineStyle == Polyline)
        return true;
    return dashStyle() == Qt::SolidLine || m_points.size() > kWholeDashedRepaint;
}

QRectF Scribble::incrementalRect() const
{
    if (m_points.size() <= 3)
        return boundingRect();
    if (m_lineStyle == Calligraphic && m_currentSegment) {
        // The outline is drawn with a one-pixel pen and antialiased edges,
        // which reach just beyond the path itself.
        return m_currentSegment->boundingRect().adjusted(-1, -1, 1, 1);
    }
    return pointsRect(incrementalStart());
}

QRectF Scribble::boundingRect() const
{
    return m_bounds;
}

QRectF Scribble::itemRect() const
{
    const double grow = lineWidth() / 2 + 2;
    return m_bounds.adjusted(-grow, -grow, grow, grow);
}

QRectF Scribble::pointsRect(int fromIndex) const
{
    return inkSquaresRect(m_points, m_diameters, fromIndex, lineWidth(), m_bounds);
}

void Scribble::updateBounds()
{
    if (!m_erasedShape.isEmpty()) {
        m_bounds = unrotatedPathBounds(m_erasedShape, angle(), m_bounds.center());
        return;
    }
    if (m_lineStyle == Calligraphic) {
        if (m_outlineDirty)
            rebuildNibOutline();
        if (m_finishedOutline) {
            m_bounds = unrotatedPathBounds(*m_finishedOutline, angle(), m_bounds.center());
            return;
        }
    }
    m_bounds = inkPointsBounds(m_points, m_diameters, angle());
}

// --- Painting --------------------------------------------------------------------

void Scribble::paint(QPainter *painter)
{
    if (Tool::isExporting() || !existingQuickItem()) {
        if (m_points.isEmpty())
            return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        paintStroke(painter, 0);
        painter->restore();
    }
    Shape::paint(painter);
}

bool Scribble::paintsOnAnyThreadOncePainted() const
{
    return m_lineStyle == SolidLine || paintsOnAnyThread();
}

bool Scribble::paintsGeometryOnly() const
{
    return true;
}

bool Scribble::paintsOnAnyThread() const
{
    if (isInfiniteClone())
        return false;
    if (!m_erasedShape.isEmpty())
        return true;
    // A pen of one pixel or less is drawn by Qt's cosmetic stroker, whose
    // antialiased pixels shift by a level where a band clips the line (so
    // does the calligraphic outline pen): those stay on the GUI thread.
    switch (m_lineStyle) {
    case Calligraphic:
        return false;
    case Marker:
    case Pencil:
        return true;
    case Polyline:
        return wholePixels(lineWidth()) > 1;
    default:
        // paintSolidLine builds its path from the points it only reads; the
        // curve kept while the stroke is drawn is read there too, and a stroke
        // being drawn paints on the GUI thread.
        return m_diameters.value(0, lineWidth()) > 1;
    }
}

void Scribble::paintIncremental(QPainter *painter)
{
    if (m_points.size() <= 3) {
        paint(painter);
        return;
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    paintStroke(painter, incrementalStart());
    painter->restore();
}

void Scribble::paintContent(QPainter *painter)
{
    if (m_points.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->save();
    const QPointF c = m_bounds.center();
    rotatePainter(painter, -angle(), c.x(), c.y());
    paintStroke(painter, 0);
    painter->restore();
}

void Scribble::paintStroke(QPainter *painter, int fromIndex)
{
    if (!m_erasedShape.isEmpty()) {
        painter->save();
        painter->setPen(Qt::NoPen);
        painter->setBrush(lineColor());
        // A piece saved without its clip is drawn whole rather than not at all.
        if (!m_erasedShapeClip.isEmpty())
            painter->setClipPath(m_erasedShapeClip, Qt::ReplaceClip);
        painter->drawPath(m_erasedShape);
        painter->restore();
        return;
    }
    switch (m_lineStyle) {
    case Calligraphic:
        paintCalligraphic(painter, fromIndex);
        break;
    case Marker:
        paintMarker(painter, fromIndex);
        break;
    case Pencil:
        paintPencil(painter, fromIndex);
        break;
    case Polyline:
        paintPolyline(painter, fromIndex);
        break;
    default:
        paintSolidLine(painter, fromIndex);
        break;
    }
}

void Scribble::paintDab(QPainter *painter, QPointF centre, double d)
{
    painter->drawEllipse(QRectF(centre.x() - d / 2, centre.y() - d / 2, d, d));
}

void Scribble::paintSolidLine(QPainter *painter, int fromIndex)
{
    if (m_points.isEmpty())
        return;
    painter->save();
    const double width = m_diameters.value(0, lineWidth());
    painter->setPen(QPen(lineColor(), width, penStyle(dashStyle()), Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(m_closed ? QBrush(m_fillColor) : QBrush(Qt::NoBrush));
    const int count = m_points.size();
    if (count > 2 && fromIndex <= 0) {
        // Built for this paint and dropped: a resting stroke keeps only its
        // points (its curve and path would hold about ten times their memory).
        if (m_drawnCurve.pointCount() == count)
            m_drawnCurve.paint(painter, m_closed);
        else
            CatmullRomCurve(std::vector<QPointF>(m_points.cbegin(), m_points.cend())).paint(painter, m_closed);
    } else if (count > 2) {
        const QVector<QPointF> part = pointsFrom(m_points, fromIndex);
        if (part.size() >= 2)
            CatmullRomCurve(std::vector<QPointF>(part.cbegin(), part.cend())).paint(painter, m_closed);
    } else if (count == 1 || m_points[0] == m_points[1]) {
        // A tap: a dot as wide as the pen (a one-point stroke included, which
        // a polyline would not show at all).
        painter->setPen(Qt::NoPen);
        painter->setBrush(lineColor());
        const double r = lineWidth() / 2;
        painter->drawEllipse(m_points[0], r, r);
    } else {
        painter->drawPolyline(QPolygonF(pointsFrom(m_points, fromIndex)));
    }
    painter->restore();
}

void Scribble::paintCalligraphic(QPainter *painter, int fromIndex)
{
    if (m_outlineDirty)
        rebuildNibOutline();
    if (m_points.size() < 2)
        return;
    painter->save();
    painter->setPen(QPen(lineColor(), 0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(lineColor());
    if (fromIndex > 0 && m_currentSegment) {
        painter->drawPath(*m_currentSegment);
    } else if (m_finishedOutline) {
        painter->drawPath(*m_finishedOutline);
    } else {
        for (const PathPtr &segment : m_segmentOutlines)
            painter->drawPath(*segment);
        if (m_currentSegment)
            painter->drawPath(*m_currentSegment);
    }
    painter->restore();
}

void Scribble::paintMarker(QPainter *painter, int fromIndex)
{
    if (m_points.isEmpty())
        return;
    const double d = m_diameters.value(0, lineWidth());
    const QColor inner(lineColor().red(), lineColor().green(), lineColor().blue(), lineAlpha() * 120 / 255);
    const QColor outer(lineColor().red(), lineColor().green(), lineColor().blue(), lineAlpha() * 40 / 255);
    const auto gradient = [&](QPointF centre) {
        QRadialGradient g(centre, d / 2);
        g.setColorAt(0, inner);
        g.setColorAt(1, outer);
        return g;
    };
    painter->save();
    painter->setPen(Qt::NoPen);
    if (m_points.size() == 1) {
        painter->setBrush(gradient(m_points[0]));
        paintDab(painter, m_points[0], d);
    } else {
        for (int i = std::max(0, fromIndex); i + 1 < m_points.size(); ++i) {
            // Centred on the first point: farther dabs take the outer colour.
            painter->setBrush(gradient(m_points[0]));
            for (QPointF centre : dabCentres(m_points[i], m_points[i + 1]))
                paintDab(painter, centre, d);
        }
    }
    painter->restore();
}

void Scribble::paintPencil(QPainter *painter, int fromIndex)
{
    if (m_points.isEmpty())
        return;
    const double d = m_diameters.value(0, lineWidth());
    painter->save();
    painter->setPen(Qt::NoPen);
    if (m_points.size() == 1) {
        painter->setBrush(pencilHue(fromIndex));
        paintDab(painter, m_points[0], d);
    } else {
        for (int i = std::max(0, fromIndex); i + 1 < m_points.size(); ++i) {
            painter->setBrush(pencilHue(i));
            for (QPointF centre : dabCentres(m_points[i], m_points[i + 1]))
                paintDab(painter, centre, d);
        }
    }
    painter->restore();
}

void Scribble::paintPolyline(QPainter *painter, int fromIndex)
{
    if (m_points.size() < 2)
        return;
    painter->save();
    painter->setPen(QPen(lineColor(), wholePixels(lineWidth()), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(m_fillColor);
    const QPolygonF polygon(pointsFrom(m_points, fromIndex));
    if (m_closed)
        painter->drawPolygon(polygon, Qt::OddEvenFill);
    else
        painter->drawPolyline(polygon);
    painter->restore();
}
