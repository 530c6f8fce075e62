#pragma once

#include "document/ShapePtr.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <memory>
#include <vector>

/// Where the shapes that left a list lay when they left it: the shape just
/// below each (none at the bottom), and the one below that. A page keeps one
/// for its shape list, so that a change given back to the list finds the
/// place of a shape it lay on that has gone since: below the shape that lay
/// below that one, as the list had them (below the next one down when that
/// is the shape being placed, which may have moved since). A shape that
/// comes back is forgotten. GUI thread only.
class ShapeDepartures
{
public:
    /// `shape` leaves the list, `below` (null at the bottom) lying under it
    /// and `underThat` (null at the bottom) under that one.
    void left(const ShapePtr &shape, const ShapePtr &below, const ShapePtr &underThat);
    /// `shape` is on the list again.
    void returned(const Shape *shape) { m_records.remove(shape); }
    /// What lay below `shape` (`raw`, held as `self`) when it left, or below
    /// that one when it is `passing` (the shape whose place is looked for:
    /// where it lay then, not where it lies now): false when it is not
    /// known to have left.
    bool below(const Shape *raw, const std::weak_ptr<Shape> &self, const Shape *passing, std::weak_ptr<Shape> *below,
               const Shape **belowRaw, bool *atBottom) const;
    int size() const { return m_records.size(); }

private:
    struct Place
    {
        std::weak_ptr<Shape> shape;
        const Shape *raw = nullptr;
        bool atBottom = false;
    };
    struct Record
    {
        std::weak_ptr<Shape> self;
        Place below;
        Place underThat;
    };
    /// Forgets the shapes that no longer exist, once there are many.
    void sweep();

    QHash<const Shape *, Record> m_records;
    int m_sweepAt = 64;
};

/// What a step changed of a page's shape list, kept in place of the whole
/// lists before and after it: the shapes that left their places (moved, or
/// left the list), each with where it lay before, and the shapes that took new
/// places (moved, or joined the list), each with where it lies after. A place
/// is told by the nearest shape below that kept its own (none at the bottom),
/// and by the index for when that shape is no longer there. What it holds
/// follows what changed, not the length of the page.
///
/// Given back to a list that is no longer exactly the one the step left (a
/// shape that went into another since without a step: a picture attached to
/// a card, a magnifier put back into its video), it leaves alone what it does
/// not name: a shape it moved that is no longer on the list stays where it
/// went, and the shapes it does not name keep their places among the others.
/// A place told by a shape that has left the list since is found by the
/// shapes below it, as the list had them when it left (`departures`): the
/// list comes back in the order it had, less the shapes that left it. GUI
/// thread only.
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
    /// `departures`, when given, tells where the shapes that left `list`
    /// since lay.
    QList<ShapePtr> applied(const QList<ShapePtr> &list, bool forward, Scope scope,
                            const ShapeDepartures *departures = nullptr) const;

    /// The shapes that the list at the end that `forward` leads to names in
    /// places of their own (those the change moved or put on the list).
    QSet<const Shape *> placed(bool forward) const;

private:
    struct Entry
    {
        ShapePtr shape;
        /// The nearest shape below that kept its place; empty at the bottom.
        std::weak_ptr<Shape> below;
        /// The same, for finding where it lay once it is gone.
        const Shape *belowRaw = nullptr;
        int index = 0;
        bool atBottom = false;
    };
    std::vector<Entry> m_before;
    std::vector<Entry> m_after;
};
