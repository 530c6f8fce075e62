#pragma once

#include "document/ShapeListChange.h"
#include "document/ShapePtr.h"

#include <QList>
#include <QtGlobal>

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
    /// What is kept is what moved, not the orders.
    void amendOrder(const PagePtr &page, const QList<ShapePtr> &before);
    /// A change of `page` made in answer to this step, already applied, with
    /// no step of its own (the activity's start button and tag list that the
    /// first shape needing them brings): the step takes it on, so that it is
    /// redone after the step and undone before it.
    void amendWith(const PagePtr &page, CommandPtr change);
    /// How many changes the step has taken on with amendWith and
    /// amendOrder: a lesson saved at the step holds none taken on since.
    quint64 contentRevision() const { return m_contentRevision; }
    /// The changes taken on, in the order they came, given back after the
    /// step's redo (the history calls it).
    void redoAmendments();
    /// The changes taken on, last to first, taken back before the step's
    /// undo (the history calls it).
    void undoAmendments();
    /// Takes back the changes of pages taken on with amendWith, last to
    /// first, and forgets them: for a step that leaves the history while
    /// applied, whose answers must not stay behind.
    void takeBackAmendedChanges();

private:
    /// A change of order (`change` null) or a change of a page's content.
    struct Amendment
    {
        PagePtr page;
        ShapeListChange order;
        CommandPtr change;
    };

    QList<CommandPtr> m_children;
    std::vector<Amendment> m_amendments;
    quint64 m_contentRevision = 0;
};
