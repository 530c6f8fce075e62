#pragma once

#include <QObject>
#include <QPointer>
#include <QRectF>

class Shape;

/// A proxy over one shape whose two properties property animations drive:
/// "bounds" (writing moves the shape's centre to the rectangle's centre and
/// shrinks it to fit the rectangle's size) and "angle" (degrees). Refers to
/// the shape without owning it: once the shape is gone, writes do nothing.
class AnimatedShape : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QRectF bounds READ bounds WRITE setBounds)
    Q_PROPERTY(double angle READ angle WRITE setAngle)

public:
    AnimatedShape(Shape *shape, QObject *parent);

    QRectF bounds() const;
    void setBounds(const QRectF &bounds);
    double angle() const;
    void setAngle(double angle);
    Shape *shape() const;

private:
    QPointer<Shape> m_shape;
};
