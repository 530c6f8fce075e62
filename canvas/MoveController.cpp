/*
 * Turns a drag's points and its end into signals, and asks the parent shape afresh for painting
 * and bounds.
 */
#include "canvas/MoveController.h"

#include "document/Shape.h"

MoveController::MoveController(Shape *shape)
    : Tool(shape)
{
}

Shape *MoveController::shape() const
{
    // Null without a Shape as parent: paint() then draws nothing and boundingRect() is empty.
    return qobject_cast<Shape *>(parent());
}

void MoveController::addPoint(QPointF point, double)
{
    emit positionChanged(point);
}

void MoveController::finish(std::shared_ptr<Tool>)
{
    emit done();
}

void MoveController::paint(QPainter *painter)
{
    if (Shape *owner = shape())
        owner->paintFeedback(painter);
}

QRectF MoveController::boundingRect() const
{
    const Shape *owner = shape();
    return owner ? owner->boundingRect() : QRectF();
}
