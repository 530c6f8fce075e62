#include "app/Clock.h"
#include "canvas/BackgroundPaint.h"
#include "canvas/Canvas.h"
#include "canvas/InteractionOverlay.h"
#include "canvas/QuickWidget.h"
#include "canvas/RestingLayerTile.h"
#include "canvas/RestingLayers.h"
#include "document/Document.h"
#include "document/Container.h"
#include "document/Page.h"
#include "canvas/CropTool.h"
#include "canvas/Eraser.h"
#include "shapes/ink/AutoShape.h"
#include "shapes/ink/Line.h"
#include "shapes/ink/Scribble.h"
#include "tests/canvas/ProbeShape.h"

#include <QMouseEvent>
#include <QPainter>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>
#include <memory>

class TestCanvasRendering : public QObject
{
    Q_OBJECT

private slots:
    // runs first: the overlays of the process count from -1
    void overlayIdsCountDown();

    // buffer path (no QML host)
    void buffersGrowWithMargin();
    void renderShapesWithAreaPaintsOnlyShapesItMeets();
    void selectionFrameIsPaintedOverHeldShape();
    void widgetPaintsInkAndColourPicker_data();
    void widgetPaintsInkAndColourPicker();

    // QML path
    void backgroundPictureCoversCanvas_data();
    void backgroundPictureCoversCanvas();
    void clearBufferDelayedWaitsForAFrame();
    void selectionMadeBeforeADelayedClearKeepsItsFrame();
    void overlayFirstTextureIsTransparent();
    void refreshImageIdWritesZeroThenId();
    void clearedOverlayShowsOnlySyncSourceDecorations();
    void overlayItemCoversOnlyItsPaint();
    void partialOverlayRepaintsMatchAWholeRepaint();
    void dragStepRepaintsTheOverlayOnce();
    void lassoComingAfterAnInvalidationRepaintsWhole();
    void grabPixmapOfTransparentPageIsOverWhite();
    void removeSceneItemsKeepsNamedItems();
    void changedRestingShapeRepaintsOnlyItsArea();
    void finishedStrokesPaintOverTheirTiles_data();
    void finishedStrokesPaintOverTheirTiles();
    void strokeLeavesTheTilesItMissesAlone();
    void releasedStrokeKeepsItsInkUntilItsTilesShowIt();
    void pressBeforeTheFrameKeepsItsOwnInk();
    void liveLayersTakeMemoryOnlyWhereTheyPaint();
    void layersFollowEveryChangeOfThePage_data();
    void layersFollowEveryChangeOfThePage();
    void tileChangedWhileAStrokeIsPaintedOnAWorkerRepaintsIt();
    void undoWhileAStrokeIsPaintedOnAWorker();
    void heldShapeRepaintsItsLayerOnlyWhenLifted();
    void heldAndFadingShapesShowBetweenRestingShapes();
    void itemsKeepTheirOrderAsShapesComeAndGo();
    void pageShownBeforeNeedsNoRepaint();
    void hiddenPagesStayWithinBudget();
    void preparedPageNeedsNoRepaint();
    void zoomedViewShowsThePagePart();
    void groupMadeWhileHeldShowsItsChildren();
    void styleEditOfRestingStrokesShowsInTheirTiles_data();
    void styleEditOfRestingStrokesShowsInTheirTiles();
    void repaintInBandsGivesTheSamePixels();
};

namespace {

// A canvas with a QML scene, a document and a page, shown at 1000 x 800.
struct Scene
{
    Document document;
    QuickWidget quick{QUrl(QStringLiteral("qrc:/Root.qml"))};
    Canvas canvas;
    PagePtr page = std::make_shared<Page>();

    Scene()
    {
        quick.setResizeMode(QQuickWidget::SizeRootObjectToView);
        quick.resize(1000, 800);
        quick.show();
        canvas.setDocument(&document);
        canvas.setQuickWidget(&quick);
        canvas.resize(1000, 800);
        canvas.show();
        canvas.setPage(page);
    }

    std::shared_ptr<ProbeShape> add(QColor colour, QRectF frame, PagePtr onPage = nullptr)
    {
        auto shape = std::make_shared<ProbeShape>(colour, frame, &canvas);
        (onPage ? onPage : page)->addShape(shape);
        return shape;
    }

    QImage frame()
    {
        canvas.syncRestingLayers();
        return quick.grabFramebuffer();
    }
};

// Draws a solid stroke with the mouse along a short zigzag from `from`,
// each of its 12 steps moved on by `drift`.
void sendMouse(Canvas &canvas, QEvent::Type type, QPointF pos)
{
    QMouseEvent e(type, pos, pos, canvas.mapToGlobal(pos.toPoint()), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    canvas.deliverEvent(&e);
}

void drawStroke(Canvas &canvas, QPointF from, QPointF drift = QPointF())
{
    const auto send = [&canvas](QEvent::Type type, QPointF pos) { sendMouse(canvas, type, pos); };
    send(QEvent::MouseButtonPress, from);
    QPointF p = from;
    for (int i = 1; i <= 12; ++i) {
        p += QPointF(9, i % 2 ? 7 : -5) + drift;
        send(QEvent::MouseMove, p);
    }
    send(QEvent::MouseButtonRelease, p);
}

// The tiles' pictures, in tile order.
QList<QImage> tilePictures(RestingLayers *layers)
{
    QList<QImage> pictures;
    for (RestingLayerTile *tile : layers->tiles())
        pictures << tile->image().copy();
    return pictures;
}

// Whether the tiles show what painting the whole layer again shows.
bool tilesAreUpToDate(RestingLayers *layers)
{
    const QList<QImage> shown = tilePictures(layers);
    layers->invalidate(QRect(-10000, -10000, 20000, 20000));
    layers->paintDirty();
    return !shown.isEmpty() && shown == tilePictures(layers);
}

QColor pixel(const QImage &image, int x, int y)
{
    return image.pixelColor(x, y);
}

} // namespace

void TestCanvasRendering::overlayIdsCountDown()
{
    Scene first;
    Scene second;
    QVERIFY(first.canvas.overlay());
    QCOMPARE(first.canvas.overlay()->id(), -1);
    QCOMPARE(second.canvas.overlay()->id(), -2);
    QCOMPARE(first.canvas.overlay()->item()->property("imageId").toString(), QStringLiteral("-1"));
}

void TestCanvasRendering::buffersGrowWithMargin()
{
    Canvas canvas;
    canvas.show();
    canvas.resize(1000, 700);
    QCOMPARE(canvas.shapeBuffer().size(), QSize(1128, 828));
    QCOMPARE(canvas.interactionImage().size(), QSize(1128, 828));
    const uchar *before = canvas.shapeBuffer().constBits();

    // when it grows within the margin, nothing is reallocated
    canvas.resize(1050, 700);
    QCOMPARE(canvas.shapeBuffer().constBits(), before);
    QCOMPARE(canvas.shapeBuffer().size(), QSize(1128, 828));

    // past it, the buffer grows again by the margin
    canvas.resize(1200, 700);
    QCOMPARE(canvas.shapeBuffer().size(), QSize(1328, 828));
    QCOMPARE(canvas.interactionImage().size(), QSize(1328, 828));

    // and never shrinks
    canvas.resize(300, 300);
    QCOMPARE(canvas.shapeBuffer().size(), QSize(1328, 828));
}

void TestCanvasRendering::renderShapesWithAreaPaintsOnlyShapesItMeets()
{
    Canvas canvas;
    canvas.show();
    canvas.resize(1000, 700);
    auto page = std::make_shared<Page>();
    auto left = std::make_shared<ProbeShape>(Qt::red, QRectF(50, 50, 100, 100), &canvas);
    auto right = std::make_shared<ProbeShape>(Qt::blue, QRectF(700, 400, 100, 100), &canvas);
    page->addShape(left);
    page->addShape(right);
    canvas.setPage(page);
    QCOMPARE(canvas.shapeBuffer().pixelColor(100, 100), QColor(Qt::red));
    left->paints = right->paints = 0;

    const QRect area(0, 0, 300, 300);
    canvas.renderShapes(&area, false);
    QCOMPARE(left->paints, 1);
    QCOMPARE(right->paints, 0);
    QCOMPARE(canvas.shapeBuffer().pixelColor(750, 450), QColor(Qt::blue));

    // a held shape is left out of the buffer: the live layer paints it
    canvas.setHeldShapes({left});
    canvas.renderShapes(nullptr, false);
    QCOMPARE(left->paints, 1);
    QCOMPARE(right->paints, 1);
    QCOMPARE(canvas.shapeBuffer().pixelColor(100, 100).alpha(), 0);
}

void TestCanvasRendering::selectionFrameIsPaintedOverHeldShape()
{
    QStringList log;
    Canvas canvas;
    canvas.setDesktopMode(true);
    canvas.show();
    canvas.resize(600, 400);
    auto page = std::make_shared<Page>();
    auto shape = std::make_shared<ProbeShape>(Qt::green, QRectF(100, 100, 200, 100), &canvas, &log);
    page->addShape(shape);
    canvas.setPage(page);
    canvas.selectShape(shape, false);
    canvas.setHeldShapes({shape});
    canvas.updateShape(shape);
    QCOMPARE(canvas.pendingRepaint().size(), 1);

    log.clear();
    QImage image(canvas.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    canvas.paintInteractionLayer(&painter, canvas.rect());
    painter.end();
    QCOMPARE(log, QStringList({QStringLiteral("paint"), QStringLiteral("selection")}));
    QVERIFY(canvas.pendingRepaint().isEmpty());
    QCOMPARE(image.pixelColor(200, 150), QColor(Qt::green));
}

void TestCanvasRendering::widgetPaintsInkAndColourPicker_data()
{
    QTest::addColumn<ToolMode>("toolMode");
    QTest::addColumn<QString>("tool");
    QTest::addColumn<bool>("widgetPaints");
    // Everything a contact draws is painted by the widget in the event
    // handler; only the crop rectangle waits for the scene.
    QTest::newRow("solid ink") << ToolMode::Draw << "stroke 0" << true;
    QTest::newRow("calligraphic ink") << ToolMode::Draw << "stroke 1" << true;
    QTest::newRow("marker") << ToolMode::Draw << "stroke 2" << true;
    QTest::newRow("pencil") << ToolMode::Draw << "stroke 3" << true;
    QTest::newRow("polyline") << ToolMode::Draw << "stroke 4" << true;
    QTest::newRow("line") << ToolMode::Draw << "line" << true;
    QTest::newRow("auto-shape") << ToolMode::Draw << "auto-shape" << true;
    QTest::newRow("eraser") << ToolMode::Erase << "eraser" << true;
    QTest::newRow("crop rectangle: through the scene") << ToolMode::Crop << "crop" << false;
    QTest::newRow("colour picker") << ToolMode::PickColor << "" << true;
    QTest::newRow("selecting") << ToolMode::Select << "" << false;
    QTest::newRow("draw mode, no contact") << ToolMode::Draw << "" << false;
}

void TestCanvasRendering::widgetPaintsInkAndColourPicker()
{
    QFETCH(ToolMode, toolMode);
    QFETCH(QString, tool);
    QFETCH(bool, widgetPaints);
    Scene scene;
    scene.canvas.setToolMode(toolMode);
    std::shared_ptr<Tool> made;
    if (tool.startsWith(QLatin1String("stroke"))) {
        auto stroke = std::make_shared<Scribble>(&scene.canvas);
        stroke->setLineStyle(tool.section(QLatin1Char(' '), 1).toInt());
        made = stroke;
    } else if (tool == QLatin1String("line")) {
        made = std::make_shared<Line>(false, &scene.canvas);
    } else if (tool == QLatin1String("auto-shape")) {
        made = std::make_shared<AutoShape>(0, &scene.canvas);
    } else if (tool == QLatin1String("eraser")) {
        made = std::make_shared<Eraser>(&scene.canvas);
    } else if (tool == QLatin1String("crop")) {
        auto target = scene.add(Qt::red, QRectF(100, 100, 200, 200));
        scene.canvas.setCropTarget(target);
        made = std::make_shared<CropTool>(target, &scene.canvas);
    }
    if (made)
        scene.canvas.toolsByContact().insert(3, made);
    QCOMPARE(scene.canvas.needsWidgetPaint(), widgetPaints);
    scene.canvas.toolsByContact().clear();
}

void TestCanvasRendering::backgroundPictureCoversCanvas_data()
{
    QTest::addColumn<bool>("aligned");
    QTest::addColumn<QPointF>("position");
    QTest::newRow("centred") << false << QPointF(-300, 0);
    QTest::newRow("aligned") << true << QPointF(0, 0);
}

void TestCanvasRendering::backgroundPictureCoversCanvas()
{
    QFETCH(bool, aligned);
    QFETCH(QPointF, position);
    Scene scene;
    scene.page->setBackgroundAligned(aligned);
    scene.page->setBackgroundImage(QPixmap(100, 50));
    scene.canvas.createBackgroundItem();
    QQuickItem *item = scene.canvas.backgroundItem();
    QVERIFY(item);
    QCOMPARE(item->size(), QSizeF(1600, 800));
    QCOMPARE(item->position(), position);
    QCOMPARE(item->z(), -1001.0);

    // a taller canvas: the picture still covers it
    scene.canvas.resize(1000, 1000);
    QCOMPARE(item->size(), QSizeF(2000, 1000));
}

void TestCanvasRendering::clearBufferDelayedWaitsForAFrame()
{
    Scene scene;
    scene.quick.grabFramebuffer();
    QSignalSpy clears(&scene.canvas, &Canvas::requestClearBuffer);
    const int frames = scene.canvas.renderedFrames();
    QVERIFY(frames > 0);

    scene.canvas.clearBufferDelayed();
    QCOMPARE(scene.canvas.clearAfterFrame(), frames + 1);
    // the end of a frame that began before the call clears nothing
    QMetaObject::invokeMethod(&scene.canvas, "quickAfterRendering");
    QCOMPARE(clears.count(), 0);

    scene.quick.grabFramebuffer();
    QCOMPARE(clears.count(), 1);
    QCOMPARE(scene.canvas.clearAfterFrame(), 0);
    scene.quick.grabFramebuffer();
    QCOMPARE(clears.count(), 1);

    // without a QML host the clear is immediate
    Canvas plain;
    QSignalSpy plainClears(&plain, &Canvas::requestClearBuffer);
    plain.clearBufferDelayed();
    QCOMPARE(plain.clearAfterFrame(), 0);
}

void TestCanvasRendering::selectionMadeBeforeADelayedClearKeepsItsFrame()
{
    // given a stroke's release waiting for the scene's next frame to clear
    // its ink, and a shape tapped (selected) before that frame
    Scene scene;
    scene.add(Qt::red, QRectF(100, 100, 200, 100));
    scene.frame();
    scene.canvas.clearBufferDelayed();
    scene.canvas.selectShape(scene.page->shapes().first(), false);
    scene.canvas.redraw();
    QVERIFY(scene.canvas.overlay()->shownArea().intersects(QRect(100, 100, 200, 100)));

    // when that frame shows the selection and, at its end, clears the ink
    const QImage selected = scene.frame();
    QCOMPARE(scene.canvas.clearAfterFrame(), 0);

    // then the next frames still show the selection frame
    InteractionOverlay *overlay = scene.canvas.overlay();
    QVERIFY(overlay->shownArea().intersects(QRect(100, 100, 200, 100)));
    QCOMPARE(scene.frame(), selected);
    QVERIFY(overlay->shownArea().intersects(QRect(100, 100, 200, 100)));
}

void TestCanvasRendering::overlayFirstTextureIsTransparent()
{
    Scene scene;
    scene.add(Qt::red, QRectF(10, 10, 100, 100));
    scene.canvas.selectShape(scene.page->shapes().first(), false);
    InteractionOverlay *overlay = scene.canvas.overlay();
    QVERIFY(overlay->isUpToDate());
    const QImage texture = overlay->texture().toImage();
    QCOMPARE(texture.size(), QSize(1000, 800));
    for (const QPoint &p : {QPoint(0, 0), QPoint(50, 50), QPoint(999, 799)})
        QCOMPARE(texture.pixelColor(p).alpha(), 0);
    QCOMPARE(overlay->item()->objectName(), QStringLiteral("interactionOverlay"));
    QCOMPARE(overlay->item()->z(), 9999.0);
    QCOMPARE(overlay->item()->size(), QSizeF(1000, 800));

    // a redraw makes QML ask again, and the layer then shows the selection
    scene.canvas.redraw();
    QVERIFY(overlay->isUpToDate());
    const QImage repainted = overlay->texture().toImage();
    bool framed = false;
    for (int y = 0; y < 200 && !framed; ++y) {
        for (int x = 0; x < 200 && !framed; ++x)
            framed = repainted.pixelColor(x, y).alpha() > 0;
    }
    QVERIFY(framed);
}

void TestCanvasRendering::refreshImageIdWritesZeroThenId()
{
    Scene scene;
    QQuickItem *item = scene.canvas.overlay()->item();
    QSignalSpy sources(item, SIGNAL(sourceChanged(QUrl)));
    scene.canvas.overlay()->refreshImageId();
    QCOMPARE(sources.count(), 2);
    QCOMPARE(sources.at(0).at(0).toUrl(), QUrl(QStringLiteral("image://PixmapProvider/0")));
    QCOMPARE(sources.at(1).at(0).toUrl(),
             QUrl(QStringLiteral("image://PixmapProvider/%1").arg(scene.canvas.overlay()->id())));
}

void TestCanvasRendering::clearedOverlayShowsOnlySyncSourceDecorations()
{
    Scene scene;
    auto field = std::make_shared<ProbeShape>(Qt::green, QRectF(100, 100, 300, 200), &scene.canvas);
    field->setSyncSource(true);
    scene.page->addShape(field);
    QCOMPARE(scene.page->syncSourceShapes().size(), 1);
    auto selected = scene.add(Qt::red, QRectF(600, 400, 100, 100));
    scene.canvas.selectShape(selected, false);
    scene.canvas.redraw();

    scene.canvas.clearBuffer();
    InteractionOverlay *overlay = scene.canvas.overlay();
    QVERIFY(overlay->isUpToDate());
    // (the scene shows the decoration, and nothing of the selection that was
    // there before the clear)
    QVERIFY(overlay->shownArea().contains(QRect(100, 100, 20, 20)));
    QVERIFY(!overlay->shownArea().intersects(QRect(540, 340, 220, 220)));
    const QImage base = overlay->pixmap().toImage();
    QCOMPARE(base.pixelColor(110, 110), QColor(Qt::magenta));
    int others = 0;
    for (int y = 0; y < base.height(); y += 4) {
        for (int x = 0; x < base.width(); x += 4) {
            if (base.pixelColor(x, y).alpha() > 0 && !QRect(100, 100, 20, 20).contains(x, y))
                ++others;
        }
    }
    QCOMPARE(others, 0);
}

void TestCanvasRendering::partialOverlayRepaintsMatchAWholeRepaint()
{
    // given two selected shapes (frames, handles, control strips and lock
    // buttons on the live layer) and a sync source's decoration elsewhere
    Scene scene;
    auto field = std::make_shared<ProbeShape>(Qt::green, QRectF(700, 80, 200, 150), &scene.canvas);
    field->setSyncSource(true);
    scene.page->addShape(field);
    auto moving = scene.add(Qt::red, QRectF(150, 200, 120, 80));
    auto still = scene.add(Qt::blue, QRectF(500, 500, 100, 100));
    scene.canvas.selectShape(moving, false);
    scene.canvas.selectShape(still, true);
    scene.canvas.redraw();
    InteractionOverlay *overlay = scene.canvas.overlay();
    const QSize size = overlay->texture().size();

    auto wholeRepaint = [&scene, size] {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        scene.canvas.paintInteractionLayer(&painter, image.rect());
        return image;
    };
    // when one shape is dragged in steps, each step asking only for its new
    // area (the way a moved shape is updated), the frame turned at one step
    const QList<QPointF> steps{{40, 10}, {35, 25}, {-20, 60}, {90, -30}, {5, 5}, {120, 140}};
    overlay->texture();
    scene.canvas.updateRect(moving->outerRect().toAlignedRect());
    const int wholeBefore = overlay->wholeRepaints();
    int step = 0;
    for (const QPointF &delta : steps) {
        ++step;
        moving->moveBy(delta.x(), delta.y());
        if (step == 3)
            moving->setAngle(25);
        scene.canvas.updateSelectionBounds();
        scene.canvas.updateRect(moving->outerRect().toAlignedRect());
        QVERIFY2(!overlay->shownArea().isEmpty(), qPrintable(QString::number(step)));

        // then the pixmap equals a whole repaint, and the shown area holds
        // every painted pixel
        const QImage partial = overlay->texture().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QImage whole = wholeRepaint();
        QCOMPARE(partial.size(), whole.size());
        int differing = 0, outside = 0;
        for (int y = 0; y < whole.height(); ++y) {
            const QRgb *a = reinterpret_cast<const QRgb *>(partial.constScanLine(y));
            const QRgb *b = reinterpret_cast<const QRgb *>(whole.constScanLine(y));
            for (int x = 0; x < whole.width(); ++x) {
                differing += a[x] != b[x];
                outside += qAlpha(a[x]) > 0 && !overlay->shownArea().contains(x, y);
            }
        }
        QVERIFY2(differing == 0, qPrintable(QStringLiteral("step %1: %2 pixels differ").arg(step).arg(differing)));
        QVERIFY2(outside == 0, qPrintable(QStringLiteral("step %1: %2 pixels not shown").arg(step).arg(outside)));
    }
    // and no step repainted the whole overlay
    QCOMPARE(overlay->wholeRepaints(), wholeBefore);
    // and nothing of the first position is left
    const QImage last = overlay->texture().toImage();
    int left = 0;
    for (int y = 195; y < 285; ++y) {
        for (int x = 145; x < 275; ++x)
            left += qAlpha(last.pixel(x, y)) > 0;
    }
    QCOMPARE(left, 0);
}

void TestCanvasRendering::dragStepRepaintsTheOverlayOnce()
{
    // given a selected shape in select mode
    Scene scene;
    auto shape = scene.add(Qt::red, QRectF(200, 200, 120, 80));
    scene.canvas.setToolMode(ToolMode::Select);
    scene.canvas.selectShape(shape, true);
    InteractionOverlay *overlay = scene.canvas.overlay();
    auto send = [&scene](QEvent::Type type, QPointF pos) {
        QMouseEvent e(type, pos, pos, scene.canvas.mapToGlobal(pos.toPoint()), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        scene.canvas.deliverEvent(&e);
    };
    // when a mouse drags it, the pan under way
    QPointF p(260, 240);
    send(QEvent::MouseButtonPress, p);
    for (int i = 0; i < 5; ++i)
        send(QEvent::MouseMove, p += QPointF(6, 2));
    const QPointF before = shape->boundingRect().center();
    const int repaintsBefore = overlay->repaints();
    for (int i = 0; i < 10; ++i)
        send(QEvent::MouseMove, p += QPointF(3, 1));
    // then every step moved it and repainted the overlay once, although
    // each invalidates the area left, the selection and the shape
    QCOMPARE(shape->boundingRect().center(), before + QPointF(30, 10));
    QCOMPARE(overlay->repaints() - repaintsBefore, 10);
    send(QEvent::MouseButtonRelease, p);
}

void TestCanvasRendering::lassoComingAfterAnInvalidationRepaintsWhole()
{
    // given a selected shape, its area invalidated, and a lasso that starts
    // before the overlay is repainted
    Scene scene;
    auto shape = scene.add(Qt::red, QRectF(200, 200, 120, 80));
    scene.canvas.setToolMode(ToolMode::Select);
    scene.canvas.selectShape(shape, true);
    InteractionOverlay *overlay = scene.canvas.overlay();
    auto send = [&scene](QEvent::Type type, QPointF pos) {
        QMouseEvent e(type, pos, pos, scene.canvas.mapToGlobal(pos.toPoint()), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        scene.canvas.deliverEvent(&e);
    };
    QPointF p(700, 600);
    send(QEvent::MouseButtonPress, p);
    int wholeBefore = 0;
    {
        const InteractionOverlay::RefreshBatch batch(overlay);
        scene.canvas.updateShape(shape);
        QVERIFY(!overlay->staleArea().isNull());
        for (int i = 0; i < 5 && !scene.canvas.selectionLasso(); ++i)
            send(QEvent::MouseMove, p += QPointF(-8, -6));
        QVERIFY(scene.canvas.selectionLasso());
        // (only areas are stale so far)
        QVERIFY(!overlay->staleArea().isNull());
        wholeBefore = overlay->wholeRepaints();
    }
    // when the overlay repaints (as the batch ends), then it repaints all of
    // it: the lasso is not bounded by the areas invalidated before it came
    QVERIFY(overlay->isUpToDate());
    QCOMPARE(overlay->wholeRepaints(), wholeBefore + 1);
    send(QEvent::MouseButtonRelease, p);
}

void TestCanvasRendering::overlayItemCoversOnlyItsPaint()
{
    // given a page whose live layer is empty: the overlay item is hidden at
    // the canvas size
    Scene scene;
    auto shape = scene.add(Qt::red, QRectF(300, 200, 120, 80));
    InteractionOverlay *overlay = scene.canvas.overlay();
    QQuickItem *item = overlay->item();
    const QImage base = scene.frame();
    QVERIFY(!item->isVisible());
    QCOMPARE(item->position(), QPointF(0, 0));
    QCOMPARE(item->size(), QSizeF(1000, 800));

    // when the shape is selected, the item covers just the painted pixels
    scene.canvas.selectShape(shape, false);
    scene.canvas.redraw();
    const QImage layer = overlay->pixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QRect shown = overlay->shownArea();
    QVERIFY(!shown.isEmpty());
    QVERIFY(item->isVisible());
    QCOMPARE(QRectF(item->position(), item->size()), QRectF(shown));
    QVERIFY(shown.width() < 400 && shown.height() < 400);
    QVERIFY(shown.contains(QRect(300, 200, 120, 80)));
    int outside = 0, inside = 0;
    for (int y = 0; y < layer.height(); ++y) {
        for (int x = 0; x < layer.width(); ++x) {
            if (layer.pixelColor(x, y).alpha() > 0)
                ++(shown.contains(x, y) ? inside : outside);
        }
    }
    QCOMPARE(outside, 0);
    QVERIFY(inside > 0);
    // only the one-pixel margin around the paint is transparent
    const QRect painted = shown.adjusted(1, 1, -1, -1);
    bool onTop = false, onLeft = false;
    for (int x = painted.left(); x <= painted.right(); ++x)
        onTop = onTop || layer.pixelColor(x, painted.top()).alpha() > 0;
    for (int y = painted.top(); y <= painted.bottom(); ++y)
        onLeft = onLeft || layer.pixelColor(painted.left(), y).alpha() > 0;
    QVERIFY(onTop && onLeft);

    // and the scene shows the same pixels as the whole layer over the page
    QImage expected = base.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&expected);
        painter.drawImage(0, 0, layer);
    }
    const QImage selected = scene.frame().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(selected.size(), expected.size());
    int differing = 0;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            const QColor a = selected.pixelColor(x, y), b = expected.pixelColor(x, y);
            differing += std::abs(a.red() - b.red()) > 2 || std::abs(a.green() - b.green()) > 2
                || std::abs(a.blue() - b.blue()) > 2;
        }
    }
    QCOMPARE(differing, 0);

    // when the selected shape moves away, no paint stays where it was
    shape->moveBy(450, 350);
    scene.canvas.updateSelectionBounds();
    scene.canvas.redraw();
    const QImage moved = overlay->pixmap().toImage();
    int left = 0;
    for (int y = shown.top(); y <= shown.bottom(); ++y) {
        for (int x = shown.left(); x <= shown.right(); ++x)
            left += moved.pixelColor(x, y).alpha() > 0;
    }
    QCOMPARE(left, 0);
    QVERIFY(overlay->shownArea().contains(QRect(750, 550, 120, 80)));
    QCOMPARE(QRectF(item->position(), item->size()), QRectF(overlay->shownArea()));

    // once the layer is empty again, the item hides at the canvas size
    scene.canvas.deselectAll();
    scene.canvas.clearBuffer();
    QVERIFY(overlay->shownArea().isEmpty());
    QVERIFY(!item->isVisible());
    QCOMPARE(item->size(), QSizeF(1000, 800));
    const QImage cleared = scene.frame();
    QCOMPARE(pixel(cleared, 299, 199), pixel(base, 299, 199));
}

void TestCanvasRendering::grabPixmapOfTransparentPageIsOverWhite()
{
    Scene scene;
    scene.document.setBackground(Qt::white);
    scene.add(Qt::red, QRectF(100, 100, 200, 200));
    const QImage grab = scene.canvas.grabPixmap().toImage();
    QCOMPARE(grab.size(), QSize(1000, 800));
    QCOMPARE(pixel(grab, 10, 10), QColor(Qt::white));
    QCOMPARE(pixel(grab, 200, 200), QColor(Qt::red));
}

void TestCanvasRendering::removeSceneItemsKeepsNamedItems()
{
    Scene scene;
    auto shape = scene.add(Qt::red, QRectF(100, 100, 50, 50));
    QQuickItem *item = shape->quickItem();
    QVERIFY(item);
    QQuickItem *root = scene.quick.rootObject();
    QCOMPARE(item->parentItem(), root);

    scene.canvas.removeSceneItems();
    QCOMPARE(item->parentItem(), nullptr);
    QStringList names;
    for (QQuickItem *child : root->childItems())
        names.append(child->objectName());
    for (const char *name : {"holdProgress", "fullScreenBackground", "interactionOverlay"})
        QVERIFY2(names.contains(QLatin1String(name)), name);
    QCOMPARE(scene.canvas.holdProgressItem()->z(), 10000.0);
    QCOMPARE(scene.canvas.holdProgressItem()->isVisible(), false);
}

void TestCanvasRendering::changedRestingShapeRepaintsOnlyItsArea()
{
    Scene scene;
    auto changed = scene.add(Qt::red, QRectF(100, 100, 60, 60));
    // beside it, on one of its tiles (their areas, margins included, apart)
    auto other = scene.add(Qt::blue, QRectF(240, 100, 10, 20));
    QImage image = scene.frame();
    QCOMPARE(pixel(image, 130, 130), QColor(Qt::red));
    QCOMPARE(pixel(image, 245, 110), QColor(Qt::blue));
    // both rest in one layer: no item of their own
    QVERIFY(!changed->hasQuickItem());
    RestingLayers *layers = scene.canvas.restingLayers();
    QVERIFY(layers);
    QCOMPARE(layers->runCount(), 1);
    // the tiles under the changed shape, one of them under the other too
    const QRect before = RestingLayers::shapeArea(changed.get());
    QList<RestingLayerTile *> under;
    QList<int> repaints;
    bool shared = false;
    for (RestingLayerTile *tile : layers->tiles()) {
        shared = shared || (tile->pageRect().intersects(RestingLayers::shapeArea(other.get())) && tile->pageRect().intersects(before));
        if (tile->pageRect().intersects(before)) {
            under << tile;
            repaints << tile->repaintCount();
        }
    }
    QVERIFY(!under.isEmpty());
    QVERIFY(shared);
    other->paints = 0;

    changed->setColour(Qt::green);
    image = scene.frame();
    QCOMPARE(pixel(image, 130, 130), QColor(Qt::green));
    QCOMPARE(pixel(image, 245, 110), QColor(Qt::blue));
    QCOMPARE(other->paints, 0);
    for (int i = 0; i < under.size(); ++i) {
        QCOMPARE(under.at(i)->repaintCount(), repaints.at(i) + 1);
        QVERIFY(before.contains(under.at(i)->lastRepaintArea()));
    }

    // moving it repaints where it was and where it is
    changed->moveBy(-30, 0);
    scene.canvas.updateShape(changed);
    image = scene.frame();
    QVERIFY(pixel(image, 150, 130) != QColor(Qt::green));
    QCOMPARE(pixel(image, 75, 130), QColor(Qt::green));
    const QRect both = before.united(RestingLayers::shapeArea(changed.get()));
    int repainted = 0;
    for (RestingLayerTile *tile : layers->tiles()) {
        if (!tile->pageRect().intersects(both))
            continue;
        QCOMPARE(tile->lastRepaintArea(), both.intersected(tile->pageRect()));
        ++repainted;
    }
    QVERIFY(repainted >= under.size());
    QCOMPARE(other->paints, 0);
}

void TestCanvasRendering::finishedStrokesPaintOverTheirTiles_data()
{
    QTest::addColumn<int>("strokes");
    QTest::addColumn<int>("pageShapes");
    // 100 px apart: never grouped; 10 px: the second starts a group, the
    // third joins it.
    QTest::addColumn<int>("gap");
    // 450: the strokes cross tile edges (at x 512 among others) in one row
    // of tiles; 500: also the edge at y 512, across a tile corner.
    QTest::addColumn<int>("top");
    QTest::newRow("a stroke on top") << 1 << 3 << 100 << 450;
    QTest::newRow("strokes apart stay apart") << 3 << 5 << 150 << 450;
    QTest::newRow("the second starts a group") << 2 << 3 << 10 << 450;
    QTest::newRow("the third joins the group") << 3 << 3 << 10 << 450;
    QTest::newRow("a stroke across a tile corner") << 1 << 3 << 100 << 500;
    QTest::newRow("a group across a tile corner") << 3 << 3 << 4 << 500;
}

void TestCanvasRendering::finishedStrokesPaintOverTheirTiles()
{
    QFETCH(int, strokes);
    QFETCH(int, pageShapes);
    QFETCH(int, gap);
    QFETCH(int, top);
    // given two resting shapes under where the strokes go, across the tiles
    ManualClock clock;
    Scene scene;
    auto under = scene.add(QColor(200, 0, 0, 160), QRectF(380, 380, 300, 200));
    auto beside = scene.add(QColor(0, 0, 200, 160), QRectF(500, 420, 60, 300));
    scene.frame();
    Canvas *canvas = &scene.canvas;
    canvas->setToolMode(ToolMode::Draw);
    canvas->setLineWidth(6);
    canvas->setToolFactory([canvas]() -> ShapePtr { return std::make_shared<Scribble>(canvas); });
    under->paints = 0;
    beside->paints = 0;

    // when strokes are drawn over them, across the tile edge at 512
    for (int i = 0; i < strokes; ++i) {
        drawStroke(scene.canvas, QPointF(440 + i * 4, top + i * gap));
        clock.advance(500);
        scene.frame();
    }

    // then the shapes under them were not painted again, and the tiles show
    // what painting the whole layer again shows
    QCOMPARE(scene.page->shapes().size(), pageShapes);
    QCOMPARE(under->paints, 0);
    QCOMPARE(beside->paints, 0);
    RestingLayers *layers = scene.canvas.restingLayers();
    QCOMPARE(layers->runCount(), 1);
    QVERIFY(layers->tiles().size() >= 2);
    const QList<QImage> fast = tilePictures(layers);
    layers->invalidate(QRect(-10000, -10000, 20000, 20000));
    layers->paintDirty();
    QVERIFY(under->paints > 0);
    const QList<QImage> full = tilePictures(layers);
    QCOMPARE(fast.size(), full.size());
    for (int i = 0; i < fast.size(); ++i)
        QVERIFY2(fast.at(i) == full.at(i), qPrintable(QStringLiteral("tile %1 differs").arg(i)));
    if (gap <= 10 && strokes > 1)
        QVERIFY(qobject_cast<Container *>(scene.page->shapes().last().get()));
}

void TestCanvasRendering::strokeLeavesTheTilesItMissesAlone()
{
    // given a resting shape under the whole area of a diagonal stroke
    Scene scene;
    auto under = scene.add(QColor(0, 160, 0, 120), QRectF(20, 20, 500, 500));
    scene.frame();
    Canvas *canvas = &scene.canvas;
    canvas->setToolMode(ToolMode::Draw);
    canvas->setLineWidth(6);
    canvas->setToolFactory([canvas]() -> ShapePtr { return std::make_shared<Scribble>(canvas); });
    RestingLayers *layers = scene.canvas.restingLayers();
    QHash<RestingLayerTile *, int> repaints;
    for (RestingLayerTile *tile : layers->tiles())
        repaints.insert(tile, tile->repaintCount());
    under->paints = 0;

    // when a stroke is drawn from the top left to the bottom right
    drawStroke(scene.canvas, QPointF(60, 60), QPointF(20, 28));
    scene.frame();

    // then the tiles it crosses took it, those in the corners of its
    // rectangle that it misses kept their pictures, and all show what
    // painting the layer again shows
    QCOMPARE(under->paints, 0);
    const QRect area = RestingLayers::shapeArea(scene.page->shapes().last().get());
    QVERIFY(area.width() > 2 * RestingLayers::tileSize && area.height() > 2 * RestingLayers::tileSize);
    const QRect topRight(area.right() - 40, area.top(), 40, 40);
    const QRect bottomLeft(area.left(), area.bottom() - 40, 40, 40);
    const QRect middle(area.center(), QSize(1, 1));
    int kept = 0;
    int took = 0;
    for (RestingLayerTile *tile : layers->tiles()) {
        if (tile->pageRect().contains(topRight) || tile->pageRect().contains(bottomLeft)) {
            QCOMPARE(tile->repaintCount(), repaints.value(tile));
            ++kept;
        }
        if (tile->pageRect().intersects(middle)) {
            QVERIFY(tile->repaintCount() > repaints.value(tile));
            ++took;
        }
    }
    QCOMPARE(kept, 2);
    QCOMPARE(took, 1);
    const QList<QImage> fast = tilePictures(layers);
    layers->invalidate(QRect(-10000, -10000, 20000, 20000));
    layers->paintDirty();
    QVERIFY(under->paints > 0);
    const QList<QImage> full = tilePictures(layers);
    for (int i = 0; i < fast.size(); ++i)
        QVERIFY2(fast.at(i) == full.at(i), qPrintable(QStringLiteral("tile %1 differs").arg(i)));
}

namespace {

// A scene with a resting shape under where strokes go, in draw mode with
// solid ink.
struct InkScene : Scene
{
    std::shared_ptr<ProbeShape> under = add(QColor(200, 0, 0, 160), QRectF(380, 380, 300, 200));

    InkScene()
    {
        frame();
        Canvas *view = &canvas;
        canvas.setToolMode(ToolMode::Draw);
        canvas.setLineWidth(6);
        canvas.setToolFactory([view]() -> ShapePtr { return std::make_shared<Scribble>(view); });
    }
};

bool liveLayerIsEmpty(const Canvas &canvas)
{
    QImage empty(canvas.interactionImage().size(), canvas.interactionImage().format());
    empty.fill(Qt::transparent);
    return canvas.interactionImage() == empty;
}

} // namespace

void TestCanvasRendering::releasedStrokeKeepsItsInkUntilItsTilesShowIt()
{
    // given a solid stroke just lifted, its tiles painted on a worker
    InkScene scene;
    drawStroke(scene.canvas, QPointF(440, 450));

    // then the widget goes on showing its live ink
    QVERIFY(scene.canvas.releaseInkPending());
    QVERIFY(scene.canvas.needsWidgetPaint());
    QVERIFY(!liveLayerIsEmpty(scene.canvas));

    // until the scene has drawn a frame with the tiles that show it
    const int frames = scene.canvas.renderedFrames();
    QTRY_VERIFY(!scene.canvas.releaseInkPending());
    QVERIFY(scene.canvas.renderedFrames() > frames);
    QVERIFY(!scene.canvas.needsWidgetPaint());
    QVERIFY(liveLayerIsEmpty(scene.canvas));
    QVERIFY(tilesAreUpToDate(scene.canvas.restingLayers()));
    QVERIFY(qAlpha(scene.frame().pixel(450, 452)) > 0);
}

void TestCanvasRendering::pressBeforeTheFrameKeepsItsOwnInk()
{
    // given a pencil stroke just lifted, its live ink waiting in the widget's
    // layer for the scene's frame that shows its tiles
    InkScene scene;
    scene.canvas.setLineStyle(3);
    drawStroke(scene.canvas, QPointF(440, 450));
    QVERIFY(scene.canvas.releaseInkPending());

    // when the next stroke begins before that frame, and the frame comes
    sendMouse(scene.canvas, QEvent::MouseButtonPress, QPointF(200, 200));
    for (int i = 1; i <= 10; ++i)
        sendMouse(scene.canvas, QEvent::MouseMove, QPointF(200 + 10 * i, 200));
    const QImage frame = scene.frame();

    // then the live layer shows the new stroke's ink and no longer the
    // lifted one's, which the scene shows
    const QImage live = scene.canvas.interactionImage();
    QVERIFY(qAlpha(live.pixel(250, 200)) > 0);
    QCOMPARE(qAlpha(live.pixel(450, 452)), 0);
    QVERIFY(qAlpha(frame.pixel(450, 452)) > 0);
}

namespace {

// Pages of the live layer's pixels the system holds in memory now.
int residentPages(const QImage &image)
{
    const long page = sysconf(_SC_PAGESIZE);
    const auto start = reinterpret_cast<uintptr_t>(image.constBits());
    const size_t bytes = size_t(image.sizeInBytes());
    if (start % page != 0)
        return -1;
    std::vector<unsigned char> pages((bytes + page - 1) / page);
    if (mincore(const_cast<uchar *>(image.constBits()), bytes, pages.data()) != 0)
        return -1;
    return int(std::count_if(pages.begin(), pages.end(), [](unsigned char p) { return p & 1; }));
}

} // namespace

void TestCanvasRendering::liveLayersTakeMemoryOnlyWhereTheyPaint()
{
    // given a scene whose live layers have never been drawn into: the
    // widget's and the scene's overlay
    InkScene scene;
    const int pages = int((scene.canvas.interactionImage().sizeInBytes() + 4095) / 4096);
    QCOMPARE(residentPages(scene.canvas.interactionImage()), 0);
    const auto overlayPages = [&scene] { return residentPages(scene.canvas.overlay()->pixmap().toImage()); };
    // (a page or two where a painter touched it at most)
    QVERIFY(overlayPages() >= 0 && overlayPages() <= 2);

    // when a stroke is drawn across a fifth of the width
    sendMouse(scene.canvas, QEvent::MouseButtonPress, QPointF(100, 300));
    for (int i = 1; i <= 20; ++i)
        sendMouse(scene.canvas, QEvent::MouseMove, QPointF(100 + 10 * i, 300 + (i % 2) * 4));

    // then the widget's layer holds the pages of its band only
    const int band = residentPages(scene.canvas.interactionImage());
    QVERIFY2(band > 0 && band * 10 < pages, qPrintable(QStringLiteral("%1 of %2 pages").arg(band).arg(pages)));

    // and once the scene shows the lifted stroke, none, nor the overlay
    // once cleared
    sendMouse(scene.canvas, QEvent::MouseButtonRelease, QPointF(300, 300));
    QTRY_VERIFY(!scene.canvas.releaseInkPending());
    QCOMPARE(residentPages(scene.canvas.interactionImage()), 0);
    scene.canvas.clearBuffer();
    QVERIFY(overlayPages() >= 0 && overlayPages() <= 2);
}

void TestCanvasRendering::layersFollowEveryChangeOfThePage_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("a shape on top") << "top";
    QTest::newRow("two shapes on top") << "two on top";
    QTest::newRow("a pinned shape on top") << "pinned on top";
    QTest::newRow("a shape below the top") << "below";
    QTest::newRow("a shape removed") << "remove";
    QTest::newRow("two shapes swapped") << "swap";
    QTest::newRow("a shape moved") << "move";
    QTest::newRow("a shape pinned") << "pin";
    QTest::newRow("nothing") << "nothing";
}

void TestCanvasRendering::layersFollowEveryChangeOfThePage()
{
    // given a page of four resting shapes shown through its layers
    QFETCH(QString, change);
    Scene scene;
    QList<std::shared_ptr<ProbeShape>> shapes;
    for (int i = 0; i < 4; ++i)
        shapes << scene.add(QColor(40 * i, 200 - 40 * i, 100, 180), QRectF(100 + 90 * i, 120 + 60 * i, 200, 150));
    scene.frame();
    RestingLayers *layers = scene.canvas.restingLayers();

    // when the page changes
    const auto probe = [&scene](int i) {
        return std::make_shared<ProbeShape>(QColor(0, 0, 255 - 30 * i, 200), QRectF(300 + 40 * i, 200, 120, 90),
                                            &scene.canvas);
    };
    if (change == "top") {
        scene.page->addShape(probe(0));
    } else if (change == "two on top") {
        scene.page->addShape(probe(0));
        scene.page->addShape(probe(1));
    } else if (change == "pinned on top") {
        auto pinned = probe(0);
        pinned->setPinned(true);
        scene.page->addShape(pinned);
    } else if (change == "below") {
        scene.page->insertShape(1, probe(0));
    } else if (change == "remove") {
        scene.page->removeShape(shapes.at(2));
    } else if (change == "swap") {
        scene.page->moveShape(1, 2);
    } else if (change == "move") {
        shapes.at(1)->moveBy(30, 40);
    } else if (change == "pin") {
        shapes.at(3)->setPinned(true);
    }
    layers->rebuild();
    layers->paintDirty();

    // then its layers hold the runs that layers built afresh hold, and
    // show what painting them again shows
    RestingLayers fresh(scene.page.get(), [&scene](Shape *shape) { return scene.canvas.showsOwnItem(shape); });
    fresh.setViewport(QRect(0, 0, 1000, 800));
    fresh.rebuild();
    QCOMPARE(layers->runCount(), fresh.runCount());
    for (int run = 0; run < fresh.runCount(); ++run) {
        QCOMPARE(layers->runShapes(run), fresh.runShapes(run));
        QCOMPARE(layers->runZ(run), fresh.runZ(run));
    }
    QVERIFY(tilesAreUpToDate(layers));
}

void TestCanvasRendering::tileChangedWhileAStrokeIsPaintedOnAWorkerRepaintsIt()
{
    // given a stroke being painted over its tiles on a worker
    InkScene scene;
    drawStroke(scene.canvas, QPointF(440, 450));
    scene.canvas.syncRestingLayers();
    RestingLayers *layers = scene.canvas.restingLayers();
    QVERIFY(layers->backgroundPaint()->isPending());

    // when the shape under it changes colour and its tiles repaint before
    // the worker's pictures arrive
    scene.under->setColour(QColor(0, 160, 0));
    layers->paintDirty();
    layers->finishBackgroundPaint();

    // then the tiles show the new colour and the stroke, as a whole repaint does
    QColor shown;
    for (RestingLayerTile *tile : layers->tiles()) {
        tile->paintDirty();
        const QPoint inside(400, 400);
        if (tile->pageRect().contains(inside))
            shown = tile->image().pixelColor(inside - tile->pageRect().topLeft());
    }
    QCOMPARE(shown, QColor(0, 160, 0));
    QVERIFY(tilesAreUpToDate(layers));
}

void TestCanvasRendering::undoWhileAStrokeIsPaintedOnAWorker()
{
    // given a stroke being painted over its tiles on a worker
    InkScene scene;
    const QList<QImage> before = tilePictures(scene.canvas.restingLayers());
    drawStroke(scene.canvas, QPointF(440, 450));
    scene.canvas.syncRestingLayers();
    QVERIFY(scene.canvas.restingLayers()->backgroundPaint()->isPending());

    // when it is undone at once
    scene.document.undo();

    // then it leaves the page and the tiles, and its ink the live layer
    QCOMPARE(scene.page->shapes().size(), 1);
    QTRY_VERIFY(!scene.canvas.releaseInkPending());
    scene.frame();
    QVERIFY(liveLayerIsEmpty(scene.canvas));
    RestingLayers *layers = scene.canvas.restingLayers();
    layers->paintDirty();
    QCOMPARE(tilePictures(layers), before);
}

void TestCanvasRendering::heldShapeRepaintsItsLayerOnlyWhenLifted()
{
    // given a shape resting over another
    Scene scene;
    auto below = scene.add(Qt::red, QRectF(100, 100, 300, 300));
    auto held = scene.add(Qt::blue, QRectF(150, 150, 60, 60));
    scene.frame();
    below->paints = 0;

    // when it is held and moved many times without the event loop running
    scene.canvas.setHeldShapes({held});
    for (int i = 0; i < 20; ++i) {
        held->moveBy(3, 0);
        scene.canvas.updateShape(held);
        scene.quick.grabFramebuffer();
    }

    // then its layer repainted the area it left once, not at every move
    QVERIFY(scene.canvas.showsOwnItem(held.get()));
    QCOMPARE(below->paints, 1);
    QImage image = scene.frame();
    QCOMPARE(pixel(image, 155, 180), QColor(Qt::red));
    QCOMPARE(pixel(image, 240, 180), QColor(Qt::blue));

    // and, resting again on top of its layer, it is painted over the layer
    // without repainting what lies below
    scene.canvas.setHeldShapes({});
    image = scene.frame();
    QVERIFY(!held->hasQuickItem());
    QCOMPARE(below->paints, 1);
    QCOMPARE(pixel(image, 155, 180), QColor(Qt::red));
    QCOMPARE(pixel(image, 240, 180), QColor(Qt::blue));
}

void TestCanvasRendering::heldAndFadingShapesShowBetweenRestingShapes()
{
    // given three overlapping shapes: red at the bottom, green, blue on top
    Scene scene;
    auto bottom = scene.add(Qt::red, QRectF(100, 100, 400, 400));
    auto middle = scene.add(Qt::green, QRectF(200, 200, 100, 100));
    auto top = scene.add(Qt::blue, QRectF(250, 250, 200, 200));
    QImage image = scene.frame();
    QCOMPARE(pixel(image, 220, 220), QColor(Qt::green));
    QCOMPARE(pixel(image, 275, 275), QColor(Qt::blue));
    QCOMPARE(scene.canvas.restingLayers()->runCount(), 1);

    // when the middle one is held and moved
    scene.canvas.setHeldShapes({middle});
    scene.canvas.updateShape(middle);
    scene.canvas.syncRestingLayers();
    QVERIFY(scene.canvas.showsOwnItem(middle.get()));
    RestingLayers *layers = scene.canvas.restingLayers();
    QCOMPARE(layers->runCount(), 2);
    QCOMPARE(layers->runZ(0), -0.5);
    QCOMPARE(middle->quickItem()->z(), 0.0);
    QCOMPARE(layers->runZ(1), 0.5);
    middle->moveBy(-50, 0);
    scene.canvas.updateShape(middle);

    // then it shows above the red and below the blue shape, and not where it was
    image = scene.frame();
    QCOMPARE(pixel(image, 170, 220), QColor(Qt::green));
    QCOMPARE(pixel(image, 260, 220), QColor(Qt::red));
    QCOMPARE(pixel(image, 240, 260), QColor(Qt::green));
    QCOMPARE(pixel(image, 260, 260), QColor(Qt::blue));

    // released, it rests in the layers again
    scene.canvas.setHeldShapes({});
    scene.canvas.syncRestingLayers();
    QVERIFY(!middle->hasQuickItem());
    QCOMPARE(scene.canvas.restingLayers()->runCount(), 1);
    image = scene.frame();
    QCOMPARE(pixel(image, 170, 220), QColor(Qt::green));
    QCOMPARE(pixel(image, 260, 260), QColor(Qt::blue));

    // a fading shape gets its own item at its place in z order
    middle->setOpacity(0.5);
    QVERIFY(middle->hasQuickItem());
    image = scene.frame();
    const QColor faded = pixel(image, 170, 220);
    QVERIFY2(faded.red() > 100 && faded.green() > 100, qPrintable(faded.name()));
    QCOMPARE(pixel(image, 260, 260), QColor(Qt::blue));
}

namespace {

/// A shape that always shows through an item of its own (as media do).
struct OwnItemShape : ProbeShape {
    using ProbeShape::ProbeShape;
    bool needsOwnItem() const override { return true; }
};

} // namespace

void TestCanvasRendering::itemsKeepTheirOrderAsShapesComeAndGo()
{
    // given two shapes with items of their own, a resting one between them
    Scene scene;
    auto low = std::make_shared<OwnItemShape>(QColor(Qt::red), QRectF(100, 100, 50, 50), &scene.canvas);
    auto high = std::make_shared<OwnItemShape>(QColor(Qt::blue), QRectF(120, 120, 50, 50), &scene.canvas);
    scene.page->addShape(low);
    scene.add(Qt::green, QRectF(10, 10, 20, 20));
    scene.page->addShape(high);
    scene.frame();
    QVERIFY(low->hasQuickItem() && high->hasQuickItem());
    const auto lowBelowHigh = [&] { return low->quickItem()->z() < high->quickItem()->z(); };
    QVERIFY(lowBelowHigh());

    // when resting shapes are put on top and taken away (no item moves)
    auto plain = scene.add(Qt::green, QRectF(300, 300, 20, 20));
    scene.page->removeShape(plain);
    scene.add(Qt::green, QRectF(320, 300, 20, 20));
    QVERIFY(lowBelowHigh());

    // then a move that says nothing (send to back) is still followed by the
    // next shape put on top
    scene.page->sendToBack({high});
    scene.add(Qt::green, QRectF(340, 300, 20, 20));
    QVERIFY(!lowBelowHigh());
    // and so is a move that is announced, and a shape whose item comes later
    scene.page->moveShape(scene.page->shapes().indexOf(high), scene.page->shapes().size() - 1);
    QVERIFY(lowBelowHigh());
    auto later = scene.add(Qt::green, QRectF(360, 300, 20, 20));
    QVERIFY(!later->hasQuickItem());
    scene.page->moveShape(scene.page->shapes().indexOf(later), 0);
    later->setOpacity(0.5);
    QVERIFY(later->hasQuickItem());
    scene.add(Qt::green, QRectF(380, 300, 20, 20));
    QVERIFY(later->quickItem()->z() < low->quickItem()->z());
    QVERIFY(lowBelowHigh());
}

void TestCanvasRendering::pageShownBeforeNeedsNoRepaint()
{
    Scene scene;
    for (int i = 0; i < 20; ++i)
        scene.add(QColor(10 * i, 0, 0), QRectF(40 * i, 30 * i, 50, 50));
    scene.frame();
    RestingLayers *first = scene.canvas.restingLayers();
    QList<int> repaints;
    for (RestingLayerTile *tile : first->tiles())
        repaints.append(tile->repaintCount());
    QVERIFY(!repaints.isEmpty());

    auto other = std::make_shared<Page>();
    scene.add(Qt::blue, QRectF(0, 0, 100, 100), other);
    scene.canvas.setPage(other);
    QImage image = scene.frame();
    QCOMPARE(pixel(image, 50, 50), QColor(Qt::blue));
    for (RestingLayerTile *tile : first->tiles())
        QVERIFY(!tile->isVisible());

    scene.canvas.setPage(scene.page);
    QCOMPARE(scene.canvas.restingLayers(), first);
    image = scene.frame();
    QCOMPARE(pixel(image, 20, 20), QColor(0, 0, 0));
    QList<int> after;
    for (RestingLayerTile *tile : first->tiles())
        after.append(tile->repaintCount());
    QCOMPARE(after, repaints);
}

void TestCanvasRendering::hiddenPagesStayWithinBudget()
{
    Scene scene;
    scene.add(Qt::red, QRectF(0, 0, 900, 700));
    scene.frame();
    QVERIFY(scene.canvas.restingLayers()->memoryBytes() > 0);
    scene.canvas.setHiddenLayerBudget(0);
    auto other = std::make_shared<Page>();
    scene.canvas.setPage(other);
    scene.frame();
    QCOMPARE(scene.canvas.hiddenLayerBytes(), 0);

    // shown again, the page is painted anew
    scene.canvas.setPage(scene.page);
    QCOMPARE(pixel(scene.frame(), 450, 350), QColor(Qt::red));
}

void TestCanvasRendering::preparedPageNeedsNoRepaint()
{
    Scene scene;
    scene.add(Qt::red, QRectF(0, 0, 100, 100));
    scene.frame();
    auto next = std::make_shared<Page>();
    for (int i = 0; i < 10; ++i)
        scene.add(QColor(0, 20 * i, 0), QRectF(60 * i, 40 * i, 80, 80), next);
    const qint64 before = scene.canvas.hiddenLayerBytes();

    // given the next page's layers painted while another page is shown
    QVERIFY(scene.canvas.prepareRestingLayers(next));
    QVERIFY(scene.canvas.hiddenLayerBytes() > before);
    QCOMPARE(pixel(scene.frame(), 50, 50), QColor(Qt::red)); // nothing of it shows yet
    QVERIFY(scene.canvas.prepareRestingLayers(next)); // kept, not painted again

    // when it is shown, its tiles are used as painted
    scene.canvas.setPage(next);
    scene.canvas.syncRestingLayers();
    RestingLayers *layers = scene.canvas.restingLayers();
    QVERIFY(layers);
    QList<int> repaints;
    for (RestingLayerTile *tile : layers->tiles()) {
        repaints.append(tile->repaintCount());
        QVERIFY(!tile->isDirty());
    }
    QVERIFY(!repaints.isEmpty());
    const QImage image = scene.frame();
    QCOMPARE(pixel(image, 20, 20), QColor(0, 0, 0));
    QCOMPARE(pixel(image, 570, 390), QColor(0, 180, 0));
    QList<int> after;
    for (RestingLayerTile *tile : layers->tiles())
        after.append(tile->repaintCount());
    QCOMPARE(after, repaints);

    // A page with a shape of its own item, the page shown or none: nothing prepared.
    struct ItemShape : ProbeShape {
        using ProbeShape::ProbeShape;
        bool needsOwnItem() const override { return true; }
    };
    auto media = std::make_shared<Page>();
    media->addShape(std::make_shared<ItemShape>(QColor(Qt::blue), QRectF(0, 0, 50, 50), &scene.canvas));
    QVERIFY(!scene.canvas.prepareRestingLayers(media));
    QVERIFY(!scene.canvas.prepareRestingLayers(next));
    QVERIFY(!scene.canvas.prepareRestingLayers(nullptr));
}

void TestCanvasRendering::zoomedViewShowsThePagePart()
{
    // given a shape beyond the right edge of the canvas
    Scene scene;
    scene.add(Qt::red, QRectF(1500, 100, 200, 200));
    QImage image = scene.frame();
    QCOMPARE(scene.canvas.restingLayers()->tiles().size(), 0);

    // when the view is zoomed out to half size and panned by 100 px
    scene.canvas.setViewTransform(QPoint(100, 0), 0.5);
    QQuickItem *root = scene.quick.rootObject();
    QCOMPARE(root->scale(), 0.5);
    QCOMPARE(root->position(), QPointF(-100, 0));
    QVERIFY(scene.canvas.isViewTransformed());
    QCOMPARE(scene.canvas.mapRectToView(QRectF(1500, 100, 200, 200)), QRect(650, 50, 100, 100));

    // then it shows at page = (widget + offset) / scale
    image = scene.frame();
    QVERIFY(!scene.canvas.restingLayers()->tiles().isEmpty());
    QCOMPARE(pixel(image, 700, 100), QColor(Qt::red));
}

void TestCanvasRendering::groupMadeWhileHeldShowsItsChildren()
{
    // given two shapes held by a pan (as a shake finds them)
    Scene scene;
    auto red = scene.add(Qt::red, QRectF(100, 100, 100, 100));
    auto blue = scene.add(Qt::blue, QRectF(300, 100, 100, 100));
    scene.frame();
    scene.canvas.selectShape(red, false);
    scene.canvas.toggleShapeSelection(blue);
    scene.canvas.setHeldShapes({red, blue});
    scene.canvas.updateShape(red);
    scene.frame();

    // when they are grouped and the group is dragged on
    scene.canvas.groupSelection();
    QCOMPARE(scene.page->shapes().size(), 1);
    const ShapePtr group = scene.page->shapes().first();
    scene.canvas.updateShape(group);
    QImage image = scene.frame();
    QCOMPARE(pixel(image, 150, 150), QColor(Qt::red));
    QCOMPARE(pixel(image, 350, 150), QColor(Qt::blue));
    for (int i = 0; i < 10; ++i) {
        group->moveBy(0, 20);
        scene.canvas.updateShape(group);
        scene.quick.grabFramebuffer();
    }

    // then the children show where the group is, held and at rest
    image = scene.frame();
    QCOMPARE(pixel(image, 150, 350), QColor(Qt::red));
    QCOMPARE(pixel(image, 350, 350), QColor(Qt::blue));
    QCOMPARE(pixel(image, 150, 150), QColor(Qt::white));
    scene.canvas.setHeldShapes({});
    image = scene.frame();
    QCOMPARE(pixel(image, 150, 350), QColor(Qt::red));
    QCOMPARE(pixel(image, 350, 350), QColor(Qt::blue));
    QCOMPARE(pixel(image, 150, 150), QColor(Qt::white));
    // resting, the children are painted with their group, not as items
    QVERIFY(!group->hasQuickItem());
    QVERIFY(!red->hasQuickItem());

    // and a resting group picked up again shows them while it moves
    scene.canvas.setHeldShapes({group});
    group->moveBy(200, 0);
    scene.canvas.updateShape(group);
    image = scene.frame();
    QCOMPARE(pixel(image, 350, 350), QColor(Qt::red));
    QCOMPARE(pixel(image, 550, 350), QColor(Qt::blue));
    QCOMPARE(pixel(image, 150, 350), QColor(Qt::white));
    scene.canvas.setHeldShapes({});
    image = scene.frame();
    QCOMPARE(pixel(image, 350, 350), QColor(Qt::red));
    QCOMPARE(pixel(image, 550, 350), QColor(Qt::blue));
}

Q_DECLARE_METATYPE(std::function<void(Canvas &)>)

void TestCanvasRendering::styleEditOfRestingStrokesShowsInTheirTiles_data()
{
    QTest::addColumn<std::function<void(Canvas &)>>("edit");
    QTest::newRow("line width (was never shown)") << std::function<void(Canvas &)>([](Canvas &c) { c.lineSizeChanged(24); });
    QTest::newRow("line colour") << std::function<void(Canvas &)>([](Canvas &c) { c.lineColorChanged(Qt::red); });
    QTest::newRow("line opacity") << std::function<void(Canvas &)>([](Canvas &c) { c.lineOpacityChanged(90); });
    QTest::newRow("dash style") << std::function<void(Canvas &)>([](Canvas &c) { c.lineDashChanged(Qt::DotLine); });
}

void TestCanvasRendering::styleEditOfRestingStrokesShowsInTheirTiles()
{
    QFETCH(std::function<void(Canvas &)>, edit);
    // given selected strokes resting in the page's layer, across two tiles
    Scene scene;
    QList<std::shared_ptr<Scribble>> strokes;
    for (int i = 0; i < 3; ++i) {
        auto s = std::make_shared<Scribble>(&scene.canvas);
        // as the canvas makes them: the stroke's width is its points' width
        s->setLineWidth(4);
        for (int p = 0; p <= 20; ++p)
            s->addPoint(QPointF(440 + p * 8, 200 + i * 120 + (p % 3) * 4), 4);
        s->finish(s);
        scene.page->addShape(s);
        strokes << s;
        scene.canvas.toggleShapeSelection(s);
    }
    scene.frame();
    RestingLayers *layers = scene.canvas.restingLayers();
    QVERIFY(layers);
    QVERIFY(layers->tiles().size() >= 2);
    QVERIFY(!strokes.first()->hasQuickItem());
    const QList<QImage> before = tilePictures(layers);

    // when a style edit reaches them and the scene draws its next frame
    scene.canvas.startChangingStyle();
    edit(scene.canvas);
    scene.canvas.stopChangingStyle();
    scene.frame();

    // then the tiles show the new style, and after undo the old one again
    QVERIFY(tilePictures(layers) != before);
    QVERIFY(tilesAreUpToDate(layers));
    QCOMPARE(scene.document.historySize(), 1);
    scene.document.undo();
    scene.frame();
    QVERIFY(tilesAreUpToDate(layers));
    QVERIFY(tilePictures(layers) == before);
}

void TestCanvasRendering::repaintInBandsGivesTheSamePixels()
{
    // given many overlapping strokes of the line styles that paint on any
    // thread (all but calligraphic, whose one-pixel outline pen is not the
    // same where a band clips it) over several tiles
    Scene scene;
    const int styles[] = {Scribble::SolidLine, Scribble::Marker, Scribble::Pencil, Scribble::Polyline};
    for (int i = 0; i < 60; ++i) {
        auto s = std::make_shared<Scribble>(&scene.canvas);
        s->setLineStyle(styles[i % 4]);
        s->setLineWidth(3 + i % 17);
        s->setLineColor(QColor::fromHsv(i * 37 % 360, 200, 200));
        s->setLineAlpha(120 + i % 3 * 60);
        s->setDashStyle(1 + i % 5);
        for (int p = 0; p <= 24; ++p)
            s->addPoint(QPointF(30 + (i % 6) * 150 + p * 9.3, 40 + (i / 6) * 70 + (p % 4) * 5.7), 3 + i % 17);
        s->finish(s);
        scene.page->addShape(s);
    }
    scene.frame();
    RestingLayers *layers = scene.canvas.restingLayers();
    QVERIFY(layers);
    QVERIFY(layers->tiles().size() >= 4);

    // when the whole layer is repainted on one thread and then in bands
    const auto repaint = [layers](int threads) {
        RestingLayers::setPaintThreads(threads);
        layers->invalidate(QRect(-10000, -10000, 20000, 20000));
        layers->paintDirty();
        RestingLayers::setPaintThreads(0);
        return tilePictures(layers);
    };
    const QList<QImage> single = repaint(1);
    const QList<QImage> banded = repaint(4);

    // then every tile is the same, pixel for pixel
    QCOMPARE(banded.size(), single.size());
    for (int i = 0; i < single.size(); ++i)
        QVERIFY2(banded.at(i) == single.at(i), qPrintable(QStringLiteral("tile %1 differs").arg(i)));
}

QTEST_MAIN(TestCanvasRendering)
#include "TestCanvasRendering.moc"
