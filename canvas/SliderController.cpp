/*
 * Converts each drag point to a percentage and emits it straight away; the shape is looked up
 * through the parent on every call, so nothing is stored.
 */
#include "canvas/SliderController.h"

#include "document/Shape.h"

#include <QtGlobal>

SliderController::SliderController(Shape *shape)
    : Tool(shape)
{
}

Shape *SliderController::shape() const
{
    return qobject_cast<Shape *>(parent());
}

void SliderController::addPoint(QPointF point, double)
{
    const Shape *owner = shape();
    if (!owner)
        return;
    const double width = owner->boundingRect().width();
    // At width 200, local x 50 gives 25 and x -10 is clamped to 0.
    double value = width > 0 ? 100.0 * owner->mapToLocal(point).x() / width : 0.0;
    value = qBound(0.0, value, 100.0);
    emit valueChanged(value);
}

void SliderController::finish(std::shared_ptr<Tool>) {}

void SliderController::paint(QPainter *) {}

QRectF SliderController::boundingRect() const
{
    const Shape *owner = shape();
    return owner ? owner->boundingRect() : QRectF();
}
