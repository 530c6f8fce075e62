#include "document/Command.h"

#include "document/Page.h"

Command::~Command() = default;

void Command::redo()
{
    // Copy: a child may append to its parent while it runs.
    const QList<CommandPtr> children = m_children;
    for (const CommandPtr &child : children)
        child->redo();
}

void Command::undo()
{
    const QList<CommandPtr> children = m_children;
    for (auto it = children.crbegin(); it != children.crend(); ++it)
        (*it)->undo();
}

void Command::append(CommandPtr child)
{
    if (child)
        m_children.append(std::move(child));
}

void Command::amendOrder(const PagePtr &page, const QList<ShapePtr> &before)
{
    if (!page)
        return;
    // The step now gives back another order than a lesson saved at it holds.
    ++m_contentRevision;
    const QList<ShapePtr> &after = page->shapes();
    // Joined to the page's last order change, unless the page's content
    // changed since: that order holds shapes the earlier one did not. The
    // order before that change is what it gives back of `before`.
    for (auto it = m_amendments.rbegin(); it != m_amendments.rend(); ++it) {
        if (it->page != page)
            continue;
        if (!it->change) {
            const QList<ShapePtr> first =
                it->order.applied(before, false, ShapeListChange::Scope::Content, &page->departures());
            it->order = ShapeListChange(first, after);
            return;
        }
        break;
    }
    m_amendments.push_back({page, ShapeListChange(before, after), nullptr});
}

void Command::amendWith(const PagePtr &page, CommandPtr change)
{
    if (!change)
        return;
    m_amendments.push_back({page, {}, std::move(change)});
    ++m_contentRevision;
}

void Command::redoAmendments()
{
    for (const Amendment &amendment : m_amendments) {
        if (amendment.change)
            amendment.change->redo();
        else
            amendment.page->applyChange(amendment.order, true, ShapeListChange::Scope::Order, false);
    }
}

void Command::undoAmendments()
{
    for (auto it = m_amendments.crbegin(); it != m_amendments.crend(); ++it) {
        if (it->change)
            it->change->undo();
        else
            it->page->applyChange(it->order, false, ShapeListChange::Scope::Order, false);
    }
}

void Command::takeBackAmendedChanges()
{
    std::vector<Amendment> kept;
    for (auto it = m_amendments.rbegin(); it != m_amendments.rend(); ++it) {
        if (it->change)
            it->change->undo();
        else
            kept.insert(kept.begin(), *it);
    }
    m_amendments = std::move(kept);
}
