/*
 * Pins down the geometry of shapes and tools in numbers: where buttons and handles are hit, how
 * dragging a handle turns and scales a shape, and what is painted where. Many tests start from
 * makeBox and work out pointer positions from its frame and bounding rectangle. The drag tests
 * take a HandleDrag from handleAt, or fill one in by hand, pass it to dragHandle with a pointer
 * position and then read the angle and the bounding rectangle. Both rectangles are kept unrotated;
 * the angle is applied about the centre of the bounding rectangle, so expected points on turned
 * shapes go through rotatedAbout.
 */
#include "canvas/Canvas.h"
#include "document/HandleDrag.h"
#include "document/Page.h"
#include "document/StyleState.h"
#include "document/Container.h"
#include "shapes/media/Image.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

/// A 100 x 100 picture shape centred at (100, 100): bounding rectangle
/// (50, 50, 100, 100), frame (17.5, 11.5) - (182.5, 182.5).
std::shared_ptr<Container> makeBox(QObject *parent, double angle = 0)
{
    // The frame stands 32.5 px outside the bounding rectangle at the left, right and bottom but
    // 38.5 px at the top. It is therefore 165 x 171, and its centre (100, 97) is not the centre
    // the shape turns about.
    auto shape = std::make_shared<Container>(parent);
    shape->setCenter(QPointF(100, 100));
    shape->setFrameSize(QSizeF(100, 100));
    shape->setAngle(angle);
    return shape;
}

// Positive angles turn clockwise on the canvas, where y points down.
QPointF rotatedAbout(QPointF p, double angle, QPointF centre)
{
    return Tool::rotationTransform(angle, centre.x(), centre.y()).map(p);
}

// Each coordinate is compared on its own, so the accepted area is a square, by default less than
// 0.05 px to each side.
bool near(QPointF a, QPointF b, double tolerance = 0.05)
{
    return std::abs(a.x() - b.x()) < tolerance && std::abs(a.y() - b.y()) < tolerance;
}

/// The canvas position of a bounding-rectangle corner of a rotated shape.
QPointF corner(const Shape &shape, QPointF unrotated)
{
    return rotatedAbout(unrotated, shape.angle(), shape.boundingRect().center());
}

} // namespace

class TestShapeGeometry : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs name_data() first and then name() once for each row, so the names of such a
    // pair must match.
    void controlButtonAt_data();
    void controlButtonAt();
    void controlButtonsOffForInfiniteCloneAndFullScreen();
    void tapActivatesLockButtons();
    void handleAt();
    void boundScale_data();
    void boundScale();
    void cornerDragRotatesAboutOppositeCorner();
    void cornerDragScalesAboutOppositeCorner();
    void cornerDragHonoursLocks();
    void edgeDragScalesOneDimension();
    void outerRectOfRotatedFrame();
    void handlesLookAsDrawnDirectly_data();
    void handlesLookAsDrawnDirectly();
    void finishLowersMinimumSize();
    void paintIntoFitsAndCentresWithExportFlag();
    void applyStyleChangesOnlyWhatDiffers();
};

// The expected number is a place in the strip above the shape, counted from 0, or 1000 and 1001
// for the scale and rotation unlock buttons below it, or -1 for no button. Strip numbers shift
// with the link: without one, the full screen button stays at (130, 25) but changes from 1 to 0.
void TestShapeGeometry::controlButtonAt_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("scaleLock");
    QTest::addColumn<bool>("rotationLock");
    QTest::addColumn<double>("angle");
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<int>("expected");

    QTest::newRow("link button first in strip") << "page://1" << false << false << 0.0 << QPointF(60, 25) << 0;
    QTest::newRow("full screen at frame right - 2S") << "page://1" << false << false << 0.0 << QPointF(130, 25) << 1;
    QTest::newRow("without link full screen is 0") << "" << false << false << 0.0 << QPointF(130, 25) << 0;
    QTest::newRow("without link strip is empty") << "" << false << false << 0.0 << QPointF(60, 25) << -1;
    QTest::newRow("inside shape") << "page://1" << false << false << 0.0 << QPointF(100, 100) << -1;
    QTest::newRow("scale unlock 6 px under bottom-left") << "" << true << true << 0.0 << QPointF(60, 165) << 1000;
    QTest::newRow("rotation unlock 35 px right") << "" << true << true << 0.0 << QPointF(95, 165) << 1001;
    // The lock buttons fill their places from the left but keep their ids: with only the rotation
    // lock on, its button moves to (60, 165) and still answers 1001.
    QTest::newRow("only rotation lock takes first place") << "" << false << true << 0.0 << QPointF(60, 165) << 1001;
    QTest::newRow("no locks, no lock buttons") << "" << false << false << 0.0 << QPointF(60, 165) << -1;
    // Turned by 90 degrees about (100, 100), the link button's point (60, 25) lands on (175, 60).
    // The row after this one shows that the unturned point no longer hits.
    QTest::newRow("rotated shape") << "page://1" << false << false << 90.0
                                   << rotatedAbout(QPointF(60, 25), 90, QPointF(100, 100)) << 0;
    QTest::newRow("rotated shape, unrotated point misses") << "page://1" << false << false << 90.0
                                                           << QPointF(60, 25) << -1;
}

void TestShapeGeometry::controlButtonAt()
{
    QFETCH(QString, link);
    QFETCH(bool, scaleLock);
    QFETCH(bool, rotationLock);
    QFETCH(double, angle);
    QFETCH(QPointF, point);
    QFETCH(int, expected);

    // Declared before the shape so that it outlives it: locals are destroyed in reverse order.
    Canvas canvas;
    canvas.setScaleLocked(scaleLock);
    canvas.setRotationLocked(rotationLock);
    auto shape = makeBox(&canvas, angle);
    shape->setLink(link);
    QCOMPARE(shape->controlButtonAt(point, shape->controlButtonCount()), expected);
    QCOMPARE(shape->isOverControlButton(point), expected != -1);
}

void TestShapeGeometry::controlButtonsOffForInfiniteCloneAndFullScreen()
{
    auto clone = makeBox(nullptr);
    clone->setInfiniteClone(true);
    // The same point hits the full screen button of an unlinked box in controlButtonAt_data; the
    // clone flag takes that button away.
    QCOMPARE(clone->controlButtonAt(QPointF(130, 25), 1), -1);

    auto fullScreen = makeBox(nullptr);
    fullScreen->load(QJsonDocument::fromJson(R"({"fullScreen": true, "x": 100, "y": 100,
                                                 "width": 100, "height": 100})").object(), nullptr);
    QCOMPARE(fullScreen->controlButtonAt(QPointF(130, 25), 1), -1);
    // An ordinary box has handle 0 at this frame corner; a full-screen shape offers none.
    QCOMPARE(fullScreen->handleAt(QPointF(17.5, 11.5)), nullptr);
}

void TestShapeGeometry::tapActivatesLockButtons()
{
    Canvas canvas;
    canvas.setScaleLocked(true);
    canvas.setRotationLocked(true);
    auto shape = makeBox(&canvas);
    // A tap on an unlock button toggles its state, so the third tap, back at the first place,
    // locks scaling again. The last tap falls inside the shape, where no button takes it, and
    // gives false.
    QVERIFY(shape->tap(QPointF(60, 165), shape));
    QVERIFY(shape->isScaleUnlocked());
    QVERIFY(shape->tap(QPointF(95, 165), shape));
    QVERIFY(shape->isRotationUnlocked());
    QVERIFY(shape->tap(QPointF(60, 165), shape));
    QVERIFY(!shape->isScaleUnlocked());
    QVERIFY(!shape->tap(QPointF(100, 100), shape));
}

void TestShapeGeometry::handleAt()
{
    auto shape = makeBox(nullptr);
    QCOMPARE(shape->handleAt(QPointF(100, 100)), nullptr);

    // The caller owns the record that handleAt returns, hence the unique_ptr; a miss gives null.
    std::unique_ptr<HandleDrag> topLeft(shape->handleAt(QPointF(20, 14)));
    QVERIFY(topLeft);
    QCOMPARE(topLeft->index, 0);
    QCOMPARE(topLeft->oppositeIndex, 3);
    // The anchor is the opposite corner of the bounding rectangle, (150, 150), not the opposite
    // handle at (182.5, 182.5).
    QCOMPARE(topLeft->anchor, QPointF(150, 150));
    QCOMPARE(topLeft->pressPoint, QPointF(20, 14));
    QCOMPARE(topLeft->sizeAtPress, QSizeF(100, 100));

    // The hit area is no circle: 15 px off in both directions, about 21 px away, still hits, while
    // 17 px off in x alone misses.
    std::unique_ptr<HandleDrag> bottomLeft(shape->handleAt(QPointF(17.5 - 15, 182.5 + 15)));
    QVERIFY(bottomLeft);
    QCOMPARE(bottomLeft->index, 2);
    QCOMPARE(bottomLeft->anchor, QPointF(150, 50));
    QCOMPARE(shape->handleAt(QPointF(17.5 - 17, 182.5)), nullptr);

    // A rotated shape: the handle follows the rotation, the anchor is rotated too.
    auto rotated = makeBox(nullptr, 90);
    // The bottom-right handle of the turned box lies at (17.5, 182.5), and its anchor, the box
    // corner (50, 50), at (150, 50).
    std::unique_ptr<HandleDrag> drag(rotated->handleAt(rotatedAbout(QPointF(182.5, 182.5), 90, QPointF(100, 100))));
    QVERIFY(drag);
    QCOMPARE(drag->index, 3);
    QVERIFY(near(drag->anchor, rotatedAbout(QPointF(50, 50), 90, QPointF(100, 100))));
}

// The limits on the factor follow from the size: a 100 px side allows 45 / 100 = 0.45 up to 6000 /
// 100 = 60. The longer side decides the upper limit, so a height of 3000 allows only 6000 / 3000 =
// 2.
void TestShapeGeometry::boundScale_data()
{
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("factor");
    QTest::addColumn<double>("expected");

    QTest::newRow("within limits") << QSizeF(100, 100) << 45.0 << 0.5 << 0.5;
    QTest::newRow("clamped to minimum") << QSizeF(100, 100) << 45.0 << 0.4 << 0.45;
    QTest::newRow("clamped to 6000") << QSizeF(100, 100) << 45.0 << 70.0 << 60.0;
    QTest::newRow("tall shape clamped by its height") << QSizeF(100, 3000) << 45.0 << 3.0 << 2.0;
    // A size already outside the limits is not forced back, only kept from going further out. A 30
    // px shape may grow to 39, still under 45, but a factor that would shrink it becomes 1; above
    // 6000 the same holds for growing.
    QTest::newRow("below minimum cannot shrink") << QSizeF(30, 30) << 45.0 << 0.5 << 1.0;
    QTest::newRow("below minimum may grow") << QSizeF(30, 30) << 45.0 << 1.3 << 1.3;
    QTest::newRow("above maximum cannot grow") << QSizeF(7000, 100) << 45.0 << 2.0 << 1.0;
    QTest::newRow("above maximum may shrink") << QSizeF(7000, 100) << 45.0 << 0.5 << 0.5;
}

void TestShapeGeometry::boundScale()
{
    QFETCH(QSizeF, size);
    QFETCH(double, minimum);
    QFETCH(double, factor);
    QFETCH(double, expected);
    Container shape(static_cast<QObject *>(nullptr));
    shape.setFrameSize(size);
    // Checked first because the expected factors are worked out from this minimum.
    QCOMPARE(shape.minimumWidth(), minimum);
    QCOMPARE(shape.boundScale(factor), expected);
}

void TestShapeGeometry::cornerDragRotatesAboutOppositeCorner()
{
    auto shape = makeBox(nullptr);
    std::unique_ptr<HandleDrag> drag(shape->handleAt(QPointF(182.5, 182.5)));
    QVERIFY(drag);
    QCOMPARE(drag->anchor, QPointF(50, 50));

    // Swing the pointer a quarter turn about the anchor at the same distance.
    shape->dragHandle(drag.get(), rotatedAbout(QPointF(182.5, 182.5), 90, QPointF(50, 50)));
    // The pointer went from (182.5, 182.5) to (-82.5, 182.5) at an unchanged distance, so the size
    // must stay. For the corner to remain at (50, 50), the centre has to move to (0, 100).
    QVERIFY(std::abs(shape->angle() - 90) < 1e-3);
    QVERIFY(std::abs(shape->boundingRect().width() - 100) < 1e-3);
    QVERIFY(near(corner(*shape, shape->boundingRect().topLeft()), QPointF(50, 50)));
}

void TestShapeGeometry::cornerDragScalesAboutOppositeCorner()
{
    auto shape = makeBox(nullptr);
    std::unique_ptr<HandleDrag> drag(shape->handleAt(QPointF(182.5, 182.5)));
    // e is the part of the diagonal, 32 px on each axis, that does not scale with the shape. The
    // factor is (l1 - e) / (l0 - e), so doubling needs the pointer 2 * 100.5 + 32 = 233 px from
    // the anchor on each axis, at (283, 283).
    const double e = std::sqrt(2.0 * 32 * 32);
    const double l0 = std::hypot(132.5, 132.5);
    const double l1 = 2 * (l0 - e) + e;
    shape->dragHandle(drag.get(), QPointF(50, 50) + QPointF(l1, l1) / std::sqrt(2.0));
    QVERIFY(std::abs(shape->angle()) < 1e-3);
    QVERIFY(std::abs(shape->boundingRect().width() - 200) < 0.01);
    QVERIFY(near(shape->boundingRect().topLeft(), QPointF(50, 50)));

    // Far past the limit: the size stops at 6000.
    shape->dragHandle(drag.get(), QPointF(50, 50) + QPointF(1e5, 1e5));
    // The pointer asks for about 995 times the 100 px at the press, where the limit allows 60.
    QVERIFY(std::abs(shape->boundingRect().width() - 6000) < 0.5);
}

void TestShapeGeometry::cornerDragHonoursLocks()
{
    // The target (-150, 250) asks for a quarter turn and for growth at once. At 200 px from the
    // anchor on each axis before the turn, the factor is (200 - 32) / 100.5, about 1.67, so an
    // unlocked box becomes about 167 px wide, which the checks against 150 tell from the old 100.
    const QPointF target = rotatedAbout(QPointF(250, 250), 90, QPointF(50, 50));

    auto rotationLocked = makeBox(nullptr);
    std::unique_ptr<HandleDrag> drag(rotationLocked->handleAt(QPointF(182.5, 182.5)));
    // dragHandle obeys the lock flags in the record. This shape has no canvas to take locks from,
    // so the test sets them itself.
    drag->rotationLocked = true;
    rotationLocked->dragHandle(drag.get(), target);
    QCOMPARE(rotationLocked->angle(), 0.0);
    QVERIFY(rotationLocked->boundingRect().width() > 150);

    auto bothLocked = makeBox(nullptr);
    // A record describes one press on one shape, so each shape needs its own; reset frees the one
    // before.
    drag.reset(bothLocked->handleAt(QPointF(182.5, 182.5)));
    drag->rotationLocked = drag->scaleLocked = true;
    bothLocked->dragHandle(drag.get(), target);
    QCOMPARE(bothLocked->angle(), 0.0);
    QCOMPARE(bothLocked->boundingRect(), QRectF(50, 50, 100, 100));

    // The shape's own unlock buttons override the canvas locks.
    Canvas canvas;
    canvas.setScaleLocked(true);
    canvas.setRotationLocked(true);
    auto unlocked = makeBox(&canvas);
    // The unlocked state is kept in the shape. The flags set on the record below stay true, and
    // the drag must turn and scale all the same.
    unlocked->activateControlButton(Shape::scaleUnlockButtonId);
    unlocked->activateControlButton(Shape::rotationUnlockButtonId);
    drag.reset(unlocked->handleAt(QPointF(182.5, 182.5)));
    drag->rotationLocked = drag->scaleLocked = true;
    unlocked->dragHandle(drag.get(), target);
    QVERIFY(std::abs(unlocked->angle() - 90) < 1e-3);
    QVERIFY(unlocked->boundingRect().width() > 150);
}

void TestShapeGeometry::edgeDragScalesOneDimension()
{
    // Edge handles come from subclasses that list eight handle points; the
    // drag record can name them directly.
    auto shape = makeBox(nullptr);
    // Stands for a press on the middle of the right frame edge, with the middle of the left box
    // edge as its anchor. The size at the press and the anchor have to fit the shape, since
    // handleAt did not fill them in.
    HandleDrag drag;
    drag.index = 5;
    drag.oppositeIndex = 4;
    drag.pressPoint = QPointF(182.5, 100);
    drag.sizeAtPress = QSizeF(100, 100);
    drag.anchor = QPointF(50, 100);
    // Here too 32 px of the distance do not scale: the pointer at x = 50 + 2 * 100.5 + 32 = 283
    // doubles the width, while the height must not change at all.
    const double l0 = 132.5 - 32;
    shape->dragHandle(&drag, QPointF(50 + 2 * l0 + 32, 100));
    QVERIFY(std::abs(shape->boundingRect().width() - 200) < 0.01);
    QCOMPARE(shape->boundingRect().height(), 100.0);
    QVERIFY(std::abs(shape->boundingRect().left() - 50) < 0.01);
}

void TestShapeGeometry::outerRectOfRotatedFrame()
{
    Canvas canvas;
    auto page = std::make_shared<Page>();
    canvas.setPage(page);
    auto shape = makeBox(&canvas, 45);
    page->addShape(shape);

    const double c = std::cos(M_PI / 4);
    // Frame 165 x 171 centred at (100, 97), turned by 45 degrees about (100, 100).
    const QPointF frameCentre(100 + 3 * c, 100 - 3 * c);
    QRectF outer = shape->outerRect();
    // A w x h rectangle turned by 45 degrees fills a square with sides of (w + h) * c, here 336 *
    // 0.7071, about 237.6.
    QVERIFY(std::abs(outer.width() - (165 + 171) * c) < 0.01);
    QVERIFY(std::abs(outer.height() - (165 + 171) * c) < 0.01);
    // The frame's centre lies 3 px above the turning point, and the turn carries it to about
    // (102.12, 97.88).
    QVERIFY(near(outer.center(), frameCentre, 0.01));

    // Selected, it grows by the handle radius + 1 on every side before turning.
    canvas.selectShape(shape, false);
    // Asked for again because the result depends on the selection: 7 px more on each side make the
    // frame 179 x 185, and the turned square about 257.4 px wide.
    outer = shape->outerRect();
    QVERIFY(std::abs(outer.width() - (179 + 185) * c) < 0.01);
    QVERIFY(std::abs(outer.height() - (179 + 185) * c) < 0.01);
}

// The row names speak of the centre. The frame corners lie 82.5 or 88.5 px from it, so a whole
// centre puts them on half pixels and the half-pixel row puts them on whole ones.
void TestShapeGeometry::handlesLookAsDrawnDirectly_data()
{
    QTest::addColumn<QPointF>("centre");
    QTest::newRow("whole pixels") << QPointF(100, 100);
    QTest::newRow("half pixels") << QPointF(100.5, 99.5);
    QTest::newRow("odd fractions") << QPointF(100.3, 100.77);
    // The frame begins at (-132.7, -138.2) here; only the painter's offset of 250 brings it into
    // the image.
    QTest::newRow("left of and above the origin") << QPointF(-50.2, -49.7);
}

void TestShapeGeometry::handlesLookAsDrawnDirectly()
{
    // given a selected shape whose frame corners fall on the row's fractions
    QFETCH(QPointF, centre);
    Canvas canvas;
    auto page = std::make_shared<Page>();
    canvas.setPage(page);
    auto shape = makeBox(&canvas);
    shape->moveCenterTo(centre);
    page->addShape(shape);
    canvas.selectShape(shape, false);
    // when its selection is painted (handles from their pictures) by a
    // painter moved by (250, 250), and the same handles are drawn as circles
    const QPointF offset(250, 250);
    QImage painted(600, 600, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so each image is cleared before anything is compared.
    painted.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is read.
        QPainter painter(&painted);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(offset);
        shape->paintSelection(&painter);
    }
    QImage drawn(600, 600, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    {
        QPainter painter(&drawn);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(offset);
        painter.setPen(QPen(Qt::black));
        painter.setBrush(QColor(150, 255, 150));
        for (const QPointF &point : shape->handlePoints(shape->frameRect()))
            painter.drawEllipse(point, 6, 6);
    }
    // then every handle pixel differs by less than a step of its sixteenth
    // of a pixel can make
    int worst = 0, compared = 0;
    for (const QPointF &handle : shape->handlePoints(shape->frameRect())) {
        // The 9 x 9 pixels around the rounded centre keep to the circle of radius 6: their corners
        // are about 5.7 px from the middle. What is painted well outside the handles does not
        // count.
        const QPoint point = (handle + offset).toPoint();
        for (int y = point.y() - 4; y <= point.y() + 4; ++y) {
            for (int x = point.x() - 4; x <= point.x() + 4; ++x) {
                const QRgb a = painted.pixel(x, y), b = drawn.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qAlpha(a) - qAlpha(b))});
                ++compared;
            }
        }
    }
    // Four handles with 81 pixels each. Without this count, an empty list of handles would leave
    // worst at 0 and pass.
    QCOMPARE(compared, 4 * 81);
    QVERIFY2(worst <= 24, qPrintable(QString::number(worst)));
    // and a turned painter draws them as circles, turned with the frame
    QImage turned(600, 600, QImage::Format_ARGB32_Premultiplied);
    turned.fill(Qt::transparent);
    {
        QPainter painter(&turned);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(offset);
        // Turned only now, because the circles drawn for the comparison above take no account of
        // the angle.
        shape->setAngle(30);
        shape->paintSelection(&painter);
    }
    const QPointF c = shape->boundingRect().center();
    const QPointF corner = Tool::rotationTransform(30, c.x(), c.y()).map(shape->frameRect().topLeft());
    // The middle of the handle must show the fill's red of 150; an empty pixel or the black
    // outline would give 0.
    QCOMPARE(qRed(turned.pixel((corner + offset).toPoint())), 150);
}

void TestShapeGeometry::finishLowersMinimumSize()
{
    auto shape = std::make_shared<Container>(static_cast<QObject *>(nullptr));
    shape->addPoint(QPointF(10, 10), 1);
    shape->addPoint(QPointF(30, 40), 1);
    shape->finish(shape);
    // The two points span 20 x 30, which is less than the usual minimum width of 45, so finish has
    // to bring the minimum down to the drawn size.
    QCOMPARE(shape->minimumWidth(), 20.0);
    QCOMPARE(shape->minimumHeight(), 30.0);
}

namespace {
/// A 50 x 50 tool at (10, 10) that records where its corners land when painted.
class SquareTool : public Tool
{
public:
    void addPoint(QPointF, double) override {}
    QRectF boundingRect() const override { return QRectF(10, 10, 50, 50); }
    void paint(QPainter *painter) override
    {
        // Noted during painting because paintInto has cleared the flag again by the time it
        // returns.
        exportingWhilePainting = Tool::isExporting();
        // Mapping through the painter's transform gives the place on the target without looking at
        // pixels.
        painted = painter->transform().mapRect(boundingRect());
    }
    bool exportingWhilePainting = false;
    QRectF painted;
};
} // namespace

void TestShapeGeometry::paintIntoFitsAndCentresWithExportFlag()
{
    QImage target(300, 200, QImage::Format_ARGB32);
    QPainter painter(&target);
    SquareTool tool;
    QVERIFY(!Tool::isExporting());
    // The scale is the smaller of 200 / 50 and 100 / 50, so 2. The 100 x 100 result is centred in
    // the 200 px width, at x = 20 + 50 = 70, and the tool's own offset of (10, 10) drops out.
    tool.paintInto(&painter, QRectF(20, 0, 200, 100));
    QVERIFY(tool.exportingWhilePainting);
    QVERIFY(!Tool::isExporting());
    QCOMPARE(tool.painted, QRectF(70, 0, 100, 100));
    // SquareTool overrides neither method, so these two checks show what a Tool does by default.
    QVERIFY(!tool.paintsIncrementally());
    QCOMPARE(tool.outerRect(), tool.boundingRect());
}

void TestShapeGeometry::applyStyleChangesOnlyWhatDiffers()
{
    Container shape(static_cast<QObject *>(nullptr));
    shape.setLineColor(QColor(10, 20, 30));
    auto style = shape.captureStyle();
    QCOMPARE(style->lineColor, QColor(10, 20, 30, 255));
    QCOMPARE(style->alpha, 255);

    // The line colour's alpha and the shape's alpha are separate values: after applyStyle they
    // read 100 and 40, so neither may overwrite the other.
    style->lineColor.setAlpha(100);
    style->lineWidth = 6;
    style->dashStyle = 2;
    style->alpha = 40;
    shape.applyStyle(style);
    QCOMPARE(shape.lineColor(), QColor(10, 20, 30, 100));
    QCOMPARE(shape.lineWidth(), 6.0);
    QCOMPARE(shape.dashStyle(), 2);
    QCOMPARE(shape.alpha(), 40);

    // This state is built by hand, not captured from the shape, and restoreStyle must take its
    // values over just the same.
    auto before = std::make_shared<StyleState>();
    before->lineColor = QColor(1, 2, 3, 4);
    before->lineWidth = 1;
    before->dashStyle = 1;
    before->alpha = 255;
    shape.restoreStyle(before);
    QCOMPARE(shape.lineColor(), QColor(1, 2, 3, 4));
    QCOMPARE(shape.alpha(), 255);
}

QTEST_MAIN(TestShapeGeometry)
#include "TestShapeGeometry.moc"
