#include "document/AnimatedShape.h"

#include "document/ShapeHost.h"

#include <QWidget>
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
    ShapeHost *host = m_shape->host();
    if (host)
        host->widget()->update(m_shape->outerRect().toAlignedRect());
    m_shape->moveCenterTo(bounds.center());
    m_shape->shrinkToFit(bounds.width(), bounds.height());
    if (host)
        host->updateShape(m_shape.data());
}

double AnimatedShape::angle() const
{
    return m_shape ? m_shape->angle() : 0;
}

void AnimatedShape::setAngle(double angle)
{
    if (!m_shape)
        return;
    ShapeHost *host = m_shape->host();
    if (host)
        host->widget()->update(m_shape->outerRect().toAlignedRect());
    m_shape->setAngle(angle);
    if (host)
        host->updateShape(m_shape.data());
}

Shape *AnimatedShape::shape() const
{
    return m_shape.data();
}
