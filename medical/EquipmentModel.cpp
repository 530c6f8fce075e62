#include "medical/EquipmentModel.h"

#include "medical/EquipmentGroupsModel.h"

EquipmentModel::EquipmentModel(QVector<EquipmentItem> *items, QObject *parent)
    : QAbstractListModel(parent)
    , m_items(items)
{
}

int EquipmentModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_items->size();
}

QVariant EquipmentModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_items->size())
        return QVariant();
    const EquipmentItem &item = m_items->at(index.row());
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return item.name;
    if (role != Qt::DecorationRole)
        return QVariant();
    const QPixmap photo = item.photo();
    if (!m_decorationSize.isValid() || photo.isNull())
        return photo;
    auto found = m_scaled.constFind(photo.cacheKey());
    if (found != m_scaled.constEnd())
        return *found;
    // Photos replaced or removed leave their entries behind; a cache that
    // grew well past the list starts again.
    if (m_scaled.size() > 2 * m_items->size() + 8)
        m_scaled.clear();
    const QPixmap scaled = photo.scaled(m_decorationSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    ++m_scaledCount;
    m_scaled.insert(photo.cacheKey(), scaled);
    return scaled;
}

bool EquipmentModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= m_items->size() || (role != Qt::EditRole && role != Qt::DisplayRole))
        return false;
    (*m_items)[index.row()].name = value.toString();
    emit dataChanged(index, index, {role});
    return true;
}

bool EquipmentModel::removeRows(int row, int count, const QModelIndex &parent)
{
    int first = 0;
    int last = 0;
    if (parent.isValid() || !clampRowRange(row, count, m_items->size(), first, last))
        return false;
    beginRemoveRows(QModelIndex(), first, last);
    m_items->remove(first, last - first + 1);
    endRemoveRows();
    return true;
}

Qt::ItemFlags EquipmentModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractListModel::flags(index);
    if (index.isValid())
        flags |= Qt::ItemIsEditable;
    return flags;
}

void EquipmentModel::addItem(const EquipmentItem &item)
{
    beginInsertRows(QModelIndex(), m_items->size(), m_items->size());
    m_items->append(item);
    endInsertRows();
}

bool EquipmentModel::contains(const QUuid &id) const
{
    for (const EquipmentItem &item : *m_items) {
        if (item.id == id)
            return true;
    }
    return false;
}

QList<QUuid> EquipmentModel::ids() const
{
    QList<QUuid> ids;
    for (const EquipmentItem &item : *m_items)
        ids.append(item.id);
    return ids;
}

void EquipmentModel::setDecorationSize(const QSize &size)
{
    if (size == m_decorationSize)
        return;
    m_decorationSize = size;
    m_scaled.clear();
    if (!m_items->isEmpty())
        emit dataChanged(index(0), index(m_items->size() - 1), {Qt::DecorationRole});
}
