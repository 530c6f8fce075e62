#pragma once

#include "shapes/ink/FilledShape.h"

#include <QColor>

/// One of the nine ready-made figures of the shape tools (rectangle, hexagon,
/// star, ellipse, three triangles and two speech bubbles), always drawn inside
/// its frame rectangle (canvas pixels), outlined with the shape's line style
/// and filled with a solid colour or, for figures from imported SVG pages,
/// with a tiled pattern shape.
///
/// The alpha of the framed shape is the fill colour's alpha here: the fill
/// opacity control and "opacity" in the lesson file change the fill only, the
/// outline keeps the line colour's own alpha.
///
/// Patterns: a pattern is another shape painted as tiles of its own bounding
/// size from the frame's top-left corner. The lesson file keeps it once per
/// page under "definitions" (see ArchiveContext::definitionShapes) and refers
/// to it by id. Tiles are at least 1 px; a fill paints at most kMaxTiles tiles
/// one by one (beyond that the tile is drawn once and repeated as a texture),
/// and patterns inside patterns are painted at most kMaxPatternDepth deep, a
/// pattern that reaches itself not at all. GUI thread only.
class AutoShape : public FilledShape
{
    Q_OBJECT

public:
    enum ShapeType {
        Rectangle = 0,
        Hexagon = 1,
        Star = 2,
        Ellipse = 3,
        RightTriangle = 4,
        Triangle = 5,
        LeftTriangle = 6,
        LeftCallout = 7,
        RightCallout = 8,
    };

    /// Most tiles one pattern fill paints one by one.
    static constexpr int kMaxTiles = 10000;
    /// Most pattern fills painted inside one another.
    static constexpr int kMaxPatternDepth = 4;

    AutoShape(int shapeType, QObject *parent = nullptr);
    /// Copies the frame, the line style, the kind and the fill colour; the
    /// copy has no pattern and paints its fill colour.
    AutoShape(const AutoShape &other);

    int shapeType() const { return m_shapeType; }
    /// Sets the kind without repainting (for load()).
    void setShapeType(int shapeType) { m_shapeType = shapeType; }
    ShapePtr fillPattern() const { return m_fillPattern; }
    void setFillPattern(ShapePtr pattern) { m_fillPattern = std::move(pattern); }
    /// Draws the figure, or the pattern tiles, in the painter's coordinates
    /// (canvas pixels, unrotated).
    void drawOutline(QPainter *painter);

    // Tool
    void paint(QPainter *painter) override;

    // Shape
    ShapePtr clone(bool deep) override;
    /// A copy of a whole page (page duplication, the snapshot of a background
    /// save) keeps the figure as it is: it gets a copy of the source's pattern
    /// under the same id.
    void fixCloneReferences(PagePtr newPage, Page *oldPage, ShapePtr source) override;
    void save(QJsonObject &json, ArchiveContext *archive) override;
    void load(const QJsonObject &json, ArchiveContext *archive) override;
    QString typeName() const override;
    bool paintsGeometryOnly() const override;
    void paintContent(QPainter *painter) override;
    bool acceptsStyle(bool fill) const override;
    bool canFlip() const override;
    bool canGoFullScreen() const override;
    bool canCrop() const override;
    QList<QPointF> handlePoints(QRectF frame) const override;

    // FramedShape
    bool snapsToSquare() const override;

private:
    void drawPattern(QPainter *painter, const QRectF &frame);
    void drawFigure(QPainter *painter, const QRectF &frame);

    int m_shapeType = 0;
    ShapePtr m_fillPattern;
};
