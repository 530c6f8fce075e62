// The news reader against feeds served on 127.0.0.1: which typed addresses
// become subscriptions and how they are stored, the reader's copy of the
// feeds and when feeds.config is written, removing feeds, the drag area, and
// the entry a tap hands to the board.
#include "FakeJsonServer.h"
#include "FakeTlsServer.h"

#include "app/DataPaths.h"
#include "app/Settings.h"
#include "online/EnterUrlDialog.h"
#include "online/NewsEntryData.h"
#include "online/OnlineConfig.h"
#include "online/RssFeed.h"
#include "online/RssNewsModel.h"
#include "online/RssReader.h"
#include "tests/PeerCheck.h"
#include "ui/MessageBox.h"
#include "ui/ModalDialogs.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The path is worked out from dataPath() on each call, so nothing is cached between tests.
QString feedsConfig()
{
    return QDir(dataPath()).filePath(QStringLiteral("feeds.config"));
}

// The title and items are pasted in without escaping: callers hand over ready XML, and raw bytes
// go out unchanged. The invalid UTF-8 row of feedCheck_data relies on that.
QByteArray rss(const QByteArray &title, const QByteArray &items = {})
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss version=\"2.0\"><channel><title>" + title + "</title>"
        + items + "</channel></rss>";
}

QByteArray png(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format is named because a buffer has no file suffix to take it from.
    image.save(&buffer, "PNG");
    return bytes;
}

/// The web address dialog gets `address`; it and every message box are
/// accepted or rejected as `accept` says.
void answerDialogs(const QString &address, bool accept)
{
    // The address and the answer are captured by copy, since the runner stays installed after this
    // function has returned.
    ModalDialogs::setRunner([address, accept](QDialog *dialog) {
        if (auto *enter = qobject_cast<EnterUrlDialog *>(dialog))
            enter->setUrl(address);
        return accept ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
}

// Keeps the order of feeds(), which the tests compare as well. The cast is used unchecked, so each
// object in the list has to be an RssFeed.
QStringList addresses(const RssReader &reader)
{
    QStringList result;
    for (QObject *object : reader.feeds())
        result << qobject_cast<RssFeed *>(object)->feed();
    return result;
}

// Reads the property from the root item of the QML page, so it shows what the page holds and not
// merely what the reader's list says.
QString currentFeed(const RssReader &reader)
{
    return reader.page()->rootObject()->property("currentFeed").toString();
}

/// The feed addresses in feeds.config; none when there is no file.
QStringList storedAddresses()
{
    QFile file(feedsConfig());
    if (!file.open(QIODevice::ReadOnly))
        return QStringList();
    QStringList result;
    // Unreadable JSON or a missing "feeds" key ends in an empty array here, so an empty result
    // does not prove that a file exists. Tests that care check the file separately.
    for (const QJsonValue &value : QJsonDocument::fromJson(file.readAll()).object().value("feeds").toArray())
        result << value.toObject().value("feed").toString();
    return result;
}

/// Closes the reader as the user does and lets it go.
void closeReader(QPointer<RssReader> &reader)
{
    // The close has to come before the delete: feeds.config is written on reject(), and deleting
    // the reader writes nothing. The QPointer is null afterwards.
    reader->reject();
    delete reader;
}

} // namespace

// The server lives as long as the test object, while the answers, feeds, dialog runner and
// feeds.config are reset around each test and each data row. A test typically sets its answers and
// dialog runner, makes a reader, drives it through addItem() or the page, and closes it to see
// what was stored.
class TestRssReader : public QObject
{
    Q_OBJECT

    FakeJsonServer m_server;
    // Answers by request target, query included. They are looked up when a request comes in, so a
    // test must insert its own before the reader fetches that address.
    QHash<QByteArray, FakeJsonServer::Answer> m_answers;

    /// Host and port of the fake server, as feeds store them.
    QString host() const { return m_server.base().mid(7); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.isListening());
        // Installed once for all tests, since only the table behind it changes. A target without
        // an entry gets a 404, which is what the default feeds receive unless a test gives them an
        // answer.
        m_server.handler = [this](const QByteArray &target) {
            return m_answers.value(target, FakeJsonServer::Answer{"404 Not Found", "gone", "text/plain", {}});
        };
    }

    // Runs before each test and each data row. Without the removal of feeds.config a reader would
    // start from the feeds stored by the test before.
    void init()
    {
        QFile::remove(feedsConfig());
        rssFeeds().clear();
        // The default feeds carry no scheme, the same form in which an http subscription is
        // stored.
        setDefaultFeeds({{QStringLiteral("World"), host() + QStringLiteral("/world.xml")},
                         {QStringLiteral("Science"), host() + QStringLiteral("/science.xml")}});
        m_answers.clear();
        m_server.requests.clear();
        ModalDialogs::setRunner({});
    }

    // Runs after a failed test too. The runner goes first because it may hold references to locals
    // of the finished test, as the one in deleteFeed does. The subscribed feeds outlive their
    // reader, so they are deleted here, and the list is cleared to leave no dangling pointers.
    void cleanup()
    {
        ModalDialogs::setRunner({});
        qDeleteAll(rssFeeds());
        rssFeeds().clear();
    }

    // --- the feed check -----------------------------------------------------

    void feedCheck_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("name"); // null: nothing is added

        QTest::newRow("a second http:// in the query stays") << "/b?u=http://c" << QByteArray("200 OK")
                                                             << rss("Query") << "Query";
        // The first title found anywhere below the channel wins, so the one nested in the image
        // gives "Deep" and the later, direct "Top" is passed over.
        QTest::newRow("the channel's title at depth")
            << "/deep.xml" << QByteArray("200 OK")
            << QByteArray("<rss><channel><image><title>Deep</title></image><title>Top</title></channel></rss>")
            << "Deep";
        // The %1 stands for the server's host and port, which feedCheck fills in.
        QTest::newRow("a channel without a title is named by its address")
            << "/untitled.xml" << QByteArray("200 OK") << QByteArray("<rss><channel><item/></channel></rss>")
            << "%1/untitled.xml";
        // The XML is well formed and has a title, but outside any channel, so it does not count as
        // a feed.
        QTest::newRow("no channel") << "/nochannel.xml" << QByteArray("200 OK")
                                    << QByteArray("<rss><title>Lost</title></rss>") << QString();
        QTest::newRow("not XML") << "/text.xml" << QByteArray("200 OK") << QByteArray("Just a page") << QString();
        QTest::newRow("an entity declaration")
            << "/entity.xml" << QByteArray("200 OK")
            << QByteArray("<!DOCTYPE rss [<!ENTITY t \"Title\">]><rss><channel><title>&t;</title></channel></rss>")
            << QString();
        // The description alone is 5 * 1024 * 1024 = 5242880 bytes and the tags come on top, so
        // the body is slightly over 5 MiB.
        QTest::newRow("5 MiB") << "/big.xml" << QByteArray("200 OK")
                               << rss("Big", "<item><description>" + QByteArray(5 * 1024 * 1024, 'x')
                                                 + "</description></item>")
                               << QString();
        // The byte E9 opens a three-byte sequence in UTF-8, but the next byte is the "<" of the
        // closing tag, so the text contradicts its own encoding declaration.
        QTest::newRow("invalid UTF-8") << "/latin.xml" << QByteArray("200 OK") << rss("Caf\xe9") << QString();
        // The body is a proper feed, so only the status can be the reason for the refusal.
        QTest::newRow("a download error") << "/gone.xml" << QByteArray("404 Not Found") << rss("Gone") << QString();
    }

    void feedCheck()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, name);
        m_answers.insert(path.toUtf8(), {status, body, "application/rss+xml", {}});
        QPointer<RssReader> reader = new RssReader;
        // The spy has to be in place before addItem(), or an early result would be missed.
        QSignalSpy checked(reader.data(), &RssReader::feedCheckFinished);
        answerDialogs(m_server.base() + path, true);
        reader->addItem();
        // wait() only sees signals emitted after it starts, so this also needs the check to finish
        // after addItem() has returned, unlike for addresses that are refused without a download.
        QVERIFY(checked.wait(30000));
        // A null name marks a refused feed; the rows that add one have a non-null text.
        const bool added = !name.isNull();
        QCOMPARE(checked.first().first().toBool(), added);
        // Refused feeds must have been requested too, so the refusal rests on the answer and not
        // on the address. The query has to arrive intact.
        QVERIFY(m_server.targets().contains(path.toUtf8()));
        const QString stored = host() + path;
        if (added) {
            QCOMPARE(addresses(*reader), QStringList({host() + "/world.xml", host() + "/science.xml", stored}));
            // arg() leaves a name without %1 as it is, so "Query" stays "Query" while
            // "%1/untitled.xml" gets the host.
            QCOMPARE(qobject_cast<RssFeed *>(reader->feeds().last())->name(), name.arg(host()));
            QCOMPARE(currentFeed(*reader), stored);
            QVERIFY(reader->isModified());
        } else {
            QCOMPARE(reader->feeds().size(), 2);
            QVERIFY(!reader->isModified());
        }
        closeReader(reader);
        // Closing writes the file only for a modified reader, so a refused feed leaves no
        // feeds.config behind.
        if (added)
            QCOMPARE(storedAddresses().last(), stored);
        else
            QVERIFY(!QFile::exists(feedsConfig()));
    }

    void addressesThatAreNoWebPagesAreNotFetched_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("a local file") << "file:///etc/hostname";
        QTest::newRow("nothing typed") << "http://";
    }

    void addressesThatAreNoWebPagesAreNotFetched()
    {
        QFETCH(QString, typed);
        QPointer<RssReader> reader = new RssReader;
        QSignalSpy checked(reader.data(), &RssReader::feedCheckFinished);
        answerDialogs(typed, true);
        // The page may already have fetched default feeds by now, so only requests from this count
        // onwards are examined below.
        const int requests = m_server.requests.size();
        reader->addItem();
        // There is no wait here: the refusal must be signalled before addItem() returns.
        QCOMPARE(checked.count(), 1);
        QCOMPARE(checked.first().first().toBool(), false);
        QCOMPARE(reader->feeds().size(), 2);
        closeReader(reader);
        QVERIFY(!QFile::exists(feedsConfig()));
        // The page's own fetches of the default feeds aside, nothing was asked.
        for (const QByteArray &head : m_server.requests.mid(requests))
            QVERIFY2(head.contains("/world.xml") || head.contains("/science.xml"), head.constData());
    }

    void httpsFeedKeepsItsScheme()
    {
        KL_REQUIRE_PEER(PeerCheck::programExists(FakeTlsServer::opensslPath()), "openssl is not installed");
        // Declared before the server that uses its path, so the folder is removed only after the
        // server is gone.
        QTemporaryDir folder;
        FakeTlsServer tls;
        QString error;
        QVERIFY2(tls.start(folder.path(), &error), qPrintable(error));
        tls.handler = [](const QByteArray &target) {
            return target == "/secure.xml"
                ? FakeJsonServer::Answer{"200 OK", rss("Secure", "<item><title>Locked</title></item>"),
                                         "application/rss+xml", {}}
                : FakeJsonServer::Answer{"404 Not Found", {}, "text/plain", {}};
        };
        QPointer<RssReader> reader = new RssReader;
        QSignalSpy checked(reader.data(), &RssReader::feedCheckFinished);
        const QString address = tls.base() + QStringLiteral("/secure.xml");
        answerDialogs(address, true);
        reader->addItem();
        QVERIFY(checked.wait(30000));
        QVERIFY(checked.first().first().toBool());
        // The https address is stored whole. Without its scheme it would later be fetched over
        // http, as schemeLessFeedsOfAnOldFileAreFetchedOverHttp shows for stored addresses.
        QCOMPARE(addresses(*reader).last(), address);
        QCOMPARE(currentFeed(*reader), address);
        // The page fetches it over https as well: the check and the page.
        QTRY_COMPARE_WITH_TIMEOUT(tls.requests.size(), 2, 30000);
        // A counted request does not mean a parsed answer, so the row needs a wait of its own.
        QTRY_COMPARE_WITH_TIMEOUT(reader->newsModel()->rowCount(), 1, 30000);
        QCOMPARE(reader->newsModel()->entry(0).title, QStringLiteral("Locked"));
        closeReader(reader);
        QCOMPARE(storedAddresses().last(), address);
    }

    void schemeLessFeedsOfAnOldFileAreFetchedOverHttp()
    {
        QFile file(feedsConfig());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file has to be complete before the reader is made, because the reader's list is
        // compared right after construction.
        file.write(QStringLiteral("{\"feeds\": [{\"name\": \"Old\", \"feed\": \"%1/old.xml\"}]}").arg(host()).toUtf8());
        file.close();
        m_answers.insert("/old.xml", {"200 OK", rss("Old", "<item><title>Kept</title></item>"), "text/xml", {}});
        QPointer<RssReader> reader = new RssReader;
        // A feeds.config replaces the default feeds; they are not mixed in.
        QCOMPARE(addresses(*reader), QStringList{host() + "/old.xml"});
        QTRY_COMPARE_WITH_TIMEOUT(reader->newsModel()->rowCount(), 1, 30000);
        QVERIFY(m_server.targets().contains("/old.xml"));
        closeReader(reader);
    }

    // --- the reader's feeds -------------------------------------------------

    void defaultFeedsWithoutFeedsConfig()
    {
        QPointer<RssReader> reader = new RssReader;
        QCOMPARE(addresses(*reader), QStringList({host() + "/world.xml", host() + "/science.xml"}));
        QCOMPARE(qobject_cast<RssFeed *>(reader->feeds().first())->name(), QStringLiteral("World"));
        QCOMPARE(currentFeed(*reader), host() + "/world.xml");
        // Shown, not subscribed.
        QVERIFY(rssFeeds().isEmpty());
        closeReader(reader);
        QVERIFY(!QFile::exists(feedsConfig()));
        QVERIFY(rssFeeds().isEmpty());
    }

    void addingThenClosingWritesOnce()
    {
        m_answers.insert("/new.xml", {"200 OK", rss("New"), "text/xml", {}});
        QPointer<RssReader> reader = new RssReader;
        QSignalSpy checked(reader.data(), &RssReader::feedCheckFinished);
        answerDialogs(m_server.base() + "/new.xml", true);
        reader->addItem();
        QVERIFY(checked.wait(30000));
        QVERIFY(!QFile::exists(feedsConfig()));
        // Closed by hand instead of through closeReader(), so that the state between the close and
        // the delete can be checked.
        reader->reject();
        QCOMPARE(storedAddresses(), QStringList({host() + "/world.xml", host() + "/science.xml", host() + "/new.xml"}));
        // Closing a modified reader subscribes to everything it shows, the two defaults included:
        // 2 + 1 = 3.
        QCOMPARE(rssFeeds().size(), 3);
        // Going after the close writes nothing more.
        QVERIFY(QFile::remove(feedsConfig()));
        delete reader;
        QVERIFY(!QFile::exists(feedsConfig()));
        // The subscribed feeds do not go away with the reader; cleanup() deletes them.
        QCOMPARE(rssFeeds().size(), 3);
    }

    // The columns hold paths only, and deleteFeed puts the host in front. In each accepted row the
    // current feed ends up as the first one left, whichever feed was shown before.
    void deleteFeed_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("written");
        QTest::newRow("Ok on the first") << true << 0 << QStringList{"/science.xml"} << "/science.xml" << true;
        QTest::newRow("Ok on the second") << true << 1 << QStringList{"/world.xml"} << "/world.xml" << true;
        QTest::newRow("Cancel") << false << 1 << QStringList{"/world.xml", "/science.xml"} << "/science.xml" << false;
        // Nothing is removed for index 7 in a list of two, yet the accepted question still moves
        // the page to the first feed and marks the reader as modified.
        QTest::newRow("an index outside the list")
            << true << 7 << QStringList{"/world.xml", "/science.xml"} << "/world.xml" << true;
    }

    void deleteFeed()
    {
        QFETCH(bool, ok);
        QFETCH(int, index);
        QFETCH(QStringList, left);
        QFETCH(QString, current);
        QFETCH(bool, written);
        QPointer<RssReader> reader = new RssReader;
        QQuickItem *page = reader->page()->rootObject();
        // The page shows the second feed when the question comes.
        page->setProperty("currentFeed", QString(host() + "/science.xml"));
        QString title;
        // The title is recorded to prove that the question was asked; it stays empty if no dialog
        // comes up.
        ModalDialogs::setRunner([&title, ok](QDialog *dialog) {
            title = dialog->windowTitle();
            return ok ? int(QDialog::Accepted) : int(QDialog::Rejected);
        });
        // Called by name on the page's root item, the route a delete from the page takes. The
        // results are compared straight away, so the deletion must be done when the call returns.
        QMetaObject::invokeMethod(page, "deleteItem", Q_ARG(int, index));
        QCOMPARE(title, QStringLiteral("Delete RSS Feed?"));
        QStringList expected;
        for (const QString &path : left)
            expected << host() + path;
        QCOMPARE(addresses(*reader), expected);
        QCOMPARE(currentFeed(*reader), host() + current);
        QCOMPARE(reader->isModified(), written);
        closeReader(reader);
        QCOMPARE(QFile::exists(feedsConfig()), written);
        if (written)
            QCOMPARE(storedAddresses(), expected);
    }

    void deletingTheLastFeedKeepsTheCurrentFeed()
    {
        setDefaultFeeds({{QStringLiteral("Only"), host() + QStringLiteral("/only.xml")}});
        QPointer<RssReader> reader = new RssReader;
        answerDialogs(QString(), true);
        QMetaObject::invokeMethod(reader->page()->rootObject(), "deleteItem", Q_ARG(int, 0));
        QVERIFY(reader->feeds().isEmpty());
        // There is no other feed to switch to, so the page's property keeps the deleted address
        // while the news model's feed is emptied.
        QCOMPARE(currentFeed(*reader), host() + "/only.xml");
        // With no feed left the news list is empty.
        QCOMPARE(reader->newsModel()->feed(), QString());
        closeReader(reader);
        // Checked on its own because storedAddresses() gives the same empty list for a missing
        // file as for a stored empty one.
        QVERIFY(QFile::exists(feedsConfig()));
        QCOMPARE(storedAddresses(), QStringList());
    }

    // The rows sit on both sides of each border: a point drags when x is below 250 or y is below
    // 75. At (600, 74) only the top band applies, at (249, 300) only the feed column.
    void dragArea_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<bool>("drags");
        QTest::newRow("feed column, x 249") << QPoint(249, 300) << true;
        QTest::newRow("news list, x 250") << QPoint(250, 300) << false;
        QTest::newRow("top band, y 74") << QPoint(600, 74) << true;
        QTest::newRow("news list, y 75") << QPoint(600, 75) << false;
    }

    void dragArea()
    {
        QFETCH(QPoint, point);
        QFETCH(bool, drags);
        // A plain local is enough here, since nothing is modified and no close is tested.
        RssReader reader;
        QCOMPARE(reader.canDragAt(point), drags);
        QCOMPARE(reader.secondaryPaneOffset(), 190);
        QVERIFY(reader.secondaryPaneOnRight());
        QCOMPARE(reader.secondaryPaneColor(), QColor(QStringLiteral("#383838")));
    }

    // --- entries ------------------------------------------------------------

    void aTappedEntryReachesTheBoardWithItsPicture()
    {
        // The description is escaped twice. Parsing the XML gives <p>Fish &amp; <b>chips</b>
        // &lt;3</p>, and taking the text out of that HTML gives "Fish & chips <3", the summary
        // expected below.
        const QByteArray item = "<item><title>Fish</title><link>http://news.example/fish</link>"
                                "<description>&lt;p&gt;Fish &amp;amp; &lt;b&gt;chips&lt;/b&gt; &amp;lt;3&lt;/p&gt;"
                                "</description><enclosure url=\""
            + m_server.base().toUtf8() + "/p.png\" type=\"image/png\"/></item>";
        m_answers.insert("/world.xml", {"200 OK", rss("World", item), "text/xml", {}});
        // 600 x 400 has the same 3:2 shape as the 360 x 240 asked of the icon below, so scaling by
        // 0.6 fits both sides exactly.
        m_answers.insert("/p.png", {"200 OK", png(QSize(600, 400)), "image/png", {}});
        QPointer<RssReader> reader = new RssReader;
        RssNewsModel *news = reader->newsModel();
        QTRY_COMPARE_WITH_TIMEOUT(news->rowCount(), 1, 30000);
        // The row shown asks for its picture, which loads beside the GUI thread.
        const QModelIndex row = news->index(0);
        // Called for its effect: the first request for the role starts the download, and the role
        // stays empty until the picture is there.
        row.data(RssNewsModel::PictureRole);
        QTRY_VERIFY_WITH_TIMEOUT(!row.data(RssNewsModel::PictureRole).toString().isEmpty(), 30000);
        // The role was read repeatedly while waiting, but the picture may be requested only once.
        QCOMPARE(m_server.targets().count("/p.png"), 1);

        MediaDataPtr chosen;
        // The lambda writes to a local, which works because the connection ends with the reader
        // and closeReader() deletes that while the local is still in scope.
        connect(reader.data(), &RssReader::pageSelected, this, [&chosen](MediaDataPtr selected) { chosen = selected; });
        // Only texts are passed, the picture's address among them, so the reader has to find the
        // loaded picture from that address itself.
        QMetaObject::invokeMethod(reader->page()->rootObject(), "itemClicked",
                                  Q_ARG(QString, row.data(RssNewsModel::TitleRole).toString()),
                                  Q_ARG(QString, row.data(RssNewsModel::DescriptionRole).toString()),
                                  Q_ARG(QString, row.data(RssNewsModel::LinkRole).toString()),
                                  Q_ARG(QString, row.data(RssNewsModel::ImageUrlRole).toString()));
        // The cast gives null both when no entry was handed over and when it is of another type,
        // so the next check covers both.
        auto page = std::dynamic_pointer_cast<WebPageData>(chosen);
        QVERIFY(page);
        QCOMPARE(page->contentType(), 1);
        QCOMPARE(page->title(), QStringLiteral("Fish"));
        QCOMPARE(page->summary(), QStringLiteral("Fish & chips <3"));
        QCOMPARE(page->contentUrl(), QUrl(QStringLiteral("http://news.example/fish")));
        QCOMPARE(page->thumbnailUrl(), QUrl(m_server.base() + "/p.png"));
        QVERIFY(page->hiresImageUrl().isEmpty());
        QVERIFY(page->extractUrl().isEmpty());
        // The icon is the loaded picture; the board downloads nothing.
        const QPixmap icon = page->icon().pixmap(QSize(360, 240));
        // QIcon does not scale pixmaps up, so the full size also shows that the icon was made from
        // a picture at least this large.
        QCOMPARE(icon.size(), QSize(360, 240));
        QCOMPARE(m_server.targets().count("/p.png"), 1);
        closeReader(reader);
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// here for the test to link.
QTEST_MAIN(TestRssReader)
#include "TestRssReader.moc"
