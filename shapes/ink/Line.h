#pragma once

#include "document/Shape.h"

#include <QPointF>
#include <QVector>

/// A straight line from a start to an end point, optionally with an arrow head
/// at the end. Made by the line and arrow tools (the press is the start, every
/// later point the end), by the shape factory (then filled by load()) and by
/// the SVG page importer (setPoints, setArrow).
///
/// Geometry: both points are canvas pixels with every rotation already applied;
/// the angle records the total rotation, and the frame, the quick item's
/// rectangle and the texture are the points turned back by it about their
/// midpoint. A point at exactly (0, 0) counts as unset: the first point given
/// while the start is (0, 0) becomes the start, and nothing is painted while
/// the end is (0, 0).
///
/// Every frame handle turns and stretches the line about its centre; the
/// eraser cuts it into at most two shorter lines. GUI thread only.
class Line : public Shape
{
    Q_OBJECT

public:
    /// Length of the arrow head along the line and of each barb's reach to
    /// the side, canvas pixels.
    static constexpr double kArrowHeadLength = 15;
    /// Distance below which a point lies on the line (contains()).
    static constexpr double kHitDistance = 4.0;

    Line(bool arrow, QObject *parent = nullptr);
    Line(const Line &other);

    QPointF start() const { return m_start; }
    QPointF end() const { return m_end; }
    /// Sets both points; nothing else is updated.
    void setPoints(QPointF start, QPointF end);
    bool hasArrow() const { return m_arrow; }
    void setArrow(bool arrow) { m_arrow = arrow; }
    /// The start and the end, in that order.
    QVector<QPointF> points() const { return {m_start, m_end}; }

    // Tool
    void addPoint(QPointF point, double width) override;
    void paint(QPainter *painter) override;
    QRectF boundingRect() const override;
    QRectF frameRect() const override;
    QRectF outerRect() const override;

    // Shape
    ShapePtr clone(bool deep) override;
    void save(QJsonObject &json, ArchiveContext *archive) override;
    void load(const QJsonObject &json, ArchiveContext *archive) override;
    QString typeName() const override;
    bool paintsGeometryOnly() const override;
    std::shared_ptr<ShapeState> captureState() override;
    void restoreState(std::shared_ptr<ShapeState> state) override;
    void paintContent(QPainter *painter) override;
    QRectF itemRect() const override;
    double distanceTo(QPointF point) const override;
    bool contains(QPointF point) const override;
    void moveBy(double dx, double dy) override;
    void rotateBy(double angle, double cx, double cy) override;
    void scaleBy(double factor, double cx, double cy) override;
    void invalidateTexture() override;
    std::optional<QList<ShapePtr>> erase(QVector<QPointF> path, double width) override;
    bool acceptsStyle(bool fill) const override;
    void dragHandle(HandleDrag *drag, QPointF point) override;

private:
    void paintLine(QPainter *painter) const;
    double length() const;
    /// The points turned back by the angle about their midpoint, as a
    /// normalised rectangle.
    QRectF unrotatedRect() const;
    /// The extra margin the arrow head needs beyond `base`.
    double arrowMargin(double base) const;

    QPointF m_end;
    QPointF m_start;
    bool m_arrow = false;
};
