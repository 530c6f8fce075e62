#pragma once

#include "document/ShapePtr.h"

#include <QList>
#include <QSet>

#include <memory>
#include <vector>

/// What a step changed of a page's shape list, kept in place of the whole
/// lists before and after it: the shapes that left their places (moved, or
/// left the list), each with where it lay before, and the shapes that took new
/// places (moved, or joined the list), each with where it lies after. A place
/// is told by the nearest shape below that kept its own (none at the bottom),
/// and by the index for when that shape is no longer there. What it holds
/// follows what changed, not the length of the page.
///
/// Given back to a list that is no longer exactly the one the step left (a
/// card dropped onto a board or taken out of it since, which is no step), it
/// leaves alone what it does not name: a shape it moved that is no longer on
/// the list stays where it went, and the shapes it does not name keep their
/// places among the others. GUI thread only.
class ShapeListChange
{
public:
    /// What giving a change back may do: put the shapes it moved back in
    /// their places only (Order), or also take off the shapes that leave and
    /// put on the shapes that join (Content).
    enum class Scope { Order, Content };

    ShapeListChange() = default;
    /// The change from `before` to `after` (a list names a shape once).
    ShapeListChange(const QList<ShapePtr> &before, const QList<ShapePtr> &after);

    bool isEmpty() const { return m_before.empty() && m_after.empty(); }
    /// How many places it keeps: what its memory follows.
    int size() const { return int(m_before.size() + m_after.size()); }

    /// `list` as the change leaves it going from before to after
    /// (`forward`), or back. On the list the change left, the result is the
    /// list at the other end exactly.
    QList<ShapePtr> applied(const QList<ShapePtr> &list, bool forward, Scope scope) const;

    /// The shapes that the list at the end that `forward` leads to names in
    /// places of their own (those the change moved or put on the list).
    QSet<const Shape *> placed(bool forward) const;

private:
    struct Entry
    {
        ShapePtr shape;
        /// The nearest shape below that kept its place; empty at the bottom.
        std::weak_ptr<Shape> below;
        int index = 0;
        bool atBottom = false;
    };
    std::vector<Entry> m_before;
    std::vector<Entry> m_after;
};
