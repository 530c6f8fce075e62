// The eraser tool on a canvas without QML scene: its size, trail and ring,
// and what one release does to the page (or to the annotations of the
// container in annotation mode) and to the undo history.

#include "canvas/Canvas.h"
#include "canvas/Eraser.h"
#include "document/Container.h"
#include "document/Document.h"
#include "document/Page.h"
#include "shapes/ink/Line.h"
#include "shapes/ink/Scribble.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <memory>

namespace {

struct Scene
{
    Scene()
    {
        canvas.resize(800, 600);
        canvas.setDocument(&document);
        canvas.setPage(page);
        // The live layer's buffer comes with the first resize of a shown canvas.
        canvas.show();
    }

    /// A horizontal solid stroke at height y from x0 to x1, put on the page.
    std::shared_ptr<Scribble> stroke(double y, double x0 = 100, double x1 = 500, int lineStyle = 0)
    {
        auto s = std::make_shared<Scribble>(&canvas);
        s->setLineStyle(lineStyle);
        for (double x = x0; x <= x1; x += 10)
            s->addPoint(QPointF(x, y), 10);
        s->finish(s);
        s->setLineWidth(10);
        return s;
    }

    std::shared_ptr<Eraser> eraser(const QVector<QPointF> &points)
    {
        auto e = std::make_shared<Eraser>(&canvas);
        e->setDiameter(Eraser::kLineWidthFactor * canvas.lineWidth());
        for (const QPointF &p : points)
            e->addPoint(p, 0);
        return e;
    }

    /// Paints the eraser into the canvas's live layer, as the canvas does
    /// while the contact moves.
    void showTrail(const std::shared_ptr<Eraser> &e, int contact)
    {
        canvas.toolsByContact().insert(contact, e);
        canvas.renderInteraction(false, false);
        canvas.toolsByContact().remove(contact);
    }

    bool liveLayerEmpty() const
    {
        const QImage &image = canvas.interactionImage();
        for (int y = 0; y < image.height(); y += 5) {
            for (int x = 0; x < image.width(); x += 5) {
                if (qAlpha(image.pixel(x, y)) != 0)
                    return false;
            }
        }
        return true;
    }

    Document document;
    Canvas canvas;
    PagePtr page = std::make_shared<Page>();
};

QImage transparentImage()
{
    QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

const QVector<QPointF> kVerticalAt300 = {QPointF(300, 50), QPointF(300, 350)};

} // namespace

class TestEraser : public QObject
{
    Q_OBJECT

private slots:
    void sizeFollowsTheCanvasLineWidth();
    void trailAndRingArePainted();
    void cutStrokeIsReplacedInPlaceAsOneUndoStep();
    void releaseThatHitsNothingRecordsNothing();
    void lastOfTwoContactsClearsTheTrails();
    void pinnedShapesAndLinesAreErasedToo();
    void annotationModeErasesOnlyTheContainersChildren();
};

void TestEraser::sizeFollowsTheCanvasLineWidth()
{
    Scene scene;
    Eraser fresh(&scene.canvas);
    QCOMPARE(fresh.diameter(), 30.0);
    QCOMPARE(scene.canvas.lineWidth(), 10.0);

    auto e = scene.eraser({QPointF(100, 100)});
    QCOMPARE(e->diameter(), 75.0);
    QCOMPARE(e->boundingRect(), QRectF(62.5, 62.5, 75, 75));
    e->addPoint(QPointF(200, 130), 12);
    QCOMPARE(e->boundingRect(), QRectF(62.5, 62.5, 175, 105));
    QCOMPARE(Eraser::liveCount(), 2);
}

void TestEraser::trailAndRingArePainted()
{
    Scene scene;
    // Five points along a line: the incremental paint draws the last two
    // segments only.
    auto e = scene.eraser({QPointF(40, 150), QPointF(100, 150), QPointF(160, 150), QPointF(220, 150),
                           QPointF(280, 150)});
    QImage incremental = transparentImage();
    {
        QPainter painter(&incremental);
        e->paintIncremental(&painter);
    }
    QCOMPARE(qAlpha(incremental.pixel(40, 150)), 0);
    QCOMPARE(qAlpha(incremental.pixel(100, 150)), 0);
    QCOMPARE(incremental.pixel(200, 150), qRgb(255, 255, 255));
    QCOMPARE(incremental.pixel(280, 150), qRgb(255, 255, 255));
    QVERIFY(e->incrementalRect().contains(QRectF(122.5, 112.5, 195, 75)));
    QVERIFY(!e->incrementalRect().contains(QPointF(40, 150)));

    QImage whole = transparentImage();
    {
        QPainter painter(&whole);
        e->paint(&painter);
    }
    QCOMPARE(whole.pixel(40, 150), qRgb(255, 255, 255));

    // The ring: radius 37.5 around the last point, nothing inside.
    QImage ring = transparentImage();
    {
        QPainter painter(&ring);
        e->paintFeedback(&painter);
    }
    QCOMPARE(qAlpha(ring.pixel(280, 150)), 0);
    QCOMPARE(qAlpha(ring.pixel(280, 170)), 0);
    const QColor onRing = ring.pixelColor(280, 150 - 37);
    QVERIFY2(onRing.alpha() > 0, "no ring at radius 37.5");
    QCOMPARE(qAlpha(ring.pixel(280, 150 - 42)), 0);
}

void TestEraser::cutStrokeIsReplacedInPlaceAsOneUndoStep()
{
    // Given three strokes, the middle one in z order crossed by the trail
    Scene scene;
    auto below = scene.stroke(100, 400, 600);
    auto cut = scene.stroke(200);
    auto above = scene.stroke(300, 400, 600);
    scene.page->addShape(below);
    scene.page->addShape(cut);
    scene.page->addShape(above);
    const QList<ShapePtr> before = scene.page->shapes();
    const int history = scene.document.historySize();

    // when the eraser is released
    auto e = scene.eraser(kVerticalAt300);
    e->finish(e);

    // then its two pieces take its place between the others
    const QList<ShapePtr> after = scene.page->shapes();
    QCOMPARE(after.size(), 4);
    QCOMPARE(after.first(), ShapePtr(below));
    QCOMPARE(after.last(), ShapePtr(above));
    QVERIFY(!after.contains(cut));
    for (int i = 1; i <= 2; ++i) {
        auto piece = std::dynamic_pointer_cast<Scribble>(after[i]);
        QVERIFY(piece && !piece->erasedShape().isEmpty());
    }
    QCOMPARE(scene.document.historySize(), history + 1);
    QVERIFY(!scene.canvas.isErasing());

    // one undo brings the stroke back, redo the pieces
    scene.document.undo();
    QCOMPARE(scene.page->shapes(), before);
    scene.document.redo();
    QCOMPARE(scene.page->shapes(), after);
}

void TestEraser::releaseThatHitsNothingRecordsNothing()
{
    Scene scene;
    scene.page->addShape(scene.stroke(500));
    auto e = scene.eraser(kVerticalAt300 + QVector<QPointF>{QPointF(300, 100)});
    e->setDiameter(30);
    scene.showTrail(e, 1);
    QVERIFY(!scene.liveLayerEmpty());
    const int history = scene.document.historySize();
    const QList<ShapePtr> shapes = scene.page->shapes();

    auto miss = std::make_shared<Eraser>(&scene.canvas);
    for (const QPointF &p : {QPointF(300, 50), QPointF(300, 300)})
        miss->addPoint(p, 0);
    e.reset();
    scene.showTrail(miss, 1);
    QVERIFY(!scene.liveLayerEmpty());
    miss->finish(miss);

    QCOMPARE(scene.document.historySize(), history);
    QCOMPARE(scene.page->shapes(), shapes);
    QVERIFY(scene.liveLayerEmpty());
}

void TestEraser::lastOfTwoContactsClearsTheTrails()
{
    Scene scene;
    scene.page->addShape(scene.stroke(200));
    auto first = scene.eraser(kVerticalAt300);
    auto second = scene.eraser({QPointF(450, 50), QPointF(450, 350)});
    scene.canvas.toolsByContact().insert(1, first);
    scene.canvas.toolsByContact().insert(2, second);
    scene.canvas.renderInteraction(false, false);
    QVERIFY(!scene.liveLayerEmpty());

    first->finish(first);
    QVERIFY2(!scene.liveLayerEmpty(), "the first release cleared the other contact's trail");
    scene.canvas.toolsByContact().remove(1);
    first.reset();

    second->finish(second);
    QVERIFY(scene.liveLayerEmpty());
    // Each release made its own cut: the stroke, then its right piece.
    QCOMPARE(scene.page->shapes().size(), 3);
    QCOMPARE(scene.document.historySize(), 2);
}

void TestEraser::pinnedShapesAndLinesAreErasedToo()
{
    Scene scene;
    auto pinned = scene.stroke(200);
    pinned->setPinned(true);
    auto line = std::make_shared<Line>(&scene.canvas);
    line->addPoint(QPointF(100, 300), 4);
    line->addPoint(QPointF(500, 300), 4);
    line->finish(line);
    scene.page->addShape(pinned);
    scene.page->addShape(line);
    const int history = scene.document.historySize();

    auto e = scene.eraser(kVerticalAt300);
    e->finish(e);

    // The pinned stroke and the line each leave two pieces, in one step.
    QCOMPARE(scene.page->shapes().size(), 4);
    QVERIFY(!scene.page->shapes().contains(pinned));
    QVERIFY(!scene.page->shapes().contains(line));
    QCOMPARE(int(std::count_if(scene.page->shapes().cbegin(), scene.page->shapes().cend(),
                               [](const ShapePtr &s) { return dynamic_cast<Line *>(s.get()); })),
             2);
    QCOMPARE(scene.document.historySize(), history + 1);
    scene.document.undo();
    QCOMPARE(scene.page->shapes(), (QList<ShapePtr>{pinned, line}));
}

void TestEraser::annotationModeErasesOnlyTheContainersChildren()
{
    // Given a container in annotation mode holding a stroke, over a page stroke
    Scene scene;
    auto pageStroke = scene.stroke(200);
    scene.page->addShape(pageStroke);
    auto container = std::make_shared<Container>(&scene.canvas);
    container->setCenter(QPointF(300, 250));
    container->setSize(QSizeF(500, 200));
    auto annotation = scene.stroke(210);
    container->addChild(annotation, false);
    scene.page->addShape(container);
    scene.page->setFocusedContainer(container);
    const int history = scene.document.historySize();

    // when the eraser crosses both
    auto e = scene.eraser(kVerticalAt300);
    scene.showTrail(e, 1);
    e->finish(e);
    QVERIFY(scene.liveLayerEmpty());

    // then only the annotation is cut; the page's stroke stays
    QVERIFY(scene.page->shapes().contains(pageStroke));
    QCOMPARE(scene.page->shapes().size(), 2);
    QCOMPARE(container->children().size(), 2);
    QVERIFY(!container->children().contains(annotation));

    // and one undo brings the annotation back (a rubbed-out annotation is
    // not lost), redo cuts it again
    QCOMPARE(scene.document.historySize(), history + 1);
    const QList<ShapePtr> pieces = container->children();
    scene.document.undo();
    QCOMPARE(container->children(), QList<ShapePtr>{annotation});
    scene.document.redo();
    QCOMPARE(container->children(), pieces);
}

QTEST_MAIN(TestEraser)
#include "TestEraser.moc"
