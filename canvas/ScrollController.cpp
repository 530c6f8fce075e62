/*
 * Turns a drag into scroll offsets for the shape it began on. The constructor keeps the press
 * point, the offset held then and the shape's bounds; addPoint() works from these alone, so
 * clamped steps leave no error behind. Each offset is applied at once, which leaves finish()
 * nothing to do.
 */
#include "canvas/ScrollController.h"

#include "canvas/Scrollable.h"
#include "document/Shape.h"

#include <QtGlobal>

ScrollController::ScrollController(Shape *shape, QPointF start, bool vertical, bool inverted)
    : Tool(shape)
    , m_scrollable(dynamic_cast<Scrollable *>(shape))
    , m_vertical(vertical)
    , m_inverted(inverted)
{
    if (!shape)
        return;
    m_start = shape->mapToLocal(start);
    m_bounds = shape->boundingRect();
    if (m_scrollable)
        m_startOffset = m_scrollable->scrollOffset();
}

void ScrollController::addPoint(QPointF point, double)
{
    if (!m_scrollable)
        return;
    const double content = m_scrollable->contentHeight();
    const double range = content - m_scrollable->visibleHeight();
    // Without this return, a negative range would hand qBound() limits in the wrong order.
    if (range <= 0)
        return;
    const double track = m_scrollable->viewportHeight() - m_scrollable->headerHeight();
    if (track <= 0)
        return;
    const QPointF q = m_scrollable->mapToContent(point);
    const double delta = m_vertical ? q.y() - m_start.y() : q.x() - m_start.x();
    // With content 1000, visible 400 and track 400, dragging 40 px adds 100, held within 0..600,
    // or -600..0 when inverted.
    double offset = m_startOffset + delta * content / track;
    offset = m_inverted ? qBound(-range, offset, 0.0) : qBound(0.0, offset, range);
    m_scrollable->setScrollOffset(offset);
}

void ScrollController::finish(std::shared_ptr<Tool>) {}

void ScrollController::paint(QPainter *) {}

QRectF ScrollController::boundingRect() const
{
    return m_bounds;
}
