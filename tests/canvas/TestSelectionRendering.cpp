// A selection of several shapes moved by one of them, as the QML scene shows
// it: every selected shape moves on screen with the grabbed one, while held
// and at rest, and the move's single undo step takes all of them back and
// forth on screen too.

#include "app/Clock.h"
#include "canvas/Canvas.h"
#include "canvas/QuickWidget.h"
#include "document/Document.h"
#include "document/Page.h"
#include "shapes/ink/Scribble.h"
#include "tests/canvas/ProbeShape.h"

#include <QImage>
#include <QLineF>
#include <QMap>
#include <QTest>
#include <QTouchDevice>
#include <QTouchEvent>

#include <functional>
#include <memory>

namespace {

using MakeShape = std::function<ShapePtr(Canvas *, QRectF)>;

// A thick stroke along the middle of `area`.
ShapePtr makeStroke(Canvas *canvas, QRectF area)
{
    auto stroke = std::make_shared<Scribble>(canvas);
    stroke->setLineWidth(14);
    for (int p = 0; p <= 20; ++p)
        stroke->addPoint(QPointF(area.left() + area.width() * p / 20, area.center().y() + (p % 2) * 6), 14);
    stroke->finish(stroke);
    return stroke;
}

ShapePtr makeBox(Canvas *canvas, QRectF area)
{
    return std::make_shared<ProbeShape>(QColor(30, 90, 200), area.adjusted(20, 10, -20, -10), canvas);
}

// A canvas with a QML scene, a document and a page at 1000 x 800, fed with
// touches on the test clock.
struct Scene
{
    ManualClock clock;
    QTouchDevice *device = QTest::createTouchDevice();
    Document document;
    QuickWidget quick{QUrl(QStringLiteral("qrc:/Root.qml"))};
    Canvas canvas;
    PagePtr page = std::make_shared<Page>();
    QMap<int, QPointF> starts;
    QMap<int, QPointF> lasts;

    Scene()
    {
        quick.setResizeMode(QQuickWidget::SizeRootObjectToView);
        quick.resize(1000, 800);
        quick.show();
        document.insertPage(0, page);
        canvas.setDocument(&document);
        canvas.setQuickWidget(&quick);
        canvas.resize(1000, 800);
        canvas.show();
        canvas.setPage(page);
    }

    void touch(QEvent::Type type, const QList<QPair<int, QPair<Qt::TouchPointState, QPointF>>> &touches)
    {
        QList<QTouchEvent::TouchPoint> points;
        Qt::TouchPointStates states;
        for (const auto &t : touches) {
            QTouchEvent::TouchPoint p(t.first);
            const QPointF pos = t.second.second;
            p.setState(t.second.first);
            if (t.second.first == Qt::TouchPointPressed)
                starts[t.first] = lasts[t.first] = pos;
            p.setStartPos(starts.value(t.first, pos));
            p.setLastPos(lasts.value(t.first, pos));
            p.setPos(pos);
            p.setScreenPos(pos);
            lasts[t.first] = pos;
            states |= t.second.first;
            points << p;
        }
        QTouchEvent e(type, device, Qt::NoModifier, states, points);
        canvas.deliverEvent(&e);
    }
    void press(QPointF at) { touch(QEvent::TouchBegin, {{1, {Qt::TouchPointPressed, at}}}); }
    void moveTo(QPointF at)
    {
        clock.advance(16);
        touch(QEvent::TouchUpdate, {{1, {Qt::TouchPointMoved, at}}});
    }
    void release(QPointF at)
    {
        clock.advance(16);
        touch(QEvent::TouchEnd, {{1, {Qt::TouchPointReleased, at}}});
    }
    void drag(QPointF from, QPointF to)
    {
        press(from);
        for (int i = 1; i <= 10; ++i)
            moveTo(from + (to - from) * (i / 10.0));
        release(to);
    }
    /// Two fingers either side of `centre`, moved on by `by` together.
    void pinchMove(QPointF centre, QPointF by)
    {
        const QPointF a = centre - QPointF(15, 0), b = centre + QPointF(15, 0);
        touch(QEvent::TouchBegin, {{1, {Qt::TouchPointPressed, a}}, {2, {Qt::TouchPointPressed, b}}});
        for (int i = 1; i <= 10; ++i) {
            clock.advance(16);
            touch(QEvent::TouchUpdate,
                  {{1, {Qt::TouchPointMoved, a + by * (i / 10.0)}}, {2, {Qt::TouchPointMoved, b + by * (i / 10.0)}}});
        }
        clock.advance(16);
        touch(QEvent::TouchEnd, {{1, {Qt::TouchPointReleased, a + by}}, {2, {Qt::TouchPointReleased, b + by}}});
    }

    /// Pixels of the scene's picture in `area` that are not white (the
    /// scene draws the picture at once; what it shows waits on nothing else).
    int inkIn(QRectF area)
    {
        const QImage picture = quick.grabFramebuffer();
        int ink = 0;
        const QRect r = area.toRect().intersected(picture.rect());
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                if (c.red() < 200 || c.green() < 200 || c.blue() < 200)
                    ++ink;
            }
        }
        return ink;
    }
};

// The middle of a shape's area, which only its own paint covers (its
// selection frame runs around it), and the ink that shows it there.
QRectF core(QRectF area)
{
    return QRectF(area.left() + 40, area.center().y() - 4, area.width() - 80, 14);
}
constexpr int kShown = 1000;

} // namespace

Q_DECLARE_METATYPE(MakeShape)

class TestSelectionRendering : public QObject
{
    Q_OBJECT

private slots:
    void everySelectedShapeMovesOnScreen_data();
    void everySelectedShapeMovesOnScreen();
};

void TestSelectionRendering::everySelectedShapeMovesOnScreen_data()
{
    QTest::addColumn<MakeShape>("makeA");
    QTest::addColumn<MakeShape>("makeB");
    QTest::addColumn<bool>("pinch");
    QTest::newRow("two strokes dragged") << MakeShape(makeStroke) << MakeShape(makeStroke) << false;
    QTest::newRow("a stroke and a box dragged") << MakeShape(makeStroke) << MakeShape(makeBox) << false;
    QTest::newRow("two boxes dragged") << MakeShape(makeBox) << MakeShape(makeBox) << false;
    QTest::newRow("two strokes moved by a pinch") << MakeShape(makeStroke) << MakeShape(makeStroke) << true;
}

void TestSelectionRendering::everySelectedShapeMovesOnScreen()
{
    QFETCH(MakeShape, makeA);
    QFETCH(MakeShape, makeB);
    QFETCH(bool, pinch);
    // given shapes A and B apart, resting, both taken with a rubber band
    Scene scene;
    const QRectF areaA(100, 150, 200, 100), areaB(600, 150, 200, 100);
    const QPointF by(0, 350);
    const ShapePtr a = makeA(&scene.canvas, areaA);
    const ShapePtr b = makeB(&scene.canvas, areaB);
    scene.page->addShape(a);
    scene.page->addShape(b);
    QTRY_VERIFY(scene.inkIn(core(areaA)) > kShown && scene.inkIn(core(areaB)) > kShown);
    scene.drag(QPointF(50, 60), QPointF(900, 300));
    QCOMPARE(scene.canvas.selectedShapes().size(), 2);

    // when A is dragged (or moved by two fingers), B with it (by what the
    // pan makes of the moves once it has begun)
    const QPointF grab = a->boundingRect().center();
    const QPointF bStart = b->boundingRect().center();
    const auto moved = [&a, grab] { return a->boundingRect().center() - grab; };
    if (pinch) {
        scene.pinchMove(grab, by);
    } else {
        scene.press(grab);
        for (int i = 1; i <= 10; ++i)
            scene.moveTo(grab + by * (i / 10.0));
        // then, held, both show where they are moving, not where they were
        QVERIFY(moved().y() > 250);
        QTRY_VERIFY2(scene.inkIn(core(areaB.translated(moved()))) > kShown, "B does not move with A");
        QVERIFY(scene.inkIn(core(areaA.translated(moved()))) > kShown);
        QCOMPARE(scene.inkIn(areaB), 0);
        QCOMPARE(scene.inkIn(areaA), 0);
        scene.release(grab + by);
    }
    QVERIFY(moved().y() > 250);
    QVERIFY(QLineF(b->boundingRect().center() - moved(), bStart).length() < 0.5);

    // and at rest too
    const QPointF offset = moved();
    const auto shownAt = [&scene, &areaA, &areaB](QPointF offset) {
        return scene.inkIn(core(areaA.translated(offset))) > kShown
               && scene.inkIn(core(areaB.translated(offset))) > kShown;
    };
    const auto emptyAt = [&scene, &areaA, &areaB](QPointF offset) {
        return scene.inkIn(areaA.translated(offset)) == 0 && scene.inkIn(areaB.translated(offset)) == 0;
    };
    QTRY_VERIFY2(shownAt(offset), "B does not rest where it was moved");
    QTRY_VERIFY(emptyAt(QPointF()));

    // and one undo takes both back, one redo both there again
    QCOMPARE(scene.document.historySize(), 1);
    scene.document.undo();
    QTRY_VERIFY2(shownAt(QPointF()), "undo does not show both back");
    QTRY_VERIFY(emptyAt(offset));
    scene.document.redo();
    QTRY_VERIFY2(shownAt(offset), "redo does not show both moved");
    QTRY_VERIFY(emptyAt(QPointF()));
}

QTEST_MAIN(TestSelectionRendering)
#include "TestSelectionRendering.moc"
