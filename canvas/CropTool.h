#pragma once

#include "document/ShapePtr.h"
#include "document/Tool.h"

#include <QPointF>

/// The rubber band of crop mode: the part of the target shape to cut out.
/// The rectangle lies in the target's frame: it is anchored at the first
/// point, and every later point is turned back about that anchor by the
/// target's angle, so a rotated shape gets a rectangle along its own sides.
/// At the end it hands the rectangle and the angle to its parent canvas.
/// A start of (0, 0) counts as not set yet. GUI thread only.
class CropTool : public Tool
{
    Q_OBJECT

public:
    CropTool(ShapePtr target, QObject *parent);

    void addPoint(QPointF point, double width) override;
    void finish(std::shared_ptr<Tool> self) override;
    void paint(QPainter *painter) override;
    /// From the start to the end point, in the target's unrotated frame.
    QRectF boundingRect() const override;
    /// The rectangle as painted (turned about the start), plus 2 px.
    QRectF outerRect() const override;

    ShapePtr target() const { return m_target; }

    /// Paints a crop rectangle as the tool and the canvas show it.
    static void paintRect(QPainter *painter, const QRectF &rect, double angle);

private:
    double targetAngle() const;

    ShapePtr m_target;
    QPointF m_start;
    QPointF m_end;
};
