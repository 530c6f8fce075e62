#include "document/Document.h"

#include "document/Command.h"
#include "document/Page.h"

Document::Document(QObject *parent)
    : QObject(parent)
{
}

Document::~Document() = default;

void Document::appendPage(PagePtr page)
{
    m_pages.append(std::move(page));
}

void Document::execute(CommandPtr command)
{
    if (!command)
        return;
    command->redo();
    push(std::move(command));
}

void Document::push(CommandPtr command)
{
    if (!command)
        return;
    while (m_history.size() > m_position)
        m_history.removeLast();
    m_history.append(std::move(command));
    m_position = m_history.size();
    emit historyChanged();
}

void Document::undo()
{
    if (!canUndo())
        return;
    // Keep the command alive while it runs, whatever it does to the history.
    const CommandPtr command = m_history.at(--m_position);
    command->undo();
    emit historyChanged();
}

void Document::redo()
{
    if (!canRedo())
        return;
    const CommandPtr command = m_history.at(m_position++);
    command->redo();
    emit historyChanged();
}
