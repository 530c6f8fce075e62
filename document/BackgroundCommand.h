#pragma once

#include "document/BackgroundState.h"
#include "document/Command.h"

#include <map>

class Document;

/// A change of the background of a page, of every page, or of the lesson
/// (recorded: made before the change, finished after it).
class BackgroundCommand : public Command
{
public:
    /// `document` is not owned and outlives the command.
    BackgroundCommand(PagePtr page, Document *document);

    /// With true, every other page's background is recorded as well.
    void setAllPages(bool allPages);
    void finish();

    void redo() override;
    void undo() override;

private:
    using States = std::map<PagePtr, BackgroundState>;
    void apply(const BackgroundState &lesson, const States &pages);

    States m_pagesBefore;
    States m_pagesAfter;
    BackgroundState m_documentBefore;
    BackgroundState m_documentAfter;
    PagePtr m_page;
    Document *m_document = nullptr;
    bool m_allPages = false;
};
