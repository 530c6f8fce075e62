/*
 * Adds, removes and inserts pages on the Document and then moves its current page index to match.
 * Each operation changes the page list first, because the new index is computed from the resulting
 * list.
 */
#include "document/PageOperations.h"

#include "document/Document.h"
#include "document/Page.h"

PageOperations::PageOperations(Document *document)
    : m_document(document)
{
}

PageOperations::~PageOperations() = default;

void PageOperations::appendPage(PagePtr page)
{
    m_document->appendPage(page);
    m_document->setCurrentPage(m_document->pageCount() - 1);
}

bool PageOperations::takePage(PagePtr page, PagePtr replacement)
{
    return takePageAt(m_document->indexOf(page), std::move(replacement));
}

bool PageOperations::takePageAt(int index, PagePtr replacement)
{
    if (index < 0 || index >= m_document->pageCount())
        return false;
    m_document->removePage(index);
    bool replaced = false;
    if (m_document->pageCount() == 0) {
        m_document->appendPage(replacement ? replacement : std::make_shared<Page>(m_document));
        replaced = true;
    }
    // With current page 2, taking page 1 gives 1, so the same page stays current; taking the last
    // page while it is current selects the one before it.
    const int current = m_document->currentPage();
    if (current >= m_document->pageCount() || current > index)
        m_document->setCurrentPage(std::max(0, current - 1));
    return replaced;
}

void PageOperations::insertPage(PagePtr page, int index, bool removeReplacement)
{
    // The replacement goes first, so `index` counts positions without it.
    if (removeReplacement && m_document->pageCount() > 0)
        m_document->removePage(0);
    m_document->insertPage(index, page);
    m_document->setCurrentPage(m_document->indexOf(page));
}
