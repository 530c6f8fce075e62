#pragma once

#include "document/ShapePtr.h"

#include <QList>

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

private:
    QList<CommandPtr> m_children;
};
