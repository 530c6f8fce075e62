#pragma once

#include "document/Tool.h"

class Shape;

/// The tool of a drag of one item inside a shape (a task board's card, a
/// table's row): hands every point (canvas pixels) and the end to the shape,
/// which moves the item and paints it as feedback. The parent is the shape.
/// GUI thread only.
class MoveController : public Tool
{
    Q_OBJECT

public:
    explicit MoveController(Shape *shape);

    void addPoint(QPointF point, double width) override;
    void finish(std::shared_ptr<Tool> self) override;
    void paint(QPainter *painter) override;
    QRectF boundingRect() const override;

signals:
    void positionChanged(QPointF point);
    void done();

private:
    Shape *shape() const;
};
