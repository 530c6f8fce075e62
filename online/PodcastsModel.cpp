#include "online/PodcastsModel.h"

PodcastsModel::PodcastsModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int PodcastsModel::rowCount(const QModelIndex &) const
{
    return m_podcasts.size();
}

QVariant PodcastsModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || index.row() < 0 || index.row() >= m_podcasts.size())
        return {};
    return m_podcasts.at(index.row())->title;
}

bool PodcastsModel::removeRows(int row, int count, const QModelIndex &parent)
{
    if (count <= 0 || row < 0 || row + count > m_podcasts.size())
        return false;
    beginRemoveRows(parent, row, row + count - 1);
    for (int r = row + count - 1; r >= row; --r)
        m_podcasts.removeAt(r);
    endRemoveRows();
    return true;
}

void PodcastsModel::append(const PodcastPtr &podcast)
{
    const int row = m_podcasts.size();
    beginInsertRows({}, row, row);
    m_podcasts.append(podcast);
    endInsertRows();
}

void PodcastsModel::clear()
{
    beginResetModel();
    m_podcasts.clear();
    endResetModel();
}
