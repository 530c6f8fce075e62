/*
 * Takes a page out of the document through PageOperations and puts it back on undo at the index
 * recorded at construction.
 */
#include "document/RemovePageCommand.h"

#include "document/Document.h"
#include "document/Page.h"
#include "document/PageOperations.h"

RemovePageCommand::RemovePageCommand(PagePtr page, PageOperations *operations)
    : m_operations(operations)
    , m_page(std::move(page))
    , m_index(operations->document()->indexOf(m_page))
{
}

RemovePageCommand::RemovePageCommand(int index, PageOperations *operations)
    : m_operations(operations)
    , m_page(operations->document()->pageAt(index))
    , m_index(index)
    , m_byIndex(true)
{
}

void RemovePageCommand::redo()
{
    // The page is fetched anew before takePageAt() removes it, so that undo() gives back the one
    // really taken, even when another page stood at the index at construction.
    if (m_byIndex) {
        m_page = m_operations->document()->pageAt(m_index);
        m_replacementAdded = m_operations->takePageAt(m_index, m_replacement);
    } else {
        m_replacementAdded = m_operations->takePage(m_page, m_replacement);
    }
    if (m_replacementAdded)
        m_replacement = m_operations->document()->pageAt(0);
}

void RemovePageCommand::undo()
{
    if (m_page)
        m_operations->insertPage(m_page, m_index, m_replacementAdded);
}
