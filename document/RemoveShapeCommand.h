#pragma once

#include "document/Command.h"

/// Takes a shape off a page (executed once the canvas has faded it out).
/// Undo puts it back fully opaque and pinned as it was before its removal
/// began, at the place in the stacking order it was taken from. A shape that
/// went elsewhere since without a step (a card dropped onto a board) is left
/// there by redo and by undo.
class RemoveShapeCommand : public Command
{
public:
    /// The shape comes back pinned as it is now.
    RemoveShapeCommand(ShapePtr shape, PagePtr page);
    /// For a shape that the canvas pinned while fading it out: pinnedBefore
    /// is the pin state it had before the fade.
    RemoveShapeCommand(ShapePtr shape, PagePtr page, bool pinnedBefore);

    void redo() override;
    void undo() override;

private:
    ShapePtr m_shape;
    PagePtr m_page;
    bool m_pinned = false;
    /// Where the shape lay in the page's list when it was taken off (-1:
    /// not on the page).
    int m_index = -1;
};
