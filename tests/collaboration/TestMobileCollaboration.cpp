// The collaboration service: its start, PIN and the notifications it posts to
// phones (a fake phone endpoint on 127.0.0.1), and the connect screen.

#include "collaboration/MobileCollabConnectScreen.h"
#include "collaboration/MobileCollabControlPanel.h"
#include "collaboration/MobileCollabShareDialog.h"
#include "collaboration/MobileCollabSharedFile.h"
#include "collaboration/MobileCollaboration.h"
#include "collaboration/WebServer.h"

#include <QImage>
#include <QListWidget>
#include <QTableWidget>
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
    FakePhone()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QByteArray data = socket->readAll();
                    requests << QString::fromLatin1(data.left(data.indexOf("\r\n")));
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    socket->disconnectFromHost();
                });
            }
        });
        listen(QHostAddress::LocalHost);
    }
    QStringList requests;
};

MobileCollabClientPtr client(const QString &name, const QString &address)
{
    return std::make_shared<MobileCollabClient>(MobileCollabClient{name, address, {}});
}

} // namespace

class TestMobileCollaboration : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void startIsOnceAndRestartDrawsANewService();
    void notificationUrlsOfAnItem();
    void offersAreAnnouncedToThePhones();
    void connectScreenShowsCodeAddressAndPin();
    void controlPanelFollowsAndDisconnects();
    void shareDialogFollowsLogins();
};

void TestMobileCollaboration::cleanup()
{
    MobileCollaboration::stopService();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestMobileCollaboration::startIsOnceAndRestartDrawsANewService()
{
    MobileCollaboration::startService();
    MobileCollaboration *service = MobileCollaboration::instance();
    QVERIFY(service);
    const int pin = service->pin();
    QThread *thread = service->workerThread();
    QVERIFY(pin >= 1000 && pin <= 9999);
    QVERIFY(thread && thread->isRunning());
    MobileCollaboration::startService();
    QCOMPARE(MobileCollaboration::instance(), service);
    QCOMPARE(service->pin(), pin);
    QCOMPARE(service->workerThread(), thread);
    // The web server publishes where it listens.
    QTRY_VERIFY(WebServer::port() > 0);
    QVERIFY(!WebServer::address().isEmpty());

    QElapsedTimer stopping;
    stopping.start();
    MobileCollaboration::stopService();
    QVERIFY(!MobileCollaboration::instance());
    QVERIFY2(stopping.elapsed() < 1500, "the worker thread quits without being terminated");
}

void TestMobileCollaboration::notificationUrlsOfAnItem()
{
    const MobileCollabClient phone{QStringLiteral("p"), QStringLiteral("127.0.0.1:8123"), {}};
    MobileCollabSharedFile both(QByteArray("\x89PNG\r\n\x1a\n rest", 13));
    both.setUrl(QStringLiteral("https://example.org/a b?x=1&y=2"));
    const QList<QUrl> urls = MobileCollaboration::notificationUrls(both, phone);
    QCOMPARE(urls.size(), 2);
    QCOMPARE(urls.at(0).toString(QUrl::FullyEncoded),
             QStringLiteral("http://127.0.0.1:8123/sendURL?path=https%3A%2F%2Fexample.org%2Fa%2520b%3Fx%3D1%26y%3D2"));
    QCOMPARE(urls.at(1).toString(), QStringLiteral("http://127.0.0.1:8123/sendfile?path=temp/%1").arg(both.fileName()));

    MobileCollabSharedFile linkOnly(QByteArray{});
    linkOnly.setUrl(QStringLiteral("https://example.org"));
    QCOMPARE(MobileCollaboration::notificationUrls(linkOnly, phone).size(), 1);
    QVERIFY(MobileCollaboration::notificationUrls(linkOnly, phone).first().path().endsWith(QLatin1String("sendURL")));
    MobileCollabSharedFile contentOnly(QByteArray("words"));
    QCOMPARE(MobileCollaboration::notificationUrls(contentOnly, phone).size(), 1);
    QVERIFY(MobileCollaboration::notificationUrls(contentOnly, phone).first().path().endsWith(QLatin1String("sendfile")));
}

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
    QCOMPARE(service->sharedFiles(a), QList<std::shared_ptr<MobileCollabSharedFile>>{early});

    auto linked = std::make_shared<MobileCollabSharedFile>(QByteArray("picture"));
    linked->setUrl(QStringLiteral("https://example.org/page"));
    service->sendToAllClients(linked);
    QTRY_COMPARE(phoneA.requests.size(), 2);
    QTRY_COMPARE(phoneB.requests.size(), 2);
    QCOMPARE(phoneA.requests.filter(QStringLiteral("POST /sendURL?path=https%3A%2F%2Fexample.org%2Fpage")).size(), 1);
    QCOMPARE(phoneA.requests.filter(QStringLiteral("POST /sendfile?path=temp/") + linked->fileName()).size(), 1);

    service->sendToClients(std::make_shared<MobileCollabSharedFile>(QByteArray("none")), QList<MobileCollabClientPtr>{});
    auto own = std::make_shared<MobileCollabSharedFile>(QByteArray("own"));
    service->sendToClients(own, QStringList{b->address});
    QTRY_COMPARE(phoneB.requests.size(), 3);
    QTest::qWait(50);
    QCOMPARE(phoneA.requests.size(), 2);
    QCOMPARE(service->sharedFiles(b).size(), 3);
    QCOMPARE(service->sharedFiles(a).size(), 2);
}

void TestMobileCollaboration::connectScreenShowsCodeAddressAndPin()
{
    QCOMPARE(MobileCollabConnectScreen::codeSquare(1080), QRect(77, 154, 771, 771));
    QCOMPARE(MobileCollabConnectScreen::textColumn(1080), 914);

    MobileCollaboration::startService();
    QTRY_VERIFY(WebServer::port() > 0);
    const MobileCollaboration *service = MobileCollaboration::instance();
    QCOMPARE(MobileCollabConnectScreen::pinText(), QStringLiteral("PIN: %1").arg(service->pin()));
    QCOMPARE(MobileCollabConnectScreen::urlText(),
             QStringLiteral("URL: http://%1:%2").arg(WebServer::address()).arg(WebServer::port()));

    MobileCollabConnectScreen screen;
    screen.resize(1920, 1080);
    QImage image(screen.size(), QImage::Format_RGB32);
    screen.render(&image);
    QCOMPARE(image.pixelColor(5, 5), QColor(Qt::white));
    // The code's finder pattern starts one module inside the square.
    const QRect square = MobileCollabConnectScreen::codeSquare(1080);
    int dark = 0;
    for (int y = square.top(); y < square.bottom(); y += 7) {
        for (int x = square.left(); x < square.right(); x += 7)
            dark += qGray(image.pixel(x, y)) < 64;
    }
    QVERIFY(dark > 500);
    QCOMPARE(image.pixelColor(square.left() + 2, square.top() + 2), QColor(Qt::white));
    // Text to the right of the code.
    int text = 0;
    for (int x = 914; x < 1900; x += 2)
        text += qGray(image.pixel(x, 1080 / 2 + 33 + 20)) < 128;
    QVERIFY(text > 0);

    QSignalSpy closing(&screen, &MobileCollabConnectScreen::closing);
    screen.show();
    QTest::mouseClick(&screen, Qt::RightButton);
    QCOMPARE(closing.size(), 1);
    QVERIFY(!screen.isVisible());
}

void TestMobileCollaboration::controlPanelFollowsAndDisconnects()
{
    MobileCollaboration::startService();
    MobileCollaboration *service = MobileCollaboration::instance();
    const auto a = client(QStringLiteral("Ann"), QStringLiteral("127.0.0.2"));
    const auto twice = client(QStringLiteral("Bo"), QStringLiteral("127.0.0.3"));
    service->addClient(a);
    MobileCollabControlPanel panel;
    QTableWidget *table = panel.clientTable();
    QCOMPARE(table->rowCount(), 1);
    service->addClient(twice);
    service->addClient(twice);
    QCOMPARE(table->rowCount(), 3);
    QCOMPARE(table->item(2, 0)->text(), QStringLiteral("Bo"));

    // A tap on the name does nothing; the icon removes that client at once.
    panel.clientClicked(0, 0);
    QCOMPARE(service->clients().size(), 3);
    panel.clientClicked(0, 1);
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(service->clients(), (QList<MobileCollabClientPtr>{twice, twice}));
    // The service removes every entry of one record; the panel follows one row per signal.
    service->removeClient(twice);
    QVERIFY(service->clients().isEmpty());
    QCOMPARE(table->rowCount(), 1);
}

void TestMobileCollaboration::shareDialogFollowsLogins()
{
    MobileCollaboration::startService();
    MobileCollaboration *service = MobileCollaboration::instance();
    const auto a = client(QStringLiteral("Ann"), QStringLiteral("127.0.0.2"));
    const auto b = client(QString(), QStringLiteral("127.0.0.3"));
    service->addClient(a);
    MobileCollabShareDialog dialog;
    QCOMPARE(dialog.clientList()->count(), 1);
    service->addClient(b);
    QCOMPARE(dialog.clientList()->count(), 2);
    QCOMPARE(dialog.clientList()->item(1)->text(), QStringLiteral("127.0.0.3"));
    dialog.clientList()->item(1)->setCheckState(Qt::Checked);
    QCOMPARE(dialog.selectedClients(), QStringList{QStringLiteral("127.0.0.3")});
    service->removeClient(a);
    QCOMPARE(dialog.clientList()->count(), 1);
    QCOMPARE(dialog.selectedClients(), QStringList{QStringLiteral("127.0.0.3")});
}

QTEST_MAIN(TestMobileCollaboration)
#include "TestMobileCollaboration.moc"
