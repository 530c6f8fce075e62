#include "document/Command.h"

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
