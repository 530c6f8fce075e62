// The collaboration service: its start, PIN and the notifications it posts to
// phones (a fake phone endpoint on 127.0.0.1), the connect screen read back by
// zbarimg, the control panel with its icon delegate and the share dialog.

#include "app/Settings.h"
#include "collaboration/CenteredIconDelegate.h"
#include "collaboration/MobileCollabConnectScreen.h"
#include "collaboration/MobileCollabControlPanel.h"
#include "collaboration/MobileCollabShareDialog.h"
#include "collaboration/MobileCollabSharedFile.h"
#include "collaboration/MobileCollaboration.h"
#include "collaboration/WebServer.h"
#include "tests/HangLimit.h"
#include "tests/PeerCheck.h"

#include <QCheckBox>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QtTest>

namespace {

// A phone's notification endpoint: records the request line of every request
// and answers 200.
class FakePhone : public QTcpServer
{
public:
    // Binds to loopback on a port the system picks, which the tests read back with serverPort() to
    // build a client's address. The request line is the part of the data before the first CRLF,
    // such as "POST /sendfile?path=temp/... HTTP/1.1".
    FakePhone()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QByteArray data = socket->readAll();
                    requests << QString::fromLatin1(data.left(data.indexOf("\r\n")));
                    // An empty body with its length stated, followed by the close, lets the sender
                    // see the reply as complete at once.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    socket->disconnectFromHost();
                });
            }
        });
        listen(QHostAddress::LocalHost);
    }
    QStringList requests;
};

// Builds a shared record with only a name and an address. The tests pass the same pointer to the
// service and later compare the service's lists with it, so a record has to be made once and kept,
// not built again for the comparison.
MobileCollabClientPtr client(const QString &name, const QString &address)
{
    return std::make_shared<MobileCollabClient>(MobileCollabClient{name, address, {}, {}, {}});
}

// A function-local static is created on first use, so the list exists whenever the message handler
// is first called.
QStringList &logLines()
{
    static QStringList lines;
    return lines;
}

// While installed, this takes the place of the handler before it: messages are kept for cleanup()
// to search and are not printed.
void recordMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    logLines() << message;
}

} // namespace

// The service is one shared instance, so a test starts it itself if it needs it and cleanup()
// stops it again. Listening happens asynchronously after startService(), which is why tests that
// use the port or its outcome first wait for it.
class TestMobileCollaboration : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void startIsOnceAndRestartDrawsANewService();
    void notificationUrlsOfAnItem();
    void offersAreAnnouncedToThePhones();
    void connectScreenShowsCodeAddressAndPin();
    void connectScreenSaysWhyNobodyCanJoin();
    void controlPanelFollowsAndDisconnects();
    void iconDelegateCentresTheIcon_data();
    void iconDelegateCentresTheIcon();
    void shareDialogFollowsLogins();
};

void TestMobileCollaboration::initTestCase()
{
    // Set before any test starts the service, which keeps the web server on loopback.
    setCollaborationListenAddress(QStringLiteral("127.0.0.1"));
    qInstallMessageHandler(recordMessage);
}

// Runs after each test, also a failed one. The service is stopped first, then objects queued with
// deleteLater() are destroyed right here, without waiting for an event loop. The listen address is
// put back because one test sets an unusable one. The log is never emptied, so a message with
// "terminated" fails this cleanup and all later ones.
void TestMobileCollaboration::cleanup()
{
    MobileCollaboration::stopService();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    setCollaborationListenAddress(QStringLiteral("127.0.0.1"));
    QVERIFY(logLines().filter(QStringLiteral("terminated")).isEmpty());
}

void TestMobileCollaboration::startIsOnceAndRestartDrawsANewService()
{
    MobileCollaboration::startService();
    MobileCollaboration *service = MobileCollaboration::instance();
    QVERIFY(service);
    // PIN and thread are read before the second startService(), so the comparisons after it show
    // that a running service is left as it is.
    const int pin = service->pin();
    QThread *thread = service->workerThread();
    // The bounds make the PIN a number of exactly four digits, with no leading zero to lose when
    // it is printed as an int.
    QVERIFY(pin >= 1000 && pin <= 9999);
    QVERIFY(thread && thread->isRunning());
    MobileCollaboration::startService();
    QCOMPARE(MobileCollaboration::instance(), service);
    QCOMPARE(service->pin(), pin);
    QCOMPARE(service->workerThread(), thread);
    // The web server publishes where it listens: the listen address setting.
    QSignalSpy listening(service, &MobileCollaboration::listening);
    QTRY_VERIFY_WITH_TIMEOUT(WebServer::port() > 0, HangLimit::kMs);
    QCOMPARE(WebServer::address(), QStringLiteral("127.0.0.1"));
    // The spy was created after startService(), yet has to see the signal. This works because no
    // event loop has run in between: the signal is delivered while these waits spin.
    QTRY_COMPARE_WITH_TIMEOUT(listening.size(), 1, HangLimit::kMs);
    // Argument 1 is the port and argument 2 an error text, empty on success. A failed start
    // reports through the same signal with -1 and a text.
    QCOMPARE(listening.first().at(1).toInt(), WebServer::port());
    QVERIFY(listening.first().at(2).toString().isEmpty());

    // The worker thread ends by itself: nothing is terminated (cleanup looks).
    MobileCollaboration::stopService();
    // Stopping clears the instance, so the pointer held in `service` must not be used from here
    // on.
    QVERIFY(!MobileCollaboration::instance());
    MobileCollaboration::startService();
    QVERIFY(MobileCollaboration::instance() != nullptr);
}

void TestMobileCollaboration::notificationUrlsOfAnItem()
{
    const MobileCollabClient phone{QStringLiteral("p"), QStringLiteral("127.0.0.1:8123"), {}};
    // The eight bytes of the PNG signature and the five of " rest" make 13. Content that is not
    // empty, together with the URL set next, gives the item both things to announce.
    MobileCollabSharedFile both(QByteArray("\x89PNG\r\n\x1a\n rest", 13));
    both.setUrl(QStringLiteral("https://example.org/a b?x=1&y=2"));
    const QList<QUrl> urls = MobileCollaboration::notificationUrls(both, phone);
    // One URL for the link and one for the content, with the link first; the checks below rely on
    // that order.
    QCOMPARE(urls.size(), 2);
    // The link is encoded before it becomes a query value, and its percent sign is then encoded
    // too: "a b" turns into "a%20b" and that into "a%2520b". The "&" becomes "%26"; left bare, it
    // would end the path parameter and start another.
    QCOMPARE(urls.at(0).toString(QUrl::FullyEncoded),
             QStringLiteral("http://127.0.0.1:8123/sendURL?path=https%3A%2F%2Fexample.org%2Fa%2520b%3Fx%3D1%26y%3D2"));
    // Content is not sent along. The phone gets the item's file name below temp/ and has to fetch
    // the content itself.
    QCOMPARE(urls.at(1).toString(), QStringLiteral("http://127.0.0.1:8123/sendfile?path=temp/%1").arg(both.fileName()));

    // Empty content counts as no content, so this item yields the link's URL alone.
    MobileCollabSharedFile linkOnly(QByteArray{});
    linkOnly.setUrl(QStringLiteral("https://example.org"));
    QCOMPARE(MobileCollaboration::notificationUrls(linkOnly, phone).size(), 1);
    QVERIFY(MobileCollaboration::notificationUrls(linkOnly, phone).first().path().endsWith(QLatin1String("sendURL")));
    MobileCollabSharedFile contentOnly(QByteArray("words"));
    QCOMPARE(MobileCollaboration::notificationUrls(contentOnly, phone).size(), 1);
    QVERIFY(MobileCollaboration::notificationUrls(contentOnly, phone).first().path().endsWith(QLatin1String("sendfile")));
    // An address that is no IPv4 endpoint gets nothing posted.
    for (const char *hostile : {"board.example:80", "127.0.0.1:80@127.0.0.2", "127.0.0.1/x", "[::1]:80", ""}) {
        const MobileCollabClient stranger{QStringLiteral("s"), QString::fromLatin1(hostile), {}, {}, {}};
        // The item has both a link and content, so an empty list can only come from the address.
        // The last argument names the address in a failure.
        QVERIFY2(MobileCollaboration::notificationUrls(both, stranger).isEmpty(), hostile);
    }
}

// Counts requests at two phones to see who is told of what. An item costs a phone one request for
// its link and one for its content, so the expected totals grow by 2 for the linked item and by 1
// for an item with content only.
void TestMobileCollaboration::offersAreAnnouncedToThePhones()
{
    FakePhone phoneA;
    FakePhone phoneB;
    QVERIFY(phoneA.isListening() && phoneB.isListening());
    MobileCollaboration::startService();
    MobileCollaboration *service = MobileCollaboration::instance();

    // Offered before anyone logged in: listed later, announced to nobody.
    auto early = std::make_shared<MobileCollabSharedFile>(QByteArray("early"));
    service->sendToAllClients(early);

    const auto a = client(QStringLiteral("a"), QStringLiteral("127.0.0.1:%1").arg(phoneA.serverPort()));
    const auto b = client(QStringLiteral("b"), QStringLiteral("127.0.0.1:%1").arg(phoneB.serverPort()));
    QSignalSpy added(service, &MobileCollaboration::clientAdded);
    service->addClient(a);
    service->addClient(b);
    QCOMPARE(added.size(), 2);
    // An offer to all also reaches clients that join later: `early` is in the list of `a` although
    // it was offered first. No phone is told of it, which the count of exactly 2 requests after
    // the next offer confirms.
    QCOMPARE(service->sharedFiles(a), QList<std::shared_ptr<MobileCollabSharedFile>>{early});

    auto linked = std::make_shared<MobileCollabSharedFile>(QByteArray("picture"));
    linked->setUrl(QStringLiteral("https://example.org/page"));
    service->sendToAllClients(linked);
    QTRY_COMPARE_WITH_TIMEOUT(phoneA.requests.size(), 2, HangLimit::kMs);
    QTRY_COMPARE_WITH_TIMEOUT(phoneB.requests.size(), 2, HangLimit::kMs);
    // The two requests may arrive in either order, since they are separate connections, so they
    // are searched for and not compared by position.
    QCOMPARE(phoneA.requests.filter(QStringLiteral("POST /sendURL?path=https%3A%2F%2Fexample.org%2Fpage")).size(), 1);
    QCOMPARE(phoneA.requests.filter(QStringLiteral("POST /sendfile?path=temp/") + linked->fileName()).size(), 1);

    // An empty list of receivers means nobody, not everybody. If this item went to all, the later
    // totals of 3 would not hold.
    service->sendToClients(std::make_shared<MobileCollabSharedFile>(QByteArray("none")), QList<MobileCollabClientPtr>{});
    auto own = std::make_shared<MobileCollabSharedFile>(QByteArray("own"));
    service->sendToClients(own, QList<MobileCollabClientPtr>{b});
    QTRY_COMPARE_WITH_TIMEOUT(phoneB.requests.size(), 3, HangLimit::kMs);
    // Sent to a after the others: once it is there, a got nothing of b's.
    auto marker = std::make_shared<MobileCollabSharedFile>(QByteArray("for a"));
    service->sendToClients(marker, QList<MobileCollabClientPtr>{a});
    QTRY_COMPARE_WITH_TIMEOUT(phoneA.requests.size(), 3, HangLimit::kMs);
    // Announcements to one phone are expected in sending order here; with the marker as the last
    // request, a stray one for `own` would have been recorded before it.
    QVERIFY(phoneA.requests.last().contains(marker->fileName()));
    QVERIFY(phoneA.requests.filter(own->fileName()).isEmpty());
    // Client b has early, linked and own; client a has early, linked and the marker. The item sent
    // to nobody is in neither list.
    QCOMPARE(service->sharedFiles(b).size(), 3);
    QCOMPARE(service->sharedFiles(a).size(), 3);
}

void TestMobileCollaboration::connectScreenShowsCodeAddressAndPin()
{
    // For a height of 1080 the square covers y from 154 to 925, which leaves 154 px above and 155
    // below: it is centred vertically. Its right edge is at 77 + 771 = 848, and the text column
    // starts 66 px further right.
    QCOMPARE(MobileCollabConnectScreen::codeSquare(1080), QRect(77, 154, 771, 771));
    QCOMPARE(MobileCollabConnectScreen::textColumn(1080), 914);

    MobileCollaboration::startService();
    // The address text and the code both contain the port, so nothing is compared or drawn before
    // the server has one.
    QTRY_VERIFY_WITH_TIMEOUT(WebServer::port() > 0, HangLimit::kMs);
    const MobileCollaboration *service = MobileCollaboration::instance();
    QCOMPARE(MobileCollabConnectScreen::pinText(), QStringLiteral("PIN: %1").arg(service->pin()));
    QCOMPARE(MobileCollabConnectScreen::urlText(),
             QStringLiteral("URL: http://%1:%2").arg(WebServer::address()).arg(WebServer::port()));

    MobileCollabConnectScreen screen;
    screen.resize(1920, 1080);
    QImage image(screen.size(), QImage::Format_RGB32);
    // render() paints the widget into the image without showing it on a screen.
    screen.render(&image);
    QCOMPARE(image.pixelColor(5, 5), QColor(Qt::white));
    // The code's finder pattern starts one module inside the square.
    const QRect square = MobileCollabConnectScreen::codeSquare(1080);
    // The code is sampled at every 7th pixel, 110 by 110 points or 12100 in all. More than 500
    // dark ones, about 4 percent, cannot come from a blank square.
    int dark = 0;
    for (int y = square.top(); y < square.bottom(); y += 7) {
        for (int x = square.left(); x < square.right(); x += 7)
            dark += qGray(image.pixel(x, y)) < 64;
    }
    QVERIFY(dark > 500);
    QCOMPARE(image.pixelColor(square.left() + 2, square.top() + 2), QColor(Qt::white));
    // Text to the right of the code.
    int text = 0;
    // Looks along one pixel row, y = 540 + 33 + 20 = 593, starting at the text column. A single
    // dark sample is enough, so this shows that text is there but not what it says.
    for (int x = 914; x < 1900; x += 2)
        text += qGray(image.pixel(x, 1080 / 2 + 33 + 20)) < 128;
    QVERIFY(text > 0);

    // Read back by a real decoder: the code is exactly the address.
    const QString zbarimg = QStringLiteral("/usr/bin/zbarimg");
    // Stands after the pixel checks, so those have run whether or not the decoder is installed.
    KL_REQUIRE_PEER(PeerCheck::programExists(zbarimg), "Debian's zbar-tools (zbarimg) is not installed");
    QTemporaryDir folder;
    const QString shot = folder.filePath(QStringLiteral("screen.png"));
    QVERIFY(image.save(shot));
    QProcess decoder;
    // With --raw the program prints the decoded data without the symbol type in front, and -q
    // drops its summary. What remains is the address and a line break, which trimmed() removes.
    decoder.start(zbarimg, {QStringLiteral("-q"), QStringLiteral("--raw"), shot});
    QVERIFY(decoder.waitForFinished(30000));
    QCOMPARE(QString::fromUtf8(decoder.readAllStandardOutput()).trimmed(),
             QStringLiteral("http://127.0.0.1:%1").arg(WebServer::port()));

    QSignalSpy closing(&screen, &MobileCollabConnectScreen::closing);
    screen.show();
    // A right click anywhere closes the screen: the signal comes exactly once and the window is
    // hidden.
    QTest::mouseClick(&screen, Qt::RightButton);
    QCOMPARE(closing.size(), 1);
    QVERIFY(!screen.isVisible());
}

void TestMobileCollaboration::connectScreenSaysWhyNobodyCanJoin()
{
    // Not an address of this machine: the server cannot listen there.
    setCollaborationListenAddress(QStringLiteral("not-an-address"));
    MobileCollaboration::startService();
    QSignalSpy listening(MobileCollaboration::instance(), &MobileCollaboration::listening);
    // Failure is reported through the same signal as success, so waiting for it ends in either
    // case.
    QTRY_COMPARE_WITH_TIMEOUT(listening.size(), 1, HangLimit::kMs);
    QCOMPARE(listening.first().at(1).toInt(), -1);
    QVERIFY(!listening.first().at(2).toString().isEmpty());
    // After a failed start the port is -1, so waiting for port() > 0, as the other tests do, does
    // not take a failure for a running server.
    QCOMPARE(WebServer::port(), -1);
    QVERIFY(MobileCollabConnectScreen::errorText().contains(QLatin1String("not-an-address")));

    MobileCollabConnectScreen screen;
    screen.resize(1920, 1080);
    QImage image(screen.size(), QImage::Format_RGB32);
    screen.render(&image);
    // No code of an address that does not answer: the square stays white.
    const QRect square = MobileCollabConnectScreen::codeSquare(1080);
    int dark = 0;
    // Covers the top left 200 by 200 px with 40 by 40 samples. A QR code has a finder pattern in
    // this corner, so even a partly drawn one would show up as dark samples.
    for (int y = square.top(); y < square.top() + 200; y += 5) {
        for (int x = square.left(); x < square.left() + 200; x += 5)
            dark += qGray(image.pixel(x, y)) < 64;
    }
    QCOMPARE(dark, 0);
    int text = 0;
    // The message is searched for across the full width, from y = 400 down. The blank check above
    // ended at 154 + 200 = 354, so text here cannot disturb it.
    for (int y = 400; y < 700; y += 3) {
        for (int x = 0; x < 1920; x += 3)
            text += qGray(image.pixel(x, y)) < 128;
    }
    QVERIFY(text > 0);
}

void TestMobileCollaboration::controlPanelFollowsAndDisconnects()
{
    MobileCollaboration::startService();
    MobileCollaboration *service = MobileCollaboration::instance();
    const auto a = client(QStringLiteral("Ann"), QStringLiteral("127.0.0.2"));
    const auto twice = client(QStringLiteral("Bo"), QStringLiteral("127.0.0.3"));
    // Ann joins before the panel exists and Bo after it. The panel has to list the clients it
    // finds when built and then follow the service's signals.
    service->addClient(a);
    MobileCollabControlPanel panel;
    QCOMPARE(panel.size(), QSize(582, 639));
    QTableView *view = panel.findChild<QTableView *>(QStringLiteral("clientsView"));
    QVERIFY(view && view == panel.clientsView());
    QVERIFY(qobject_cast<CenteredIconDelegate *>(view->itemDelegate()));
    QVERIFY(view->verticalScrollBar()->inherits("RoundedScrollbar"));
    // The view's own rule has to come last in the sheet: between rules of equal weight, the later
    // one wins.
    QVERIFY(view->styleSheet().endsWith(QLatin1String("\nQTableView { background: #383838; color: white; }")));
    QStandardItemModel *model = panel.model();
    QCOMPARE(model->rowCount(), 1);
    service->addClient(twice);
    // Adding the same record again is not refused: it gives a second entry in the service and a
    // second row, 3 in all.
    service->addClient(twice);
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->item(2, 0)->text(), QStringLiteral("Bo"));
    // Column 0 holds the name and column 1 the icon that disconnects the client.
    QVERIFY(!model->item(2, 1)->icon().isNull());

    // A tap on the name does nothing; the icon removes that client at once.
    panel.clientClicked(model->index(0, 0));
    QCOMPARE(service->clients().size(), 3);
    panel.clientClicked(model->index(0, 1));
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(service->clients(), (QList<MobileCollabClientPtr>{twice, twice}));
    // The service removes every entry of one record; the panel follows one row per signal.
    service->removeClient(twice);
    QVERIFY(service->clients().isEmpty());
    QCOMPARE(model->rowCount(), 1);
}

// The expected side is 0.8 of the row height: 30 gives 24 and 50 gives 40.
void TestMobileCollaboration::iconDelegateCentresTheIcon_data()
{
    QTest::addColumn<int>("rowHeight");
    QTest::addColumn<int>("side");
    QTest::newRow("rows of 30 px") << 30 << 24;
    QTest::newRow("rows of 50 px") << 50 << 40;
}

void TestMobileCollaboration::iconDelegateCentresTheIcon()
{
    QFETCH(int, rowHeight);
    QFETCH(int, side);
    QStandardItemModel model(1, 2);
    // The source is larger than both expected sides, so the delegate has to scale it down to 24 or
    // 40 px.
    QPixmap red(64, 64);
    red.fill(Qt::red);
    model.setItem(0, 1, new QStandardItem(QIcon(red), QString()));
    model.setItem(0, 0, new QStandardItem(QStringLiteral("Ann")));
    CenteredIconDelegate delegate;
    QStyleOptionViewItem option;
    // The cell does not start at the origin, so a delegate that ignored the cell's position would
    // paint in the wrong place.
    option.rect = QRect(10, 20, 100, rowHeight);
    option.state = QStyle::State_Selected | QStyle::State_Enabled;
    QImage cell(200, 200, QImage::Format_ARGB32);
    cell.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter painter(&cell);
        delegate.paint(&painter, option, model.index(0, 1));
    }
    // The icon at 0.8 x the row height, centred; nothing else painted, not
    // even the selection.
    const QRect expected(10 + (100 - side) / 2, 20 + (rowHeight - side) / 2, side, side);
    // For a height of 30 the square is at x = 10 + (100 - 24) / 2 = 48 and y = 20 + 3 = 23. For 50
    // it is at 40 and 25.
    QCOMPARE(CenteredIconDelegate::iconRect(option.rect, QSize(side, side)), expected);
    // Grows to the bounding box of all pixels that are not fully transparent. A stray pixel
    // outside the icon, such as from a selection background, would enlarge it and fail the
    // comparison.
    QRect painted;
    for (int y = 0; y < cell.height(); ++y) {
        for (int x = 0; x < cell.width(); ++x) {
            if (qAlpha(cell.pixel(x, y)) > 0)
                painted |= QRect(x, y, 1, 1);
        }
    }
    QCOMPARE(painted, expected);
    QCOMPARE(cell.pixelColor(expected.center()), QColor(Qt::red));
}

void TestMobileCollaboration::shareDialogFollowsLogins()
{
    MobileCollaboration::startService();
    MobileCollaboration *service = MobileCollaboration::instance();
    const auto a = client(QStringLiteral("Ann"), QStringLiteral("127.0.0.2"));
    // This client has no name, so the dialog lists it by its address, as checked once it is added.
    const auto b = client(QString(), QStringLiteral("127.0.0.3"));
    service->addClient(a);
    MobileCollabShareDialog dialog;
    QCOMPARE(dialog.size(), QSize(393, 591));
    QVERIFY(dialog.findChild<QPushButton *>(QStringLiteral("sendBtn")));
    QVERIFY(dialog.findChild<QPushButton *>(QStringLiteral("cancelBtn")));
    QCOMPARE(dialog.findChild<QCheckBox *>(QStringLiteral("sendAllBox")), dialog.sendToAllBox());
    QListView *view = dialog.findChild<QListView *>(QStringLiteral("clientsView"));
    QVERIFY(view && view == dialog.clientsView());
    QVERIFY(view->verticalScrollBar()->inherits("RoundedScrollbar"));
    QVERIFY(view->styleSheet().endsWith(QLatin1String("\nQListView { background: #383838; color: white; }")));
    QCOMPARE(dialog.model()->rowCount(), 1);
    service->addClient(b);
    QCOMPARE(dialog.model()->rowCount(), 2);
    QCOMPARE(dialog.model()->item(1)->text(), QStringLiteral("127.0.0.3"));

    // Each click toggles its row; several rows may be chosen.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The row's position is looked up at each click, since rows move when a client is removed.
    auto click = [view](int row) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(row, 0)).center());
    };
    click(1);
    QCOMPARE(dialog.selectedClients(), QList<MobileCollabClientPtr>{b});
    click(0);
    // The chosen clients come in the order of the clicks, b before a, and not in the order of
    // their rows.
    QCOMPARE(dialog.selectedClients(), (QList<MobileCollabClientPtr>{b, a}));
    click(1);
    QCOMPARE(dialog.selectedClients(), QList<MobileCollabClientPtr>{a});
    click(1);
    service->removeClient(a);
    QCOMPARE(dialog.model()->rowCount(), 1);
    // With both chosen, removing a moves b from row 1 to row 0. The choice has to stay with the
    // client and not with the row number.
    QCOMPARE(dialog.selectedClients(), QList<MobileCollabClientPtr>{b});
    QVERIFY(!dialog.isSendToAll());
    dialog.sendToAllBox()->setChecked(true);
    QVERIFY(dialog.isSendToAll());
}

QTEST_MAIN(TestMobileCollaboration)
#include "TestMobileCollaboration.moc"
