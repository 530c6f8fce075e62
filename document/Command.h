#pragma once

#include "document/ShapePtr.h"

#include <QList>
#include <QVector>

#include <vector>

/// An undoable change of a lesson.
///
/// Commands are composite: children appended with append() are redone first
/// to last and undone last to first by the base redo and undo. Subclasses
/// decide whether and where the base steps run. redo and undo put recorded
/// values back, so running them in turn any number of times alternates
/// between exactly two states.
///
/// Always held through CommandPtr (shared ownership: the Document's history,
/// a parent's children, or the recorder of a change under way); never copied.
/// GUI thread only.
class Command
{
public:
    Command() = default;
    Command(const Command &) = delete;
    Command &operator=(const Command &) = delete;
    virtual ~Command();

    /// Applies the change: the base redoes every child, first to last.
    virtual void redo();
    /// Takes the change back: the base undoes every child, last to first.
    virtual void undo();

    /// Adds a child at the end.
    void append(CommandPtr child);
    const QList<CommandPtr> &children() const { return m_children; }

    /// A change of `page`'s stacking order that came after this step and
    /// has no step of its own (selecting a shape raises it): the step takes
    /// it on. `before` is the order it changed, the page's order now the one
    /// it made; a later change of the same page keeps the first `before`.
    void amendOrder(const PagePtr &page, const QVector<ShapePtr> &before);
    /// The orders taken on, given back after the step's redo (the history
    /// calls it).
    void redoAmendedOrders();
    /// The orders before the changes taken on, given back before the step's
    /// undo (the history calls it).
    void undoAmendedOrders();

private:
    struct OrderAmendment
    {
        PagePtr page;
        QVector<ShapePtr> before;
        QVector<ShapePtr> after;
    };

    QList<CommandPtr> m_children;
    std::vector<OrderAmendment> m_amendments;
};
