#pragma once

#include "document/Command.h"

class PageOperations;

/// Removes a page (executed). When that empties the lesson a blank page takes
/// its place; the same blank page object comes back on every later redo.
class RemovePageCommand : public Command
{
public:
    /// Removes `page`, wherever it stands when redone.
    RemovePageCommand(PagePtr page, PageOperations *operations);
    /// Removes whatever page stands at `index` when redone.
    RemovePageCommand(int index, PageOperations *operations);

    PagePtr replacement() const { return m_replacement; }

    void redo() override;
    void undo() override;

private:
    PageOperations *m_operations = nullptr;
    PagePtr m_page;
    int m_index = 0;
    bool m_byIndex = false;
    bool m_replacementAdded = false;
    PagePtr m_replacement;
};
