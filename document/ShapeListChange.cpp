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
            if (below)
                entry.below = *below;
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

QList<ShapePtr> ShapeListChange::applied(const QList<ShapePtr> &list, bool forward, Scope scope) const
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
        int after = -1;
        if (!entry.atBottom) {
            const ShapePtr below = entry.below.lock();
            const int found = below ? at.value(below.get(), -1) : -1;
            after = found >= 0 ? found : std::min(entry.index, int(rest.size())) - 1;
        }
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
