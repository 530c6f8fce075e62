#include "shapes/ink/FilledShape.h"

#include "document/StyleState.h"

#include <algorithm>

FilledShape::FilledShape(QObject *parent)
    : FramedShape(parent)
{
}

FilledShape::FilledShape(const FilledShape &other)
    : FramedShape(other)
    , m_fillColor(other.m_fillColor)
{
}

QColor FilledShape::fillColor() const
{
    return m_fillColor.toRgb();
}

void FilledShape::setFillColor(QColor color)
{
    m_fillColor.setRgb(color.red(), color.green(), color.blue(), m_fillColor.alpha());
    update(true);
}

int FilledShape::alpha() const
{
    return m_fillColor.alpha();
}

void FilledShape::setAlpha(int alpha)
{
    m_fillColor.setAlpha(std::clamp(alpha, 0, 255));
    update(true);
}

std::shared_ptr<StyleState> FilledShape::captureStyle()
{
    auto state = FramedShape::captureStyle();
    state->fillColor = m_fillColor;
    return state;
}

void FilledShape::applyStyle(std::shared_ptr<StyleState> state)
{
    m_fillColor = state->fillColor;
    FramedShape::applyStyle(state);
}

QRectF FilledShape::itemRect() const
{
    const double m = lineWidth();
    return boundingRect().adjusted(-m, -m, m, m);
}

void FilledShape::scaleBy(double factor, double cx, double cy)
{
    FramedShape::scaleBy(factor, cx, cy);
    scaleLineWidth(factor);
}
