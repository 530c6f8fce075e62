// The real map component against loopback servers (fake_map_server.py): the
// osm plug-in takes its provider repository, tiles and geocoder from
// 127.0.0.1 only; the map shows the served tiles and an address search
// centres it on the one known address. Needs OpenGL (Xvfb, Mesa).
#include "shapes/structured/Map.h"

#include "app/CredentialStore.h"
#include "tests/HangLimit.h"
#include "tests/PeerCheck.h"
#include "tests/TestFolders.h"
#include "tests/shapes/structured/MapScene.h"

#include <QFile>
#include <QGeoCoordinate>
#include <QJsonObject>
#include <QProcess>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

class TestMapTiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void showsServedTilesAndFindsTheKnownAddress();

private:
    QTemporaryDir m_folder;
    QProcess m_server;
    QString m_log;
};

namespace {

const QColor tileColour(46, 139, 87);

bool near(QColor a, QColor b, int tolerance = 30)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

void TestMapTiles::initTestCase()
{
    KL_REQUIRE_PEER(PeerCheck::programExists(PeerCheck::python3()), "Debian's python3");
    CredentialStore::instance().setBackend(std::make_unique<MemoryCredentialBackend>());
    QImage tile(256, 256, QImage::Format_RGB32);
    tile.fill(tileColour);
    const QString tilePath = m_folder.filePath(QStringLiteral("tile.png"));
    QVERIFY(tile.save(tilePath));
    m_log = m_folder.filePath(QStringLiteral("requests.log"));
    m_server.start(PeerCheck::python3(), {TestFolders::source(QStringLiteral("fake_map_server.py")), tilePath, m_log});
    QVERIFY(m_server.waitForStarted(HangLimit::kMs));
    QVERIFY(m_server.waitForReadyRead(HangLimit::kMs));
    const int port = m_server.readLine().trimmed().toInt();
    QVERIFY(port > 0);
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);
    QVariantMap parameters;
    parameters.insert(QStringLiteral("osm.mapping.providersrepository.address"), QString(base + QStringLiteral("/providers/")));
    parameters.insert(QStringLiteral("osm.geocoding.host"), base);
    parameters.insert(QStringLiteral("osm.mapping.cache.directory"), m_folder.filePath(QStringLiteral("cache")));
    parameters.insert(QStringLiteral("osm.useragent"), QStringLiteral("KelpaLumo tests"));
    Map::setPluginParameters(parameters);
}

void TestMapTiles::cleanupTestCase()
{
    m_server.kill();
    m_server.waitForFinished();
}

void TestMapTiles::showsServedTilesAndFindsTheKnownAddress()
{
    MapScene scene;
    scene.quick.show();
    QVERIFY(QTest::qWaitForWindowExposed(&scene.quick, HangLimit::kMs));
    auto map = std::make_shared<Map>(&scene.canvas);
    map->load(QJsonObject{{QStringLiteral("type"), QStringLiteral("map")},
                          {QStringLiteral("x"), 400}, {QStringLiteral("y"), 400},
                          {QStringLiteral("width"), 400}, {QStringLiteral("height"), 300},
                          {QStringLiteral("provider"), QStringLiteral("osm")},
                          {QStringLiteral("mapType"), 0}, {QStringLiteral("zoomLevel"), 4},
                          {QStringLiteral("latitude"), 40.0}, {QStringLiteral("longitude"), 10.0}}, nullptr);
    scene.page->addShape(map);
    QVERIFY(map->mapRoot());
    QCOMPARE(map->mapRoot()->property("pluginName").toString(), QStringLiteral("osm"));
    // The scene shows the served tiles.
    const bool shown = QTest::qWaitFor([&scene] {
        return near(scene.quick.grabFramebuffer().pixelColor(400, 400), tileColour);
    }, 20000);
    QVERIFY(shown);

    map->searchAddress(QStringLiteral("Known Street 1, Graz"));
    QCOMPARE(map->mapRoot()->property("zoomLevel").toDouble(), 5.0);
    auto *model = map->mapRoot()->findChild<QObject *>(QStringLiteral("geocodeModel"));
    QVERIFY(model);
    QTRY_COMPARE_WITH_TIMEOUT(model->property("count").toInt(), 1, HangLimit::kMs);
    // The view fits the one result: its marker shows inside the map, the
    // marker's red over the tiles just above the place.
    const QGeoCoordinate known(47.0707, 15.4395);
    QPointF place;
    const bool inside = QTest::qWaitFor([&] {
        QMetaObject::invokeMethod(map->mapItem(), "fromCoordinate", Q_RETURN_ARG(QPointF, place),
                                  Q_ARG(QGeoCoordinate, known), Q_ARG(bool, false));
        return QRectF(20, 20, 360, 260).contains(place);
    }, 5000);
    QVERIFY2(inside, qPrintable(QStringLiteral("%1, %2").arg(place.x()).arg(place.y())));
    // The red of the marker's head, right of its white dot (the tip, a
    // quarter of the way along its bottom edge, marks the place).
    const QPoint head = (QPointF(200, 250) + place + QPointF(13.5, -20)).toPoint();
    QTRY_VERIFY_WITH_TIMEOUT(near(scene.quick.grabFramebuffer().pixelColor(head), QColor(0xD7, 0x26, 0x3D), 40), HangLimit::kMs);

    // The map's own picture shows the tiles too (those of the new zoom
    // level load while it settles).
    QTRY_VERIFY_WITH_TIMEOUT(near(map->grabImage().pixelColor(100, 100), tileColour), HangLimit::kMs);

    // Nothing but the loopback server was asked, and it served tiles and the search.
    QFile log(m_log);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString requests = QString::fromUtf8(log.readAll());
    QVERIFY(requests.contains(QLatin1String("/providers/street")));
    QVERIFY(requests.contains(QLatin1String("/tiles/")));
    QVERIFY(requests.contains(QLatin1String("search")));
}

QTEST_MAIN(TestMapTiles)
#include "TestMapTiles.moc"
