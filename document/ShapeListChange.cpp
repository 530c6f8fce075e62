#include "document/ShapeListChange.h"

#include <QHash>

#include <algorithm>

namespace {

/// The indices (into `values`) of a longest strictly increasing subsequence.
std::vector<int> longestIncreasing(const std::vector<int> &values)
{
    // tails[k]: index of the smallest tail of an increasing run of length k + 1.
    std::vector<int> tails;
    std::vector<int> previous(values.size(), -1);
    for (int i = 0; i < int(values.size()); ++i) {
        const auto at = std::lower_bound(tails.begin(), tails.end(), values[size_t(i)],
                                         [&values](int index, int value) { return values[size_t(index)] < value; });
        if (at != tails.begin())
            previous[size_t(i)] = *(at - 1);
        if (at == tails.end())
            tails.push_back(i);
        else
            *at = i;
    }
    std::vector<int> run;
    for (int i = tails.empty() ? -1 : tails.back(); i >= 0; i = previous[size_t(i)])
        run.push_back(i);
    std::reverse(run.begin(), run.end());
    return run;
}

} // namespace

ShapeListChange::ShapeListChange(const QList<ShapePtr> &before, const QList<ShapePtr> &after)
{
    if (before == after)
        return;
    // What lies the same at the bottom and at the top kept its place; the
    // middle is compared shape by shape.
    const int nb = before.size(), na = after.size();
    int prefix = 0;
    while (prefix < nb && prefix < na && before.at(prefix) == after.at(prefix))
        ++prefix;
    int suffix = 0;
    while (suffix < nb - prefix && suffix < na - prefix && before.at(nb - 1 - suffix) == after.at(na - 1 - suffix))
        ++suffix;
    std::vector<bool> keptBefore(size_t(nb), false), keptAfter(size_t(na), false);
    for (int i = 0; i < prefix; ++i)
        keptBefore[size_t(i)] = keptAfter[size_t(i)] = true;
    for (int k = 0; k < suffix; ++k) {
        keptBefore[size_t(nb - 1 - k)] = true;
        keptAfter[size_t(na - 1 - k)] = true;
    }
    const auto record = [](const QList<ShapePtr> &list, const std::vector<bool> &kept, std::vector<Entry> &entries) {
        const ShapePtr *below = nullptr;
        for (int i = 0; i < list.size(); ++i) {
            if (kept[size_t(i)]) {
                below = &list.at(i);
                continue;
            }
            Entry entry;
            entry.shape = list.at(i);
            if (below) {
                entry.below = *below;
                entry.belowRaw = below->get();
            }
            entry.atBottom = below == nullptr;
            entry.index = i;
            entries.push_back(std::move(entry));
        }
    };
    // One shape moved to the other end of the middle (a shape picked up goes
    // on top, a pinned one below the others): all the others kept their places.
    const int m = nb - prefix - suffix;
    if (m >= 2 && m == na - prefix - suffix) {
        const auto same = [&](int fromBefore, int fromAfter, int count) {
            for (int k = 0; k < count; ++k) {
                if (before.at(fromBefore + k) != after.at(fromAfter + k))
                    return false;
            }
            return true;
        };
        int movedFrom = -1, movedTo = -1;
        if (before.at(prefix) == after.at(prefix + m - 1) && same(prefix + 1, prefix, m - 1)) {
            movedFrom = prefix;
            movedTo = prefix + m - 1;
        } else if (before.at(prefix + m - 1) == after.at(prefix) && same(prefix, prefix + 1, m - 1)) {
            movedFrom = prefix + m - 1;
            movedTo = prefix;
        }
        if (movedFrom >= 0) {
            for (int i = prefix; i < prefix + m; ++i) {
                keptBefore[size_t(i)] = i != movedFrom;
                keptAfter[size_t(i)] = i != movedTo;
            }
            record(before, keptBefore, m_before);
            record(after, keptAfter, m_after);
            return;
        }
    }
    // A few shapes left or joined and the others kept their order (a group
    // made or undone, an eraser's pieces): the middles are walked side by
    // side, a shape that does not match looked for a little ahead in the
    // other list. Only what the walk pairs counts as kept; past a few
    // unpaired shapes the change is found the general way below.
    {
        constexpr int lookAhead = 16, unpairedLimit = 64;
        std::vector<bool> walkBefore = keptBefore, walkAfter = keptAfter;
        int i = prefix, j = prefix, unpaired = 0;
        const int endBefore = nb - suffix, endAfter = na - suffix;
        while (i < endBefore && j < endAfter && unpaired <= unpairedLimit) {
            if (before.at(i) == after.at(j)) {
                walkBefore[size_t(i++)] = true;
                walkAfter[size_t(j++)] = true;
                continue;
            }
            int skipBefore = 0, skipAfter = 0;
            for (int d = 1; d <= lookAhead && !skipBefore && !skipAfter; ++d) {
                if (i + d < endBefore && before.at(i + d) == after.at(j))
                    skipBefore = d;
                else if (j + d < endAfter && after.at(j + d) == before.at(i))
                    skipAfter = d;
            }
            if (!skipBefore && !skipAfter)
                skipBefore = skipAfter = 1;
            i += skipBefore;
            j += skipAfter;
            unpaired += skipBefore + skipAfter;
        }
        unpaired += (endBefore - i) + (endAfter - j);
        if (unpaired <= unpairedLimit) {
            record(before, walkBefore, m_before);
            record(after, walkAfter, m_after);
            return;
        }
    }
    // Where each shape of the middle lies after: a sorted table rather than a
    // hash, which would allocate once for every shape of a large page.
    std::vector<std::pair<const Shape *, int>> inAfter;
    inAfter.reserve(size_t(na - prefix - suffix));
    for (int j = prefix; j < na - suffix; ++j)
        inAfter.emplace_back(after.at(j).get(), j);
    std::sort(inAfter.begin(), inAfter.end());
    // The shapes in both middles that keep their order among each other, as
    // many as can: a longest run of rising places after.
    std::vector<int> fromBefore, places;
    std::vector<bool> matched(size_t(na), false);
    for (int i = prefix; i < nb - suffix; ++i) {
        const Shape *shape = before.at(i).get();
        const auto found = std::lower_bound(inAfter.begin(), inAfter.end(), std::make_pair(shape, -1));
        if (found == inAfter.end() || found->first != shape || matched[size_t(found->second)])
            continue;
        matched[size_t(found->second)] = true;
        fromBefore.push_back(i);
        places.push_back(found->second);
    }
    for (int k : longestIncreasing(places)) {
        keptBefore[size_t(fromBefore[size_t(k)])] = true;
        keptAfter[size_t(places[size_t(k)])] = true;
    }
    record(before, keptBefore, m_before);
    record(after, keptAfter, m_after);
}

QSet<const Shape *> ShapeListChange::placed(bool forward) const
{
    QSet<const Shape *> shapes;
    for (const Entry &entry : forward ? m_after : m_before)
        shapes.insert(entry.shape.get());
    return shapes;
}

QList<ShapePtr> ShapeListChange::applied(const QList<ShapePtr> &list, bool forward, Scope scope,
                                         const ShapeDepartures *departures) const
{
    const std::vector<Entry> &target = forward ? m_after : m_before;
    const std::vector<Entry> &source = forward ? m_before : m_after;
    if (target.empty() && (scope == Scope::Order || source.empty()))
        return list;
    QSet<const Shape *> placed, moved, leave;
    for (const Entry &entry : target)
        placed.insert(entry.shape.get());
    for (const Entry &entry : source) {
        if (placed.contains(entry.shape.get()))
            moved.insert(entry.shape.get());
        else
            leave.insert(entry.shape.get());
    }
    // Off the list go the shapes that take a place of their own (they are put
    // back below) and, with the content, those that leave it.
    QList<ShapePtr> rest;
    rest.reserve(list.size());
    QSet<const Shape *> present;
    for (const ShapePtr &shape : list) {
        if (placed.contains(shape.get())) {
            present.insert(shape.get());
            continue;
        }
        if (scope == Scope::Content && leave.contains(shape.get()))
            continue;
        rest.append(shape);
    }
    // Each goes above the shape it lay on. One that moved but is no longer on
    // the list stays where it went; one that joins the list comes back only
    // with the content.
    // Where the shapes they lay on are now (only those are looked for).
    QHash<const Shape *, int> at;
    for (const Entry &entry : target) {
        if (const ShapePtr below = entry.below.lock())
            at.insert(below.get(), -1);
    }
    for (int i = 0; i < rest.size(); ++i) {
        const auto found = at.find(rest.at(i).get());
        if (found != at.end())
            found.value() = i;
    }
    // A shape it lay on that is no longer among those staying: where the
    // shapes below it are, looked for (once) only then.
    QHash<const Shape *, int> inRest, inList;
    const auto below = [&](const Entry &entry) {
        const ShapePtr shape = entry.below.lock();
        const int found = shape ? at.value(shape.get(), -1) : -1;
        if (found >= 0)
            return found;
        if (inRest.isEmpty()) {
            inRest.reserve(rest.size());
            for (int i = 0; i < rest.size(); ++i)
                inRest.insert(rest.at(i).get(), i);
            inList.reserve(list.size());
            for (int i = 0; i < list.size(); ++i)
                inList.insert(list.at(i).get(), i);
        }
        std::weak_ptr<Shape> step = entry.below;
        const Shape *raw = entry.belowRaw;
        // Down the list as it was: a shape still on it but taking a place of
        // its own (or leaving) hands on to the one below it on the list, a
        // shape that left it to the one below it when it left (to the one
        // below that when it was the shape placed here: where that lay then
        // counts, it may have moved since). Each record was made later than
        // the one before (no cycle); the count only guards against what a
        // list changed by hand might hold.
        for (int guard = 0; guard <= list.size() + (departures ? departures->size() : 0); ++guard) {
            if (const ShapePtr shape = step.lock()) {
                const auto staying = inRest.constFind(shape.get());
                if (staying != inRest.constEnd())
                    return staying.value();
                const auto onList = inList.constFind(shape.get());
                if (onList != inList.constEnd()) {
                    for (int i = onList.value() - 1; i >= 0; --i) {
                        const auto under = inRest.constFind(list.at(i).get());
                        if (under != inRest.constEnd())
                            return under.value();
                    }
                    return -1;
                }
            }
            bool atBottom = false;
            if (!departures || !departures->below(raw, step, entry.shape.get(), &step, &raw, &atBottom))
                break;
            if (atBottom)
                return -1;
        }
        // Not known: by its index.
        return std::min(entry.index, int(rest.size())) - 1;
    };
    struct Insertion
    {
        int after;
        const Entry *entry;
    };
    std::vector<Insertion> insertions;
    insertions.reserve(target.size());
    for (const Entry &entry : target) {
        if (!present.contains(entry.shape.get()) && (moved.contains(entry.shape.get()) || scope == Scope::Order))
            continue;
        const int after = entry.atBottom ? -1 : below(entry);
        insertions.push_back({after, &entry});
        // Present now, it is no longer taken for absent by a later entry.
        present.insert(entry.shape.get());
    }
    std::stable_sort(insertions.begin(), insertions.end(),
                     [](const Insertion &a, const Insertion &b) { return a.after < b.after; });
    QList<ShapePtr> result;
    result.reserve(rest.size() + int(insertions.size()));
    auto next = insertions.cbegin();
    for (; next != insertions.cend() && next->after < 0; ++next)
        result.append(next->entry->shape);
    for (int i = 0; i < rest.size(); ++i) {
        result.append(rest.at(i));
        for (; next != insertions.cend() && next->after == i; ++next)
            result.append(next->entry->shape);
    }
    return result;
}

// --- Departures ----------------------------------------------------------------

void ShapeDepartures::left(const ShapePtr &shape, const ShapePtr &below, const ShapePtr &underThat)
{
    if (!shape)
        return;
    const auto place = [](const ShapePtr &at, bool known) {
        Place p;
        p.shape = at;
        p.raw = at.get();
        p.atBottom = known && !at;
        return p;
    };
    Record record;
    record.self = shape;
    record.below = place(below, true);
    record.underThat = place(underThat, below != nullptr);
    m_records.insert(shape.get(), record);
    if (m_records.size() >= m_sweepAt)
        sweep();
}

bool ShapeDepartures::below(const Shape *raw, const std::weak_ptr<Shape> &self, const Shape *passing,
                            std::weak_ptr<Shape> *below, const Shape **belowRaw, bool *atBottom) const
{
    const auto found = m_records.constFind(raw);
    if (!raw || found == m_records.constEnd())
        return false;
    // The same shape, not another one made since at the same address (also
    // once neither exists any more).
    const Record &record = found.value();
    if (record.self.owner_before(self) || self.owner_before(record.self))
        return false;
    const Place &place = passing && record.below.raw == passing ? record.underThat : record.below;
    *below = place.shape;
    *belowRaw = place.raw;
    *atBottom = place.atBottom;
    return true;
}

void ShapeDepartures::sweep()
{
    // What lay below a shape that no longer exists: a chain that reaches it
    // ends there and the index serves (a shape that left a page is held by
    // what took it, a board, a group or the step that took it off, for as
    // long as a step may name it).
    for (auto it = m_records.begin(); it != m_records.end();) {
        if (it.value().self.expired())
            it = m_records.erase(it);
        else
            ++it;
    }
    m_sweepAt = std::max(64, 2 * int(m_records.size()));
}
