#include "medical/EquipmentModel.h"

#include <QIcon>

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
    if (role == Qt::DecorationRole)
        return item.photo();
    return QVariant();
}

bool EquipmentModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() >= m_items->size())
        return false;
    (*m_items)[index.row()].name = value.toString();
    emit dataChanged(index, index);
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
