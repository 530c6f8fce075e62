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

void Command::amendOrder(const PagePtr &page, const QVector<ShapePtr> &before)
{
    if (!page)
        return;
    const QVector<ShapePtr> after = page->shapes().toVector();
    for (OrderAmendment &amendment : m_amendments) {
        if (amendment.page == page) {
            amendment.after = after;
            return;
        }
    }
    m_amendments.push_back({page, before, after});
}

void Command::redoAmendedOrders()
{
    for (const OrderAmendment &amendment : m_amendments)
        amendment.page->setOrder(amendment.after);
}

void Command::undoAmendedOrders()
{
    for (auto it = m_amendments.crbegin(); it != m_amendments.crend(); ++it)
        it->page->setOrder(it->before);
}
