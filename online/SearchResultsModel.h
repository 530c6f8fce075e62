#pragma once

#include "online/MediaData.h"

#include <QAbstractListModel>
#include <QList>

/// The items of one result section, in the order they arrived; one column.
/// GUI thread only. Rows never wait for a preview: an item without one shows
/// its fallback icon while ThumbnailFetcher gets it, and its row repaints
/// when the picture comes.
class SearchResultsModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit SearchResultsModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    /// The title as text and the item's icon as decoration.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    void append(MediaDataPtr item);
    /// The item of the index's row; null for a row it does not have.
    MediaDataPtr item(const QModelIndex &index) const;
    void clear();

private:
    void repaintItem(const MediaData *item);

    QList<MediaDataPtr> m_items;
};
