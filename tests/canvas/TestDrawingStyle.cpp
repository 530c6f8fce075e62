// The canvas's drawing style on its own: what a new shape is given, the
// style state split into colours and alphas, and the erase of one eraser
// gesture as one undo step (or none).

#include "canvas/Canvas.h"
#include "canvas/DrawingStyle.h"
#include "document/Document.h"
#include "document/Page.h"
#include "document/StyleState.h"
#include "shapes/ink/Scribble.h"

#include <QTest>

#include <memory>

namespace {

// Needs neither a shown canvas nor a QML scene, since the tests call the style object directly.
struct Scene
{
    Scene()
    {
        canvas.resize(400, 300);
        canvas.setDocument(&document);
        canvas.setPage(page);
    }

    // Lays 11 points from x = 100 to 300 and adds the stroke to the page at once, so the order of
    // calls is the z order, lowest first. Adding leaves no undo step, which the erase test relies
    // on when it expects an empty history.
    std::shared_ptr<Scribble> stroke(double y)
    {
        auto s = std::make_shared<Scribble>(&canvas);
        for (double x = 100; x <= 300; x += 20)
            s->addPoint(QPointF(x, y), 6);
        s->finish(s);
        page->addShape(s);
        return s;
    }

    Document document;
    Canvas canvas;
    PagePtr page = std::make_shared<Page>();
    // Refers to the canvas's own style object, so it must stay declared after the canvas: members
    // are initialised in declaration order.
    DrawingStyle &style = canvas.drawingStyle();
};

} // namespace

class TestDrawingStyle : public QObject
{
    Q_OBJECT

private slots:
    void newShapeTakesTheStyle_data();
    void newShapeTakesTheStyle();
    void stateKeepsAlphasInTheColours();
    void eraseIsOneStepOnlyWhenSomethingWent();
    void colourPickPixelFollowsTheView();
};

void TestDrawingStyle::newShapeTakesTheStyle_data()
{
    QTest::addColumn<bool>("highlighter");
    QTest::newRow("stroke") << false;
    QTest::newRow("highlighter keeps its ink") << true;
}

void TestDrawingStyle::newShapeTakesTheStyle()
{
    QFETCH(bool, highlighter);
    Scene scene;
    scene.style.setLineWidth(14);
    scene.style.setDashStyle(int(Qt::DashLine));
    scene.style.setLineColor(Qt::red);
    scene.style.setLineAlpha(90);
    scene.style.setFillColor(Qt::blue);
    scene.style.setFillAlpha(40);
    scene.style.setLineStyle(Scribble::Pencil);

    // The stroke first gets an ink of its own, yellow at alpha 128, which differs from the style's
    // red at 90. That way the checks can tell ink that was kept from ink that was overwritten.
    Scribble stroke;
    stroke.setHighlighter(highlighter);
    stroke.setLineColor(QColor(255, 255, 0));
    stroke.setLineAlpha(128);
    scene.style.applyTo(stroke);

    QCOMPARE(stroke.lineWidth(), 14.0);
    QCOMPARE(stroke.dashStyle(), int(Qt::DashLine));
    // A highlighter keeps colour and alpha but still takes width, dash and line style, as the
    // checks without a condition show.
    QCOMPARE(stroke.lineColorRgb(), highlighter ? QColor(255, 255, 0) : QColor(Qt::red));
    QCOMPARE(stroke.lineAlpha(), highlighter ? 128 : 90);
    QCOMPARE(stroke.lineStyle(), int(Scribble::Pencil));
    // The canvas's own members are the same style.
    QCOMPARE(scene.canvas.lineWidth(), 14.0);
    QCOMPARE(scene.canvas.lineStyle(), int(Scribble::Pencil));
}

void TestDrawingStyle::stateKeepsAlphasInTheColours()
{
    Scene scene;
    scene.style.setLineColor(Qt::green);
    scene.style.setLineAlpha(100);
    scene.style.setFillColor(Qt::magenta);
    scene.style.setFillAlpha(30);
    const auto state = scene.style.capture();
    // Capturing folds the separate alpha into the colour: green with line alpha 100 becomes (0,
    // 255, 0, 100). Restoring splits it again into opaque green and 100.
    QCOMPARE(state->lineColor, QColor(0, 255, 0, 100));
    QCOMPARE(state->fillColor, QColor(255, 0, 255, 30));

    // A second style object on the same canvas, so the values checked below can only have come
    // from the restored state.
    DrawingStyle other(scene.canvas);
    other.restore(state);
    QCOMPARE(other.lineColor(), QColor(Qt::green));
    QCOMPARE(other.lineAlpha(), 100);
    QCOMPARE(other.fillColor(), QColor(Qt::magenta));
    QCOMPARE(other.fillAlpha(), 30);
    // A null state is accepted and leaves the style as it was.
    other.restore(nullptr);
    QCOMPARE(other.lineAlpha(), 100);
}

void TestDrawingStyle::eraseIsOneStepOnlyWhenSomethingWent()
{
    Scene scene;
    // The three calls run from left to right, which puts hit between the other two in z order.
    auto below = scene.stroke(50), hit = scene.stroke(100), above = scene.stroke(150);

    // An eraser gesture that meets nothing leaves no step.
    scene.style.beginErase();
    QVERIFY(scene.style.isErasing());
    scene.style.endErase();
    QVERIFY(!scene.style.isErasing());
    QCOMPARE(scene.document.historySize(), 0);

    // One that cuts a stroke in two: the pieces take its place in z order.
    auto left = std::make_shared<Scribble>(*hit), right = std::make_shared<Scribble>(*hit);
    scene.style.beginErase();
    scene.style.replaceErasedShape(hit, {left, right});
    scene.style.endErase();
    // The first piece ends on top.
    QCOMPARE(scene.page->shapes(), (QList<ShapePtr>{below, right, left, above}));
    QCOMPARE(scene.document.historySize(), 1);
    scene.document.undo();
    QCOMPARE(scene.page->shapes(), (QList<ShapePtr>{below, hit, above}));
}

void TestDrawingStyle::colourPickPixelFollowsTheView()
{
    Scene scene;
    // Without a view transform the point is only rounded to the nearest pixel: 10.4 gives 10 and
    // 20.6 gives 21.
    QCOMPARE(scene.style.colorPickPixel(QPointF(10.4, 20.6)), QPoint(10, 21));
    scene.canvas.setViewTransform(QPoint(40, -20), 2.0);
    // page = (widget + offset) / scale
    QCOMPARE(scene.style.colorPickPixel(QPointF(30, 10)), QPoint(20, 40));
}

QTEST_MAIN(TestDrawingStyle)
#include "TestDrawingStyle.moc"
