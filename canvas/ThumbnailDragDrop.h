#pragma once

#include "document/ShapePtr.h"
#include "document/Tool.h"

#include <QPointF>

class Canvas;

/// The tool of a pan on a shape while the page activity runs: a 200 x 200
/// picture of the shape follows the contact (the shape itself stays where
/// it is); released over a group, the shape is dropped on that group, which
/// counts it as a right or wrong answer. The parent is the canvas.
class ThumbnailDragDrop : public Tool
{
    Q_OBJECT

public:
    ThumbnailDragDrop(ShapePtr shape, Canvas *canvas);

    void addPoint(QPointF point, double width) override;
    void finish(std::shared_ptr<Tool> self) override;
    void paint(QPainter *painter) override;
    /// 200 x 200 with its top-left corner at the last point.
    QRectF boundingRect() const override;

    ShapePtr shape() const { return m_shape; }
    QPointF position() const { return m_position; }

private:
    ShapePtr m_shape;
    QPointF m_position;
};
