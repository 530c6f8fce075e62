#pragma once

#include "online/Bookmark.h"

#include <QDir>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

/// Where the installed web browsers keep their bookmarks.
struct BookmarkSources
{
    /// The command line that opens web addresses (names the default browser).
    QString defaultBrowserCommand;
    /// Folders holding Firefox profile folders, each with its places.sqlite.
    QStringList firefoxProfileFolders;
    /// Candidate Chrome or Chromium bookmark files, first existing one wins.
    QStringList chromeBookmarkFiles;
    /// A favourites folder of ".url" files and sub-folders.
    QString favoritesFolder;

    /// This user's: the desktop's http handler from mimeapps.list, Firefox
    /// under ~/.mozilla/firefox, Chrome and Chromium under the configuration
    /// folder, and ~/Favorites.
    static BookmarkSources system();
};

/// Reads the bookmarks of the user's default web browser into a tree of
/// Bookmark nodes: Firefox from its profile database, Chrome from its
/// bookmark file, else a favourites folder. One source per import; nothing is
/// written to the browser's files and nothing is reported: a source that
/// cannot be read gives an empty list. GUI thread (it blocks while reading).
class BookmarkImporter : public QObject
{
public:
    explicit BookmarkImporter(const BookmarkSources &sources = BookmarkSources::system());

    /// The top-level nodes of the chosen browser; each folder holds its children.
    QList<BookmarkPtr> importBookmarks();

    QList<BookmarkPtr> importFirefox();
    QList<BookmarkPtr> importChrome();
    QList<BookmarkPtr> importFavorites();

    static BookmarkPtr readChromeNode(const QJsonObject &object, int depth = 0);
    static void readFavoritesFolder(const QDir &folder, QList<BookmarkPtr> &list, int depth = 0);

private:
    static QList<BookmarkPtr> readPlaces(const QString &databasePath, bool *opened);

    BookmarkSources m_sources;
};
