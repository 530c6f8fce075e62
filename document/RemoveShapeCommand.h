#pragma once

#include "document/Command.h"

/// Takes a shape off a page (executed once the canvas has faded it out).
/// Undo puts it back fully opaque and pinned as it was before its removal
/// began: on top, or, pinned, at the end of the page's pinned group.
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
};
