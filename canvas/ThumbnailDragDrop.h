#pragma once

#include "document/ShapePtr.h"
#include "document/Tool.h"

#include <QPixmap>
#include <QPointF>

class Canvas;

/// The tool of a pan on a shape while the page activity runs: drags a
/// thumbnail of the shape (canvas pixels) which a group shape can take when
/// released over it.
class ThumbnailDragDrop : public Tool
{
    Q_OBJECT

public:
    ThumbnailDragDrop(ShapePtr shape, Canvas *canvas);

    void addPoint(QPointF point, double width) override;
    void finish(std::shared_ptr<Tool> self) override;
    void paint(QPainter *painter) override;
    QRectF boundingRect() const override;

    ShapePtr shape() const { return m_shape; }
    QPointF position() const { return m_position; }

private:
    ShapePtr m_shape;
    QPixmap m_thumbnail;
    QPointF m_position;
};
