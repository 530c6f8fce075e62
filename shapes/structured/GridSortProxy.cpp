/*
 * Sorts a table by comparing keys cached from the source model. The first comparison goes through
 * lessThan() to ensureKeys(), which reads the column and ranks the rows; later ones compare two
 * ranks, or two keys when there are no ranks, or ask the base class when the keys give no answer.
 * Handlers of the source's signals keep m_keys aligned with the source rows, one key per row, and
 * clear the ranks. The cache is mutable because lessThan() is const and has to fill it.
 */
#include "shapes/structured/GridSortProxy.h"

#include <QDate>

#include <algorithm>
#include <limits>
#include <vector>

GridSortProxy::GridSortProxy(QObject *parent)
    : QSortFilterProxyModel(parent)
{
}

void GridSortProxy::setSourceModel(QAbstractItemModel *model)
{
    // Without this, setting the same model a second time would connect the handlers twice, and one
    // insertion would add its keys twice.
    if (QAbstractItemModel *old = sourceModel())
        disconnect(old, nullptr, this, nullptr);
    dropKeys();
    // Before the proxy's own connections: the keys are right by the time it
    // compares the rows a change brought.
    if (model) {
        connect(model, &QAbstractItemModel::rowsInserted, this, &GridSortProxy::rowsCameIn);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &GridSortProxy::rowsWentOut);
        connect(model, &QAbstractItemModel::dataChanged, this, &GridSortProxy::valuesChanged);
        const auto drop = [this] { dropKeys(); };
        // Dropped both before and after the change: a comparison made between the two signals
        // would fill the cache with keys of the old arrangement.
        connect(model, &QAbstractItemModel::modelAboutToBeReset, this, drop);
        connect(model, &QAbstractItemModel::modelReset, this, drop);
        connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, drop);
        connect(model, &QAbstractItemModel::layoutChanged, this, drop);
        connect(model, &QAbstractItemModel::rowsMoved, this, drop);
        connect(model, &QAbstractItemModel::columnsInserted, this, drop);
        connect(model, &QAbstractItemModel::columnsRemoved, this, drop);
        connect(model, &QAbstractItemModel::columnsMoved, this, drop);
    }
    QSortFilterProxyModel::setSourceModel(model);
}

void GridSortProxy::sort(int column, Qt::SortOrder order)
{
    dropKeys();
    QSortFilterProxyModel::sort(column, order);
}

// Besides building the key, this appends a string's characters to m_text and counts them in
// m_liveText. A key made here therefore has to end up in m_keys, or the count no longer matches.
GridSortProxy::Key GridSortProxy::keyOf(const QVariant &value) const
{
    Key key;
    switch (value.userType()) {
    case QMetaType::UnknownType:
        break;
    case QMetaType::Int:
        key.kind = Key::Number;
        key.number = value.toInt();
        break;
    case QMetaType::QDate:
        key.kind = Key::Number;
        key.number = value.toDate().toJulianDay();
        key.type = QMetaType::QDate;
        break;
    case QMetaType::QString: {
        const QString text = value.toString();
        key.kind = Key::Text;
        // An offset rather than a pointer, because the next resize() may move m_text to another
        // buffer.
        key.offset = m_text.size();
        key.length = text.size();
        m_text.resize(key.offset + key.length);
        std::copy(text.cbegin(), text.cend(), m_text.begin() + key.offset);
        m_liveText += key.length;
        // The first four units, each above those after it: numbers compare
        // as the texts' starts do (a shorter start as if followed by zeros).
        quint64 start = 0;
        for (int i = 0; i < 4; ++i)
            start = start << 16 | (i < text.size() ? text.at(i).unicode() : 0u);
        // Flipping the top bit turns unsigned order into signed order. An empty text has start 0
        // and becomes the smallest qint64, while a first unit of 0x8000 gives 0 or more instead of
        // a negative number that would sort before "a".
        key.number = qint64(start ^ (quint64(1) << 63));
        break;
    }
    default:
        // A double, for instance, ends here. One such key in the column is enough for rankKeys()
        // to give up numbering.
        key.kind = Key::Other;
        break;
    }
    return key;
}

void GridSortProxy::ensureKeys(int column) const
{
    QAbstractItemModel *model = sourceModel();
    const int rows = model ? model->rowCount() : 0;
    if (column == m_keyColumn && sortRole() == m_keyRole && m_keys.size() == rows)
        return;
    m_keys.clear();
    m_keys.reserve(rows);
    m_text.clear();
    m_liveText = 0;
    const int role = sortRole();
    for (int row = 0; row < rows; ++row)
        m_keys.append(keyOf(model->data(model->index(row, column), role)));
    m_keyColumn = column;
    m_keyRole = role;
    m_keysRead = true;
    rankKeys();
}

void GridSortProxy::dropKeys() const
{
    m_keys.clear();
    // clear() may keep the allocated capacity; squeeze() gives the memory back.
    m_keys.squeeze();
    m_text.clear();
    m_text.squeeze();
    m_liveText = 0;
    m_ranks.clear();
    m_ranks.squeeze();
    m_keysRead = false;
    m_keyColumn = -1;
    m_keyRole = -1;
}

void GridSortProxy::rowsCameIn(const QModelIndex &parent, int first, int last)
{
    if (m_keyColumn < 0 || parent.isValid())
        return;
    QAbstractItemModel *model = sourceModel();
    const int count = last - first + 1;
    // The keys held and the new rows must add up to the source's row count, or it is unknown which
    // key belongs to which row. With 10 keys, inserting rows 3 to 5 has to leave a model of 13
    // rows; otherwise the next comparison reads everything again.
    if (first < 0 || count <= 0 || first > m_keys.size() || m_keys.size() + count != model->rowCount()) {
        dropKeys();
        return;
    }
    QVector<Key> added;
    added.reserve(count);
    for (int row = first; row <= last; ++row)
        added.append(keyOf(model->data(model->index(row, m_keyColumn), m_keyRole)));
    // Ranks are looked up by row and the rows behind the insertion have shifted. They are not
    // numbered again here, so comparisons go through keyLess() until the keys are next read in
    // full.
    m_ranks.clear();
    // Opens the whole gap at once, so the keys behind it move a single time, and then fills it.
    m_keys.insert(first, count, Key());
    std::move(added.begin(), added.end(), m_keys.begin() + first);
}

void GridSortProxy::rowsWentOut(const QModelIndex &parent, int first, int last)
{
    if (m_keyColumn < 0 || parent.isValid())
        return;
    const int count = last - first + 1;
    // The signal arrives after the rows have left the model, so the keys without them must match
    // its row count.
    if (first < 0 || count <= 0 || last >= m_keys.size() || m_keys.size() - count != sourceModel()->rowCount()) {
        dropKeys();
        return;
    }
    // Keys other than texts have length 0 and leave the count unchanged. The characters themselves
    // stay in m_text as dead space.
    for (int row = first; row <= last; ++row)
        m_liveText -= m_keys.at(row).length;
    m_ranks.clear();
    m_keys.remove(first, count);
    dropKeysWhenMostlyGone();
}

void GridSortProxy::dropKeysWhenMostlyGone() const
{
    // The texts of rows that went or changed stay until the keys are read again.
    if (m_text.size() > 2 * m_liveText + 65536)
        dropKeys();
}

// Rereads only the changed rows' keys, and only when the change touches the sorted column and
// role. An empty role list means that any role may have changed.
void GridSortProxy::valuesChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QVector<int> &roles)
{
    if (m_keyColumn < 0)
        return;
    if (!topLeft.isValid() || !bottomRight.isValid() || topLeft.parent().isValid()) {
        // Not the rows of a table: nothing to tell what went stale.
        dropKeys();
        return;
    }
    if (m_keyColumn < topLeft.column() || m_keyColumn > bottomRight.column()
        || (!roles.isEmpty() && !roles.contains(m_keyRole)))
        return;
    QAbstractItemModel *model = sourceModel();
    if (topLeft.row() < 0 || bottomRight.row() >= m_keys.size()) {
        dropKeys();
        return;
    }
    m_ranks.clear();
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        // The old length comes off before the key is overwritten; keyOf() then appends the new
        // characters at the end of m_text and counts them.
        m_liveText -= m_keys.at(row).length;
        m_keys[row] = keyOf(model->data(model->index(row, m_keyColumn), m_keyRole));
    }
    dropKeysWhenMostlyGone();
}

std::optional<bool> GridSortProxy::keyLess(const Key &l, const Key &r) const
{
    // As QSortFilterProxyModel: no value sorts after every value.
    if (l.kind == Key::None)
        return false;
    // Two rows without a value have already returned false, whichever comes first, which makes
    // them equal.
    if (r.kind == Key::None)
        return true;
    if (l.kind == Key::Number && r.kind == Key::Number && l.type == r.type)
        return l.number < r.number;
    if (l.kind == Key::Text && r.kind == Key::Text) {
        if (isSortLocaleAware()) {
            // fromRawData() wraps the characters in m_text without copying them, so these strings
            // are valid only while m_text is not resized.
            return QString::localeAwareCompare(QString::fromRawData(textOf(l).data(), l.length),
                                               QString::fromRawData(textOf(r).data(), r.length))
                < 0;
        }
        // Different starts settle a case-sensitive comparison. Equal ones do not, since the texts
        // may differ from the fifth unit on, and when case is ignored the units' own order does
        // not count.
        if (sortCaseSensitivity() == Qt::CaseSensitive && l.number != r.number)
            return l.number < r.number;
        return textOf(l).compare(textOf(r), sortCaseSensitivity()) < 0;
    }
    // Values of two kinds, or of a kind not kept: compared as they are.
    return std::nullopt;
}

void GridSortProxy::rankKeys() const
{
    m_ranks.clear();
    // Ranks only for values of one kind, which the keys alone order.
    const Key *first = nullptr;
    for (const Key &key : qAsConst(m_keys)) {
        if (key.kind == Key::None)
            continue;
        // Returning here leaves m_ranks empty, which sends lessThan() to keyLess() for each pair.
        if (key.kind == Key::Other || (first && (key.kind != first->kind || key.type != first->type)))
            return;
        if (!first)
            first = &key;
    }
    // Sorted by value in one array (the values beside their rows, not
    // looked up through them), then numbered: equal values share a rank.
    struct Entry {
        qint64 number;
        /// A text's next four units, as `number` holds its first four.
        quint64 next;
        int row;
        int length;
    };
    std::vector<Entry> entries;
    entries.reserve(size_t(m_keys.size()));
    // Rows without a value keep this maximum and so sort last. The values 7, none, 3, 7 get the
    // ranks 1, maximum, 0, 1.
    m_ranks.fill(std::numeric_limits<int>::max(), m_keys.size());
    for (int row = 0; row < m_keys.size(); ++row) {
        const Key &key = m_keys.at(row);
        if (key.kind == Key::None)
            continue;
        quint64 next = 0;
        // Compared as an unsigned number, so unlike `number` it needs no flipped top bit. It stays
        // 0 for numbers and short texts.
        for (int i = 4; i < 8; ++i)
            next = next << 16 | (key.kind == Key::Text && i < key.length ? textOf(key).at(i).unicode() : 0u);
        entries.push_back({key.number, next, row, key.length});
    }
    // In a column without values `first` is null, but then `entries` is empty and `less` does not
    // run.
    const bool startsDecide = !first || first->kind == Key::Number
        || (!isSortLocaleAware() && sortCaseSensitivity() == Qt::CaseSensitive);
    const auto less = [&](const Entry &a, const Entry &b) {
        if (startsDecide && (a.number != b.number || a.next != b.next))
            return a.number != b.number ? a.number < b.number : a.next < b.next;
        if (first->kind == Key::Number)
            return false;
        // Equal eight first units of two texts no longer than that: the
        // shorter one is the start of the other (or they are equal).
        if (startsDecide && a.length <= 8 && b.length <= 8)
            return a.length < b.length;
        // keyLess() has an answer here, because the loop above returned early unless the keys with
        // a value share one kind and type.
        return *keyLess(m_keys.at(a.row), m_keys.at(b.row));
    };
    std::sort(entries.begin(), entries.end(), less);
    int rank = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        // In sorted order a neighbour that is not less is equal, so the rank rises only where the
        // value changes.
        if (i > 0 && less(entries[i - 1], entries[i]))
            ++rank;
        m_ranks[entries[i].row] = rank;
    }
}

bool GridSortProxy::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    // The keys are those of a table's rows.
    if (left.column() != right.column() || left.model() != sourceModel() || right.model() != sourceModel()
        || left.parent().isValid())
        return QSortFilterProxyModel::lessThan(left, right);
    if (!m_keysRead || left.column() != m_keyColumn || sortRole() != m_keyRole)
        ensureKeys(left.column());
    const int rows = m_keys.size();
    if (left.row() < 0 || left.row() >= rows || right.row() < 0 || right.row() >= rows)
        return QSortFilterProxyModel::lessThan(left, right);
    if (!m_ranks.isEmpty())
        return m_ranks.at(left.row()) < m_ranks.at(right.row());
    if (const std::optional<bool> less = keyLess(m_keys.at(left.row()), m_keys.at(right.row())))
        return *less;
    return QSortFilterProxyModel::lessThan(left, right);
}
