#pragma once

#include "document/Command.h"

class PageOperations;

/// Adds a page (executed): a given page, or a new blank one made on the first
/// redo and reused by every later redo.
class AddPageCommand : public Command
{
public:
    /// `operations` is not owned and outlives the command.
    AddPageCommand(PageOperations *operations, PagePtr page);

    PagePtr page() const { return m_page; }

    void redo() override;
    void undo() override;

private:
    PageOperations *m_operations = nullptr;
    PagePtr m_page;
};
