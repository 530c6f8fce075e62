#pragma once

#include "document/Shape.h"
#include "shapes/ink/CatmullRomCurve.h"

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QVector>

#include <array>
#include <memory>
#include <vector>

/// A freehand ink stroke: the points of the pen in page coordinates, each with
/// its ink diameter, drawn in one of five line styles. The same class holds
/// polylines and polygons of imported drawings and legacy lessons, and the
/// pieces the eraser leaves of a stroke.
///
/// Line styles: 0 solid line (a Catmull-Rom curve through the points with a
/// pen of the first diameter), 1 calligraphic (a filled outline traced by a
/// simulated flat nib), 2 marker (translucent round dabs), 3 pencil (round
/// dabs whose hue follows the segment), 4 polyline (straight segments with a
/// pen of the line width; a filled polygon when closed).
///
/// Rotations, scalings and flips are applied to the points themselves; the
/// shape's angle records the total rotation and `boundingRect` is the stroke's
/// extent in its own unrotated frame, centred where it lies.
///
/// An erased piece carries `erasedShape`, the filled area it is drawn and
/// hit-tested by (inside `erasedShapeClip`), and still keeps the source points
/// that lie in it, from which it is redrawn once its line width changes.
///
/// While a stroke is drawn, the cost of a new point does not grow with the
/// stroke: the solid line's curve and the bounds are extended, never rebuilt.
/// The calligraphic outline of a finished stroke is kept until the points
/// change, and it is rebuilt with the nib scale the stroke was drawn with, so
/// it comes out the same on every screen. GUI thread only.
class Scribble : public Shape
{
    Q_OBJECT
    Q_PROPERTY(int lineStyle READ lineStyle WRITE setLineStyle)

public:
    enum LineStyle { SolidLine = 0, Calligraphic = 1, Marker = 2, Pencil = 3, Polyline = 4 };

    /// A solid-line stroke with three or more vertices takes a new point only
    /// this far from its last vertex.
    static constexpr double kMinSolidStep = 2.0;
    /// A point closer than this to the stroke counts as on it (`contains`).
    static constexpr double kHitDistance = 4.0;

    /// An empty stroke (the drawing tools, the shape factory, the importers);
    /// minimum width and height 15.
    explicit Scribble(QObject *parent = nullptr);
    Scribble(const Scribble &other);
    /// A piece of `source` that the eraser left: drawn as `outline` inside
    /// `clip`, keeping the source points in it (or within 10 of its bounds).
    Scribble(const Scribble &source, const QPainterPath &outline, const QPainterPath &clip);
    /// A solid-line stroke through the given points with the given ink colour
    /// (red, green and blue; the alpha stays opaque).
    Scribble(QObject *parent, const QVector<QPointF> &points, const QVector<double> &diameters,
             QColor lineColor);
    ~Scribble() override;

    // Tool
    void addPoint(QPointF point, double diameter) override;
    void finish(std::shared_ptr<Tool> self) override;
    void paint(QPainter *painter) override;
    /// True for the solid, marker, pencil and polyline styles wider than one
    /// pixel (a solid line builds its path from its points at each paint);
    /// never for calligraphic strokes or an infinite clone (which paints its
    /// icon).
    bool paintsOnAnyThread() const override;
    /// Also a solid-line stroke of one pixel or less.
    bool paintsOnAnyThreadOncePainted() const override;
    bool paintsGeometryOnly() const override;
    void paintIncremental(QPainter *painter) override;
    bool paintsIncrementally() const override;
    QRectF incrementalRect() const override;
    QRectF boundingRect() const override;

    // Shape
    ShapePtr clone(bool deep) override;
    void save(QJsonObject &json, ArchiveContext *archive) override;
    void load(const QJsonObject &json, ArchiveContext *archive) override;
    QString typeName() const override;
    std::shared_ptr<ShapeState> captureState() override;
    void restoreState(std::shared_ptr<ShapeState> state) override;
    std::shared_ptr<StyleState> captureStyle() override;
    void applyStyle(std::shared_ptr<StyleState> state) override;
    void loadLegacy(LegacyContentItem &item) override;
    void paintContent(QPainter *painter) override;
    QRectF itemRect() const override;
    double distanceTo(QPointF point) const override;
    bool contains(QPointF point) const override;
    void moveBy(double dx, double dy) override;
    void rotateBy(double angle, double cx, double cy) override;
    void scaleBy(double factor, double cx, double cy) override;
    void scaleWidthBy(double factor, double cx, double cy) override;
    void scaleHeightBy(double factor, double cx, double cy) override;
    void invalidateTexture() override;
    /// Cuts the stroke along an eraser trail (see ScribbleErase.cpp): no
    /// value when the trail misses it, else the strokes that remain (empty
    /// when it is rubbed out whole). A closed stroke is never cut.
    std::optional<QList<ShapePtr>> erase(QVector<QPointF> path, double width) override;
    bool acceptsStyle(bool fill) const override;
    void setLineWidth(double width) override;
    void scaleLineWidth(double factor) override;
    QColor fillColor() const override;
    void setFillColor(QColor color) override;
    int alpha() const override;
    void setAlpha(int alpha) override;
    bool creatableByTap() const override;
    void flipHorizontally() override;
    void flipVertically() override;
    bool flipsItself() const override;
    bool canFlip() const override;
    bool canGoFullScreen() const override;
    bool canCrop() const override;
    bool groupsWithRecentStrokes() const override;

    // --- Stroke record ------------------------------------------------------
    void setLineStyle(int style) override
    {
        m_lineStyle = style;
        m_outlineDirty = true;
    }
    int lineStyle() const { return m_lineStyle; }
    void setClosed(bool closed) { m_closed = closed; }
    bool isClosed() const { return m_closed; }
    /// Replaces the vertices by a polyline (style 4) with one diameter.
    void setPoints(const QVector<QPointF> &points, double diameter, bool closed);
    const QVector<QPointF> &points() const { return m_points; }
    const QVector<double> &diameters() const { return m_diameters; }
    const QPainterPath &erasedShape() const { return m_erasedShape; }
    const QPainterPath &erasedShapeClip() const { return m_erasedShapeClip; }
    bool forcesLastPoint() const { return m_forceLastPoint; }
    bool isOutlineDirty() const { return m_outlineDirty; }

    // --- Erasing (ScribbleErase.cpp) ----------------------------------------
    /// The pieces of this stroke that an outline cut leaves: the closed
    /// subpaths of `remainder`, each drawn inside `clip`. Slivers under 25
    /// square pixels and the rings of holes lying inside `clip` are dropped.
    /// `eraserArea` holds the eraser's outline (a hole's ring lies in it).
    QList<ShapePtr> piecesFromOutline(const QPainterPath &remainder, const QPainterPath &clip,
                                      const QRectF &eraserArea) const;

    // --- Painting and rectangles (ScribblePainting.cpp) ---------------------
    /// Paints the stroke in page coordinates; fromIndex 0 all of it, a larger
    /// index only the newest part.
    void paintStroke(QPainter *painter, int fromIndex);
    /// Recomputes `boundingRect` from the geometry.
    void updateBounds();
    /// Repaint rectangle of the points from fromIndex on; the bounds for an
    /// index out of range.
    QRectF pointsRect(int fromIndex) const;
    /// The round dab of the marker and pencil: a circle of diameter d.
    static void paintDab(QPainter *painter, QPointF centre, double d);

    // --- Calligraphic nib (ScribbleNib.cpp) ---------------------------------
    /// Page pixels per nib-space unit: the larger side of the canvas the
    /// stroke was drawn on (kept with the stroke as "nibScale"), else of the
    /// board the lesson was saved on, else of the canvas it is shown on; 1
    /// without any of them.
    double nibScale() const;
    QPointF toNibSpace(QPointF point) const;
    QPointF fromNibSpace(QPointF point) const;
    bool applyNibDynamics(QPointF point);
    bool applyNibDynamicsForced(QPointF point);
    void addNibSample();
    void fitNibSamples(bool release);
    void drawNibBox();
    bool closeNibOutline();
    void resetNibState();
    /// Replays all points through the nib from its resting state and keeps
    /// the outline in `finishedOutline`.
    void rebuildNibOutline();
    /// The closed outline of a finished calligraphic stroke (null while it is
    /// drawn), rebuilt first when the points changed.
    const QPainterPath *calligraphicOutline();
    /// The nib's moving state, for tests of the replay.
    QPointF nibVelocity() const { return m_velocity; }
    double nibPeakSpeed() const { return m_peakSpeed; }
    int nibSampleCount() const { return m_sampleCount; }
    /// Left and right edge point of buffered sample `index` (0 ... 7).
    QPointF leftNibSample(int index) const { return m_leftSamples.at(std::size_t(index)); }
    QPointF rightNibSample(int index) const { return m_rightSamples.at(std::size_t(index)); }
    int segmentOutlineCount() const { return int(m_segmentOutlines.size()); }
    const QPainterPath *currentSegment() const { return m_currentSegment.get(); }

private:
    using PathPtr = std::unique_ptr<QPainterPath>;

    /// The filled outline of a solid-line stroke, as the eraser cuts it.
    QPainterPath solidOutline() const;
    /// Outline cutting of a solid stroke of more than two points, done only
    /// where the trail can reach: the curve's segments are split into runs
    /// the trail's grown bounds touch and runs they miss; only the touched
    /// runs are outlined and cut, the missed runs join the pieces they lead
    /// to as they are. Null when the eraser outline misses the stroke.
    std::optional<QList<ShapePtr>> cutSolidLocally(const QPainterPath &eraser, const QRectF &reach) const;
    /// Point cutting of the marker, pencil and polyline styles.
    std::optional<QList<ShapePtr>> cutPoints(const QVector<QPointF> &eraser, double eraserWidth) const;

    void paintSolidLine(QPainter *painter, int fromIndex);
    void paintCalligraphic(QPainter *painter, int fromIndex);
    void paintMarker(QPainter *painter, int fromIndex);
    void paintPencil(QPainter *painter, int fromIndex);
    void paintPolyline(QPainter *painter, int fromIndex);
    int incrementalStart() const;
    void dropErasedShape();
    void mapErasedShape(const QTransform &transform);
    void mirror(double sx, double sy);
    double freezeNibScale();
    /// The points moved or were replaced: the kept curves no longer fit.
    void pointsChanged();

    QVector<QPointF> m_points;
    QVector<double> m_diameters;
    int m_lineStyle = SolidLine;
    bool m_closed = false;
    QColor m_fillColor = QColor(255, 255, 255, 255);
    QRectF m_bounds;

    // The nib's constants.
    double m_nibAngle = 30.0;
    double m_thinning = 0.1;
    double m_mass = 0.02;
    double m_drag = 0.8;
    double m_flatness = 0.9;
    double m_startSpeed = 1e-5;
    double m_minMove = 5e-7;
    double m_startMove = 0.005;

    // The nib's moving state, in nib space.
    double m_peakSpeed = 0;
    QPointF m_velocity;
    QPointF m_acceleration;
    QPointF m_lastNib;
    QPointF m_currentNib;
    QPointF m_nibDirection;
    std::array<QPointF, 8> m_leftSamples{};
    std::array<QPointF, 8> m_rightSamples{};
    int m_sampleCount = 0;
    // 0 until the stroke is first drawn or replayed; then fixed.
    double m_nibScale = 0;

    PathPtr m_accumulatedOutline;
    PathPtr m_currentCurve;
    PathPtr m_leftEdge;
    PathPtr m_rightEdge;
    std::vector<PathPtr> m_segmentOutlines;
    PathPtr m_currentSegment;
    PathPtr m_finishedOutline;

    QPainterPath m_erasedShape;
    QPainterPath m_erasedShapeClip;
    bool m_forceLastPoint = false;
    bool m_outlineDirty = false;

    // The solid line's curve through all points while the stroke is drawn;
    // extended by one point per added point instead of being rebuilt, and
    // dropped when it is finished.
    CatmullRomCurve m_drawnCurve;
};
