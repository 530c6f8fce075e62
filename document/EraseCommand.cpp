/*
 * Takes the page's shape list before and after an eraser stroke, keeps the difference and replays
 * it in either direction.
 */
#include "document/EraseCommand.h"

#include "document/ShapeHost.h"
#include "document/Page.h"

EraseCommand::EraseCommand(PagePtr page, ShapeHost *canvas)
    : m_page(std::move(page))
    , m_canvas(canvas)
{
}

void EraseCommand::captureBefore()
{
    m_shapesBefore = m_page->shapes();
}

void EraseCommand::captureAfter()
{
    m_change = ShapeListChange(m_shapesBefore, m_page->shapes());
    m_shapesBefore.clear();
}

void EraseCommand::redo()
{
    apply(true);
}

void EraseCommand::undo()
{
    apply(false);
}

void EraseCommand::apply(bool forward)
{
    m_page->applyChange(m_change, forward, ShapeListChange::Scope::Content, true);
    // Selected shapes may just have left the page; a canvas showing another page keeps its
    // selection.
    if (m_canvas && m_canvas->page() == m_page)
        m_canvas->deselectAll();
}
