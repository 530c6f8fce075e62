#include "document/BackgroundCommand.h"

#include "document/Document.h"
#include "document/Page.h"

namespace {

BackgroundState stateOf(const Page &page)
{
    return BackgroundState{page.backgroundImage(), page.keptBackgroundImage(), page.backgroundAligned(),
                           page.background()};
}

BackgroundState stateOf(const Document &document)
{
    return BackgroundState{document.backgroundImage(), document.keptBackgroundImage(), false,
                           document.background()};
}

} // namespace

BackgroundCommand::BackgroundCommand(PagePtr page, Document *document)
    : m_page(std::move(page))
    , m_document(document)
{
    m_pagesBefore[m_page] = stateOf(*m_page);
    m_documentBefore = stateOf(*m_document);
}

void BackgroundCommand::setAllPages(bool allPages)
{
    m_allPages = allPages;
    if (!allPages)
        return;
    for (const PagePtr &page : m_document->pages()) {
        if (page != m_page)
            m_pagesBefore[page] = stateOf(*page);
    }
}

void BackgroundCommand::finish()
{
    for (const auto &entry : m_pagesBefore)
        m_pagesAfter[entry.first] = stateOf(*entry.first);
    m_documentAfter = stateOf(*m_document);
}

void BackgroundCommand::redo()
{
    apply(m_documentAfter, m_pagesAfter);
}

void BackgroundCommand::undo()
{
    apply(m_documentBefore, m_pagesBefore);
}

void BackgroundCommand::apply(const BackgroundState &lesson, const States &pages)
{
    m_document->setBackground(lesson.color);
    m_document->setBackgroundImage(lesson.image, lesson.kept);
    for (const auto &entry : pages) {
        entry.first->setBackground(entry.second.color);
        entry.first->setBackgroundAligned(entry.second.aligned);
        entry.first->setBackgroundImage(entry.second.image, entry.second.kept);
    }
}
