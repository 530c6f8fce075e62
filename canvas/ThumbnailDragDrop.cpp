/*
 * Remembers the last point of a drag, paints the shape's picture there and, on release, looks for
 * a group at that same point. Without a canvas, finish() drops nothing.
 */
#include "canvas/ThumbnailDragDrop.h"

#include "document/ToolOwner.h"
#include "canvas/ActivityShapes.h"
#include "canvas/Canvas.h"
#include "document/Shape.h"

#include <QPainter>

namespace {
constexpr double thumbnailSide = 200;
}

ThumbnailDragDrop::ThumbnailDragDrop(ShapePtr shape, Canvas *canvas)
    : Tool(canvas)
    , m_shape(std::move(shape))
{
}

void ThumbnailDragDrop::addPoint(QPointF point, double)
{
    m_position = point;
}

void ThumbnailDragDrop::finish(std::shared_ptr<Tool>)
{
    auto *canvas = qobject_cast<Canvas *>(ToolOwner::viewOf(this));
    if (!canvas)
        return;
    // The hit test uses the picture's top-left corner, not its area: released at (300, 100), a
    // group reached only at (400, 200) is missed.
    const ShapePtr target = canvas->shapeAt(m_position, false);
    if (target && m_shape && target->typeName() == QLatin1String("group"))
        ActivityShapes::dropOnto(*target, m_shape);
    canvas->update();
}

void ThumbnailDragDrop::paint(QPainter *painter)
{
    if (m_shape)
        m_shape->paintInto(painter, boundingRect());
}

QRectF ThumbnailDragDrop::boundingRect() const
{
    return QRectF(m_position, QSizeF(thumbnailSide, thumbnailSide));
}
