/*
 * Presents search results as a flat list with title and icon, and repaints a row once the shared
 * thumbnail fetcher reports its picture. Views get their data through item(), which also does the
 * range check for data().
 */
#include "online/SearchResultsModel.h"

#include "online/ThumbnailFetcher.h"

SearchResultsModel::SearchResultsModel(QObject *parent)
    : QAbstractListModel(parent)
{
    connect(ThumbnailFetcher::instance(), &ThumbnailFetcher::pictureReady, this,
            &SearchResultsModel::repaintItem);
}

void SearchResultsModel::repaintItem(const MediaData *item)
{
    // The pointer is only compared, never followed, so an item no longer listed simply matches
    // nothing. The loop goes on after a match because the same item may stand in several rows.
    for (int row = 0; row < m_items.size(); ++row) {
        if (m_items.at(row).get() == item) {
            const QModelIndex changed = index(row, 0);
            emit dataChanged(changed, changed, {Qt::DecorationRole});
        }
    }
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
    // Never a download here: an item without its picture shows the
    // fallback until the fetcher has it (repaintItem()).
    if (role == Qt::DecorationRole)
        return entry->icon();
    return QVariant();
}

void SearchResultsModel::append(MediaDataPtr item)
{
    // First and last new row are both the old size: with three items, row 3 is inserted.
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
