#include "app/MetaTypeRegistry.h"
#include "online/FileSearchResults.h"
#include "online/ListenNotesSearchService.h"
#include "online/PodcastBrowser.h"
#include "online/PodcastCache.h"
#include "online/PodcastsModel.h"
#include "online/SearchResultsModel.h"
#include "tests/QuietWait.h"
#include "tests/HostileHttpServer.h"
#include "tests/online/FakeJsonServer.h"
#include "ui/ExpandingListView.h"
#include "ui/VirtualKeyboard.h"

#include <QApplication>
#include <QBuffer>
#include <QDeadlineTimer>
#include <QDialog>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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

QByteArray pngBytes(const QColor &color)
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

/// An episode list whose thumbnails are the given addresses (titles "<prefix>0", ...).
QByteArray episodeList(const QString &prefix, const QStringList &thumbnails)
{
    QJsonArray items;
    for (int i = 0; i < thumbnails.size(); ++i)
        items.append(QJsonObject{{"title", QString(prefix + QString::number(i))},
                                 {"audio", QStringLiteral("https://cdn.example.org/%1%2.mp3").arg(prefix).arg(i)},
                                 {"thumbnail", thumbnails.at(i)}});
    return QJsonDocument(QJsonObject{{"total_episodes", thumbnails.size()}, {"episodes", items}}).toJson();
}

QStringList titles(const SearchResultsModel *model)
{
    QStringList result;
    for (int row = 0; row < model->rowCount(); ++row)
        result << model->index(row, 0).data().toString();
    return result;
}

/// Ticks on the GUI thread and remembers whether a tick ever came from a
/// nested event loop (a network wait inside a paint or a slot), and the
/// longest gap between two ticks.
class StallProbe : public QObject
{
public:
    StallProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_deepest = qMax(m_deepest, QThread::currentThread()->loopLevel());
            if (m_clock.isValid())
                m_longestGapMs = qMax(m_longestGapMs, m_clock.restart());
            else
                m_clock.start();
            ++m_ticks;
        });
        m_timer.start(5);
    }
    /// QEventLoop::exec levels below the test's own (which runs none).
    int deepestLoop() const { return m_deepest; }
    qint64 longestGapMs() const { return m_longestGapMs; }
    int ticks() const { return m_ticks; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    int m_deepest = 0;
    qint64 m_longestGapMs = 0;
    int m_ticks = 0;
};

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

    // Episodes come through the search worker with their pictures; while one
    // thumbnail waits 3 s on the server, the board's thread never waits for
    // it: every tick of the probe comes from the top level (the test runs no
    // event loop of its own), none from a download's nested loop.
    void episodesShowTheirPicturesWithoutAWaitOnTheBoard()
    {
        const QString thumbs = server->base() + "/thumb/";
        server->handler = [thumbs](const QByteArray &target) {
            if (target.startsWith("/api/v2/podcasts/"))
                return FakeJsonServer::Answer{"200 OK", episodeList("Pic", {thumbs + "slow.png", thumbs + "fast.png"})};
            if (target == "/thumb/slow.png")
                return FakeJsonServer::Answer{"200 OK", pngBytes(Qt::red), "image/png", {}, 3000};
            return FakeJsonServer::Answer{"200 OK", pngBytes(Qt::blue), "image/png"};
        };
        PodcastsModel favorites;
        favorites.append(std::make_shared<Podcast>(Podcast{"pictured", "Pictured"}));
        auto *browser = new PodcastBrowser;
        browser->setFavoritesModel(&favorites);
        browser->show();
        QVERIFY(QTest::qWaitForWindowExposed(browser));
        SearchResultsModel *model = browser->episodesView()->model();

        StallProbe probe;
        emit browser->favoritesView()->clicked(favorites.index(0));
        QTRY_VERIFY_WITH_TIMEOUT(!browser->isBusy(), 30000);
        QCOMPARE(titles(model), (QStringList{"Pic0", "Pic1"}));
        const auto pixel = [model](int row) {
            return model->index(row, 0).data(Qt::DecorationRole).value<QIcon>().pixmap(4, 4).toImage().pixelColor(1, 1);
        };
        QCOMPARE(pixel(0), QColor(Qt::red));
        QCOMPARE(pixel(1), QColor(Qt::blue));
        QVERIFY(probe.ticks() > 0);
        QCOMPARE(probe.deepestLoop(), 0);
        qInfo("longest gap between probe ticks: %lld ms", probe.longestGapMs());
        delete browser;
    }

    // A second listing drops what the first one still delivers: the first
    // hands over its first episode, and is superseded while that episode
    // is on its way to this thread and the second's picture is loading.
    void aSecondListingDropsLateItemsOfTheFirst()
    {
        // The service and its pictures answer from threads of their own, so
        // this thread need not handle events for them.
        QString base;
        HostileHttpServer service([&base](const QByteArray &target) {
            HostileHttpServer::Answer answer;
            answer.headers = "Content-Type: image/png\r\n";
            answer.body = pngBytes(Qt::green);
            if (target == "/a1") {
                answer.kind = HostileHttpServer::Answer::Kind::Drip;
                answer.intervalMs = 200;
            } else if (target == "/api/v2/podcasts/first") {
                answer.headers = "Content-Type: application/json\r\n";
                answer.body = episodeList("A", {base + "/a0", base + "/a1"});
            } else if (target == "/api/v2/podcasts/second") {
                answer.headers = "Content-Type: application/json\r\n";
                answer.body = episodeList("B", {QString(), QString()});
            }
            return answer;
        });
        QVERIFY(service.isListening());
        base = QStringLiteral("http://127.0.0.1:%1").arg(service.port());
        ListenNotesSearchService::setSettings({base + "/api/v2/", "0123456789abcdef0123456789abcdef"});
        PodcastsModel favorites;
        favorites.append(std::make_shared<Podcast>(Podcast{"first", "First"}));
        favorites.append(std::make_shared<Podcast>(Podcast{"second", "Second"}));
        auto *browser = new PodcastBrowser;
        browser->setFavoritesModel(&favorites);
        SearchResultsModel *model = browser->episodesView()->model();

        emit browser->favoritesView()->clicked(favorites.index(0));
        // Without handling events here: once the second picture is asked
        // for, the first episode has been sent to this thread.
        const QDeadlineTimer hung(30000);
        while (!service.targets().contains("/a1") && !hung.hasExpired())
            QThread::yieldCurrentThread();
        QVERIFY(service.targets().contains("/a1"));
        QCOMPARE(model->rowCount(), 0);

        emit browser->favoritesView()->clicked(favorites.index(1));
        QTRY_VERIFY_WITH_TIMEOUT(!browser->isBusy(), 30000);
        QCOMPARE(titles(model), (QStringList{"B0", "B1"}));
        delete browser;
    }

    void theKeyboardOpensBelowTheSearchBox()
    {
        PodcastsModel favorites;
        auto *browser = new PodcastBrowser;
        browser->setFavoritesModel(&favorites);
        browser->move(0, 0);
        browser->show();
        QVERIFY(QTest::qWaitForWindowExposed(browser));
        QApplication::setActiveWindow(browser);
        QTRY_VERIFY(browser->isActiveWindow());
        auto *keyboard = browser->findChild<VirtualKeyboard *>();
        QVERIFY(keyboard);
        QVERIFY(!keyboard->isVisible());
        browser->searchBox()->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(keyboard->isVisible());
        const QRect box(browser->searchBox()->mapToGlobal(QPoint(0, 0)), browser->searchBox()->size());
        QVERIFY2(keyboard->geometry().top() >= box.bottom(),
                 qPrintable(QStringLiteral("keyboard at %1, box ends at %2").arg(keyboard->geometry().top()).arg(box.bottom())));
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
