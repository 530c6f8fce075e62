#pragma once

#include <QSortFilterProxyModel>

/// The folders of a BookmarksModel only: the root folder is its single top
/// item and web addresses never appear. Made without a parent; the source
/// model must be a BookmarksModel. GUI thread.
class BookmarksModelFolders : public QSortFilterProxyModel
{
public:
    BookmarksModelFolders() = default;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
};
