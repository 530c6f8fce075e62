#include "document/Page.h"

#include "document/Shape.h"

Page::Page(Document *document)
    : m_document(document)
{
}

Page::~Page() = default;

void Page::addShape(ShapePtr shape)
{
    m_shapes.append(shape);
    emit shapeAdded(shape);
    emit shapeOrderChanged();
}

void Page::removeShape(ShapePtr shape)
{
    const ShapePtr keep = shape;
    const int index = m_shapes.indexOf(shape);
    if (index >= 0)
        m_shapes.removeAt(index);
    emit shapeRemoved(keep);
}

ShapePtr Page::findShape(const Shape *raw) const
{
    for (const ShapePtr &shape : m_shapes) {
        if (shape.get() == raw)
            return shape;
    }
    return nullptr;
}

void Page::setFullScreenShape(ShapePtr shape)
{
    m_fullScreenShape = std::move(shape);
}

void Page::setFullScreenShape(Shape *raw)
{
    if (!raw) {
        m_fullScreenShape = nullptr;
        return;
    }
    if (ShapePtr found = findShape(raw))
        m_fullScreenShape = found;
}
