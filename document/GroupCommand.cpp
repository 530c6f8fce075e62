#include "document/GroupCommand.h"

#include "document/ShapeHost.h"
#include "document/Page.h"

GroupCommand::GroupCommand(PagePtr page, ShapeHost *canvas, bool ungroup)
    : m_shapesBefore(page->shapes())
    , m_selectionBefore(canvas->selectedShapes())
    , m_childrenBefore(captureChildLists(m_shapesBefore))
    , m_page(std::move(page))
    , m_canvas(canvas)
    , m_ungroup(ungroup)
{
}

GroupCommand::~GroupCommand()
{
    m_childrenBefore.clear();
    m_childrenAfter.clear();
}

GroupCommand::ChildLists GroupCommand::captureChildLists(const QList<ShapePtr> &shapes)
{
    ChildLists lists;
    for (const ShapePtr &shape : shapes) {
        if (auto container = std::dynamic_pointer_cast<Container>(shape))
            lists.emplace(container, container->captureChildren());
    }
    return lists;
}

bool GroupCommand::isChild(const ShapePtr &shape, const ChildLists &children)
{
    for (const auto &entry : children) {
        if (entry.second && entry.second->shapes.contains(shape))
            return true;
    }
    return false;
}

void GroupCommand::redo()
{
    if (m_applied) {
        replay(m_shapesAfter, m_childrenAfter, m_selectionAfter);
        return;
    }
    if (m_ungroup)
        m_canvas->ungroup();
    else
        m_canvas->group();
    m_shapesAfter = m_page->shapes();
    m_selectionAfter = m_canvas->selectedShapes();
    m_childrenAfter = captureChildLists(m_shapesAfter);
    m_applied = true;
}

void GroupCommand::undo()
{
    replay(m_shapesBefore, m_childrenBefore, m_selectionBefore);
}

void GroupCommand::replay(const QList<ShapePtr> &shapes, const ChildLists &children, const QList<ShapePtr> &selection)
{
    const QList<ShapePtr> previous = m_page->shapes();
    // Shapes that go into a container keep their items, which the container
    // shows; only a container made for the group leaves the scene with it.
    m_page->setShapes(shapes, false);
    for (const auto &entry : children)
        entry.first->restoreChildren(entry.second);
    const bool shown = m_canvas->page() == m_page;
    for (const ShapePtr &shape : previous) {
        if (!shapes.contains(shape) && !isChild(shape, children))
            shape->detachQuickItem();
    }
    if (shown) {
        for (const ShapePtr &shape : shapes) {
            if (!previous.contains(shape))
                shape->attachQuickItem();
        }
    }
    if (shown) {
        m_canvas->selectedShapes() = selection;
        m_canvas->updateSelectionBounds();
        m_canvas->redraw();
    }
}
