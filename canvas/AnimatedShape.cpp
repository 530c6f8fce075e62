/*
 * Offers a shape's bounds and angle as plain readable and settable values; without a shape, reads
 * give an empty rectangle or 0 and writes do nothing.
 */
#include "canvas/AnimatedShape.h"

#include "canvas/Canvas.h"
#include "document/Shape.h"

AnimatedShape::AnimatedShape(Shape *shape, QObject *parent)
    : QObject(parent)
    , m_shape(shape)
{
}

QRectF AnimatedShape::bounds() const
{
    return m_shape ? m_shape->boundingRect() : QRectF();
}

void AnimatedShape::setBounds(const QRectF &bounds)
{
    if (!m_shape)
        return;
    Canvas *canvas = m_shape->canvas();
    // Taken before the move, because the area the shape leaves must be repainted too.
    const QRect before = m_shape->outerRect().toAlignedRect();
    m_shape->moveCenterTo(bounds.center());
    m_shape->shrinkToFit(bounds.width(), bounds.height());
    if (canvas) {
        canvas->update(before);
        canvas->update(m_shape->outerRect().toAlignedRect());
    }
}

double AnimatedShape::angle() const
{
    return m_shape ? m_shape->angle() : 0;
}

void AnimatedShape::setAngle(double angle)
{
    if (m_shape)
        m_shape->setAngle(angle);
}

Shape *AnimatedShape::shape() const
{
    return m_shape.data();
}
