/*
 * Checks how a picture shape is mirrored by an item in a QML scene and how it renders its own
 * texture. Most tests build a Scene, make a shape whose parent is its canvas, and ask for
 * quickItem(); later changes to the shape are then read back from that same item. Shapes built
 * with a null parent cover the case without a scene, where only the texture path works. The last
 * test goes through a page instead, attaching and detaching the shape with setPage.
 */
#include "canvas/Canvas.h"
#include "document/Page.h"
#include "shapes/media/Image.h"

#include <QQuickItem>
#include <QQuickWidget>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

class TestShapeQuick : public QObject
{
    Q_OBJECT

private slots:
    void itemCreatedWithGeometry();
    void noItemWithoutCanvas();
    void imageIdReloads();
    void pinnedItemKeepsItsZ();
    void textureFlipsAndUpdateFlag();
    void attachAndDetach();
};

namespace {
// Members are destroyed in reverse order, so the canvas outlives the widget whose address it was
// given.
struct Scene
{
    Canvas canvas;
    QQuickWidget quick{QUrl(QStringLiteral("qrc:/Root.qml"))};
    Scene() { canvas.setQuickWidget(&quick); }
};
} // namespace

void TestShapeQuick::itemCreatedWithGeometry()
{
    Scene scene;
    QVERIFY(scene.quick.rootObject());
    QVERIFY(scene.canvas.fullScreenBackground());
    auto shape = std::make_shared<Image>(QPixmap(50, 40), &scene.canvas);
    shape->setCenter(QPointF(100, 100));
    shape->setAngle(30);
    QQuickItem *item = shape->quickItem();
    QVERIFY(item);
    QCOMPARE(shape->quickItem(), item);
    QVERIFY(shape->isTextured());
    // The item's position is its unrotated top left corner: the centre (100, 100) less half of 50
    // x 40 gives (75, 80), whatever the angle.
    QCOMPARE(item->position(), QPointF(75, 80));
    QCOMPARE(item->size(), QSizeF(50, 40));
    QCOMPARE(item->rotation(), 30.0);
    QCOMPARE(item->property("imageId").toString(), QString::number(shape->shapeNumber()));
    QCOMPARE(item->property("source").toUrl(),
             QUrl(QStringLiteral("image://PixmapProvider/%1").arg(shape->shapeNumber())));

    shape->moveBy(10, 5);
    QCOMPARE(item->position(), QPointF(85, 85));
    // Alpha runs to 255, so 51 / 255 gives the opacity 0.2.
    shape->setAlpha(51);
    QCOMPARE(item->opacity(), 0.2);
    QCOMPARE(shape->opacity(), 0.2);
}

void TestShapeQuick::noItemWithoutCanvas()
{
    auto shape = std::make_shared<Image>(QPixmap(10, 10), static_cast<QObject *>(nullptr));
    QCOMPARE(shape->quickItem(), nullptr);
    QVERIFY(!shape->isTextured());
    shape->update(true);
    QVERIFY(!shape->isTextured());
    QCOMPARE(shape->opacity(), 1.0);
}

void TestShapeQuick::imageIdReloads()
{
    Scene scene;
    auto shape = std::make_shared<Image>(QPixmap(50, 40), &scene.canvas);
    QQuickItem *item = shape->quickItem();
    QVERIFY(item);
    // The signal is named by string because QQuickItem itself declares no sourceChanged. The spy
    // starts after the item exists, so writes made while creating it are not counted.
    QSignalSpy sourceChanged(item, SIGNAL(sourceChanged(QUrl)));
    shape->texture();
    QVERIFY(shape->isTextureValid());

    shape->update(true);
    QVERIFY(!shape->isTextureValid());
    // Two writes ("0", then the number) make QML load the picture again.
    QCOMPARE(sourceChanged.count(), 2);
    QCOMPARE(item->property("imageId").toString(), QString::number(shape->shapeNumber()));

    shape->texture();
    // With false the texture stays valid and the source is not written, so the count remains 2.
    shape->update(false);
    QVERIFY(shape->isTextureValid());
    QCOMPARE(sourceChanged.count(), 2);
}

void TestShapeQuick::pinnedItemKeepsItsZ()
{
    Scene scene;
    auto shape = std::make_shared<Image>(QPixmap(50, 40), &scene.canvas);
    QQuickItem *item = shape->quickItem();
    shape->setPinned(true);
    QCOMPARE(item->z(), -1000.0);
    // A positive z on a pinned item is pulled back to -1000 by the next updateQuickItem.
    item->setZ(5);
    shape->updateQuickItem(false);
    QCOMPARE(item->z(), -1000.0);
    // Pinned items stacked by the canvas below zero keep their value.
    item->setZ(-999.97);
    shape->updateQuickItem(true);
    QCOMPARE(item->z(), -999.97);
}

void TestShapeQuick::textureFlipsAndUpdateFlag()
{
    QPixmap picture(20, 10);
    picture.fill(Qt::white);
    {
        QPainter p(&picture);
        p.fillRect(0, 0, 5, 10, Qt::red);
    }
    Image shape(picture, static_cast<QObject *>(nullptr));
    // Half of 20 x 10 as the centre puts the picture's top left corner at the origin.
    shape.setCenter(QPointF(10, 5));
    const QImage plain = shape.texture().toImage();
    QCOMPARE(QColor(plain.pixel(1, 5)), QColor(Qt::red));

    Image flipped(picture, static_cast<QObject *>(nullptr));
    flipped.setCenter(QPointF(10, 5));
    flipped.flipHorizontally();
    const QImage mirrored = flipped.texture().toImage();
    // The red strip covers x 0 to 4 of 20; mirrored it covers 15 to 19, so pixel 18 turns red and
    // pixel 1 white.
    QCOMPARE(QColor(mirrored.pixel(18, 5)), QColor(Qt::red));
    QCOMPARE(QColor(mirrored.pixel(1, 5)), QColor(Qt::white));

    Image twice(picture, static_cast<QObject *>(nullptr));
    twice.setCenter(QPointF(10, 5));
    twice.flipHorizontally();
    twice.flipHorizontally();
    QCOMPARE(twice.texture().toImage(), plain);
}

void TestShapeQuick::attachAndDetach()
{
    Scene scene;
    auto page = std::make_shared<Page>();
    auto shape = std::make_shared<Image>(QPixmap(50, 40), &scene.canvas);
    page->addShape(shape);
    scene.canvas.setPage(page);
    QVERIFY(shape->isInScene());
    QCOMPARE(shape->sceneRootItem(), scene.quick.rootObject());
    scene.canvas.setPage(nullptr);
    QVERIFY(!shape->isInScene());
}

QTEST_MAIN(TestShapeQuick)
#include "TestShapeQuick.moc"
