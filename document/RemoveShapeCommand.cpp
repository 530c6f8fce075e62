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
    , m_index(m_page ? m_page->shapes().indexOf(m_shape) : -1)
{
}

void RemoveShapeCommand::redo()
{
    // Where it lay when this was made; a crop takes the shape off itself
    // once this is made, and the redos after give the same page again.
    if (m_index < 0)
        m_index = m_page->shapes().indexOf(m_shape);
    // A shape that no longer lies on the page itself went elsewhere without
    // a step (a card an undone deletion gave back, dropped onto a board): it
    // stays there.
    if (!m_page->holds(m_shape.get()))
        return;
    if (ShapeHost *canvas = m_shape->host()) {
        canvas->detachShapeFromPage(m_shape, m_page);
    } else {
        // Without a canvas the shape still leaves the page, or undo would
        // put a second copy of it there.
        m_shape->removedFromPage();
        m_page->removeShape(m_shape);
    }
}

void RemoveShapeCommand::undo()
{
    // One that lies on the page by now, itself or inside another shape,
    // stays where it is rather than lying there twice.
    if (m_page->locate(m_shape.get()))
        return;
    // A shape faded out on removal comes back opaque; one without an item
    // needs none.
    if (m_shape->hasQuickItem())
        m_shape->quickItem()->setOpacity(1);
    m_shape->setPinned(m_pinned);
    m_page->addShape(m_shape);
    // Back where it was in the stacking order (looked up again: a shape
    // added in answer to it, such as an activity's start button, may lie
    // above it now). One that was not on the page goes on top, or, pinned,
    // behind the others with the pinned ones.
    const int at = m_page->shapes().lastIndexOf(m_shape);
    if (m_index >= 0) {
        if (at > m_index)
            m_page->moveShape(at, m_index);
    } else if (m_pinned) {
        m_page->moveToPinnedGroup(m_shape);
    }
    m_shape->addedToPage(m_shape);
}
