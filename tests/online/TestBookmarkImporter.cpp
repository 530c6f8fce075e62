/*
 * Checks how bookmarks are read from three kinds of source, and which of them is chosen from the
 * default browser's command. The fixtures are set up once in a temporary folder that the tests
 * share and only read. Each test builds an importer on paths into that folder, so the bookmarks of
 * the machine running it play no part. The returned trees are compared by name, order, address and
 * parent links, and then released by the test.
 */
#include "online/BookmarkImporter.h"
#include "tests/TestFolders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Keeps the order of the nodes, so comparing the result checks the sorting as well as the names.
QStringList names(const QList<BookmarkPtr> &nodes)
{
    QStringList result;
    for (const BookmarkPtr &node : nodes)
        result << node->name;
    return result;
}

// Parents and children refer to each other, so emptying the list alone would not free a tree;
// releaseTree() is called on each top node before the list is cleared.
void release(QList<BookmarkPtr> &nodes)
{
    for (const BookmarkPtr &node : nodes)
        node->releaseTree();
    nodes.clear();
}

// Makes the missing folders above the file first, so writing "Favorites/School/Maths.url" also
// creates "School".
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

/// Reading the installed browser's bookmarks from fixtures: Firefox's
/// places.sqlite, Chromium's bookmark file and a favourites folder.
class TestBookmarkImporter : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // Every source is filled in whatever the command is, so the command alone decides which one
    // importBookmarks() reads.
    BookmarkSources sources(const QString &command)
    {
        BookmarkSources s;
        s.defaultBrowserCommand = command;
        s.firefoxProfileFolders = QStringList{dir.filePath("firefox/")};
        // The first file does not exist, so the importer has to go on to the second.
        s.chromeBookmarkFiles = QStringList{dir.filePath("none/Bookmarks"), dir.filePath("chrome/Bookmarks")};
        s.favoritesFolder = dir.filePath("Favorites");
        return s;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // Two profiles: the first by name has no database, so the second is read.
        QDir().mkpath(dir.filePath("firefox/0-empty"));
        QDir().mkpath(dir.filePath("firefox/a-default"));
        // Works on a copy, so the fixture in the source tree stays as it is.
        QVERIFY(QFile::copy(TestFolders::source("fixtures/import/places.sqlite"),
                            dir.filePath("firefox/a-default/places.sqlite")));
        QDir().mkpath(dir.filePath("chrome"));
        QVERIFY(QFile::copy(TestFolders::source("fixtures/import/ChromeBookmarks.json"),
                            dir.filePath("chrome/Bookmarks")));
        // The four files differ on purpose: with and without a section line, a key in capitals or
        // lower case, and an extension in capitals. The importer must take all but the one with
        // the lower-case key.
        writeFile(dir.filePath("Favorites/News.url"), "[InternetShortcut]\r\nURL=https://news.example/\r\n");
        writeFile(dir.filePath("Favorites/lower.url"), "[InternetShortcut]\r\nurl=https://lower.example/\r\n");
        writeFile(dir.filePath("Favorites/School/Maths.url"), "URL=https://maths.example/\n");
        writeFile(dir.filePath("Favorites/Alpha.URL"), "URL=https://alpha.example/\n");
    }

    void defaultBrowserChoosesTheSource_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("top");
        // The command is searched without regard to case, and a path and arguments around the name
        // do no harm. When both browsers are named Firefox wins, and when neither is the
        // favourites folder is read.
        QTest::newRow("firefox, mixed case") << "\"C:\\Program Files\\Mozilla FireFox\\firefox.exe\" -osint -url \"%1\""
                                             << QStringList{"Bookmarks Menu", "Bookmarks Toolbar"};
        QTest::newRow("both named: firefox") << "chrome-wrapper firefox %u" << QStringList{"Bookmarks Menu", "Bookmarks Toolbar"};
        QTest::newRow("chrome") << "google-chrome.desktop" << QStringList{"Bookmarks bar", "Other bookmarks", "Mobile bookmarks"};
        QTest::newRow("chromium") << "chromium.desktop" << QStringList{"Bookmarks bar", "Other bookmarks", "Mobile bookmarks"};
        QTest::newRow("neither") << "" << QStringList{"Alpha.URL", "News.url", "School"};
    }
    void defaultBrowserChoosesTheSource()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, top);
        BookmarkImporter importer(sources(command));
        QList<BookmarkPtr> nodes = importer.importBookmarks();
        QCOMPARE(names(nodes), top);
        release(nodes);
    }

    void firefoxRowsBuildTheTree()
    {
        BookmarkImporter importer(sources("firefox"));
        QList<BookmarkPtr> nodes = importer.importFirefox();
        QCOMPARE(nodes.size(), 2);
        const BookmarkPtr menu = nodes.at(0);
        QVERIFY(menu->folder);
        // The top folders come without a parent, while the nodes below them point to theirs.
        QVERIFY(!menu->parent);
        // The third entry has no name, and it is kept with an empty one rather than left out.
        QCOMPARE(names(menu->children), (QStringList{"News", "School", QString()}));
        QCOMPARE(menu->children.at(0)->url, QString("https://news.example/"));
        QCOMPARE(menu->children.at(0)->parent, menu);
        const BookmarkPtr school = menu->children.at(1);
        QVERIFY(school->folder);
        QCOMPARE(names(school->children), QStringList{"Maths"});
        QCOMPARE(names(nodes.at(1)->children), QStringList{"Tool"});
        // The database is only read.
        QCOMPARE(QFileInfo(dir.filePath("firefox/a-default/places.sqlite")).size(),
                 QFileInfo(TestFolders::source("fixtures/import/places.sqlite")).size());
        release(nodes);
    }

    void chromeFileGivesOneFolderPerRootInKeyOrder()
    {
        BookmarkImporter importer(sources("chrome"));
        QList<BookmarkPtr> nodes = importer.importChrome();
        // The order is not that of the shown names, where "Mobile bookmarks" would come before
        // "Other bookmarks".
        QCOMPARE(names(nodes), (QStringList{"Bookmarks bar", "Other bookmarks", "Mobile bookmarks"}));
        const BookmarkPtr school = nodes.at(0)->children.at(1);
        QVERIFY(school->folder);
        QCOMPARE(school->parent, nodes.at(0));
        QCOMPARE(school->children.at(0)->url, QString("https://maths.example/"));
        release(nodes);
    }

    void brokenChromeFileGivesNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The first row cannot be parsed at all, while the second is valid JSON without the
        // "roots" entry. Both must give an empty list and not a partial tree.
        QTest::newRow("not json") << QByteArray("{ roots");
        QTest::newRow("no roots") << QByteArray("{\"version\":1}");
    }
    void brokenChromeFileGivesNothing()
    {
        QFETCH(QByteArray, bytes);
        // The broken file gets a folder of its own, so the shared fixtures stay intact for the
        // other tests.
        QTemporaryDir other;
        writeFile(other.filePath("Bookmarks"), bytes);
        BookmarkSources s;
        s.chromeBookmarkFiles = QStringList{other.filePath("Bookmarks")};
        QVERIFY(BookmarkImporter(s).importChrome().isEmpty());
    }

    void favoritesFolderBookmarksComeBeforeSubFolders()
    {
        BookmarkImporter importer(sources(QString()));
        QList<BookmarkPtr> nodes = importer.importFavorites();
        // "lower.url" has only a lower-case key: nothing.
        QCOMPARE(names(nodes), (QStringList{"Alpha.URL", "News.url", "School"}));
        // Bookmarks are named after their file, extension included, and the address comes from the
        // URL line inside. "Alpha.URL" shows that neither the section line nor a lower-case
        // extension is needed.
        QCOMPARE(nodes.at(1)->url, QString("https://news.example/"));
        QVERIFY(nodes.at(2)->folder);
        QCOMPARE(names(nodes.at(2)->children), QStringList{"Maths.url"});
        QCOMPARE(nodes.at(2)->children.at(0)->parent, nodes.at(2));
        release(nodes);
    }

    void missingSourcesGiveNothing()
    {
        // A path that does not exist is an ordinary case, since not every browser is installed:
        // each reader returns an empty list.
        BookmarkSources s;
        s.firefoxProfileFolders = QStringList{"/nonexistent/firefox/"};
        s.chromeBookmarkFiles = QStringList{"/nonexistent/Bookmarks"};
        s.favoritesFolder = "/nonexistent/Favorites";
        BookmarkImporter importer(s);
        QVERIFY(importer.importFirefox().isEmpty());
        QVERIFY(importer.importChrome().isEmpty());
        QVERIFY(importer.importFavorites().isEmpty());
    }
};

QTEST_MAIN(TestBookmarkImporter)
#include "TestBookmarkImporter.moc"
