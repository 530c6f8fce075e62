/*
 * Checks a cache of podcast and episode searches in which an entry is set under a query or podcast
 * id, looked up again, and written to and read from JSON. Time is pinned through setNowForTesting,
 * so the age limits can be tested to the second. Some tests use a cache of their own on the stack,
 * while others go through the shared instance, which also loads and saves a file. Tests that
 * create the shared instance destroy it at their end, because the first two tests require that
 * none exists when they start.
 */
#include "app/DataPaths.h"
#include "online/OnlineConfig.h"
#include "online/AudioData.h"
#include "online/PodcastCache.h"
#include "tests/HangLimit.h"
#include "tests/app/JsonTool.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>

namespace {

// Titles are derived from the ids ("p3" becomes "Title of p3"), so a test can tell from a title
// alone which entry it got back.
std::shared_ptr<PodcastCacheEntry> podcastEntry(const QDateTime &when, const QStringList &ids)
{
    auto entry = std::make_shared<PodcastCacheEntry>();
    entry->timestamp = when;
    for (const QString &id : ids) {
        auto p = std::make_shared<Podcast>();
        p->id = id;
        p->title = "Title of " + id;
        entry->podcasts << p;
    }
    return entry;
}

std::shared_ptr<EpisodeCacheEntry> episodeEntry(const QDateTime &when)
{
    auto entry = std::make_shared<EpisodeCacheEntry>();
    entry->timestamp = when;
    // The first episode has a space in its audio address and a non-ASCII letter in its thumbnail
    // address, which fileRoundTrip needs to check the encoding. The second has no thumbnail. Tests
    // count on exactly two episodes per entry.
    entry->episodes << std::make_shared<AudioData>(QUrl("https://cdn.example.org/a b.mp3"),
                                                   QUrl("https://img.example.org/t.jpg?s=1&x=ä"),
                                                   "Episode one")
                    << std::make_shared<AudioData>(QUrl("https://cdn.example.org/2.mp3"), QUrl(),
                                                   "Episode two");
    return entry;
}

// A fixed local time without milliseconds, so a timestamp written to the second comes back equal.
// Thirty seconds earlier is 15:05:37, the text fileRoundTrip expects.
const QDateTime now(QDate(2026, 3, 4), QTime(15, 6, 7));

} // namespace

/// The podcast cache: one instance whichever thread asks first, expiry after 12
/// hours, and its file round trip.
class TestPodcastCache : public QObject
{
    Q_OBJECT

private slots:
    void saveWithoutCacheWritesNothing()
    {
        QTemporaryDir dir;
        QVERIFY(!PodcastCache::existingInstance());
        QVERIFY(!savePodcastCache(dir.path()));
        QVERIFY(!QFile::exists(dir.filePath("podcast_cache.config")));
        // This call takes no folder and returns nothing, so the missing file under dataPath() is
        // the one sign that it did nothing. A file left there by an earlier run would fail the
        // check.
        savePodcastCacheIfModified();
        QVERIFY(!QFile::exists(dataPath() + "podcast_cache.config"));
    }

    void instanceFromManyThreadsIsOneCacheOnTheGuiThread()
    {
        QVERIFY(!PodcastCache::existingInstance());
        constexpr int threadCount = 8;
        // A start barrier: each worker counts itself in and spins until the counter reaches 8, so
        // that the calls of instance() fall as close together as possible. Without it the first
        // thread could create the cache before the others had started.
        std::atomic<int> ready{0};
        // Sized before the threads start, and each worker writes just its own slot, so the slots
        // need no lock. They are read after the threads have been waited for.
        QVector<PodcastCache *> seen(threadCount, nullptr);
        QVector<QThread *> threads;
        for (int i = 0; i < threadCount; ++i) {
            threads << QThread::create([&, i] {
                ++ready;
                while (ready.load() < threadCount) {
                }
                seen[i] = PodcastCache::instance();
                // Usable at once from the worker thread.
                seen[i]->podcastSearch("anything");
            });
            threads.last()->start();
        }
        for (QThread *t : threads) {
            // The GUI thread keeps its event loop running while the workers ask.
            QTRY_VERIFY_WITH_TIMEOUT(t->isFinished(), HangLimit::kMs);
            t->wait();
            delete t;
        }
        PodcastCache *cache = PodcastCache::existingInstance();
        QVERIFY(cache);
        for (PodcastCache *c : seen)
            QCOMPARE(c, cache);
        QCOMPARE(cache->thread(), QCoreApplication::instance()->thread());
        // Polled, unlike the thread above: QObject refuses a parent that lives in another thread,
        // so when a worker creates the cache, the parent may have to be set later from the GUI
        // thread's event loop.
        QTRY_COMPARE(cache->parent(), QCoreApplication::instance());
        QCOMPARE(PodcastCache::instance(), cache);
        // The eight lookups found nothing and must not count as changes, or the cache would be
        // saved without need.
        QVERIFY(!cache->isModified());
        PodcastCache::destroyInstance();
        QVERIFY(!PodcastCache::existingInstance());
    }

    void entriesExpireAfterTwelveHours_data()
    {
        QTest::addColumn<QDateTime>("stored");
        QTest::addColumn<bool>("served");
        QTest::newRow("fresh") << now << true;
        // The limit is exclusive: 43199 seconds old is still served, 43200 is not.
        QTest::newRow("11:59:59") << now.addSecs(-(12 * 3600 - 1)) << true;
        QTest::newRow("exactly 12 hours") << now.addSecs(-12 * 3600) << false;
        // A time that cannot be judged (the clock was set back, the file was
        // edited) does not keep an entry alive.
        QTest::newRow("in the future") << now.addSecs(5 * 3600) << false;
        // There is no tolerance for clock differences; one second ahead is enough to expire an
        // entry.
        QTest::newRow("a second ahead") << now.addSecs(1) << false;
        QTest::newRow("invalid") << QDateTime() << false;
    }

    void entriesExpireAfterTwelveHours()
    {
        QFETCH(QDateTime, stored);
        QFETCH(bool, served);
        PodcastCache cache;
        cache.setNowForTesting(now);
        // The setters accept an entry of any age. Its age is judged when it is looked up and again
        // when it is written.
        cache.setPodcastSearch("q", podcastEntry(stored, {"a"}));
        cache.setEpisodeSearch("q", episodeEntry(stored));
        QCOMPARE(cache.podcastSearch("q").size(), served ? 1 : 0);
        QCOMPARE(cache.episodeSearch("q").size(), served ? 2 : 0);
        QJsonObject json;
        cache.write(json);
        // The lookups above count items, two for the episodes, but the JSON arrays hold one object
        // per query, so both are 1 here.
        QCOMPARE(json.value("podcastSearch").toArray().size(), served ? 1 : 0);
        QCOMPARE(json.value("episodeSearch").toArray().size(), served ? 1 : 0);
        // Filling a JSON object does not clear the flag, and an entry that was stored already
        // expired sets it as well.
        QVERIFY(cache.isModified());
    }

    void episodeLookupsHandOutFreshItems()
    {
        PodcastCache cache;
        cache.setNowForTesting(now);
        cache.setPodcastEpisodes("pod", episodeEntry(now));
        // Each lookup builds new items from the stored entry. If they were shared, an icon set by
        // one list would show up in another.
        const QList<MediaDataPtr> first = cache.podcastEpisodes("pod");
        const QList<MediaDataPtr> second = cache.podcastEpisodes("pod");
        QCOMPARE(first.size(), 2);
        QVERIFY(first.at(0) != second.at(0));
        QCOMPARE(first.at(0)->contentUrl(), second.at(0)->contentUrl());
        QPixmap pixel(1, 1);
        pixel.fill(Qt::red);
        first.at(0)->setIcon(QIcon(pixel));
        QVERIFY(second.at(0)->icon().isNull());
    }

    void fileRoundTrip()
    {
        QTemporaryDir dir;
        PodcastCache *cache = PodcastCache::instance();
        cache->setNowForTesting(now);
        cache->setPodcastSearch("Science", podcastEntry(now.addSecs(-60), {"p1", "p2"}));
        // The same query again replaces the entry instead of adding to it, so p1 and p2 must be
        // gone from the file.
        cache->setPodcastSearch("Science", podcastEntry(now.addSecs(-30), {"p3"}));
        cache->setPodcastSearch("old", podcastEntry(now.addDays(-1), {"gone"}));
        cache->setEpisodeSearch("space", episodeEntry(now.addSecs(-10)));
        // An entry without a timestamp has no age. Its section still appears among the keys of the
        // file, but the entry itself is not there to be reloaded.
        cache->setPodcastEpisodes("p3", episodeEntry(QDateTime()));
        QVERIFY(savePodcastCache(dir.path()));

        const QJsonObject json = JsonTool::parse(dir.filePath("podcast_cache.config"));
        QCOMPARE(json.keys(), (QStringList{"episodeSearch", "podcastEpisodes", "podcastSearch"}));
        const QJsonArray searches = json.value("podcastSearch").toArray();
        QCOMPARE(searches.size(), 1); // replaced once, the expired one left out
        QCOMPARE(searches.at(0).toObject(),
                 (QJsonObject{{"query", "Science"},
                              {"timestamp", "2026-03-04T15:05:37"},
                              {"podcasts", QJsonArray{QJsonObject{{"id", "p3"}, {"title", "Title of p3"}}}}}));
        const QJsonObject episode =
            json.value("episodeSearch").toArray().at(0).toObject().value("episodes").toArray().at(0).toObject();
        // Addresses are stored percent-encoded: the space becomes %20 and ä its two UTF-8 bytes,
        // %C3%A4. After reloading, the address must equal the one with the plain space.
        QCOMPARE(episode.value("audioUrl").toString(), QString("https://cdn.example.org/a%20b.mp3"));
        QCOMPARE(episode.value("thumbnailUrl").toString(), QString("https://img.example.org/t.jpg?s=1&x=%C3%A4"));

        // The order matters: a new instance reads the file in dataPath() when it is created, so
        // the old one has to go and the copy has to be in place first. QFile::copy does not
        // overwrite, so no such file may exist yet.
        PodcastCache::destroyInstance();
        QFile::copy(dir.filePath("podcast_cache.config"), dataPath() + "podcast_cache.config");
        PodcastCache *reloaded = PodcastCache::instance();
        reloaded->setNowForTesting(now);
        // Entries that came from the file are not changes.
        QVERIFY(!reloaded->isModified());
        QCOMPARE(reloaded->podcastSearch("Science").first()->title, QString("Title of p3"));
        // Queries are matched with their case.
        QVERIFY(reloaded->podcastSearch("science").isEmpty());
        const QList<MediaDataPtr> episodes = reloaded->episodeSearch("space");
        QCOMPARE(episodes.size(), 2);
        QCOMPARE(episodes.at(0)->contentUrl(), QUrl("https://cdn.example.org/a b.mp3"));
        QCOMPARE(episodes.at(0)->title(), QString("Episode one"));
        // Stored without a timestamp, the entry was not written.
        QVERIFY(reloaded->podcastEpisodes("p3").isEmpty());
        // Left in place, the file would be loaded by the next instance and would fail
        // saveWithoutCacheWritesNothing on the next run.
        QFile::remove(dataPath() + "podcast_cache.config");
        PodcastCache::destroyInstance();
    }

    // Entries of the file whose timestamp is missing, unreadable or ahead of
    // the clock are read but never served.
    void fileEntriesWithoutAnAgeAreExpired()
    {
        const QJsonArray episodes{QJsonObject{{"title", "E"}, {"audioUrl", "https://cdn.example.org/e.mp3"},
                                              {"thumbnailUrl", ""}}};
        // Each section holds one entry with an unusable timestamp: none at all, text that is no
        // date, and a time two days ahead. "fresh" sits beside "missing" to show that a bad entry
        // does not take its neighbours along.
        const QJsonObject json{
            {"podcastSearch",
             QJsonArray{QJsonObject{{"query", "missing"}, {"podcasts", QJsonArray{QJsonObject{{"id", "m"}, {"title", "M"}}}}},
                        QJsonObject{{"query", "fresh"},
                                    {"timestamp", now.addSecs(-60).toString(Qt::ISODate)},
                                    {"podcasts", QJsonArray{QJsonObject{{"id", "f"}, {"title", "F"}}}}}}},
            {"episodeSearch",
             QJsonArray{QJsonObject{{"query", "garbled"}, {"timestamp", "yesterday-ish"}, {"episodes", episodes}}}},
            {"podcastEpisodes",
             QJsonArray{QJsonObject{{"podcastId", "future"}, {"timestamp", now.addDays(2).toString(Qt::ISODate)},
                                    {"episodes", episodes}}}}};
        PodcastCache cache;
        cache.setNowForTesting(now);
        cache.read(json);
        QCOMPARE(cache.podcastSearch("fresh").size(), 1);
        QVERIFY(cache.podcastSearch("missing").isEmpty());
        QVERIFY(cache.episodeSearch("garbled").isEmpty());
        QVERIFY(cache.podcastEpisodes("future").isEmpty());
        // Writing drops what is not served, so the unusable entries disappear from the file with
        // the next save.
        QJsonObject written;
        cache.write(written);
        QCOMPARE(written.value("podcastSearch").toArray().size(), 1);
        QVERIFY(written.value("episodeSearch").toArray().isEmpty());
        QVERIFY(written.value("podcastEpisodes").toArray().isEmpty());
    }

    void hoursSinceTruncatesTowardZero()
    {
        // 7199 seconds are one second short of two hours and give 1, or -1 when ahead, not -2. An
        // invalid time gives 0, just as a fresh one does, and so does a time one second ahead.
        // Expiry can therefore not be decided from this number alone.
        QCOMPARE(hoursSince(now.addSecs(-7199), now), qint64(1));
        QCOMPARE(hoursSince(now.addSecs(7199), now), qint64(-1));
        QCOMPARE(hoursSince(QDateTime(), now), qint64(0));
    }
};

// Supplies the application object that the thread test compares with and that QPixmap needs.
QTEST_MAIN(TestPodcastCache)
#include "TestPodcastCache.moc"
