/*
 * Undo and redo each set a complete page order recorded before or after the drag, so finish must
 * run before redo.
 */
#include "document/PageOrderCommand.h"

#include "document/Document.h"

PageOrderCommand::PageOrderCommand(Document *document)
    : m_oldOrder(document->pages())
    , m_document(document)
{
}

bool PageOrderCommand::finish()
{
    m_newOrder = m_document->pages();
    return m_newOrder != m_oldOrder;
}

void PageOrderCommand::redo()
{
    m_document->setPageOrder(m_newOrder);
}

void PageOrderCommand::undo()
{
    m_document->setPageOrder(m_oldOrder);
}
