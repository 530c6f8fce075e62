#include "online/BookmarksModelFolders.h"

#include "online/BookmarksModel.h"

bool BookmarksModelFolders::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    auto *model = qobject_cast<BookmarksModel *>(sourceModel());
    if (!model)
        return false;
    const BookmarkPtr bookmark = model->bookmarkForIndex(model->index(sourceRow, 0, sourceParent));
    return bookmark && bookmark->folder;
}
