// The news list of the RSS reader: what an RSS document gives (and what a
// hostile one does not), the age of an entry on an injected clock, fetching
// from 127.0.0.1, and the entry pictures loaded beside the GUI thread, with
// the card's placeholder until one comes.
#include "FakeJsonServer.h"

#include "app/WallClock.h"
#include "online/NewsEntryData.h"
#include "online/NewsPictures.h"
#include "online/RssNewsModel.h"
#include "online/WebPageSummary.h"
#include "ui/IconSet.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The channel has a title of its own, which must not be taken for an entry. The declared encoding
// is UTF-8, so a test that passes other bytes makes the document invalid.
QByteArray rss(const QByteArray &items)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss version=\"2.0\"><channel><title>News</title>" + items
        + "</channel></rss>";
}

QByteArray png(QSize size)
{
    // Encoded in memory, so a test knows the exact size of the picture it serves and needs no
    // image file.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

/// An RSS date `minutes` before `now`.
QString pubDateBefore(const QDateTime &now, int minutes)
{
    // The C locale gives English day and month names on any machine, and the time is converted to
    // UTC because the text says GMT. Negative minutes give a date in the future: -30 adds half an
    // hour.
    return QLocale::c().toString(now.toUTC().addSecs(-60 * minutes), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss"))
        + QStringLiteral(" GMT");
}

} // namespace

// Most tests hand a document straight to the model and look at its roles; the fetching and picture
// tests go through one local server shared by the whole class. A test puts its answers into a
// table first, then lets the model ask and waits for a signal or a state.
class TestRssNewsModel : public QObject
{
    Q_OBJECT

    FakeJsonServer m_server;
    // Answers by request target, with the leading slash and without the host.
    QHash<QByteArray, FakeJsonServer::Answer> m_answers;

private slots:
    void initTestCase()
    {
        // The feed icon that stands in for missing pictures.
        initIcons();
        QVERIFY(m_server.isListening());
        // The table is consulted at the time of the request, so a test can change an answer
        // between two fetches. A target without an entry gets a 404, which the tests use for a
        // feed that is gone.
        m_server.handler = [this](const QByteArray &target) {
            return m_answers.value(target, FakeJsonServer::Answer{"404 Not Found", {}, "text/plain", {}});
        };
    }

    void init()
    {
        // Runs before every test and every data row, so counts of requests start from zero and no
        // answer carries over.
        m_answers.clear();
        m_server.requests.clear();
    }

    // --- reading --------------------------------------------------------------

    void entriesAreRead()
    {
        RssNewsModel model;
        // One item with several special cases: blanks around the title, which are trimmed; markup
        // in a CDATA section, which is kept; two enclosures, of which the first wins; an element
        // the model does not use; and a comment after the root, which is no error.
        model.setDocument(rss("<item><title> Kelp forests </title><link>http://news.example/kelp</link>"
                              "<description><![CDATA[Tall <b>algae</b>]]></description>"
                              "<pubDate>Tue, 10 Jun 2003 04:00:00 GMT</pubDate>"
                              "<enclosure url=\"http://img.example/kelp.jpg\" type=\"image/jpeg\"/>"
                              "<enclosure url=\"http://img.example/second.jpg\"/><category>x</category></item>"
                              "<item><title>Second</title></item>")
                          + "<!-- trailing -->");
        QCOMPARE(model.rowCount(), 2);
        QVERIFY(!model.hasFailed());
        const QModelIndex first = model.index(0);
        QCOMPARE(first.data(RssNewsModel::TitleRole).toString(), QStringLiteral("Kelp forests"));
        QCOMPARE(first.data(RssNewsModel::LinkRole).toString(), QStringLiteral("http://news.example/kelp"));
        QCOMPARE(first.data(RssNewsModel::DescriptionRole).toString(), QStringLiteral("Tall <b>algae</b>"));
        QCOMPARE(first.data(RssNewsModel::ImageUrlRole).toString(), QStringLiteral("http://img.example/kelp.jpg"));
        QCOMPARE(first.data(RssNewsModel::PubDateRole).toString(), QStringLiteral("Tue, 10 Jun 2003 04:00:00 GMT"));
        // An item without a link, picture or description is still an entry; the missing picture
        // address reads as an empty string.
        QCOMPARE(model.index(1).data(RssNewsModel::ImageUrlRole).toString(), QString());
        const QHash<int, QByteArray> roles = model.roleNames();
        // Views refer to roles by these names, so a renamed role would compile and then show
        // nothing.
        for (const char *name : {"title", "description", "link", "imageUrl", "pubDate", "ageText", "picture"})
            QVERIFY2(roles.values().contains(name), name);
    }

    void anchorsAreRemoved_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a link at the end") << "Read on. <a href=\"http://x\">More</a>" << "Read on. ";
        // The match runs to the last end tag, so the " b " between the two links goes too. The
        // blanks on either side stay, which leaves two in "A  c".
        QTest::newRow("from the first link to the last end tag of the line")
            << "A <a href=\"1\">one</a> b <a href=\"2\">two</a> c" << "A  c";
        // A line break ends the match: the text after the first link's line survives, and the
        // second line loses its own link.
        QTest::newRow("each line on its own")
            << "x <a href=\"1\">one</a>\ny <a href=\"2\">two</a> z" << "x \ny  z";
        // The href is what makes an anchor a link; a named target without one keeps its tag and
        // text.
        QTest::newRow("an anchor without href stays") << "<a name=\"top\">Top</a> text" << "<a name=\"top\">Top</a> text";
        QTest::newRow("capitals and attributes") << "t <A class=\"c\" HREF=\"u\">u</A>" << "t ";
        // Without an end tag nothing is removed, so a cut-off description does not lose its
        // remaining text.
        QTest::newRow("an unclosed link stays") << "see <a href=\"u\">this" << "see <a href=\"u\">this";
        // Removed even though the tag has no end tag, so showing a description does not load a
        // picture from a foreign host.
        QTest::newRow("pictures go as well") << "a <img src=\"http://tracker.example/p.gif\"> b" << "a  b";
    }

    void anchorsAreRemoved()
    {
        QFETCH(QString, description);
        QFETCH(QString, shown);
        RssNewsModel model;
        // Escaping turns the tags into plain text for the XML reader, which restores them as the
        // content of the description. Unescaped, they would be child elements, and the line with
        // an unclosed link would break the document.
        QString escaped = description.toHtmlEscaped();
        model.setDocument(rss("<item><description>" + escaped.toUtf8() + "</description></item>"));
        QCOMPARE(model.index(0).data(RssNewsModel::DescriptionRole).toString(), shown);
    }

    void aThousandItemsAtMost()
    {
        QByteArray items;
        // The titles run from 0 to 1000, one more than fits. Entry 999 being "999" shows that the
        // first thousand are kept and the last is dropped, and a long feed does not count as
        // failed.
        for (int i = 0; i < 1001; ++i)
            items += "<item><title>" + QByteArray::number(i) + "</title></item>";
        RssNewsModel model;
        model.setDocument(rss(items));
        QCOMPARE(model.rowCount(), RssNewsModel::maxItems);
        QCOMPARE(model.entry(999).title, QStringLiteral("999"));
        QVERIFY(!model.hasFailed());
    }

    void refusedFeeds_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::newRow("another root") << QByteArray("<feed><channel><item><title>x</title></item></channel></feed>");
        // The entity is harmless and declared inside the document, yet the feed is refused: the
        // declaration is enough, whatever it expands to.
        QTest::newRow("an entity declaration")
            << QByteArray("<!DOCTYPE rss [<!ENTITY e \"x\">]><rss><channel><item><title>&e;</title></item></channel></rss>");
        // The byte E9 is é in Latin-1, but in UTF-8 it opens a sequence of three bytes, and the
        // "<" after it cannot continue one.
        QTest::newRow("invalid UTF-8") << rss("<item><title>Caf\xe9</title></item>");
        // The description alone fills 4 MiB (4194304 bytes), so the tags around it push the
        // document over the limit.
        QTest::newRow("larger than 4 MiB") << rss("<item><description>" + QByteArray(4 * 1024 * 1024, 'x')
                                                  + "</description></item>");
        // The item is complete before the mismatched end tag is reached. It must be dropped all
        // the same: a feed is taken whole or not at all.
        QTest::newRow("broken after the items") << rss("<item><title>x</title></item>").replace("</rss>", "</rs>");
    }

    void refusedFeeds()
    {
        QFETCH(QByteArray, document);
        RssNewsModel model;
        QSignalSpy loaded(&model, &RssNewsModel::loaded);
        model.setDocument(document);
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(model.hasFailed());
        // setDocument reports its result before it returns, once and with false, so no event loop
        // is needed here.
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(loaded.first().first().toBool(), false);
        QString error;
        // The static reader is checked with the same document, because it is the one that gives a
        // reason; the model just says that it failed.
        QVERIFY(RssNewsModel::readFeed(document, &error).isEmpty());
        QVERIFY(!error.isEmpty());
    }

    void aLocalFileNamedByAnEntityLeavesNoTrace()
    {
        QTemporaryDir folder;
        // A real, readable file, so that a parser resolving the entity would find text to show.
        // With a missing file the test would pass for the wrong reason.
        const QString path = folder.filePath(QStringLiteral("private.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("PUPIL-GRADES-2024");
        // Closing flushes the text to disk before the document that names the file is read.
        file.close();
        const QByteArray document = "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY leak SYSTEM \"file://"
            + path.toUtf8() + "\">]><rss><channel><item><title>&leak;</title><description>&leak;</description>"
                              "</item></channel></rss>";
        RssNewsModel model;
        model.setDocument(document);
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(model.hasFailed());
        QString error;
        const QList<RssNewsModel::Entry> entries = RssNewsModel::readFeed(document, &error);
        QVERIFY(entries.isEmpty());
        // The error text is checked as well, since a message quoting the content would leak it
        // just as an entry would.
        QVERIFY(!error.contains(QStringLiteral("PUPIL")));
    }

    // --- age --------------------------------------------------------------------

    void ageText_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("age");
        // The rows sit on the edges of each form: below two minutes "Just now", then minutes up to
        // 59, whole hours up to 23, and from 1440 minutes the date.
        QTest::newRow("1 minute") << 1 << "Just now";
        // A date ahead of the clock must not give a negative age.
        QTest::newRow("published in the future") << -30 << "Just now";
        QTest::newRow("2 minutes") << 2 << "2 minutes ago";
        QTest::newRow("59 minutes") << 59 << "59 minutes ago";
        QTest::newRow("60 minutes") << 60 << "1 hour ago";
        // Hours are cut off, not rounded: 119 minutes are still 1 hour, and 150 are 2.
        QTest::newRow("119 minutes") << 119 << "1 hour ago";
        QTest::newRow("150 minutes") << 150 << "2 hours ago";
        QTest::newRow("1439 minutes") << 1439 << "23 hours ago";
        // Noon in UTC: the same day in every zone of half a day either way.
        QTest::newRow("1440 minutes: the date") << 1440 << "Thu Mar 14 2024";
    }

    void ageText()
    {
        QFETCH(int, minutes);
        QFETCH(QString, age);
        const QDateTime now(QDate(2024, 3, 15), QTime(12, 0), Qt::UTC);
        // The clock is not handed to the model, yet it decides the time the model sees, so it has
        // to exist before the age is asked for and stay in scope until the last check.
        ManualWallClock clock(now);
        RssNewsModel model;
        const QString pubDate = pubDateBefore(now, minutes);
        model.setDocument(rss("<item><pubDate>" + pubDate.toUtf8() + "</pubDate></item>"));
        QCOMPARE(model.index(0).data(RssNewsModel::AgeTextRole).toString(), age);
        // The clock moves on; the age with it.
        clock.advance(3 * 60 * 60 * 1000);
        // Three hours later an age of 0 to 59 minutes has become 180 to 239, which still cuts off
        // to 3 hours; from 60 on it would be 4. The document is not set again, so this shows that
        // the age is worked out on each request and not stored.
        if (minutes >= 0 && minutes < 60)
            QCOMPARE(model.index(0).data(RssNewsModel::AgeTextRole).toString(), QStringLiteral("3 hours ago"));
    }

    void pubDates_data()
    {
        QTest::addColumn<QString>("pubDate");
        QTest::addColumn<QDateTime>("date"); // invalid: shown unchanged
        QTest::newRow("GMT") << "Tue, 10 Jun 2003 04:00:00 GMT" << QDateTime(QDate(2003, 6, 10), QTime(4, 0), Qt::UTC);
        // 13:00 two hours east of Greenwich is 11:00 UTC. The seconds may be left out.
        QTest::newRow("numeric zone, no seconds")
            << "Wed, 02 Oct 2002 13:00 +0200" << QDateTime(QDate(2002, 10, 2), QTime(11, 0), Qt::UTC);
        // EST is five hours behind, so 08:00 is 13:00 UTC.
        QTest::newRow("North American zone") << "Wed, 02 Oct 2002 08:00:00 EST"
                                             << QDateTime(QDate(2002, 10, 2), QTime(13, 0), Qt::UTC);
        // A readable date without its weekday; the parser insists on all six parts.
        QTest::newRow("five parts") << "10 Jun 2003 04:00:00 GMT" << QDateTime();
        // Refused instead of being moved on to March.
        QTest::newRow("a day that does not exist") << "Mon, 31 Feb 2003 04:00:00 GMT" << QDateTime();
        QTest::newRow("an unknown zone") << "Tue, 10 Jun 2003 04:00:00 Mars" << QDateTime();
        QTest::newRow("words") << "last Tuesday" << QDateTime();
    }

    void pubDates()
    {
        QFETCH(QString, pubDate);
        QFETCH(QDateTime, date);
        const QDateTime parsed = RssNewsModel::parsePubDate(pubDate);
        QCOMPARE(parsed.isValid(), date.isValid());
        if (date.isValid()) {
            QCOMPARE(parsed.toUTC(), date);
        } else {
            // A date that cannot be parsed is shown as the feed wrote it, in place of an age, so
            // the reader still sees something.
            ManualWallClock clock(QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC));
            RssNewsModel model;
            model.setDocument(rss("<item><pubDate>" + pubDate.toUtf8() + "</pubDate></item>"));
            QCOMPARE(model.index(0).data(RssNewsModel::AgeTextRole).toString(), pubDate);
        }
    }

    // --- fetching -----------------------------------------------------------------

    void feedAddresses_data()
    {
        QTest::addColumn<QString>("feed");
        QTest::addColumn<QUrl>("url");
        QTest::newRow("stored without scheme") << "news.example/rss.xml" << QUrl("http://news.example/rss.xml");
        QTest::newRow("https kept") << "https://news.example/rss" << QUrl("https://news.example/rss");
        // The scheme is recognised whatever its case and comes out in lower case.
        QTest::newRow("http kept") << "HTTP://news.example/rss" << QUrl("http://news.example/rss");
        QTest::newRow("a query with an address") << "a.example/b?u=http://c" << QUrl("http://a.example/b?u=http://c");
        // Anything but http and https gives an empty address, so a feed setting cannot make the
        // model read local files.
        QTest::newRow("a local file") << "file:///etc/hostname" << QUrl();
        QTest::newRow("another scheme") << "ftp://news.example/rss" << QUrl();
        QTest::newRow("nothing") << "  " << QUrl();
    }

    void feedAddresses()
    {
        QFETCH(QString, feed);
        QFETCH(QUrl, url);
        QCOMPARE(RssNewsModel::feedUrl(feed), url);
    }

    void aFeedIsFetchedAndReloaded()
    {
        m_answers.insert("/news.xml", {"200 OK", rss("<item><title>One</title></item>"), "text/xml", {}});
        RssNewsModel model;
        QSignalSpy loaded(&model, &RssNewsModel::loaded);
        model.setFeed(m_server.base().mid(7) + QStringLiteral("/news.xml"));
        QVERIFY(model.isLoading());
        // wait() runs the event loop until the next signal. Loading has to be true before it and
        // false after it.
        QVERIFY(loaded.wait(30000));
        QVERIFY(!model.isLoading());
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(m_server.targets(), QList<QByteArray>{"/news.xml"});
        // The empty second item still counts as a row, so the number of rows shows that the new
        // answer was read.
        m_answers.insert("/news.xml", {"200 OK", rss("<item><title>One</title></item><item/>"), "text/xml", {}});
        model.reload();
        QVERIFY(loaded.wait(30000));
        QCOMPARE(model.rowCount(), 2);

        // A feed that is gone empties the list and says so.
        model.setFeed(m_server.base().mid(7) + QStringLiteral("/gone.xml"));
        // The old entries go as soon as the address changes, not when the answer arrives, so the
        // list does not show one feed under the address of another.
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(loaded.wait(30000));
        QVERIFY(model.hasFailed());
        QCOMPARE(loaded.last().first().toBool(), false);
    }

    void laterFetchesWin()
    {
        m_answers.insert("/a.xml", {"200 OK", rss("<item><title>A</title></item>"), "text/xml", {}});
        m_answers.insert("/b.xml", {"200 OK", rss("<item><title>B</title></item>"), "text/xml", {}});
        RssNewsModel model;
        QSignalSpy loaded(&model, &RssNewsModel::loaded);
        model.setFeed(m_server.base().mid(7) + QStringLiteral("/a.xml"));
        // Called without an event loop in between, so the first fetch cannot have been handled
        // before it is replaced.
        model.setFeed(m_server.base().mid(7) + QStringLiteral("/b.xml"));
        QVERIFY(loaded.wait(30000));
        QCOMPARE(model.entry(0).title, QStringLiteral("B"));
        // The replaced fetch left no failure behind.
        QCOMPARE(loaded.count(), 1);
        QVERIFY(!model.hasFailed());
        // Nothing of the first arrives later.
        model.setFeed(QString());
        // An empty address clears the list and is no failure, as opposed to an address that cannot
        // be fetched.
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(!model.hasFailed());
    }

    // --- pictures -------------------------------------------------------------------

    void picturesLoadBesideTheGuiThread_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QSize>("shown"); // invalid: no picture
        // The width decides: 360 / 1200 is 0.3, which makes 600 high into 180. Scaling by height
        // (240 / 600 = 0.4) would make it 480 wide.
        QTest::newRow("a large picture, decoded to fit 360 x 240") << png(QSize(1200, 600)) << QSize(360, 180);
        // A smaller picture is not enlarged.
        QTest::newRow("a small one as it is") << png(QSize(40, 30)) << QSize(40, 30);
        QTest::newRow("not a picture") << QByteArray("<html>") << QSize();
        // One byte more than the loader accepts.
        QTest::newRow("beyond the byte cap")
            << QByteArray(int(NewsPictureLoader::maxPictureBytes) + 1, '\0') << QSize();
    }

    void picturesLoadBesideTheGuiThread()
    {
        QFETCH(QByteArray, body);
        QFETCH(QSize, shown);
        // Every body is announced as image/png, so a bad one has to be recognised from its bytes.
        m_answers.insert("/p.png", {"200 OK", body, "image/png", {}});
        RssNewsModel model;
        model.setDocument(rss("<item><enclosure url=\"" + m_server.base().toUtf8() + "/p.png\"/></item>"));
        const QModelIndex row = model.index(0);
        // Watched before the picture is first asked for, because that request is what starts the
        // download.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // The first request returns at once with nothing; the view shows its placeholder and asks
        // again after dataChanged.
        QCOMPARE(row.data(RssNewsModel::PictureRole).toString(), QString());
        const QString url = m_server.base() + QStringLiteral("/p.png");
        // Either end is waited for, so a wrong outcome fails at the next comparison and not after
        // the full 30 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(model.pictures()->state(url) == NewsPictures::State::Loaded
                                     || model.pictures()->state(url) == NewsPictures::State::Failed,
                                 30000);
        QCOMPARE(model.pictures()->state(url) == NewsPictures::State::Loaded, shown.isValid());
        // Needed for a failure too: the row has to be told that no picture will come.
        QVERIFY(!changed.isEmpty());
        const QString picture = row.data(RssNewsModel::PictureRole).toString();
        QCOMPARE(picture.isEmpty(), !shown.isValid());
        if (shown.isValid()) {
            QVERIFY(picture.startsWith(QStringLiteral("image://rssnews/")));
            NewsPictureProvider provider(model.pictures());
            QSize size;
            const QImage image = provider.requestImage(picture.mid(16), &size, QSize());
            QCOMPARE(image.size(), shown);
            QCOMPARE(size, shown);
            // The page asks for its 180 x 120.
            QVERIFY(provider.requestImage(picture.mid(16), &size, QSize(180, 120)).width() <= 180);
        }
        // Asked once, whatever the rows ask afterwards.
        row.data(RssNewsModel::PictureRole);
        // Counted after several requests for the role, including one after the end of loading:
        // neither a finished picture nor a failed one is fetched again.
        QCOMPARE(m_server.targets().count("/p.png"), 1);
    }

    void picturesOtherThanWebAddressesAreNotFetched()
    {
        RssNewsModel model;
        model.setDocument(rss("<item><enclosure url=\"file:///etc/hostname\"/></item>"));
        QCOMPARE(model.index(0).data(RssNewsModel::PictureRole).toString(), QString());
        // The refusal is decided on the spot, without an event loop: the address is marked as
        // failed and no download begins.
        QCOMPARE(model.pictures()->state(QStringLiteral("file:///etc/hostname")), NewsPictures::State::Failed);
    }

    void theCardShowsAPlaceholderUntilThePictureComes_data()
    {
        QTest::addColumn<bool>("arrives");
        QTest::newRow("the picture comes") << true;
        QTest::newRow("the picture fails") << false;
    }

    void theCardShowsAPlaceholderUntilThePictureComes()
    {
        QFETCH(bool, arrives);
        const QString url = QStringLiteral("http://img.example/slow.jpg");
        auto pictures = std::make_shared<NewsPictures>();
        // No loader is involved; setLoading() and store() play its part, so the test decides when
        // the picture comes.
        pictures->setLoading(url);
        auto entry = std::make_shared<NewsEntryData>(QStringLiteral("Slow"), QStringLiteral("Text"), QUrl(url),
                                                     QUrl(QStringLiteral("http://news.example/slow")), pictures);
        // No icon, no download: the shape maker shows its grey placeholder.
        QVERIFY(entry->icon().isNull());
        QVERIFY(entry->isPictureLoading());
        auto card = std::make_shared<WebPageSummary>();
        // The card starts with a pixmap of the full picture size, standing for the placeholder it
        // shows until delivery.
        card->setThumbnail(QPixmap(NewsEntryData::pictureSize()));
        // Asked for while the picture is still loading, so the card has to be remembered and
        // filled later by store().
        entry->deliverPictureTo(card);
        QImage picture(300, 200, QImage::Format_RGB32);
        picture.fill(Qt::red);
        // A null image is how a failed download is reported. The card is changed by the time
        // store() returns, so the checks can follow directly.
        pictures->store(url, arrives ? picture : QImage());
        if (arrives) {
            // The card takes the picture in its own size, not in that of the placeholder.
            QCOMPARE(card->thumbnail().size(), QSize(300, 200));
            QCOMPARE(card->thumbnail().toImage().pixelColor(5, 5), QColor(Qt::red));
            QVERIFY(!entry->icon().isNull());
        } else {
            // The feed icon stands in.
            QVERIFY(!card->thumbnail().isNull());
            // The icon may be smaller than the picture area but not wider, so it fits the card.
            QVERIFY(card->thumbnail().size().width() <= NewsEntryData::pictureSize().width());
            QVERIFY(!entry->icon().isNull());
        }
        // A card that went meanwhile is left alone.
        auto gone = std::make_shared<WebPageSummary>();
        const QString later = QStringLiteral("http://img.example/later.jpg");
        pictures->setLoading(later);
        auto second = std::make_shared<NewsEntryData>(QString(), QString(), QUrl(later), QUrl(), pictures);
        second->deliverPictureTo(gone);
        // The test gives up its card between the request and the arrival of the picture. No check
        // follows: the test passes if store() copes with that and returns.
        gone.reset();
        pictures->store(later, picture);
    }
};

// Icons and pixmaps need the application object this creates.
QTEST_MAIN(TestRssNewsModel)
#include "TestRssNewsModel.moc"
