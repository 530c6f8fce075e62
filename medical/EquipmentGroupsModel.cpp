/*
 * Presents a group list through Qt's list model interface and edits it directly through a pointer,
 * so the model holds no copy. Changes to the number of rows happen between the begin and end calls
 * that Qt needs to keep views and persistent indexes right. The range helper also serves row
 * removal in the equipment item model.
 */
#include "medical/EquipmentGroupsModel.h"

#include <algorithm>

bool clampRowRange(int row, int count, int size, int &first, int &last)
{
    if (count <= 0)
        return false;
    first = std::max(row, 0);
    // row + count may overflow for a huge count.
    last = int(std::min<qint64>(qint64(row) + count - 1, qint64(size) - 1));
    // Row 3, count 5 and size 6 give 3 to 5. Row 6 gives first 6 but last 5, so nothing is left;
    // an empty list ends at -1 and fails too.
    return first <= last;
}

EquipmentGroupsModel::EquipmentGroupsModel(EquipmentGroups *groups, QObject *parent)
    : QAbstractListModel(parent)
    , m_groups(groups)
{
}

int EquipmentGroupsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_groups->size();
}

QVariant EquipmentGroupsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_groups->size())
        return QVariant();
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return m_groups->at(index.row()).groupName;
    return QVariant();
}

bool EquipmentGroupsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= m_groups->size() || (role != Qt::EditRole && role != Qt::DisplayRole))
        return false;
    (*m_groups)[index.row()].groupName = value.toString();
    emit dataChanged(index, index, {role});
    return true;
}

bool EquipmentGroupsModel::removeRows(int row, int count, const QModelIndex &parent)
{
    int first = 0;
    int last = 0;
    if (parent.isValid() || !clampRowRange(row, count, m_groups->size(), first, last))
        return false;
    beginRemoveRows(QModelIndex(), first, last);
    // Goes from the back, so that each removal leaves the positions still to be removed unchanged.
    for (int position = last; position >= first; --position)
        m_groups->removeAt(position);
    endRemoveRows();
    return true;
}

Qt::ItemFlags EquipmentGroupsModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractListModel::flags(index);
    if (index.isValid())
        flags |= Qt::ItemIsEditable;
    return flags;
}

void EquipmentGroupsModel::addGroup(const EquipmentGroup &group)
{
    const int row = m_groups->size();
    beginInsertRows(QModelIndex(), row, row);
    m_groups->append(group);
    endInsertRows();
}
