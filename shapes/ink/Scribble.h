#pragma once

#include "document/Shape.h"

#include <QPointF>
#include <QVector>

/// A freehand ink stroke: the points of the pen, in canvas pixels.
/// Made empty by the shape factory and filled by load().
class Scribble : public Shape
{
    Q_OBJECT

public:
    explicit Scribble(QObject *parent = nullptr);
    Scribble(const Scribble &other);

    void addPoint(QPointF point, double width) override;
    void paint(QPainter *painter) override;
    QRectF boundingRect() const override;
    ShapePtr clone(bool deep) override;
    QString typeName() const override;
    void paintContent(QPainter *painter) override;
    double distanceTo(QPointF point) const override;
    void moveBy(double dx, double dy) override;
    void rotateBy(double angle, double cx, double cy) override;
    void scaleBy(double factor, double cx, double cy) override;
    bool canGoFullScreen() const override;
    bool canCrop() const override;
    bool canFlip() const override;
    bool flipsItself() const override;
    bool creatableByTap() const override;
    bool groupsWithRecentStrokes() const override;
    bool acceptsStyle(bool fill) const override;

    const QVector<QPointF> &points() const { return m_points; }

private:
    QVector<QPointF> m_points;

};
