#pragma once

#include "document/Command.h"

#include <QList>

#include <map>

class Canvas;
struct ShapeState;

/// A pointer gesture that moved, rotated or resized shapes (recorded): the
/// geometry of every touched shape before and after, and the selection.
/// Shapes are keyed by pointer, so the order of replay is stable.
class GestureCommand : public Command
{
public:
    /// Records the canvas selection and page; `canvas` is not owned.
    explicit GestureCommand(Canvas *canvas);
    ~GestureCommand() override;

    bool contains(const ShapePtr &shape) const;
    /// Records the shape's geometry before the gesture changes it; a shape
    /// already recorded keeps its first state.
    void addShape(ShapePtr shape);
    void finish();

    void redo() override;
    void undo() override;

private:
    using States = std::map<ShapePtr, std::shared_ptr<ShapeState>>;
    void restore(const States &states);
    void select(const QList<ShapePtr> &selection);

    States m_beforeStates;
    States m_afterStates;
    QList<ShapePtr> m_selectionBefore;
    QList<ShapePtr> m_selectionAfter;
    Canvas *m_canvas = nullptr;
    PagePtr m_page;
};
