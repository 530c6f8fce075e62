#pragma once

#include "document/Shape.h"

#include <QPointF>
#include <QVector>

/// A straight line from its first to its last point, optionally with an arrow head.
/// Made empty by the shape factory and filled by load().
class Line : public Shape
{
    Q_OBJECT

public:
    Line(bool arrow, QObject *parent = nullptr);
    Line(const Line &other);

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
    bool acceptsStyle(bool fill) const override;

    const QVector<QPointF> &points() const { return m_points; }

private:
    QVector<QPointF> m_points;
    bool m_arrow = false;
};
