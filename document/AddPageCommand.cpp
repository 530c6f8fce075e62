#include "document/AddPageCommand.h"

#include "document/Page.h"
#include "document/PageOperations.h"

AddPageCommand::AddPageCommand(PageOperations *operations, PagePtr page)
    : m_operations(operations)
    , m_page(std::move(page))
{
}

void AddPageCommand::redo()
{
    if (!m_page)
        m_page = std::make_shared<Page>(m_operations->document());
    m_operations->appendPage(m_page);
}

void AddPageCommand::undo()
{
    m_operations->takePage(m_page, nullptr);
}
