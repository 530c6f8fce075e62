#pragma once

#include "document/Command.h"

/// Takes a shape off a page (executed once the canvas has faded it out).
/// Undo puts it back on top, fully opaque and unpinned.
class RemoveShapeCommand : public Command
{
public:
    RemoveShapeCommand(ShapePtr shape, PagePtr page);

    void redo() override;
    void undo() override;

private:
    ShapePtr m_shape;
    PagePtr m_page;
};
