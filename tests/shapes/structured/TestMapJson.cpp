// The map's JSON and legacy records, and its map-type button, on the real
// map component with Qt Location's "itemsoverlay" plug-in (no network).
#include "shapes/structured/Map.h"

#include "app/CredentialStore.h"
#include "app/Settings.h"
#include "document/LegacyContentItem.h"
#include "mainwindow/CommandBarButton.h"
#include "document/ShapeFactory.h"
#include "shapes/structured/MapServiceKeys.h"
#include "tests/shapes/structured/MapScene.h"

#include <QGeoCoordinate>
#include <QJsonObject>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

// Puts maps through saving, loading, legacy loading and cloning, then compares the QML root, the
// map item inside it and the JSON. The root holds the values asked for (provider, type, zoom),
// while the map item holds the centre and the zoom really shown, which can be higher than the one
// asked for. A map without a canvas has no root, and a clone gets one only when its item is first
// requested. The provider setting, the plug-in parameters and the credential store are shared by
// the whole process, so initTestCase sets up the provider and the store before any map exists, and
// the key test empties what it has set.
class TestMapJson : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void insertedMapStartsLockedAtMinimumZoom();
    void providerButtonCyclesFourTypes_data();
    void providerButtonCyclesFourTypes();
    void roundTripThroughLessonPackage();
    void missingZoomShowsMinimum();
    void legacyRecord_data();
    void legacyRecord();
    void providerWithoutPluginIsShownByTheSetting();
    void withoutCanvasOnlyFrameKeys();
    void copyTakesRootValuesWithoutMakingARoot();
    void serviceKeysThatAreSetReachThePlugin();
    void contextButtonsActOnTheMap();
};

namespace {

/// A map of the given frame on the scene's page, as the insert command makes it.
std::shared_ptr<Map> insertMap(MapScene &scene)
{
    // A centre of (400, 400) with a size of 400 x 300 puts the frame's top-left corner at (200,
    // 250), which the position check in the first test relies on.
    auto map = std::make_shared<Map>(&scene.canvas);
    map->setCenter(QPointF(400, 400));
    map->setSize(QSizeF(400, 300));
    // Callers use mapRoot() straight after this without asking for quickItem(), so adding through
    // the canvas must already have made the root.
    scene.canvas.addShape(map);
    return map;
}

// A property that does not exist also reads as 0 here, so a comparison with 0 cannot tell a
// missing property from a zero one.
double numberOf(QObject *object, const char *name)
{
    return object->property(name).toDouble();
}

} // namespace

void TestMapJson::initTestCase()
{
    // No plug-in is called "googlemaps" here: new maps show through this one.
    setMapProvider(QStringLiteral("itemsoverlay"));
    // Keeps the keys of the later test in memory and out of the machine's own credential store.
    // The key test casts the backend to this class.
    CredentialStore::instance().setBackend(std::make_unique<MemoryCredentialBackend>());
}

void TestMapJson::insertedMapStartsLockedAtMinimumZoom()
{
    MapScene scene;
    auto map = insertMap(scene);
    QVERIFY(map->mapRoot());
    QVERIFY(map->isInScene());
    QCOMPARE(map->center(), QPointF(400, 400));
    QCOMPARE(map->frameSize(), QSizeF(400, 300));
    QVERIFY(map->isInteractionLocked());
    QCOMPARE(map->mapRoot()->property("provider").toString(), QStringLiteral("googlemaps"));
    QCOMPARE(map->mapRoot()->property("mapType").toInt(), 0);
    QCOMPARE(numberOf(map->mapRoot(), "zoomLevel"), 0.0);
    // The root keeps the 0 it was given while the map item stops at its own minimum. Comparing
    // with that property instead of a number holds for whatever minimum the plug-in reports.
    QCOMPARE(numberOf(map->mapItem(), "zoomLevel"), numberOf(map->mapItem(), "minimumZoomLevel"));
    // The item covers the frame.
    QCOMPARE(map->mapRoot()->position(), QPointF(200, 250));
    QCOMPARE(map->mapRoot()->size(), QSizeF(400, 300));
}

void TestMapJson::providerButtonCyclesFourTypes_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QList<int>>("types");
    // Each tap adds one and 3 is followed by 0. Start values outside the four types also land on
    // 0: 7 lies past the last one, and -1 is one step before the first.
    QTest::newRow("from 0, four taps") << 0 << QList<int>{1, 2, 3, 0};
    QTest::newRow("from 7, one tap") << 7 << QList<int>{0};
    QTest::newRow("from -1, one tap") << -1 << QList<int>{0};
}

void TestMapJson::providerButtonCyclesFourTypes()
{
    QFETCH(int, start);
    QFETCH(QList<int>, types);
    MapScene scene;
    auto map = insertMap(scene);
    map->mapRoot()->setProperty("mapType", start);
    const QPointF providerButton = map->controlButtonRect().center();
    for (int expected : types) {
        // The map is still locked here, so its buttons answer taps whether or not the map itself
        // takes touches.
        QVERIFY(map->tap(providerButton, map));
        QCOMPARE(map->mapRoot()->property("mapType").toInt(), expected);
    }
    // Taps on a button are no gesture: the mode keeps the -1 it has before any finger count is
    // decided.
    QCOMPARE(map->gestureMode(), -1);
}

void TestMapJson::roundTripThroughLessonPackage()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("map.klp"));
    {
        // This scene ends with the block, so nothing checked after loading can come from the map
        // that was saved.
        MapScene scene;
        auto map = insertMap(scene);
        // Gives the lock a state that a new map does not have; otherwise the last check would pass
        // even if the lock were saved.
        map->toggleInteractionLock();
        map->mapRoot()->setProperty("mapType", 2);
        map->mapRoot()->setProperty("zoomLevel", 9.0);
        // The centre is set on the map item but type and zoom on the root, so saving has to gather
        // its values from both.
        map->mapItem()->setProperty("center", QVariant::fromValue(QGeoCoordinate(48.2, 16.37)));
        scene.document.replacePages({scene.page}, 0);
        QString error;
        QVERIFY2(scene.document.save(path, QPixmap(), &error), qPrintable(error));
    }
    MapScene scene;
    // The document creates its shapes through the factory, and a map without a canvas makes no
    // root, so the canvas has to be set before the load.
    ShapeFactory::setCanvas(&scene.canvas);
    QString error;
    QVERIFY2(scene.document.load(path, &error), qPrintable(error));
    // The factory's canvas is static and would outlast this scene, so it is cleared as soon as the
    // load is done.
    ShapeFactory::setCanvas(nullptr);
    QCOMPARE(scene.document.pageCount(), 1);
    QCOMPARE(scene.document.pageAt(0)->shapes().size(), 1);
    auto map = std::dynamic_pointer_cast<Map>(scene.document.pageAt(0)->shapes().first());
    QVERIFY(map);
    QVERIFY(map->mapRoot());
    QCOMPARE(map->mapRoot()->property("provider").toString(), QStringLiteral("googlemaps"));
    QCOMPARE(map->mapRoot()->property("mapType").toInt(), 2);
    QCOMPARE(numberOf(map->mapRoot(), "zoomLevel"), 9.0);
    QCOMPARE(numberOf(map->mapItem(), "zoomLevel"), 9.0);
    const QGeoCoordinate centre = map->centerCoordinate();
    // One millionth of a degree of latitude is about 11 cm on the ground, which leaves room for
    // rounding in the map's projection but not for a wrong centre.
    QVERIFY(qAbs(centre.latitude() - 48.2) < 1e-6);
    QVERIFY(qAbs(centre.longitude() - 16.37) < 1e-6);
    QCOMPARE(map->center(), QPointF(400, 400));
    QCOMPARE(map->frameSize(), QSizeF(400, 300));
    // The lock is not saved: a loaded map starts locked.
    QVERIFY(map->isInteractionLocked());
}

void TestMapJson::missingZoomShowsMinimum()
{
    MapScene scene;
    Map map(&scene.canvas);
    // Neither zoomLevel nor mapType is given, so both must come from the defaults: 0 for each at
    // the root, and the minimum zoom at the map item.
    QJsonObject json{{QStringLiteral("type"), QStringLiteral("map")},
                     {QStringLiteral("x"), 300}, {QStringLiteral("y"), 200},
                     {QStringLiteral("width"), 400}, {QStringLiteral("height"), 300},
                     {QStringLiteral("provider"), QStringLiteral("googlemaps")}};
    map.load(json, nullptr);
    QVERIFY(map.mapRoot());
    QCOMPARE(numberOf(map.mapRoot(), "zoomLevel"), 0.0);
    // Without a provider (saved where no root could be made): a new map's.
    Map bare(&scene.canvas);
    bare.load(QJsonObject{{QStringLiteral("type"), QStringLiteral("map")}}, nullptr);
    QCOMPARE(bare.mapRoot()->property("provider").toString(), QStringLiteral("googlemaps"));
    QCOMPARE(map.mapRoot()->property("mapType").toInt(), 0);
    QCOMPARE(numberOf(map.mapItem(), "zoomLevel"), numberOf(map.mapItem(), "minimumZoomLevel"));
}

void TestMapJson::legacyRecord_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<bool>("hasCentre");
    // The location is latitude first, then longitude; the zoom and the location are separated by a
    // semicolon.
    QTest::newRow("zoom and location") << "Zoom=9;Location=(51.5,-0.12)" << 9.0 << true;
    // Spaces around a part are dropped, and the empty part after the last semicolon does no harm.
    QTest::newRow("spaces around the parts") << " Zoom=9 ; Location=(51.5,-0.12) ;" << 9.0 << true;
    // A bad location costs only the location: the zoom of 9 is still taken.
    QTest::newRow("location of three parts is ignored") << "Zoom=9;Location=(51.5,-0.12,3)" << 9.0 << false;
    // The reverse case: a zoom that cannot be read becomes 0, and the location after it is still
    // used.
    QTest::newRow("zoom not a number reads 0") << "Zoom=far;Location=(51.5,-0.12)" << 0.0 << true;
}

void TestMapJson::legacyRecord()
{
    QFETCH(QString, content);
    QFETCH(double, zoom);
    QFETCH(bool, hasCentre);
    MapScene scene;
    Map map(&scene.canvas);
    map.setCenter(QPointF(300, 300));
    // Deliberately not the size expected below: loading a legacy record must replace 120 x 90 with
    // 800 x 450.
    map.setSize(QSizeF(120, 90));
    LegacyContentItem item;
    item.content = content;
    map.loadLegacy(item);
    QVERIFY(map.mapRoot());
    QCOMPARE(map.frameSize(), QSizeF(800, 450));
    QCOMPARE(map.mapRoot()->property("provider").toString(), QStringLiteral("googlemaps"));
    QCOMPARE(numberOf(map.mapRoot(), "zoomLevel"), zoom);
    const QGeoCoordinate centre = map.centerCoordinate();
    if (hasCentre) {
        QVERIFY(qAbs(centre.latitude() - 51.5) < 1e-6);
        QVERIFY(qAbs(centre.longitude() + 0.12) < 1e-6);
    } else {
        // With the location ignored the map keeps its own start centre, which may be anywhere or
        // not valid at all. Validity is asked first because an invalid coordinate has a NaN
        // latitude, and the comparison with NaN would be false.
        QVERIFY(!centre.isValid() || qAbs(centre.latitude() - 51.5) > 1);
    }
}

void TestMapJson::providerWithoutPluginIsShownByTheSetting()
{
    MapScene scene;
    auto map = insertMap(scene);
    // The plug-in that draws is kept apart from the provider: pluginName names the substitute,
    // while the root's provider stays what the map was made with.
    QCOMPARE(map->mapRoot()->property("pluginName").toString(), QStringLiteral("itemsoverlay"));
    auto *plugin = map->mapRoot()->property("mapPlugin").value<QObject *>();
    QVERIFY(plugin);
    QCOMPARE(plugin->objectName(), QStringLiteral("mapPlugin"));
    QCOMPARE(plugin->property("name").toString(), QStringLiteral("itemsoverlay"));
    QJsonObject json;
    map->save(json, nullptr);
    // Saving the substitute here would lose the map's own provider for good, even where its
    // plug-in is installed.
    QCOMPARE(json.value(QStringLiteral("provider")).toString(), QStringLiteral("googlemaps"));
    // An installed provider shows through its own plug-in.
    QCOMPARE(Map::shownProvider(QStringLiteral("osm")), QStringLiteral("osm"));
    QCOMPARE(Map::shownProvider(QStringLiteral("googlemaps")), QStringLiteral("itemsoverlay"));
}

void TestMapJson::withoutCanvasOnlyFrameKeys()
{
    // A null canvas means that no QML root can be made, so only what the shape itself holds can be
    // saved.
    Map map(nullptr);
    map.setCenter(QPointF(10, 20));
    map.setSize(QSizeF(30, 40));
    QJsonObject json;
    map.save(json, nullptr);
    QCOMPARE(json.value(QStringLiteral("type")).toString(), QStringLiteral("map"));
    QCOMPARE(json.value(QStringLiteral("x")).toDouble(), 10.0);
    // The keys must be left out and not written as zeros, since latitude 0 and longitude 0 are a
    // real place.
    for (const char *key : {"provider", "mapType", "zoomLevel", "latitude", "longitude"})
        QVERIFY2(!json.contains(QLatin1String(key)), key);
    QVERIFY(!map.centerCoordinate().isValid());
    QVERIFY(!map.toCoordinate(QPointF(10, 10)).isValid());
    // Nonzero start values show that a failed call leaves its output alone: had it written a 0
    // latitude, the comparison with 1 would fail.
    double latitude = 1;
    double longitude = 2;
    QVERIFY(!map.coordinateAt(QPointF(10, 10), latitude, longitude));
    QCOMPARE(latitude, 1.0);
    // Loading map keys without a canvas is allowed and must not make a root either.
    map.load(QJsonObject{{QStringLiteral("provider"), QStringLiteral("osm")}, {QStringLiteral("zoomLevel"), 4}}, nullptr);
    QVERIFY(!map.mapRoot());
}

void TestMapJson::copyTakesRootValuesWithoutMakingARoot()
{
    MapScene scene;
    auto map = insertMap(scene);
    map->toggleInteractionLock();
    map->mapRoot()->setProperty("mapType", 1);
    map->mapRoot()->setProperty("zoomLevel", 6.0);
    map->mapItem()->setProperty("center", QVariant::fromValue(QGeoCoordinate(40.0, -3.7)));
    auto copy = std::dynamic_pointer_cast<Map>(map->clone(true));
    QVERIFY(copy);
    // A clone carries the lock state over, unlike a save followed by a load, which gives a locked
    // map.
    QVERIFY(!copy->isInteractionLocked());
    // A copy that is only saved (a background save's snapshot) writes the
    // source's values without a QML map of its own.
    QVERIFY(!copy->mapRoot());
    // mapRoot() only reports the root while quickItem() makes it on demand. This save must
    // therefore come before the first quickItem() call, or it would read the values from a live
    // root and prove nothing about the clone.
    QJsonObject json;
    copy->save(json, nullptr);
    QCOMPARE(json.value(QStringLiteral("mapType")).toInt(), 1);
    QCOMPARE(json.value(QStringLiteral("zoomLevel")).toDouble(), 6.0);
    QVERIFY(qAbs(json.value(QStringLiteral("latitude")).toDouble() - 40.0) < 1e-6);
    // Shown, it makes its root with them.
    QVERIFY(copy->quickItem());
    QCOMPARE(copy->mapRoot()->property("mapType").toInt(), 1);
    QCOMPARE(numberOf(copy->mapItem(), "zoomLevel"), 6.0);
    QVERIFY(qAbs(copy->centerCoordinate().longitude() + 3.7) < 1e-6);
}

void TestMapJson::serviceKeysThatAreSetReachThePlugin()
{
    MapServiceKeys::forget();
    QVERIFY(MapServiceKeys::setValue(MapServiceKeys::Key::GoogleApiKey, QStringLiteral("g-key-for-tests")));
    QVERIFY(MapServiceKeys::setValue(MapServiceKeys::Key::HereToken, QStringLiteral("here-token-for-tests")));
    // The second parameter has an empty value on purpose: it must be treated as not set and be
    // missing from what the plug-in gets.
    setMapPluginParameters({{QStringLiteral("osm.useragent"), QStringLiteral("KelpaLumo")},
                            {QStringLiteral("osm.geocoding.host"), QString()}});
    MapScene scene;
    auto map = insertMap(scene);
    const QVariantMap parameters = map->mapRoot()->property("pluginParameters").toMap();
    QCOMPARE(parameters.value(QStringLiteral("googlemaps.apikey")).toString(), QStringLiteral("g-key-for-tests"));
    // One stored key fills two plug-in parameters, so a change to this mapping has to keep both.
    QCOMPARE(parameters.value(QStringLiteral("googlemaps.geocode.apikey")).toString(), QStringLiteral("g-key-for-tests"));
    QCOMPARE(parameters.value(QStringLiteral("here.token")).toString(), QStringLiteral("here-token-for-tests"));
    QCOMPARE(parameters.value(QStringLiteral("osm.useragent")).toString(), QStringLiteral("KelpaLumo"));
    // Keys and parameters that are not set are not handed over at all.
    QVERIFY(!parameters.contains(QStringLiteral("here.app_id")));
    QVERIFY(!parameters.contains(QStringLiteral("mapbox.access_token")));
    QVERIFY(!parameters.contains(QStringLiteral("osm.geocoding.host")));
    // The keys live in the credential store, not in the settings file.
    auto *store = static_cast<MemoryCredentialBackend *>(CredentialStore::instance().backend());
    // The cast above holds only because initTestCase installed the memory backend. The entry is
    // looked up through storeName(), so the test does not fix the name under which the key is
    // stored.
    QCOMPARE(store->entries().value(MapServiceKeys::storeName(MapServiceKeys::Key::GoogleApiKey)),
             QStringLiteral("g-key-for-tests"));
    // Parameters and keys outlive this scene, so they are emptied for the test that runs next.
    setMapPluginParameters({});
    MapServiceKeys::setValue(MapServiceKeys::Key::GoogleApiKey, QString());
    MapServiceKeys::setValue(MapServiceKeys::Key::HereToken, QString());
}

void TestMapJson::contextButtonsActOnTheMap()
{
    MapScene scene;
    auto map = insertMap(scene);
    const QList<CommandBarButton *> buttons = map->contextButtons();
    QStringList names;
    for (CommandBarButton *button : buttons)
        names << button->name();
    // The order counts as well as the names: the indexes 0 and 1 used below are the provider
    // button and the lock.
    QCOMPARE(names, (QStringList{"ctMapProvider", "btnLocked", "ctMagnifyingGlass", "ctCaptureImage", "ctFullscreen"}));
    // The lock shows open while the map takes the touches.
    QVERIFY(!buttons.at(1)->isActive());
    // The signal is emitted in place of a real click, and its effect on the map must be there when
    // the emit returns.
    emit buttons.at(1)->clicked();
    QVERIFY(!map->isInteractionLocked());
    QVERIFY(buttons.at(1)->isActive());
    // Takes the same single step as a tap on the map's own provider button, from 0 to 1.
    emit buttons.at(0)->clicked();
    QCOMPARE(map->mapRoot()->property("mapType").toInt(), 1);
    // The caller owns the buttons; they are deleted while the map they act on still exists.
    qDeleteAll(buttons);
}

QTEST_MAIN(TestMapJson)
#include "TestMapJson.moc"
