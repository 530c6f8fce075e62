#include "online/SearchResultsModel.h"

SearchResultsModel::SearchResultsModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int SearchResultsModel::rowCount(const QModelIndex &) const
{
    return m_items.size();
}

QVariant SearchResultsModel::data(const QModelIndex &index, int role) const
{
    const MediaDataPtr entry = item(index);
    if (!entry)
        return QVariant();
    if (role == Qt::DisplayRole)
        return entry->title();
    if (role == Qt::DecorationRole)
        return entry->listIcon();
    return QVariant();
}

void SearchResultsModel::append(MediaDataPtr item)
{
    beginInsertRows(QModelIndex(), m_items.size(), m_items.size());
    m_items.append(std::move(item));
    endInsertRows();
}

MediaDataPtr SearchResultsModel::item(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_items.size())
        return nullptr;
    return m_items.at(index.row());
}

void SearchResultsModel::clear()
{
    beginResetModel();
    m_items.clear();
    endResetModel();
}
