#pragma once

#include "document/Command.h"
#include "document/ShapeListChange.h"

#include <QList>

class ShapeHost;

/// One eraser stroke on a page (recorded): what it changed of the page's
/// shape list (the shapes it cut or took away and the pieces that took their
/// places), not the lists. Shapes that leave the page on a replay detach
/// their QML items; a shape that went elsewhere since (a card dropped onto a
/// board) is left there.
class EraseCommand : public Command
{
public:
    /// `canvas` is not owned and may be null.
    EraseCommand(PagePtr page, ShapeHost *canvas);

    /// Called when the stroke starts.
    void captureBefore();
    /// Called when the stroke ends, before the push.
    void captureAfter();

    void redo() override;
    void undo() override;

private:
    void apply(bool forward);

    PagePtr m_page;
    ShapeHost *m_canvas = nullptr;
    /// Held from captureBefore() until captureAfter() makes `m_change` of it.
    QList<ShapePtr> m_shapesBefore;
    ShapeListChange m_change;
};
