#pragma once

#include "document/Command.h"

/// Puts a shape on a page (executed). Undo takes it off again: through the
/// shape's canvas when it has one, otherwise straight from the page. A shape
/// that went elsewhere since without a step (a card dropped onto a board) is
/// left there by undo and by redo.
class AddShapeCommand : public Command
{
public:
    AddShapeCommand(ShapePtr shape, PagePtr page);

    ShapePtr shape() const { return m_shape; }
    PagePtr page() const { return m_page; }

    void redo() override;
    void undo() override;

private:
    ShapePtr m_shape;
    PagePtr m_page;
    bool m_applied = false;
};
