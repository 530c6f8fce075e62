// A canvas without services (a test's, an importer's): its holds, text holds
// and crops open nothing and break nothing.

#include "PointerFixture.h"

#include "canvas/CanvasServices.h"
#include "canvas/GestureRecognizer.h"
#include "shapes/media/Image.h"

#include <QApplication>
#include <QPixmap>
#include <QTextEdit>

#include <memory>

namespace {

void holdAt(PointerFixture &f, QPointF at)
{
    f.press(1, at);
    const qint64 end = f.clock.now() + 700;
    while (f.clock.now() < end) {
        f.clock.set(qMin(end, f.clock.now() + 10));
        f.canvas.gestureRecognizer()->holdTimerTick();
    }
    f.release(1, at);
    f.clock.advance(1000);
}

int topLevelWidgets()
{
    int shown = 0;
    for (QWidget *widget : QApplication::topLevelWidgets())
        shown += widget->isVisible() ? 1 : 0;
    return shown;
}

} // namespace

class TestCanvasServices : public QObject
{
    Q_OBJECT

private slots:
    void withoutServicesNothingOpens();
};

void TestCanvasServices::withoutServicesNothingOpens()
{
    PointerFixture f;
    QCOMPARE(&f.canvas.services(), &CanvasServices::none());
    f.canvas.show();
    auto shape = f.box(QRectF(100, 100, 120, 90));
    QPixmap pixmap(60, 40);
    pixmap.fill(Qt::green);
    auto picture = std::make_shared<Image>(pixmap, &f.canvas);
    picture->setCenter(QPointF(500, 400));
    f.page->addShape(picture);
    const int shownBefore = topLevelWidgets();

    // A hold on empty canvas and on a shape without a menu of its own.
    holdAt(f, QPointF(800, 700));
    QVERIFY(!f.canvas.openMenu());
    holdAt(f, QPointF(160, 140));
    QVERIFY(!f.canvas.openMenu());
    QVERIFY(!f.canvas.createCanvasMenu());
    QVERIFY(!f.canvas.createShapeMenu(shape, QPoint(160, 140)));

    // A text hold.
    QTextEdit editor(&f.canvas);
    QVERIFY(!f.canvas.createTextMenu(&editor));
    f.canvas.showTextMenu(&editor, QPoint(5, 5));
    QVERIFY(!f.canvas.openMenu());

    // A crop, the style popup and the lock screen.
    f.canvas.startCrop(picture);
    QVERIFY(!f.canvas.cropPopup());
    QVERIFY(!f.canvas.createStylePopup());
    QVERIFY(QMetaObject::invokeMethod(&f.canvas, "lockScreen"));
    f.canvas.logUnloadedVideos();

    QCOMPARE(topLevelWidgets(), shownBefore);
    // Both shapes are still on the page (a hold may bring one to the front).
    QCOMPARE(f.page->shapes().size(), 2);
    QVERIFY(f.page->findShape(shape.get()) && f.page->findShape(picture.get()));
}

QTEST_MAIN(TestCanvasServices)
#include "TestCanvasServices.moc"
