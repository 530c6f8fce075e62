#pragma once

#include "document/Tool.h"

class Shape;

/// The tool of a drag along a shape's slider strip (a player's volume or
/// position): every point gives the value 0..100 of its place between the
/// shape's left and right edges, in the shape's unrotated frame. The parent
/// is the shape. GUI thread only.
class SliderController : public Tool
{
    Q_OBJECT

public:
    explicit SliderController(Shape *shape);

    void addPoint(QPointF point, double width) override;
    void finish(std::shared_ptr<Tool> self) override;
    void paint(QPainter *painter) override;
    QRectF boundingRect() const override;

signals:
    void valueChanged(double value);

private:
    Shape *shape() const;
};
