#pragma once

#include "document/Tool.h"

#include <QPointF>
#include <QRectF>

class Scrollable;
class Shape;

/// The tool of a drag on a shape's scroll strip: the content follows the
/// pointer by the content-to-track ratio, like a dragged scroll bar thumb.
/// Each step starts from the offset and point of the press, so the result
/// depends only on the current point. Inverted controllers scroll within
/// -range..0 (a video's horizontal strip). The parent is the shape, which
/// must also be a Scrollable; without one the tool does nothing.
class ScrollController : public Tool
{
public:
    ScrollController(Shape *shape, QPointF start, bool vertical, bool inverted);

    void addPoint(QPointF point, double width) override;
    void finish(std::shared_ptr<Tool> self) override;
    void paint(QPainter *painter) override;
    QRectF boundingRect() const override;

private:
    Scrollable *m_scrollable = nullptr;
    QPointF m_start;
    bool m_vertical;
    bool m_inverted;
    QRectF m_bounds;
    double m_startOffset = 0;
};
