#include "document/AddShapeCommand.h"

#include "document/ShapeHost.h"
#include "document/Page.h"
#include "document/Shape.h"

AddShapeCommand::AddShapeCommand(ShapePtr shape, PagePtr page)
    : m_shape(std::move(shape))
    , m_page(std::move(page))
{
}

void AddShapeCommand::redo()
{
    Command::redo();
    // Given back, a shape that lies on the page by now, itself or inside
    // another shape (a card an undo left on a board it was dropped onto),
    // stays where it is rather than lying there twice. (The first run puts
    // a new shape on the page, and a page of many strokes is not searched
    // for every stroke drawn.)
    if (m_applied && m_page->locate(m_shape.get()))
        return;
    m_applied = true;
    m_page->addShape(m_shape);
    m_shape->addedToPage(m_shape);
}

void AddShapeCommand::undo()
{
    // A shape that no longer lies on the page itself went elsewhere without
    // a step (a card dropped onto a board): it stays there.
    if (m_page->holds(m_shape.get())) {
        if (ShapeHost *canvas = m_shape->host()) {
            canvas->detachShapeFromPage(m_shape, m_page);
        } else {
            m_shape->removedFromPage();
            m_page->removeShape(m_shape);
        }
    }
    Command::undo();
}
