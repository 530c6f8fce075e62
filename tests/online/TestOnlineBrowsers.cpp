// The frames of the news reader, podcast browser and bookmark browser: the
// models they are handed stay their owners', their change flags start clear,
// and the readers delete themselves on close. The news reader's own behaviour
// is tested in TestRssReader.
#include "online/BookmarkBrowser.h"
#include "online/BookmarksModel.h"
#include "online/PodcastBrowser.h"
#include "online/PodcastsModel.h"
#include "online/RssReader.h"

#include <QPointer>
#include <QTest>

class TestOnlineBrowsers : public QObject
{
    Q_OBJECT

private slots:
    void modelsAreBorrowed();
    void readersDeleteThemselvesOnClose_data();
    void readersDeleteThemselvesOnClose();
};

void TestOnlineBrowsers::modelsAreBorrowed()
{
    PodcastBrowser podcasts(nullptr);
    BookmarkBrowser *bookmarks = new BookmarkBrowser(nullptr);
    QVERIFY(!podcasts.favoritesChanged());
    QVERIFY(!bookmarks->isModified());
    {
        PodcastsModel favourites;
        BookmarksModel tree;
        podcasts.setFavoritesModel(&favourites);
        bookmarks->setModel(&tree);
        QCOMPARE(podcasts.favoritesModel(), &favourites);
        QCOMPARE(bookmarks->model(), &tree);
    }
    // Gone with their owner, not dangling.
    QCOMPARE(podcasts.favoritesModel(), static_cast<PodcastsModel *>(nullptr));
    QCOMPARE(bookmarks->model(), static_cast<BookmarksModel *>(nullptr));
    delete bookmarks;
}

void TestOnlineBrowsers::readersDeleteThemselvesOnClose_data()
{
    QTest::addColumn<bool>("rejected");
    QTest::newRow("closed") << false;
    QTest::newRow("rejected by the round close button") << true;
}

void TestOnlineBrowsers::readersDeleteThemselvesOnClose()
{
    QFETCH(bool, rejected);
    QPointer<RssReader> rss = new RssReader(nullptr);
    QPointer<BookmarkBrowser> bookmarks = new BookmarkBrowser(nullptr);
    QPointer<PodcastBrowser> podcasts = new PodcastBrowser(nullptr);
    QCOMPARE(bookmarks->windowTitle(), QStringLiteral("Web links"));
    QList<Dialog *> dialogs{rss, bookmarks, podcasts};
    for (Dialog *dialog : dialogs)
        dialog->show();
    for (Dialog *dialog : dialogs) {
        if (rejected)
            dialog->reject();
        else
            dialog->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(rss.isNull());
    QVERIFY(bookmarks.isNull());
    QVERIFY(podcasts.isNull());
}

QTEST_MAIN(TestOnlineBrowsers)
#include "TestOnlineBrowsers.moc"
