// Pictures of a map: grabImage cuts the map's area out of the canvas picture
// upright whatever the map's angle, and exported pages show the fixed map
// thumbnail in the frame. Runs with the software scene graph and, as
// test_map_picture_gl, with OpenGL (Mesa) under Xvfb. The map content is the
// stand-in component with a red patch at its top-left corner.
#include "shapes/structured/Map.h"

#include "tests/HangLimit.h"
#include "tests/TestFolders.h"
#include "tests/shapes/structured/MapScene.h"
#include "tests/shapes/structured/StandInMapItem.h"

#include <QPainter>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>
#include <QTransform>

class TestMapPicture : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void grabImageIsUprightAndFrameSized_data();
    void grabImageIsUprightAndFrameSized();
    void exportShowsTheMapThumbnail();
};

namespace {

bool near(QColor a, QColor b, int tolerance = 40)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

void TestMapPicture::initTestCase()
{
    qmlRegisterType<StandInMapItem>("KlTest", 1, 0, "StandInMap");
    Map::setViewerUrl(QUrl::fromLocalFile(TestFolders::source(QStringLiteral("fixtures/StandInMapViewer.qml"))));
}

void TestMapPicture::grabImageIsUprightAndFrameSized_data()
{
    QTest::addColumn<double>("angle");
    QTest::newRow("upright") << 0.0;
    QTest::newRow("turned 30 degrees") << 30.0;
}

void TestMapPicture::grabImageIsUprightAndFrameSized()
{
    QFETCH(double, angle);
    MapScene scene;
    scene.quick.show();
    QVERIFY(QTest::qWaitForWindowExposed(&scene.quick, HangLimit::kMs));
    auto map = std::make_shared<Map>(&scene.canvas);
    map->setCenter(QPointF(400, 400));
    map->setSize(QSizeF(400, 300));
    scene.page->addShape(map);
    QQuickItem *root = map->quickItem();
    QVERIFY(root);
    root->setProperty("color", QColor(Qt::white));
    QQmlComponent patch(scene.canvas.rootContext()->engine());
    patch.setData("import QtQuick 2.0\nRectangle { color: \"red\"; width: 100; height: 60 }", QUrl());
    auto *red = qobject_cast<QQuickItem *>(patch.create());
    QVERIFY(red);
    red->setParentItem(root);
    map->setAngle(angle);
    QCOMPARE(root->rotation(), angle);

    const QImage canvasPicture = scene.canvas.grabImage();
    const QImage picture = map->grabImage();
    QCOMPARE(picture.size(), QSize(400, 300));
    QCOMPARE(map->toPixmap().size(), QSize(400, 300));
    // Points of the map (frame coordinates, upright): inside the red patch,
    // and well outside it.
    const QTransform toCanvas = QTransform().translate(400, 400).rotate(angle).translate(-200, -150);
    for (const QPoint local : {QPoint(30, 25), QPoint(300, 200), QPoint(200, 40)}) {
        const QColor expected = local.x() < 100 && local.y() < 60 ? QColor(Qt::red) : QColor(Qt::white);
        QVERIFY2(near(picture.pixelColor(local), expected), qPrintable(QStringLiteral("at %1, %2").arg(local.x()).arg(local.y())));
        const QPoint onCanvas = toCanvas.map(QPointF(local)).toPoint();
        QVERIFY(near(picture.pixelColor(local), canvasPicture.pixelColor(onCanvas)));
    }
    delete red;
}

void TestMapPicture::exportShowsTheMapThumbnail()
{
    MapScene scene;
    auto map = std::make_shared<Map>(&scene.canvas);
    map->setCenter(QPointF(400, 400));
    map->setSize(QSizeF(400, 300));
    scene.page->addShape(map);
    QVERIFY(map->quickItem());

    QImage page(1000, 800, QImage::Format_ARGB32);
    page.fill(Qt::transparent);
    {
        QPainter painter(&page);
        map->paint(&painter);
    }
    // On the screen the QML item shows the map: nothing painted.
    QCOMPARE(page.pixelColor(400, 400).alpha(), 0);
    {
        QPainter painter(&page);
        map->paintForExport(&painter);
    }
    const QImage thumbnail = QImage(QStringLiteral(":/icons/icons/map_thumbnail.png"))
                                 .scaled(400, 300, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QVERIFY(!thumbnail.isNull());
    for (const QPoint local : {QPoint(200, 150), QPoint(40, 40), QPoint(350, 260)})
        QVERIFY(near(page.pixelColor(local + QPoint(200, 250)), thumbnail.pixelColor(local), 60));
    // Nothing outside the frame.
    QCOMPARE(page.pixelColor(150, 150).alpha(), 0);
}

QTEST_MAIN(TestMapPicture)
#include "TestMapPicture.moc"
