#pragma once

#include <QSortFilterProxyModel>
#include <QString>
#include <QStringView>
#include <QVector>

#include <optional>

/// The table shape's sorting proxy: sorts as QSortFilterProxyModel does
/// (the same order for every value, the same stable order of equal ones),
/// comparing keys it keeps of the sorted column, one per source row, read
/// from the model once instead of twice per comparison. With the ward
/// schedule's records spread over the memory, the model's data() for a
/// comparison cost far more than the comparison itself: a sort of 100,000
/// rows read the model 3.4 million times.
///
/// The keys follow the source model: rows inserted, removed or changed get
/// or lose their keys before the proxy places them (its own handlers of the
/// source's signals run after the ones that keep the keys); anything else
/// (a reset, a layout change, moved rows or columns) drops them, and they
/// are read again at the next comparison. sort() reads them afresh, so a
/// value that changed without a signal (a doctor renamed in the group
/// lists) is sorted by what it is now. GUI thread.
class GridSortProxy : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit GridSortProxy(QObject *parent = nullptr);

    void setSourceModel(QAbstractItemModel *model) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    /// One source row's value of the sorted column, in the form it is
    /// compared in. A text is kept in the proxy's own characters, all of
    /// them together, with its first four as a number: most comparisons end
    /// there.
    struct Key {
        enum Kind : quint8 {
            None,   ///< no value: sorts after every value
            Number, ///< an integer, a date (its day number)
            Text,   ///< a string
            Other,  ///< compared through QSortFilterProxyModel::lessThan
        };
        Kind kind = None;
        /// The value's type: numbers compare with numbers of their type.
        int type = QMetaType::Int;
        /// A number's value; a text's first four UTF-16 units.
        qint64 number = 0;
        /// A text's place in m_text.
        int offset = 0;
        int length = 0;
    };
    Key keyOf(const QVariant &value) const;
    QStringView textOf(const Key &key) const { return QStringView(m_text.constData() + key.offset, key.length); }
    /// Reads the keys of every row when they are not those of the column and
    /// role sorted by now.
    void ensureKeys(int column) const;
    /// Whether `l` sorts before `r`; none when the keys cannot tell (values
    /// of two kinds, or of a kind not kept).
    std::optional<bool> keyLess(const Key &l, const Key &r) const;
    /// Numbers the rows by their keys (equal ones alike) when every value
    /// is of one kind: a comparison is then one of two numbers.
    void rankKeys() const;
    void dropKeys() const;
    void dropKeysWhenMostlyGone() const;
    void rowsCameIn(const QModelIndex &parent, int first, int last);
    void rowsWentOut(const QModelIndex &parent, int first, int last);
    void valuesChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QVector<int> &roles);

    mutable QVector<Key> m_keys;
    /// The characters of the texts of m_keys.
    mutable QVector<QChar> m_text;
    /// How many of them belong to texts of m_keys.
    mutable int m_liveText = 0;
    /// Each row's place among the keys' values; empty when they are of
    /// several kinds, or changed since they were numbered.
    mutable QVector<int> m_ranks;
    /// Whether m_keys holds every row's key (kept through the changes since).
    mutable bool m_keysRead = false;
    /// The column and role the keys were read of; -1: none held.
    mutable int m_keyColumn = -1;
    mutable int m_keyRole = -1;
};
