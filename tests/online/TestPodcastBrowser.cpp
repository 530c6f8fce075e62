#include "app/MetaTypeRegistry.h"
#include "online/FileSearchResults.h"
#include "online/ListenNotesSearchService.h"
#include "online/PodcastBrowser.h"
#include "online/PodcastCache.h"
#include "online/PodcastsModel.h"
#include "online/SearchResultsModel.h"
#include "tests/QuietWait.h"
#include "tests/online/FakeJsonServer.h"
#include "ui/ExpandingListView.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {

QByteArray podcasts(const QStringList &titles)
{
    QByteArray items;
    for (int i = 0; i < titles.size(); ++i)
        items += (i ? "," : "") + QStringLiteral("{\"id\":\"id%1\",\"title_original\":\"%2\"}").arg(i).arg(titles[i]).toUtf8();
    return "{\"total\":" + QByteArray::number(titles.size()) + ",\"results\":[" + items + "]}";
}

const QByteArray episodes = "{\"total_episodes\":2,\"episodes\":["
                            "{\"title\":\"First\",\"audio\":\"http://127.0.0.1:1/1.mp3\",\"thumbnail\":\"\"},"
                            "{\"title\":\"Second\",\"audio\":\"http://127.0.0.1:1/2.mp3\",\"thumbnail\":\"\"}]}";

/// Answers the next modal dialog (the removal question) with accept or reject.
void answerNextQuestion(bool yes)
{
    QTimer::singleShot(50, [yes] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            yes ? dialog->accept() : dialog->reject();
    });
}

} // namespace

/// The podcast browser against a fake podcast-search service: the two states
/// of its left column, results arriving from the search threads, favourites
/// and the episodes of a clicked podcast.
class TestPodcastBrowser : public QObject
{
    Q_OBJECT

    FakeJsonServer *server = nullptr;

private slots:
    void initTestCase() { registerSharedPointerTypes(); }

    void init()
    {
        server = new FakeJsonServer;
        ListenNotesSearchService::setSettings({server->base() + "/api/v2/", "0123456789abcdef0123456789abcdef"});
        PodcastCache::destroyInstance();
        server->handler = [](const QByteArray &target) {
            if (target.startsWith("/api/v2/podcasts/"))
                return FakeJsonServer::Answer{"200 OK", episodes};
            if (target.contains("q=space"))
                return FakeJsonServer::Answer{"200 OK", podcasts({"Space One", "Space Two"})};
            return FakeJsonServer::Answer{"200 OK", podcasts({"Other"})};
        };
    }

    void cleanup()
    {
        PodcastCache::destroyInstance();
        ListenNotesSearchService::setSettings({});
        delete server;
        server = nullptr;
    }

    void searchShowsResultsAndClearingGoesBackToFavorites()
    {
        PodcastsModel favorites;
        auto *browser = new PodcastBrowser;
        browser->setFavoritesModel(&favorites);
        QVERIFY(browser->searchView()->isHidden());
        QVERIFY(browser->favoritesLabel()->isHidden());
        QVERIFY(!browser->favoritesView()->isHidden());

        browser->searchBox()->setText("space");
        browser->search();
        QVERIFY(browser->isBusy());
        QVERIFY(!browser->searchView()->isHidden());
        QVERIFY(!browser->searchResultsLabel()->isHidden());
        QVERIFY(!browser->favoritesLabel()->isHidden());
        QVERIFY(!browser->clearSearchButton()->isHidden());
        QTRY_VERIFY(!browser->isBusy());
        QCOMPARE(browser->searchModel()->rowCount(), 2);
        QCOMPARE(browser->searchModel()->data(browser->searchModel()->index(1)).toString(), QString("Space Two"));

        // A second search empties the list before its own results arrive.
        browser->searchBox()->setText("other");
        browser->search();
        QCOMPARE(browser->searchModel()->rowCount(), 0);
        QTRY_VERIFY(!browser->isBusy());
        QCOMPARE(browser->searchModel()->rowCount(), 1);

        browser->clearSearchResults();
        QVERIFY(browser->searchView()->isHidden());
        QVERIFY(browser->favoritesLabel()->isHidden());
        QCOMPARE(browser->searchModel()->rowCount(), 0);
        QCOMPARE(browser->searchBox()->text(), QString("other"));
        delete browser;
    }

    void favoritesAreAddedTwiceAndRemovedOnlyOnYes()
    {
        PodcastsModel favorites;
        auto *browser = new PodcastBrowser;
        browser->setFavoritesModel(&favorites);
        browser->searchBox()->setText("space");
        browser->search();
        QTRY_COMPARE(browser->searchModel()->rowCount(), 2);
        QTRY_VERIFY(!browser->isBusy());

        browser->addToFavorites(0);
        browser->addToFavorites(0);
        QCOMPARE(favorites.rowCount(), 2);
        QVERIFY(browser->favoritesChanged());

        PodcastsModel otherFavorites;
        otherFavorites.append(std::make_shared<Podcast>(Podcast{"x", "Kept"}));
        auto *second = new PodcastBrowser;
        second->setFavoritesModel(&otherFavorites);
        answerNextQuestion(false);
        second->removeFromFavorites(0);
        QCOMPARE(otherFavorites.rowCount(), 1);
        QVERIFY(!second->favoritesChanged());
        second->removeFromFavorites(5); // out of range: no question at all
        answerNextQuestion(true);
        second->removeFromFavorites(0);
        QCOMPARE(otherFavorites.rowCount(), 0);
        QVERIFY(second->favoritesChanged());
        delete second;
        delete browser;
    }

    void clickedPodcastListsEpisodesAndClickedEpisodeIsSelected()
    {
        PodcastsModel favorites;
        favorites.append(std::make_shared<Podcast>(Podcast{"pod/1?x", "Favourite"}));
        auto *browser = new PodcastBrowser;
        browser->setFavoritesModel(&favorites);
        QSignalSpy selected(browser, &PodcastBrowser::episodeSelected);

        emit browser->favoritesView()->clicked(favorites.index(0));
        QTRY_VERIFY(!browser->isBusy());
        QCOMPARE(server->targets().last(), QByteArray("/api/v2/podcasts/pod%2F1%3Fx"));
        SearchResultsModel *model = browser->episodesView()->model();
        QCOMPARE(model->rowCount(), 2);

        emit browser->episodesView()->searchView()->clicked(model->index(1, 0));
        QCOMPARE(selected.count(), 1);
        const MediaDataPtr item = selected.at(0).at(0).value<MediaDataPtr>();
        QCOMPARE(item->title(), QString("Second"));
        QCOMPARE(item->thread(), QThread::currentThread());

        // An invalid index (a removed favourite) lists nothing.
        const int requests = server->requests.count();
        emit browser->favoritesView()->clicked(QModelIndex());
        QVERIFY(!browser->isBusy());
        QCOMPARE(server->requests.count(), requests);
        delete browser;
    }

    void browserDeletedDuringSearchReceivesNothing()
    {
        auto *browser = new PodcastBrowser;
        PodcastsModel favorites;
        browser->setFavoritesModel(&favorites);
        browser->searchBox()->setText("space");
        browser->search();
        delete browser;
        // The thread, asked to stop, ends on its own; nothing it emits may
        // reach the deleted browser (the sanitizers watch for that).
        QVERIFY(expectQuietFor([this] { return server->requests.count() <= 1; }, 300));
    }
};

QTEST_MAIN(TestPodcastBrowser)
#include "TestPodcastBrowser.moc"
