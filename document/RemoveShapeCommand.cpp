#include "document/RemoveShapeCommand.h"

#include "document/ShapeHost.h"
#include "document/Page.h"
#include "document/Shape.h"

#include <QQuickItem>

RemoveShapeCommand::RemoveShapeCommand(ShapePtr shape, PagePtr page)
    : RemoveShapeCommand(shape, std::move(page), shape->isPinned())
{
}

RemoveShapeCommand::RemoveShapeCommand(ShapePtr shape, PagePtr page, bool pinnedBefore)
    : m_shape(std::move(shape))
    , m_page(std::move(page))
    , m_pinned(pinnedBefore)
{
}

void RemoveShapeCommand::redo()
{
    if (ShapeHost *canvas = m_shape->host()) {
        canvas->detachShapeFromPage(m_shape, m_page);
    } else if (m_page->findShape(m_shape.get())) {
        // Without a canvas the shape still leaves the page, or undo would
        // put a second copy of it there.
        m_shape->removedFromPage();
        m_page->removeShape(m_shape);
    }
}

void RemoveShapeCommand::undo()
{
    // A shape faded out on removal comes back opaque; one without an item
    // needs none.
    if (m_shape->hasQuickItem())
        m_shape->quickItem()->setOpacity(1);
    m_shape->setPinned(m_pinned);
    m_page->addShape(m_shape);
    // A pinned shape lies behind the others again, with the pinned ones.
    if (m_pinned)
        m_page->moveToPinnedGroup(m_shape);
    m_shape->addedToPage(m_shape);
}
