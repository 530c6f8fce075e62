#include "document/GroupCommand.h"

#include "document/ShapeHost.h"
#include "document/Page.h"

namespace {

bool sameChildren(const Container::Children *a, const Container::Children *b)
{
    if (!a || !b)
        return a == b;
    return a->shapes == b->shapes && a->pages == b->pages;
}

/// `snapshot` without `gone`.
std::shared_ptr<Container::Children> without(const std::shared_ptr<Container::Children> &snapshot,
                                             const QSet<const Shape *> &gone)
{
    if (!snapshot || gone.isEmpty())
        return snapshot;
    auto kept = std::make_shared<Container::Children>();
    for (const ShapePtr &shape : snapshot->shapes) {
        if (!gone.contains(shape.get()))
            kept->shapes.append(shape);
    }
    for (auto it = snapshot->pages.cbegin(); it != snapshot->pages.cend(); ++it) {
        QList<ShapePtr> &page = kept->pages[it.key()];
        for (const ShapePtr &shape : it.value()) {
            if (!gone.contains(shape.get()))
                page.append(shape);
        }
    }
    return kept;
}

} // namespace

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

void GroupCommand::redo()
{
    if (m_applied) {
        replay(true, m_childrenAfter, m_selectionAfter);
        return;
    }
    if (m_ungroup)
        m_canvas->ungroup();
    else
        m_canvas->group();
    m_change = ShapeListChange(m_shapesBefore, m_page->shapes());
    m_shapesBefore.clear();
    m_selectionAfter = m_canvas->selectedShapes();
    m_childrenAfter = captureChildLists(m_page->shapes());
    // Only the containers whose children changed are kept: those of the
    // others are the same at both ends.
    for (auto it = m_childrenBefore.begin(); it != m_childrenBefore.end();) {
        const auto other = m_childrenAfter.find(it->first);
        if (other != m_childrenAfter.end() && sameChildren(it->second.get(), other->second.get())) {
            m_childrenAfter.erase(other);
            it = m_childrenBefore.erase(it);
        } else {
            ++it;
        }
    }
    m_applied = true;
}

void GroupCommand::undo()
{
    replay(false, m_childrenBefore, m_selectionBefore);
}

void GroupCommand::replay(bool forward, const ChildLists &children, const QList<ShapePtr> &selection)
{
    const QList<ShapePtr> previous = m_page->shapes();
    QSet<const Shape *> before;
    before.reserve(previous.size());
    for (const ShapePtr &shape : previous)
        before.insert(shape.get());
    // The child lists first, so that the page's list is given shapes that
    // no container holds any more. A shape the other end had on the page
    // that is no longer there went elsewhere without a step: no container
    // takes it back.
    const QSet<const Shape *> expected = m_change.placed(!forward);
    QSet<const Shape *> gone, inContainers;
    for (const auto &entry : children) {
        if (!entry.second)
            continue;
        for (const ShapePtr &child : entry.second->shapes) {
            if (expected.contains(child.get()) && !before.contains(child.get()))
                gone.insert(child.get());
        }
    }
    for (const auto &entry : children) {
        const std::shared_ptr<Container::Children> kept = without(entry.second, gone);
        entry.first->restoreChildren(kept);
        if (kept) {
            for (const ShapePtr &child : kept->shapes)
                inContainers.insert(child.get());
        }
    }
    // Shapes that go into a container keep their items, which the container
    // shows; only a container made for the group leaves the scene with it.
    m_page->applyChange(m_change, forward, ShapeListChange::Scope::Content, false);
    const QList<ShapePtr> &now = m_page->shapes();
    QSet<const Shape *> after;
    after.reserve(now.size());
    for (const ShapePtr &shape : now)
        after.insert(shape.get());
    for (const ShapePtr &shape : previous) {
        if (!after.contains(shape.get()) && !inContainers.contains(shape.get()))
            shape->detachQuickItem();
    }
    const bool shown = m_canvas->page() == m_page;
    if (shown) {
        for (const ShapePtr &shape : now) {
            if (!before.contains(shape.get()))
                shape->attachQuickItem();
        }
        m_canvas->selectedShapes() = m_page->held(selection);
        m_canvas->updateSelectionBounds();
        m_canvas->redraw();
    }
}
