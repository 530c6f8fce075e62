#include "online/BookmarksModel.h"

BookmarksModel::BookmarksModel(QObject *parent)
    : QAbstractItemModel(parent)
    , m_root(std::make_shared<Bookmark>(tr("Bookmarks"), QString()))
    , m_defaultIcon(QStringLiteral(":/icons/svg/bookmark.svg"))
{
    m_root->folder = true;
}

BookmarksModel::~BookmarksModel()
{
    m_root->releaseTree();
    for (const BookmarkPtr &bookmark : qAsConst(m_indexMap))
        bookmark->releaseTree();
}

QModelIndex BookmarksModel::makeIndex(int row, int column, const BookmarkPtr &bookmark) const
{
    if (!m_indexMap.contains(bookmark->id))
        m_indexMap.insert(bookmark->id, bookmark);
    return createIndex(row, column, quintptr(uint(bookmark->id)));
}

BookmarkPtr BookmarksModel::bookmarkForIndex(const QModelIndex &index) const
{
    return m_indexMap.value(int(index.internalId()));
}

QModelIndex BookmarksModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid()) {
        const BookmarkPtr folder = bookmarkForIndex(parent);
        if (folder && row >= 0 && row < folder->children.size())
            return makeIndex(row, column, folder->children.at(row));
        return {};
    }
    return row == 0 ? makeIndex(0, column, m_root) : QModelIndex();
}

QModelIndex BookmarksModel::parent(const QModelIndex &index) const
{
    const BookmarkPtr bookmark = bookmarkForIndex(index);
    if (bookmark && bookmark->parent)
        return indexOf(bookmark->parent);
    return {};
}

int BookmarksModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return 1;
    const BookmarkPtr bookmark = bookmarkForIndex(parent);
    return bookmark ? bookmark->children.size() : 0;
}

int BookmarksModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant BookmarksModel::data(const QModelIndex &index, int role) const
{
    const BookmarkPtr bookmark = bookmarkForIndex(index);
    if (!bookmark)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return bookmark->name;
    case Qt::ToolTipRole:
        return bookmark->url;
    case Qt::DecorationRole: {
        const QIcon icon = bookmark->icon();
        return icon.isNull() ? m_defaultIcon : icon;
    }
    case Qt::CheckStateRole:
        if (m_checkable)
            return bookmark->checked ? Qt::Checked : Qt::Unchecked;
        return {};
    default:
        return {};
    }
}

bool BookmarksModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const BookmarkPtr bookmark = bookmarkForIndex(index);
    if (!bookmark)
        return false;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        bookmark->name = value.toString();
        return true;
    case Qt::CheckStateRole:
        bookmark->checked = value.toInt() == Qt::Checked;
        return true;
    default:
        return false;
    }
}

Qt::ItemFlags BookmarksModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = QAbstractItemModel::flags(index);
    if (m_checkable && index.column() == 0)
        result |= Qt::ItemIsUserCheckable;
    return result;
}

void BookmarksModel::appendBookmark(const QModelIndex &parent, const BookmarkPtr &bookmark)
{
    const BookmarkPtr folder = bookmarkForIndex(parent);
    if (!folder)
        return;
    bookmark->parent = folder;
    const int row = folder->children.size();
    beginInsertRows(parent, row, row);
    folder->children.append(bookmark);
    endInsertRows();
}

void BookmarksModel::removeBookmark(const QModelIndex &parent, int row)
{
    if (row < 0)
        return;
    const BookmarkPtr folder = bookmarkForIndex(parent);
    if (!folder || row >= folder->children.size())
        return;
    beginRemoveRows(parent, row, row);
    folder->children.removeAt(row);
    endRemoveRows();
}

QModelIndex BookmarksModel::indexOf(const BookmarkPtr &bookmark) const
{
    const int row = bookmark->parent ? bookmark->parent->children.indexOf(bookmark) : 0;
    return makeIndex(row, 0, bookmark);
}

QList<BookmarkPtr> &BookmarksModel::topLevelBookmarks()
{
    return m_root->children;
}
