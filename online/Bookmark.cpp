/*
 * Gives bookmark nodes their numbers and icons and takes their trees apart. Folder icons are
 * shared by all nodes, while a web address keeps its own scaled page icon once the favicon cache
 * has one.
 */
#include "online/Bookmark.h"

#include "online/FavIconCache.h"

namespace {

struct BookmarkIcons
{
    QIcon folder{QStringLiteral(":/icons/svg/weblinks_folder.svg")};
    QIcon root{QStringLiteral(":/icons/svg/weblinks_bookmark.svg")};
};

// Built at the first call instead of at program start, because a QIcon needs the application
// object to exist.
const BookmarkIcons &sharedIcons()
{
    static const BookmarkIcons icons;
    return icons;
}

} // namespace

int Bookmark::nextId()
{
    // Counts up from 1 and never goes back, so the id of a deleted bookmark is not given out
    // again.
    static int counter = 0;
    return ++counter;
}

Bookmark::Bookmark(const QString &name, const QString &url)
    : name(name)
    , url(url)
    , id(nextId())
{
    sharedIcons();
}

Bookmark::Bookmark(const Bookmark &other)
    : name(other.name)
    , url(other.url)
    , folder(other.folder)
    , checked(other.checked)
    , id(nextId())
    , cachedIcon(other.cachedIcon)
{
}

Bookmark::~Bookmark()
{
    children.clear();
}

QIcon Bookmark::icon() const
{
    if (folder)
        return parent ? sharedIcons().folder : sharedIcons().root;
    // Asked again while null: the icon shows once its download has ended.
    if (cachedIcon.isNull()) {
        const QPixmap pixmap = favIconCache()->icon(url);
        if (!pixmap.isNull())
            cachedIcon = QIcon(pixmap.scaled(128, 128, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    return cachedIcon;
}

// The caller must hold its own pointer to this node: the children drop their pointers to it on the
// way. Each child in turn is kept alive by the list until the list is cleared.
void Bookmark::releaseTree()
{
    for (const BookmarkPtr &child : children)
        child->releaseTree();
    children.clear();
    parent.reset();
}
