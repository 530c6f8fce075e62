#include "online/BookmarkImporter.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTextStream>
#include <QUuid>

namespace {

/// Folder nesting beyond this is not followed (a crafted file could nest
/// without end).
constexpr int maxDepth = 64;

QString desktopHttpHandler()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QSettings mimeApps(config + QStringLiteral("/mimeapps.list"), QSettings::IniFormat);
    for (const QString &group : {QStringLiteral("Default Applications"), QStringLiteral("Added Associations")}) {
        const QString handler = mimeApps.value(group + QStringLiteral("/x-scheme-handler/http")).toString();
        if (!handler.isEmpty())
            return handler;
    }
    return {};
}

} // namespace

BookmarkSources BookmarkSources::system()
{
    const QString home = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    BookmarkSources sources;
    sources.defaultBrowserCommand = desktopHttpHandler();
    sources.firefoxProfileFolders = QStringList{home + QStringLiteral("/.mozilla/firefox/")};
    sources.chromeBookmarkFiles = QStringList{config + QStringLiteral("/google-chrome/Default/Bookmarks"),
                                   config + QStringLiteral("/chromium/Default/Bookmarks")};
    sources.favoritesFolder = home + QStringLiteral("/Favorites");
    return sources;
}

BookmarkImporter::BookmarkImporter(const BookmarkSources &sources)
    : m_sources(sources)
{
}

QList<BookmarkPtr> BookmarkImporter::importBookmarks()
{
    const QString command = m_sources.defaultBrowserCommand.toLower();
    if (command.contains(QLatin1String("firefox")))
        return importFirefox();
    if (command.contains(QLatin1String("chrome")) || command.contains(QLatin1String("chromium")))
        return importChrome();
    return importFavorites();
}

QList<BookmarkPtr> BookmarkImporter::importFirefox()
{
    for (const QString &profiles : m_sources.firefoxProfileFolders) {
        const QDir folder(profiles);
        if (!folder.exists())
            continue;
        const QStringList names = folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
        for (const QString &name : names) {
            const QString database = folder.filePath(name + QStringLiteral("/places.sqlite"));
            if (!QFileInfo::exists(database))
                continue;
            bool opened = false;
            QList<BookmarkPtr> result = readPlaces(database, &opened);
            if (opened)
                return result;
        }
    }
    return {};
}

QList<BookmarkPtr> BookmarkImporter::readPlaces(const QString &databasePath, bool *opened)
{
    // A connection of its own, read-only, gone after the import: the
    // browser's database is never changed and the program's default
    // connection is left alone.
    const QString connection = QStringLiteral("bookmark-import-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QList<BookmarkPtr> top;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(databasePath);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        *opened = db.open();
        if (*opened) {
            QSqlQuery query(db);
            if (query.exec(QStringLiteral("SELECT b.id, b.title, b.type, b.parent, h.url FROM moz_bookmarks b "
                                          "LEFT JOIN moz_places h ON h.id = b.fk"))) {
                const QSqlRecord record = query.record();
                const int idColumn = record.indexOf(QStringLiteral("id"));
                const int titleColumn = record.indexOf(QStringLiteral("title"));
                const int urlColumn = record.indexOf(QStringLiteral("url"));
                const int parentColumn = record.indexOf(QStringLiteral("parent"));
                const int typeColumn = record.indexOf(QStringLiteral("type"));
                struct Row
                {
                    int id;
                    int type;
                    int parent;
                };
                QList<Row> rows;
                QHash<int, BookmarkPtr> byId;
                while (query.next()) {
                    const Row row{query.value(idColumn).toInt(), query.value(typeColumn).toInt(),
                                  query.value(parentColumn).toInt()};
                    rows << row;
                    byId.insert(row.id, std::make_shared<Bookmark>(query.value(titleColumn).toString(),
                                                                   query.value(urlColumn).toString()));
                }
                for (const Row &row : rows) {
                    const BookmarkPtr node = byId.value(row.id);
                    if (row.type == 2)
                        node->folder = true;
                    if (row.parent > 1) {
                        const BookmarkPtr parent = byId.value(row.parent);
                        // A node never becomes its own ancestor.
                        if (parent && parent != node && !node->parent) {
                            bool cycle = false;
                            for (BookmarkPtr up = parent; up; up = up->parent)
                                cycle = cycle || up == node;
                            if (!cycle) {
                                parent->children << node;
                                node->parent = parent;
                            }
                        }
                    } else if (!node->name.isNull()) {
                        top << node;
                    }
                }
                // Nodes outside the returned tree let go of each other, so
                // their parent and child pointers hold nothing alive.
                QSet<Bookmark *> reachable;
                QList<BookmarkPtr> walk = top;
                while (!walk.isEmpty()) {
                    const BookmarkPtr node = walk.takeLast();
                    reachable.insert(node.get());
                    walk += node->children;
                }
                for (const BookmarkPtr &node : qAsConst(byId)) {
                    if (!reachable.contains(node.get())) {
                        node->children.clear();
                        node->parent.reset();
                    }
                }
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return top;
}

QList<BookmarkPtr> BookmarkImporter::importChrome()
{
    for (const QString &path : m_sources.chromeBookmarkFiles) {
        QFile file(path);
        if (!file.exists())
            continue;
        QList<BookmarkPtr> result;
        if (!file.open(QIODevice::ReadOnly))
            return result;
        const QJsonObject roots = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("roots")).toObject();
        for (const QString &key : roots.keys())
            result << readChromeNode(roots.value(key).toObject());
        return result;
    }
    return {};
}

BookmarkPtr BookmarkImporter::readChromeNode(const QJsonObject &object, int depth)
{
    if (object.value(QStringLiteral("type")).toString() == QLatin1String("folder")) {
        auto folder = std::make_shared<Bookmark>(object.value(QStringLiteral("name")).toString(), QString());
        folder->folder = true;
        if (depth < maxDepth) {
            for (const QJsonValue &child : object.value(QStringLiteral("children")).toArray()) {
                BookmarkPtr node = readChromeNode(child.toObject(), depth + 1);
                node->parent = folder;
                folder->children << node;
            }
        }
        return folder;
    }
    return std::make_shared<Bookmark>(object.value(QStringLiteral("name")).toString(),
                                      object.value(QStringLiteral("url")).toString());
}

QList<BookmarkPtr> BookmarkImporter::importFavorites()
{
    QList<BookmarkPtr> result;
    const QDir folder(m_sources.favoritesFolder);
    if (!m_sources.favoritesFolder.isEmpty() && folder.exists())
        readFavoritesFolder(folder, result);
    return result;
}

void BookmarkImporter::readFavoritesFolder(const QDir &folder, QList<BookmarkPtr> &list, int depth)
{
    const QStringList files = folder.entryList({QStringLiteral("*.url")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString &name : files) {
        QFile file(folder.absolutePath() + QLatin1Char('/') + name);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        QTextStream in(&file);
        while (!in.atEnd()) {
            QString line = in.readLine();
            if (line.startsWith(QLatin1String("URL=")))
                list << std::make_shared<Bookmark>(name, line.remove(QStringLiteral("URL=")));
        }
    }
    if (depth >= maxDepth)
        return;
    const QStringList folders = folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                                                 QDir::Name | QDir::IgnoreCase);
    for (const QString &name : folders) {
        auto node = std::make_shared<Bookmark>(name, QString());
        node->folder = true;
        readFavoritesFolder(QDir(folder.filePath(name)), node->children, depth + 1);
        for (const BookmarkPtr &child : node->children)
            child->parent = node;
        list << node;
    }
}
