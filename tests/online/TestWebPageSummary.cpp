// The web page card: where its picture goes, what it paints beside it (and
// never outside its frame), what it stores in a lesson, the legacy records it
// reads, its link button, and the summary fetched from an encyclopedia
// extract address served on 127.0.0.1.
#include "online/WebPageSummary.h"

#include "document/Document.h"
#include "document/LegacyContentItem.h"
#include "document/Page.h"
#include "tests/PackageSurgery.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPainterPath>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QPixmap filled(QSize size, const QColor &color)
{
    QPixmap pixmap(size);
    pixmap.fill(color);
    return pixmap;
}

/// Answers every GET with `body` as JSON.
class ExtractServer : public QObject
{
public:
    // Each accepted socket gets its own readyRead handler, with the socket as context, so the
    // handler goes when the socket does. Everything runs on the thread that made the server, so
    // replies are sent only while that thread's event loop turns.
    explicit ExtractServer(const QByteArray &body) : m_body(body)
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // A GET has no body, so the blank line after its headers ends the request.
                    // Until it arrives nothing is answered.
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    // The length tells the client where the body ends, as the server leaves the
                    // connection open after the reply.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                                  + QByteArray::number(m_body.size()) + "\r\n\r\n" + m_body);
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        // Without a port number the system picks a free one, which url() then reads from the
        // server. Test runs side by side therefore do not collide.
        m_server.listen(QHostAddress::LocalHost);
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/w/api.php").arg(m_server.serverPort())); }

private:
    QByteArray m_body;
    QTcpServer m_server;
};

QByteArray pngBytes(QSize size, const QColor &color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A package that does not open and an entry that does not exist both give an empty array. Parsed
// as JSON, that becomes an empty object, so the comparisons that follow fail instead of crashing.
QByteArray readEntry(const QString &path, const QString &name)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip) || !zip.setCurrentFile(name))
        return QByteArray();
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

/// The first card of the lesson at `path`, as a fresh document reads it.
std::shared_ptr<WebPageSummary> reopenedCard(Document &document, const QString &path)
{
    // Null means either that the lesson did not load or that it holds no card. The document
    // belongs to the caller, so it is still alive while the test looks at the card.
    QString error;
    if (!document.load(path, &error))
        return nullptr;
    for (const PagePtr &page : document.pages()) {
        for (const ShapePtr &shape : page->shapes()) {
            if (auto card = std::dynamic_pointer_cast<WebPageSummary>(shape))
                return card;
        }
    }
    return nullptr;
}

/// A lesson of one page holding `card`, saved at `path`.
bool saveLesson(const std::shared_ptr<WebPageSummary> &card, const QString &path)
{
    // A new document already has a page, so the card can go straight onto page 0.
    Document document;
    document.pageAt(0)->addShape(card);
    QString error;
    const bool saved = document.save(path, QPixmap(), &error);
    if (!saved)
        qWarning() << error;
    return saved;
}

} // namespace

// The tests build their own cards, and those that need a lesson file put it into a temporary
// folder. The only state kept in the class is the list of opened addresses.
class TestWebPageSummary : public QObject
{
    Q_OBJECT

public slots:
    /// The desktop's URL handler, for the tests.
    void openUrl(const QUrl &url) { m_opened << url; }

private:
    // Filled by openUrl() while tap() has it registered as URL handler. An empty list therefore
    // proves that nothing was handed to the desktop.
    QList<QUrl> m_opened;

private slots:
    // Qt Test calls this before each test function and again before each data row, so one row's
    // addresses never count for the next.
    void init() { m_opened.clear(); }

    void aNewCard()
    {
        WebPageSummary card;
        // The frame is 300 by 100 around the point (400, 300).
        QCOMPARE(card.boundingRect(), QRectF(250, 250, 300, 100));
        QCOMPARE(card.contentType(), 1);
        QVERIFY(!card.imageMode());
        QCOMPARE(card.insertSize(), 360.0);
    }

    void thePictureSitsAtTheLeft()
    {
        WebPageSummary card;
        card.setThumbnail(filled(QSize(40, 20), Qt::red));
        // Taller frame: natural size, centred vertically.
        QCOMPARE(card.pictureRect(QRectF(0, 0, 300, 100)), QRectF(0, 40, 40, 20));
        // Lower frame: scaled to its height.
        QCOMPARE(card.pictureRect(QRectF(10, 0, 300, 10)), QRectF(10, 0, 20, 10));
    }

    void theCardPaintsPictureAndText()
    {
        WebPageSummary card;
        card.setThumbnail(filled(QSize(60, 60), Qt::red));
        card.setTitle(QStringLiteral("Grey wolf"));
        card.setSummary(QStringLiteral("The largest wild member of the dog family."));
        card.setSize(QSizeF(300, 100));
        // With this size and centre the frame runs from (0, 0) to (300, 100) and covers the image
        // exactly, so card positions are also pixel positions.
        card.setCenter(QPointF(150, 50));
        QImage image(300, 100, QImage::Format_ARGB32);
        image.fill(Qt::white);
        {
            // The inner block ends the painter before the pixels are read.
            QPainter painter(&image);
            card.paintForExport(&painter);
        }
        // The 60x60 picture fills x 0 to 60 and y 20 to 80, so this is its middle.
        QCOMPARE(image.pixelColor(30, 50), QColor(Qt::red));
        // Counts dark pixels from x = 80 on, clear of the picture, so only the text can supply
        // them. The bound of 50 among 22,000 pixels is low enough to hold for different fonts.
        int dark = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 80; x < 300; ++x)
                dark += image.pixelColor(x, y).lightness() < 100 ? 1 : 0;
        QVERIFY2(dark > 50, qPrintable(QString::number(dark)));
    }

    void kindAndModeAreStored()
    {
        WebPageSummary card;
        QCOMPARE(card.contentType(), 1);
        card.setContentType(3);
        QJsonObject json;
        card.save(json, nullptr);
        QCOMPARE(json.value(QStringLiteral("contentType")).toInt(), 3);
        // The default of true makes a missing key fail here, since the expected value is false.
        QCOMPARE(json.value(QStringLiteral("imageMode")).toBool(true), false);
        WebPageSummary loaded;
        loaded.load(json, nullptr);
        QCOMPARE(loaded.contentType(), 3);
        json.remove(QStringLiteral("contentType"));
        loaded.load(json, nullptr);
        // A record without the key loads as 0. It neither keeps the 3 loaded before nor takes the
        // 1 of a new card.
        QCOMPARE(loaded.contentType(), 0);
    }

    void theSummaryArrivesFromTheExtract_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("summary");
        // QJsonObject sorts its keys as text, which gives "-1", "12", "9". The first has no
        // extract, and "12" comes before "9" because the characters are compared, not the numbers.
        QTest::newRow("first page with an extract, in key order")
            << QByteArray(R"({"query":{"pages":{"9":{"extract":"later"},"12":{"extract":"first"},"-1":{}}}})")
            << "first";
        QTest::newRow("no extract keeps the text") << QByteArray(R"({"query":{"pages":{"1":{"title":"x"}}}})")
                                                   << "kept";
        QTest::newRow("not json keeps the text") << QByteArray("<html>") << "kept";
    }

    void theSummaryArrivesFromTheExtract()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, summary);
        ExtractServer server(body);
        WebPageSummary card;
        // A text set beforehand shows whether an unusable reply leaves the summary alone.
        card.setSummary(QStringLiteral("kept"));
        card.fetchSummary(server.url());
        // The fetch counts as finished when the card has no child objects left. Waiting for the
        // summary itself would pass at once in the rows that expect "kept". The waiting also turns
        // the event loop, which the server on this same thread needs in order to answer.
        QTRY_COMPARE(card.findChildren<QObject *>().size(), 0);
        QCOMPARE(card.summary(), summary);
    }

    // --- legacy records ----------------------------------------------------------

    void legacyRecords_data()
    {
        QTest::addColumn<QString>("transform");
        QTest::addColumn<QString>("extraParams");
        QTest::addColumn<QSize>("picture"); // empty: no file
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("link");

        // (The record's parts end at ";", so its HTML holds no entities.)
        QTest::newRow("title, description and link with HTML")
            << "Size=(1,1)"
            << " Title=<b>Kelp</b> and <i>sea</i> ;Description=<p>Tall <i>algae</i></p>;"
               "Link=https://kelp.example/a?b=1"
            << QSize() << "Kelp and sea" << "Tall algae" << "https://kelp.example/a?b=1";
        // The second Title wins, the unknown Colour is skipped, and the empty part between the two
        // semicolons does no harm.
        QTest::newRow("a later part overwrites, others are ignored")
            << "" << "Title=First;Colour=red;Title=Second;;Description=x" << QSize() << "Second" << "x" << "";
        QTest::newRow("a page of the lesson") << "" << "Link=kelpa://whiteboard/page/3" << QSize() << "" << ""
                                              << "page://3";
        QTest::newRow("summary and size factors") << "Size=(2,0.5)" << "Description=A long summary of kelp forests"
                                                  << QSize() << "" << "A long summary of kelp forests" << "";
        // The picture is far taller than one line of text, so it is shrunk to the frame's height.
        // In a frame 40 high, for example, it would be 40 * 40 / 400 = 4 wide.
        QTest::newRow("summary beside a picture") << "Size=(2,0.5)" << "Description=Kelp" << QSize(40, 400) << ""
                                                  << "Kelp" << "";
        QTest::newRow("picture only") << "" << "Title=Kelp" << QSize(64, 48) << "Kelp" << "" << "";
        QTest::newRow("nothing") << "" << "" << QSize() << "" << "" << "";
    }

    void legacyRecords()
    {
        QFETCH(QString, transform);
        QFETCH(QString, extraParams);
        QFETCH(QSize, picture);
        QFETCH(QString, title);
        QFETCH(QString, summary);
        QFETCH(QString, link);
        LegacyContentItem item;
        item.transform = transform;
        item.extraParams = extraParams;
        // QSize() is invalid and so counts as empty; those rows leave the record without file
        // data.
        if (!picture.isEmpty())
            item.fileData = pngBytes(picture, Qt::green);
        WebPageSummary card;
        card.loadLegacy(item);
        QCOMPARE(card.title(), title);
        QCOMPARE(card.summary(), summary);
        QCOMPARE(card.link(), link);
        // A null pixmap reports its size as (0, 0) while QSize() is (-1, -1). Both sides are
        // brought to QSize() so that "no picture" compares equal.
        QCOMPARE(card.thumbnail().isNull() ? QSize() : card.thumbnail().size(), picture.isEmpty() ? QSize() : picture);

        // The frame: the summary measured at 10 pt, divided by the factors the
        // import multiplies by, beside the picture; else the picture; else as made.
        QSizeF frame(300, 100);
        if (!summary.isEmpty()) {
            const QSizeF text = WebPageSummary::measureText(summary, 10);
            frame = QSizeF(text.width() / item.width, text.height() / item.height);
            // The picture's width follows from the frame's height alone, so it can be measured in
            // the frame that holds just the text and then added to the width.
            if (!picture.isEmpty())
                frame.rwidth() += card.pictureRect(QRectF(QPointF(), frame)).width();
        } else if (!picture.isEmpty()) {
            frame = QSizeF(picture);
        }
        QCOMPARE(card.boundingRect().size(), frame);
    }

    void measureTextWrapsAtEightyLetters()
    {
        const QSizeF one = WebPageSummary::measureText(QStringLiteral("kelp"), 10);
        const QSizeF many = WebPageSummary::measureText(QStringLiteral("kelp ").repeated(600), 10);
        // One word is as wide as 3000 letters, so the width is that of a full line and not of the
        // text. At 80 letters a line the long text needs about 38 lines, far more than the five
        // asked for below.
        QCOMPARE(many.width(), one.width());
        QVERIFY(many.height() > 5 * one.height());
        QVERIFY(WebPageSummary::measureText(QStringLiteral("kelp"), 20).height() > one.height());
    }

    // --- the link button ------------------------------------------------------------

    void tap_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("button"); // "link", "fullscreen", "none"
        QTest::addColumn<bool>("consumed");
        QTest::addColumn<QString>("opened"); // empty: nothing opened
        // The space in the link reaches the handler percent-encoded.
        QTest::newRow("link button") << "https://kelp.example/a b" << "link" << true << "https://kelp.example/a%20b";
        QTest::newRow("full-screen button, with a link") << "https://kelp.example/" << "fullscreen" << false << "";
        QTest::newRow("beside the buttons") << "https://kelp.example/" << "none" << false << "";
        QTest::newRow("no link: the full-screen button") << "" << "fullscreen" << false << "";
        // The tap on the button is consumed although nothing opens, so a refused link does not
        // pass on as a tap on something else.
        QTest::newRow("a local file is not handed over unasked") << "file:///etc/hostname" << "link" << true << "";
        QTest::newRow("a page link is no web page") << "page://2" << "link" << true << "";
    }

    void tap()
    {
        QFETCH(QString, link);
        QFETCH(QString, button);
        QFETCH(bool, consumed);
        QFETCH(QString, opened);
        // While a handler is set, QDesktopServices calls openUrl() instead of starting a browser.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openUrl");
        // Registered although no row expects a file to open: if one did, it would show up in
        // m_opened.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openUrl");
        WebPageSummary card;
        card.setLink(link);
        const QRectF frame = card.boundingRect();
        // The centre of the frame lies beside the buttons and serves the "none" rows as it is.
        QPointF point = frame.center();
        if (button == QLatin1String("link"))
            point = card.controlButtonRect().center();
        else if (button == QLatin1String("fullscreen"))
            point = QPointF(card.frameRect().right() - 2 * 32 + 16, card.controlButtonRect().center().y());
        // Makes sure the point really hits a button. Otherwise a miss would look just like the
        // full-screen button, whose tap is not consumed either.
        if (button != QLatin1String("none"))
            QVERIFY(card.controlButtonAt(point, card.controlButtonCount()) >= 0);
        QCOMPARE(card.tap(point, nullptr), consumed);
        // The whole list is compared, so an address opened twice would fail as well.
        QCOMPARE(m_opened, opened.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(opened)});
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    }

    // --- painting within the frame ----------------------------------------------------

    void aRotatedCardPaintsOnlyInsideItsFrame()
    {
        const QColor background(0x30, 0x60, 0xa0);
        Document document;
        const QSize board(1200, 900);
        document.setOriginalBoardSize(board);
        PagePtr page = document.pageAt(0);
        page->setBackground(background);
        auto card = std::make_shared<WebPageSummary>();
        card->setThumbnail(filled(QSize(60, 60), Qt::red));
        card->setTitle(QStringLiteral("A title long enough to wrap over several lines of the card, and then some more"));
        card->setSummary(QStringLiteral("The summary under it."));
        card->setCenter(QPointF(600, 300));
        card->setAngle(30);
        page->addShape(card);
        QImage image(board, QImage::Format_ARGB32);
        // Black differs from the page background, so a spot the page failed to paint would be
        // counted as well.
        image.fill(Qt::black);
        {
            QPainter painter(&image);
            // The target is as large as the board, so the scale is 1 and page positions can be
            // used as pixel positions.
            page->renderThumbnail(&painter, board, image.rect());
        }
        // The steps apply to a point from last to first: the card's centre moves to the origin,
        // the turn of 30 degrees follows, and the centre moves back.
        const QTransform rotation = QTransform().translate(600, 300).rotate(30).translate(-600, -300);
        QPainterPath frame;
        // boundingRect() is the frame before the turn, so the test turns it itself. The extra 2 on
        // each side leaves room for smoothed edges.
        frame.addPolygon(rotation.map(QPolygonF(card->boundingRect().adjusted(-2, -2, 2, 2))));
        int outside = 0;
        for (int y = 4; y < board.height() - 4; ++y) {
            for (int x = 4; x < board.width() - 4; ++x) {
                if (!frame.contains(QPointF(x, y)) && image.pixelColor(x, y) != background)
                    ++outside;
            }
        }
        QCOMPARE(outside, 0);
        // Inside it, the card did paint.
        QCOMPARE(image.pixelColor(rotation.map(QPointF(480, 300)).toPoint()), QColor(Qt::red));
    }

    // --- the lesson package ---------------------------------------------------------

    void allKeysAndThePictureEntryRoundTrip_data()
    {
        QTest::addColumn<bool>("imageMode");
        QTest::newRow("card") << false;
        QTest::newRow("picture only") << true;
    }

    void allKeysAndThePictureEntryRoundTrip()
    {
        QFETCH(bool, imageMode);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("card.klp"));
        auto card = std::make_shared<WebPageSummary>();
        QJsonObject json;
        card->save(json, nullptr);
        // The mode is set through the card's own JSON: save, change the one key, load again. This
        // has to come before the setters below, as load() would overwrite what they set.
        json.insert(QStringLiteral("imageMode"), imageMode);
        card->load(json, nullptr);
        card->setContentType(3);
        card->setTitle(QStringLiteral("Kelp"));
        card->setSummary(QStringLiteral("Tall algae"));
        card->setThumbnail(filled(QSize(50, 40), Qt::red));
        // The space in the address must survive both writing and reading.
        card->setHiresImageUrl(QUrl(QStringLiteral("https://img.example/kelp big.jpg")));
        QVERIFY(saveLesson(card, path));

        const QJsonObject lesson = QJsonDocument::fromJson(readEntry(path, QStringLiteral("drawing.json"))).object();
        // A missing level yields an empty object here, so a wrong layout shows up as a failed
        // comparison below.
        const QJsonObject stored = lesson.value("pages").toArray().at(0).toObject().value("shapes").toArray().at(0).toObject();
        QCOMPARE(stored.value("type").toString(), QStringLiteral("webPageSummary"));
        // The key holds the name of a package entry, not the picture itself; the picture is read
        // from that entry as PNG.
        const QString entry = stored.value("thumbnail").toString();
        QVERIFY2(entry.endsWith(QLatin1String(".png")), qPrintable(entry));
        QCOMPARE(QImage::fromData(readEntry(path, entry), "PNG").size(), QSize(50, 40));
        for (const char *key : {"contentType", "title", "summary", "hiresImageUrl", "imageMode"})
            QVERIFY2(stored.contains(key), key);

        // A fresh document can know the card only from the package, so nothing set above can leak
        // into the results.
        Document reopened;
        const auto loaded = reopenedCard(reopened, path);
        QVERIFY(loaded);
        QCOMPARE(loaded->contentType(), 3);
        QCOMPARE(loaded->title(), QStringLiteral("Kelp"));
        QCOMPARE(loaded->summary(), QStringLiteral("Tall algae"));
        QCOMPARE(loaded->hiresImageUrl(), QUrl(QStringLiteral("https://img.example/kelp big.jpg")));
        QCOMPARE(loaded->imageMode(), imageMode);
        QCOMPARE(loaded->thumbnail().toImage().pixelColor(10, 10), QColor(Qt::red));
    }

    void aLessonWithTheInlinePictureStillShowsIt()
    {
        // Earlier builds kept the picture in drawing.json as Base64 text.
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("inline.klp"));
        auto card = std::make_shared<WebPageSummary>();
        card->setTitle(QStringLiteral("Old"));
        card->setThumbnail(filled(QSize(30, 20), Qt::green));
        QVERIFY(saveLesson(card, path));
        // The lesson is saved in today's form first and then changed back to the inline form, so
        // everything but the picture key is as save() writes it.
        QJsonObject lesson = QJsonDocument::fromJson(readEntry(path, QStringLiteral("drawing.json"))).object();
        QJsonArray pages = lesson.value("pages").toArray();
        QJsonObject first = pages.at(0).toObject();
        QJsonArray shapes = first.value("shapes").toArray();
        QJsonObject shape = shapes.at(0).toObject();
        // Takes the place of the entry name, so the loader has to tell Base64 text from a name
        // under the same key.
        shape.insert(QStringLiteral("thumbnail"), QString::fromLatin1(pngBytes(QSize(30, 20), Qt::green).toBase64()));
        // Qt's JSON objects and arrays are values, and the ones taken out above are copies. Each
        // changed level must be put back into the one around it, from the shape out to the lesson,
        // or the change would be lost.
        shapes[0] = shape;
        first.insert(QStringLiteral("shapes"), shapes);
        pages[0] = first;
        lesson.insert(QStringLiteral("pages"), pages);
        QVERIFY(PackageSurgery::replaceEntry(path, QStringLiteral("drawing.json"), QJsonDocument(lesson).toJson(), 6));
        Document reopened;
        const auto loaded = reopenedCard(reopened, path);
        QVERIFY(loaded);
        QCOMPARE(loaded->title(), QStringLiteral("Old"));
        QCOMPARE(loaded->thumbnail().size(), QSize(30, 20));
        QCOMPARE(loaded->thumbnail().toImage().pixelColor(5, 5), QColor(Qt::green));
    }
};

// Creates the application object before the tests run; QPixmap cannot be used without one.
QTEST_MAIN(TestWebPageSummary)
#include "TestWebPageSummary.moc"
