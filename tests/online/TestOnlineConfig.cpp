/*
 * Runs the feed, bookmark and podcast stores through load and save, and checks both the resulting
 * files and what is held in memory. Most tests put a file into a temporary folder, load it into
 * the global list or model, save that again and read the result with JsonTool instead of the
 * program's own loader. The failed-save test works on the data folder itself. Feeds, bookmarks and
 * pending config problems are process-wide state, so cleanup() empties them after each test. The
 * bookmark and podcast tests load first, because loading is what creates the model.
 */
#include "app/ConfigProblems.h"
#include "online/OnlineConfig.h"
#include "online/BookmarksModel.h"
#include "online/PodcastsModel.h"
#include "online/RssFeed.h"
#include "app/DataPaths.h"
#include "tests/app/FileSizeLimit.h"
#include "tests/app/JsonTool.h"
#include "tests/TestFolders.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QString fixturePath(const QString &name)
{
    return TestFolders::source(QStringLiteral("fixtures/") + name);
}

// A fixture that cannot be opened gives an empty array, not a failure, so a comparison against it
// is what shows the loss.
QByteArray fixture(const QString &name)
{
    QFile file(fixturePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QVERIFY returns only from this helper: a failed copy marks the test as failed, but the caller
// runs on. QFile::copy never overwrites, so the target must not exist yet.
void copyFixture(const QString &name, const QString &target)
{
    QVERIFY(QFile::copy(fixturePath(name), target));
}

// Keeps the order of the list and does not descend into folders, so one comparison checks names,
// count and order of a single level.
QStringList childNames(const QList<BookmarkPtr> &bookmarks)
{
    QStringList names;
    for (const BookmarkPtr &b : bookmarks)
        names << b->name;
    return names;
}

} // namespace

/// The feed, bookmark and podcast files: what the program writes is what it
/// reads back, what json.tool sees is the documented form, and bad entries and
/// files are handled without losing anything.
class TestOnlineConfig : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test and every data row, failed ones included. The feed list holds raw
    // pointers, so the objects are deleted before the list is cleared. Taking the problems empties
    // them, which later checks of pending() rely on. The podcasts model is not touched here.
    void cleanup()
    {
        qDeleteAll(rssFeeds());
        rssFeeds().clear();
        deleteBookmarksModel();
        ConfigProblems::take();
    }

    // A write of the data folder's file that fails keeps the old file and
    // tells the teacher, every time; the next write that can succeed does.
    void aFailedSaveIsToldAndKeepsTheOldFile_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("feeds") << "feeds.config";
        QTest::newRow("bookmarks") << "bookmarks.config";
        QTest::newRow("podcasts") << "podcasts.config";
    }
    // Saves one short entry, adds one with a very long name, and saves again under a file size
    // limit that the larger content cannot meet. Then the limit goes and the same save is
    // repeated, with nothing added in between.
    void aFailedSaveIsToldAndKeepsTheOldFile()
    {
        QFETCH(QString, file);
        QStringList told;
        setConfigNotSavedTeller([&told](const QString &, const QString &text) { told.append(text); });
        // The saves below are called without a folder, so this must be the path they write to by
        // default.
        const QString path = dataPath() + file;
        QFile::remove(path);
        const QString longName(2000, QLatin1Char('n'));
        // The three stores differ only in how an entry is added and saved. These two hold the
        // difference, so the steps after the branches are the same for each row.
        std::function<void(const QString &)> add;
        std::function<bool()> save;
        if (file == QLatin1String("feeds.config")) {
            add = [](const QString &name) { rssFeeds() << new RssFeed(name, "example.org/feed.xml"); };
            save = [] { return saveFeeds(); };
        } else if (file == QLatin1String("bookmarks.config")) {
            // The file was removed above, so this loads an empty tree. It is needed all the same:
            // without a model add would have nothing to append to, and saveBookmarks() would fail.
            loadBookmarks();
            add = [](const QString &name) {
                BookmarksModel *model = bookmarksModel();
                // Index (0, 0) is the root row, so the bookmark lands on the top level.
                model->appendBookmark(model->index(0, 0), std::make_shared<Bookmark>(name, "https://example.org/"));
            };
            save = [] { return saveBookmarks(); };
        } else {
            loadPodcasts();
            add = [](const QString &name) {
                auto podcast = std::make_shared<Podcast>();
                podcast->id = "p";
                podcast->title = name;
                podcastsModel()->append(podcast);
            };
            save = [] { return savePodcasts(); };
        }
        add(QStringLiteral("first"));
        QVERIFY(save());
        QVERIFY(told.isEmpty());
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray before = written.readAll();
        written.close();

        add(longName);
        {
            // The limit is 10 bytes above the old size, while the new content is over 2000 bytes
            // longer. With an old file of 80 bytes, 90 are allowed and more than 2080 needed. The
            // block ends the limit before the save that has to succeed.
            FileSizeLimit full(before.size() + 10);
            QVERIFY(!save());
        }
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().contains(file), qPrintable(told.first()));
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), before);
        written.close();

        QVERIFY(save());
        // Still one message: a save that works tells the teacher nothing.
        QCOMPARE(told.size(), 1);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(written.readAll().contains(longName.toLatin1()));
        // The teller holds told by reference, so it is taken away while that list still exists.
        setConfigNotSavedTeller(nullptr);
        // cleanup() leaves this model alone, so it is deleted here. In the other rows there may be
        // none.
        if (PodcastsModel *model = podcastsModel())
            delete model;
    }

    void feedsRoundTripInOrder()
    {
        QTemporaryDir dir;
        // A plain feed, one with an umlaut and with quotes that JSON must escape, and one with
        // both fields empty, which has to be kept as well.
        rssFeeds() << new RssFeed("World news", "example.org/world.xml")
                   << new RssFeed(QString::fromUtf8("Schüler-Zeitung"), "example.org/a?b=1&c=\"2\"")
                   << new RssFeed("", "");
        QVERIFY(saveFeeds(dir.path()));

        const QJsonObject json = JsonTool::parse(dir.filePath("feeds.config"));
        QCOMPARE(json.keys(), QStringList{"feeds"});
        const QJsonArray feeds = json.value("feeds").toArray();
        QCOMPARE(feeds.size(), 3);
        QCOMPARE(feeds.at(1).toObject(),
                 (QJsonObject{{"name", QString::fromUtf8("Schüler-Zeitung")},
                              {"feed", "example.org/a?b=1&c=\"2\""}}));

        // Emptied first, so that the three feeds found afterwards can only come from the file.
        qDeleteAll(rssFeeds());
        rssFeeds().clear();
        loadFeeds(dir.path());
        QCOMPARE(rssFeeds().size(), 3);
        auto *second = qobject_cast<RssFeed *>(rssFeeds().at(1));
        QVERIFY(second);
        QCOMPARE(second->name(), QString::fromUtf8("Schüler-Zeitung"));
        QCOMPARE(second->feed(), QString("example.org/a?b=1&c=\"2\""));
        QCOMPARE(rssFeeds().at(0)->property("feed").toString(), QString("example.org/world.xml"));
    }

    void missingFeedsFileGivesEmptyListWithoutComplaint()
    {
        QTemporaryDir dir;
        rssFeeds() << new RssFeed("old", "old.example.org");
        // loadFeeds() empties the list without deleting what was in it. The test therefore keeps
        // the pointer and deletes the feed itself.
        QObject *old = rssFeeds().first();
        loadFeeds(dir.path());
        QVERIFY(rssFeeds().isEmpty());
        // A file that does not exist is an ordinary start, unlike one that exists and cannot be
        // parsed.
        QVERIFY(ConfigProblems::pending().isEmpty());
        delete old;
    }

    void bookmarksDropEntriesWithoutUrlOrFolder()
    {
        QTemporaryDir dir;
        copyFixture("bookmarks-skip.config", dir.filePath("bookmarks.config"));
        loadBookmarks(dir.path());
        BookmarksModel *model = bookmarksModel();
        QVERIFY(model);

        const QList<BookmarkPtr> &top = model->topLevelBookmarks();
        QCOMPARE(childNames(top), (QStringList{"News", "School"}));
        const BookmarkPtr school = top.at(1);
        QVERIFY(school->folder);
        QCOMPARE(childNames(school->children), (QStringList{"Maths", "Empty", "Deep"}));
        // Child 2 is "Deep", so this also shows that a folder inside a folder keeps its contents.
        QCOMPARE(school->children.at(2)->children.first()->url, QString("https://leaf.example.org"));

        // The model shows the same tree: root row, then its children.
        const QModelIndex root = model->index(0, 0);
        // The bookmarks are not top rows of the model: one root row holds them all, and its two
        // children are "News" and "School".
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(model->rowCount(root), 2);
        const QModelIndex schoolIndex = model->index(1, 0, root);
        QCOMPARE(model->data(schoolIndex).toString(), QString("School"));
        QCOMPARE(model->parent(schoolIndex), root);
        // indexOf() has to undo index(): the bookmark leads back to the row it was read from.
        QCOMPARE(model->indexOf(school), schoolIndex);
        QCOMPARE(model->rowCount(schoolIndex), 3);
    }

    void bookmarksRoundTripKeepsEmptyFolders()
    {
        QTemporaryDir dir;
        copyFixture("bookmarks-folders.config", dir.filePath("bookmarks.config"));
        loadBookmarks(dir.path());
        QVERIFY(saveBookmarks(dir.path()));

        const QJsonObject json = JsonTool::parse(dir.filePath("bookmarks.config"));
        const QJsonArray top = json.value("bookmarks").toArray();
        QCOMPARE(top.size(), 3);
        // The whole object is compared, so a missing or an additional key fails too. An empty
        // folder keeps an empty url and an explicit empty array.
        QCOMPARE(top.at(0).toObject(),
                 (QJsonObject{{"name", "Empty"}, {"url", ""}, {"folder", true}, {"children", QJsonArray()}}));
        const QJsonObject sub = top.at(1).toObject();
        QCOMPARE(sub.value("children").toArray().at(0).toObject(),
                 (QJsonObject{{"name", "Page"}, {"url", "https://page.example.org"}, {"folder", false}}));
        // A folder read without "children" is written back with an empty array.
        QCOMPARE(sub.value("children").toArray().at(1).toObject().value("children"),
                 QJsonValue(QJsonArray()));
        // Web addresses carry no "children" key.
        QVERIFY(!top.at(2).toObject().contains("children"));

        // And the program reads its own file back to the same tree.
        loadBookmarks(dir.path());
        QCOMPARE(childNames(bookmarksModel()->topLevelBookmarks()),
                 (QStringList{"Empty", "Sub", "Top page"}));
        QCOMPARE(childNames(bookmarksModel()->topLevelBookmarks().at(1)->children),
                 (QStringList{"Page", "Inner"}));
    }

    void saveBookmarksWithoutModelWritesNothing()
    {
        QTemporaryDir dir;
        // Holds only because cleanup() deletes the model that earlier tests loaded.
        QVERIFY(!bookmarksModel());
        QVERIFY(!saveBookmarks(dir.path()));
        QVERIFY(!QFile::exists(dir.filePath("bookmarks.config")));
    }

    void corruptBookmarksFileIsKeptAndReportedOnce()
    {
        QTemporaryDir dir;
        copyFixture("bookmarks-truncated.config", dir.filePath("bookmarks.config"));
        // Taken from the source folder, not from the copy, which the program may move.
        const QByteArray broken = fixture("bookmarks-truncated.config");
        loadBookmarks(dir.path());
        // A model exists even after a failed load; it is merely empty, and so it can be saved.
        QVERIFY(bookmarksModel()->topLevelBookmarks().isEmpty());
        QCOMPARE(ConfigProblems::take().size(), 1);

        // Saving the empty tree does not destroy what the user had: the broken
        // file sits beside it, byte for byte.
        QVERIFY(saveBookmarks(dir.path()));
        const QStringList aside = QDir(dir.path()).entryList({"bookmarks.config.unreadable-*"});
        QCOMPARE(aside.size(), 1);
        QFile kept(dir.filePath(aside.first()));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), broken);
        // take() above removed the one report, and saving must not add it again.
        QVERIFY(ConfigProblems::pending().isEmpty());
    }

    void podcastsRoundTrip()
    {
        QTemporaryDir dir;
        copyFixture("podcasts.config", dir.filePath("podcasts.config"));
        loadPodcasts(dir.path());
        PodcastsModel *model = podcastsModel();
        QVERIFY(model);
        QCOMPARE(model->parent(), QCoreApplication::instance());
        QCOMPARE(model->rowCount(), 2);
        // An entry without an id is kept, with an empty string in its place.
        QCOMPARE(model->podcastAt(1)->id, QString());
        QCOMPARE(model->data(model->index(0)).toString(), QString("Science Hour"));

        auto added = std::make_shared<Podcast>();
        // The slash and question mark must reach the file unchanged, not encoded as for a web
        // address.
        added->id = "x/y?z";
        added->title = QString::fromUtf8("Geschichte für Kinder");
        model->append(added);
        QVERIFY(savePodcasts(dir.path()));

        const QJsonObject json = JsonTool::parse(dir.filePath("podcasts.config"));
        const QJsonArray podcasts = json.value("podcasts").toArray();
        QCOMPARE(podcasts.size(), 3);
        QCOMPARE(podcasts.at(0).toObject(), (QJsonObject{{"id", "abc123"}, {"title", "Science Hour"}}));
        QCOMPARE(podcasts.at(2).toObject(),
                 (QJsonObject{{"id", "x/y?z"}, {"title", QString::fromUtf8("Geschichte für Kinder")}}));

        loadPodcasts(dir.path());
        // Three, not six: loading replaces the model's contents instead of adding to them.
        QCOMPARE(podcastsModel()->rowCount(), 3);
        QCOMPARE(podcastsModel()->podcastAt(2)->title, QString::fromUtf8("Geschichte für Kinder"));
    }
};

// Creates the application object that podcastsRoundTrip() expects as the model's parent.
QTEST_MAIN(TestOnlineConfig)
#include "TestOnlineConfig.moc"
