#pragma once

#include <QIcon>
#include <QList>
#include <QString>

#include <memory>

class Bookmark;
using BookmarkPtr = std::shared_ptr<Bookmark>;

/// One node of the bookmark tree: a web address or a folder of further nodes.
///
/// Always held through BookmarkPtr. Parent and children point at each other
/// with strong pointers; releaseTree() breaks those cycles (BookmarksModel calls
/// it when it is destroyed). The fields are used directly by the owners of a
/// tree (loader, saver, browser, importer). GUI thread only.
class Bookmark
{
public:
    /// A web address entry: not a folder, checked, no parent, no children,
    /// and the next number of the process-wide bookmark counter as id.
    Bookmark(const QString &name, const QString &url);
    /// Copies name, url, folder, checked and the cached icon; a new id, no
    /// parent and no children.
    Bookmark(const Bookmark &other);
    Bookmark &operator=(const Bookmark &) = delete;
    virtual ~Bookmark();

    QString name;
    QString url; ///< empty for folders
    BookmarkPtr parent;
    bool folder = false;
    QList<BookmarkPtr> children;
    bool checked = true; ///< tick shown by a checkable model (import)
    int id;              ///< identifies the bookmark in model indexes
    mutable QIcon cachedIcon; ///< page icon of a web address, once known

    /// The root folder icon for a folder without parent, the folder icon for
    /// any other folder, else the page icon from the favicon cache (null
    /// while none is known; the cache then fetches it).
    QIcon icon() const;

    /// Detaches the whole subtree: children first, then this node's list and
    /// parent pointer.
    void releaseTree();

private:
    static int nextId();
};
