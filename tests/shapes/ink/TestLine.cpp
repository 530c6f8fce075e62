/*
 * Checks lines and arrows by comparing points, angles, rectangles and pixels with numbers worked
 * out by hand. A slot ending in _data fills a table, and Qt Test runs the slot of the same base
 * name once per row. Pixel checks go through painted(), which takes the export route, since a line
 * that has a quick item is drawn by that item and not by paint(). Handle drags start with
 * dragFrom(), which has to record the line's angle and size before the line changes. The slots
 * share no fixture, so they do not depend on their order.
 */
#include "canvas/Canvas.h"
#include "document/HandleDrag.h"
#include "shapes/ink/Line.h"

#include <QImage>
#include <QJsonObject>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWidget>
#include <QtTest>

#include <cmath>
#include <limits>

namespace {

// Expected from distanceTo() when the foot of the perpendicular falls outside the segment.
constexpr double kNoDistance = std::numeric_limits<double>::max();

std::shared_ptr<Line> makeLine(QPointF start, QPointF end, bool arrow = false)
{
    auto line = std::make_shared<Line>(arrow);
    line->setPoints(start, end);
    return line;
}

// Compares x and y separately; the slack is for points that were turned or stretched in floating
// point.
bool near(QPointF a, QPointF b, double tolerance = 1e-3)
{
    return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance;
}

bool finite(QPointF p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

/// The line painted directly (as an export does) onto a transparent picture.
QImage painted(Line &line, QSize size = QSize(300, 300))
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels. blank() and inked() rely on alpha 0 meaning that nothing
    // was drawn there.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    line.paintForExport(&painter);
    painter.end();
    return image;
}

bool blank(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return false;
    return true;
}

bool inked(const QImage &image, QPoint pixel)
{
    // A partly covered pixel counts as ink too, so a pixel expected to be empty has to lie clear
    // of the pen's edge.
    return qAlpha(image.pixel(pixel)) > 0;
}

/// A drag of the handle at `press` (canvas pixels), as the canvas starts it.
HandleDrag dragFrom(const Line &line, QPointF press)
{
    // Records what dragHandle() measures against, so call it before the line is turned or
    // stretched. The index is 1 whichever handle is pressed; the tests tell the handles apart by
    // the press point.
    HandleDrag drag;
    drag.index = 1;
    drag.pressPoint = press;
    drag.angleAtPress = line.angle();
    drag.sizeAtPress = line.boundingRect().size();
    return drag;
}

} // namespace

/// Lines and arrows: creation, painting, rectangles, hit tests, handle drags,
/// erasing and the lesson JSON.
class TestLine : public QObject
{
    Q_OBJECT

private slots:
    // A start of (0, 0) counts as not yet set. The first point leaves it open, the second, (10,
    // 20), becomes the start while the end is still (0, 0), and later points move only the end.
    void pressAtTheOriginSetsNoStart()
    {
        Line line(false);
        line.addPoint(QPointF(0, 0), 3);
        line.addPoint(QPointF(10, 20), 3);
        QCOMPARE(line.start(), QPointF(10, 20));
        QCOMPARE(line.end(), QPointF(0, 0));
        line.addPoint(QPointF(30, 40), 3);
        line.addPoint(QPointF(50, 45), 3);
        QCOMPARE(line.start(), QPointF(10, 20));
        QCOMPARE(line.end(), QPointF(50, 45));
    }

    // An end at (0, 0) counts as missing even when it was loaded next to a valid start, so neither
    // the export picture nor the texture gets ink.
    void endAtTheOriginPaintsNothingAndKeepsTheStart()
    {
        Line line(true);
        line.load(QJsonObject{{"startX", 40}, {"startY", 50}, {"endX", 0}, {"endY", 0}, {"lineWidth", 5}}, nullptr);
        QCOMPARE(line.start(), QPointF(40, 50));
        QVERIFY(blank(painted(line)));
        QVERIFY(blank(line.texture().toImage()));
    }

    void distance_data()
    {
        // The points are measured against the segment from (10, 10) to (110, 10). A foot at x =
        // 111 is only 1 past the end, yet the result is "no distance" and not 1.
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<double>("distance");
        QTest::newRow("above the middle") << QPointF(60, 7) << 3.0;
        QTest::newRow("on the line") << QPointF(30, 10) << 0.0;
        QTest::newRow("foot beyond the end: no distance") << QPointF(111, 10) << kNoDistance;
        QTest::newRow("foot before the start: no distance") << QPointF(9, 12) << kNoDistance;
    }

    void distance()
    {
        QFETCH(QPointF, point);
        QFETCH(double, distance);
        const auto line = makeLine(QPointF(10, 10), QPointF(110, 10));
        QCOMPARE(line->distanceTo(point), distance);
    }

    void containsBelowFourOnly()
    {
        // A slanted line, so that the rectangle test of the base passes.
        const auto line = makeLine(QPointF(1, 1), QPointF(41, 31));
        // The line runs along (40, 30), so its unit direction is (0.8, 0.6) and its normal (-0.6,
        // 0.8). The foot is the midpoint.
        const QPointF foot(21, 16);
        const QPointF normal(-0.6, 0.8);
        // A point whose distance is exactly 4.0 in double arithmetic: search a
        // few units in the last place around the ideal one.
        const QPointF ideal = foot + 4 * normal;
        QPointF p = ideal;
        bool found = false;
        // Goes 20 representable doubles down, so that the 40 steps up in the loops cover both
        // sides of the ideal coordinate.
        const auto back = [](double v) {
            for (int i = 0; i < 20; ++i)
                v = std::nextafter(v, -1e9);
            return v;
        };
        double x = back(ideal.x());
        // Tries the neighbours of (18.6, 19.2), restarting y for each x. The hit is kept in p
        // because x and y are stepped once more after it is found.
        for (int i = 0; i < 40 && !found; ++i, x = std::nextafter(x, 1e9)) {
            double y = back(ideal.y());
            for (int j = 0; j < 40 && !found; ++j, y = std::nextafter(y, 1e9)) {
                // The exact comparison matters: QCOMPARE is fuzzy for doubles and would also take
                // a distance slightly below 4, for which contains() may be true.
                if (line->distanceTo(QPointF(x, y)) == 4.0) {
                    p = QPointF(x, y);
                    found = true;
                }
            }
        }
        QVERIFY(found);
        QCOMPARE(line->distanceTo(p), 4.0);
        QVERIFY(!line->contains(p));
        QVERIFY(line->contains(foot + 3.9 * normal));
        // A horizontal line has a flat rectangle: never contained.
        const auto flat = makeLine(QPointF(10, 10), QPointF(110, 10));
        QVERIFY(!flat->contains(QPointF(50, 10)));
        QCOMPARE(flat->distanceTo(QPointF(50, 12)), 2.0);
    }

    void barbsAreFifteenBackAtRightAngles()
    {
        // The barbs end at (185, 135) and (185, 165). Pixel centres lie half a unit in: the lower
        // barb follows x + y = 350, and pixel (186, 163) has its centre on it at (186.5, 163.5).
        const auto arrow = makeLine(QPointF(100, 150), QPointF(200, 150), true);
        arrow->setLineWidth(3);
        const QImage image = painted(*arrow);
        // The ends of the barbs: 15 back from the tip and 15 to either side
        // (pixels whose centres lie on the barbs).
        QVERIFY(inked(image, QPoint(185, 135)));
        QVERIFY(inked(image, QPoint(186, 163)));
        // Halfway along each barb, 45 degrees off the line.
        QVERIFY(inked(image, QPoint(192, 142)));
        QVERIFY(inked(image, QPoint(192, 157)));
        // Nothing beyond the barbs' ends, nothing past the arrow's tip.
        QVERIFY(!inked(image, QPoint(180, 129)));
        QVERIFY(!inked(image, QPoint(180, 170)));
        QVERIFY(!inked(image, QPoint(204, 150)));
        // A plain line has no head.
        arrow->setArrow(false);
        // This pixel lies about 7.5 above the line, well outside a pen of width 3, so only a head
        // could ink it.
        QVERIFY(!inked(painted(*arrow), QPoint(192, 142)));
    }

    void shortArrowHeadLiesInsideItsTexture()
    {
        // regression: under 150 units the margins were smaller than the head
        const auto arrow = makeLine(QPointF(100, 100), QPointF(140, 100), true);
        arrow->setLineWidth(2);
        // The margin is 15 + 2 = 17, since half the width + 2 + a tenth of the length gives only 1
        // + 2 + 4 = 7. The item spans (83, 83) to (157, 117) and so holds the barb ends at (125,
        // 85) and (125, 115).
        const QRectF item = arrow->itemRect();
        QVERIFY(item.contains(QPointF(125, 84)) && item.contains(QPointF(125, 116)));
        QVERIFY(arrow->outerRect().contains(QPointF(125, 84)));
        const QImage texture = arrow->texture().toImage();
        QCOMPARE(texture.size(), item.size().toSize());
        // Texture pixels count from the item's top-left corner: (125, 86) on the page is (42, 3)
        // here.
        QVERIFY(inked(texture, (QPointF(125, 86) - item.topLeft()).toPoint()));
        QVERIFY(inked(texture, (QPointF(125, 113) - item.topLeft()).toPoint()));
    }

    void rotatedLineDrawsItsTextureUnrotated()
    {
        const auto line = makeLine(QPointF(100, 100), QPointF(200, 100));
        // Positive angles turn clockwise, as y grows downwards: about the centre (150, 100) the
        // start goes from the left to the top.
        line->setAngle(90);
        QVERIFY(near(line->start(), QPointF(150, 50)));
        QVERIFY(near(line->end(), QPointF(150, 150)));
        // The item's rectangle keeps the unturned length, because the item itself is rotated on
        // screen. The margin of a plain line is half the default width 1, plus 2. boundingRect()
        // follows the turned points and has no width left.
        QVERIFY(std::abs(line->itemRect().width() - (100 + 2 * 2.5)) < 1e-6);
        QCOMPARE(line->boundingRect().width(), 0.0);
    }

    void anyHandleTurnsAndStretchesAboutTheCentre_data()
    {
        QTest::addColumn<int>("corner");
        QTest::newRow("top-left") << 0;
        QTest::newRow("top-right") << 1;
        QTest::newRow("bottom-left") << 2;
        QTest::newRow("bottom-right") << 3;
    }

    void anyHandleTurnsAndStretchesAboutTheCentre()
    {
        QFETCH(int, corner);
        const auto line = makeLine(QPointF(100, 100), QPointF(200, 100));
        const QPointF c(150, 100);
        const QPointF press = line->handlePoints(line->frameRect()).at(corner);
        // Given a press on the handle, when it is dragged a quarter turn
        // clockwise and twice as far from the centre...
        const QPointF s = press - c;
        // Taking (x, y) to (-y, x) is a clockwise quarter turn with y pointing down. An offset of
        // (50, -32) becomes (32, 50), and doubled (64, 100).
        const QPointF to = c + 2 * QPointF(-s.y(), s.x());
        HandleDrag drag = dragFrom(*line, press);
        line->dragHandle(&drag, to);
        // ...then the line turned by 90 degrees and doubled about its centre.
        // (the angle is the press angle plus the turn, not brought into 0..360)
        QVERIFY(std::abs(std::remainder(line->angle() - 90, 360)) < 1e-3);
        QVERIFY(near(line->start(), QPointF(150, 0)));
        QVERIFY(near(line->end(), QPointF(150, 200)));
    }

    void locksLimitTheDrag_data()
    {
        // An unlockButton of 0 means that no button is pressed. In the last two rows the drag
        // still carries a lock, but the shape's own unlock button overrides it, so angle and
        // length both change.
        QTest::addColumn<bool>("rotationLocked");
        QTest::addColumn<bool>("scaleLocked");
        QTest::addColumn<int>("unlockButton");
        QTest::addColumn<double>("angle");
        QTest::addColumn<double>("length");
        QTest::newRow("rotation lock: length only") << true << false << 0 << 0.0 << 200.0;
        QTest::newRow("scale lock: angle only") << false << true << 0 << 90.0 << 100.0;
        QTest::newRow("rotation lock, shape unlocked") << true << false << int(Shape::rotationUnlockButtonId)
                                                       << 90.0 << 200.0;
        QTest::newRow("scale lock, shape unlocked") << false << true << int(Shape::scaleUnlockButtonId) << 90.0
                                                    << 200.0;
    }

    void locksLimitTheDrag()
    {
        QFETCH(bool, rotationLocked);
        QFETCH(bool, scaleLocked);
        QFETCH(int, unlockButton);
        QFETCH(double, angle);
        QFETCH(double, length);
        const auto line = makeLine(QPointF(100, 100), QPointF(200, 100));
        if (unlockButton)
            line->activateControlButton(unlockButton);
        const QPointF c(150, 100);
        const QPointF press(200, 68);
        const QPointF s = press - c;
        HandleDrag drag = dragFrom(*line, press);
        drag.rotationLocked = rotationLocked;
        drag.scaleLocked = scaleLocked;
        // The target is (214, 200), which asks for a turn of 90 degrees and a length of 200. A
        // lock drops its own part and leaves the other in force.
        line->dragHandle(&drag, c + 2 * QPointF(-s.y(), s.x()));
        QVERIFY(std::abs(line->angle() - angle) < 1e-3);
        QVERIFY(std::abs(Shape::pointDistance(line->start(), line->end()) - length) < 1e-3);
        // The centre stays fixed in a handle drag, whichever lock applies.
        QVERIFY(near((line->start() + line->end()) / 2, c));
    }

    void degenerateDragsStayFinite()
    {
        // regression: a zero-length line scaled by infinity and wrote NaN
        const auto dot = makeLine(QPointF(50, 50), QPointF(50, 50));
        // Start and end coincide, so there is no length to form a ratio with, and the drag must
        // not divide by it.
        HandleDrag drag = dragFrom(*dot, QPointF(82, 18));
        dot->dragHandle(&drag, QPointF(120, 10));
        QVERIFY(finite(dot->start()) && finite(dot->end()));
        QVERIFY(std::isfinite(dot->angle()));

        // regression: a drag onto the centre collapsed the line for good
        const auto line = makeLine(QPointF(100, 100), QPointF(200, 100));
        HandleDrag onto = dragFrom(*line, QPointF(232, 68));
        // The target is at distance 0 from the centre, a factor of 0. The length stays at 100
        // instead, since no later factor could bring back a length of 0.
        line->dragHandle(&onto, QPointF(150, 100));
        QVERIFY(finite(line->start()) && finite(line->end()));
        QVERIFY(std::abs(Shape::pointDistance(line->start(), line->end()) - 100) < 1e-3);
        // The same drag goes on outwards, still measured from the values recorded at the press.
        line->dragHandle(&onto, QPointF(182, 132));
        QVERIFY(Shape::pointDistance(line->start(), line->end()) > 1);

        line->dragHandle(nullptr, QPointF(0, 0));
    }

    void eraseLeavesPieces_data()
    {
        // The width is the full width of the eraser, so half of it is cut to either side of the
        // crossing. Whether the line is hit depends on the eraser's path crossing it, not on the
        // width reaching it.
        QTest::addColumn<QVector<QPointF>>("eraser");
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("hit");
        QTest::addColumn<QVector<QPointF>>("pieces"); // start, end of each piece

        const QVector<QPointF> none;
        QTest::newRow("no crossing, although the width covers the line")
            << QVector<QPointF>{{20, 14}, {100, 14}} << 40.0 << false << none;
        QTest::newRow("a single eraser point never touches")
            << QVector<QPointF>{{50, 10}} << 10.0 << false << none;
        // The cut runs from 13 - 5 = 8 to 13 + 5 = 18. As 8 lies before the line's start at 10, no
        // first piece remains.
        QTest::newRow("width 10 crossing 3 from the start: only the second piece")
            << QVector<QPointF>{{13, 0}, {13, 20}} << 10.0 << true << QVector<QPointF>{{18, 10}, {110, 10}};
        QTest::newRow("cut in the middle: two pieces")
            << QVector<QPointF>{{60, 0}, {60, 20}} << 10.0 << true
            << QVector<QPointF>{{10, 10}, {55, 10}, {65, 10}, {110, 10}};
        // The eraser crosses at x = 30 and again at x = 80. The first crossing cuts 28 to 32; the
        // second leaves the piece up to 110 whole.
        QTest::newRow("only the first crossing cuts")
            << QVector<QPointF>{{30, 0}, {30, 20}, {80, 20}, {80, 0}} << 4.0 << true
            << QVector<QPointF>{{10, 10}, {28, 10}, {32, 10}, {110, 10}};
    }

    void eraseLeavesPieces()
    {
        QFETCH(QVector<QPointF>, eraser);
        QFETCH(double, width);
        QFETCH(bool, hit);
        QFETCH(QVector<QPointF>, pieces);
        const auto line = makeLine(QPointF(10, 10), QPointF(110, 10));
        line->setLineWidth(6);
        line->setLineColor(Qt::red);
        line->setDashStyle(Qt::DashLine);
        const auto result = line->erase(eraser, width);
        // No value means that the eraser missed the line, so the result may be read only after a
        // hit; hence the early return below.
        QCOMPARE(result.has_value(), hit);
        if (!hit)
            return;
        // The expected points come in pairs: piece i starts at 2 * i and ends at 2 * i + 1.
        QCOMPARE(result->size(), pieces.size() / 2);
        for (int i = 0; i < result->size(); ++i) {
            auto piece = std::dynamic_pointer_cast<Line>(result->at(i));
            QVERIFY(piece && piece != line);
            QVERIFY(near(piece->start(), pieces[2 * i]));
            QVERIFY(near(piece->end(), pieces[2 * i + 1]));
            QCOMPARE(piece->lineWidth(), 6.0);
            QCOMPARE(piece->lineColor(), QColor(Qt::red));
            QCOMPARE(piece->dashStyle(), int(Qt::DashLine));
        }
        // The erased line itself is untouched.
        QCOMPARE(line->start(), QPointF(10, 10));
        QCOMPARE(line->end(), QPointF(110, 10));
    }

    void shortLineCutInTheMiddleLeavesNoPiece()
    {
        // The cut from 9 to 19 swallows the whole line from 10 to 18. An empty list, unlike no
        // value, says that the line was hit and nothing is left.
        const auto line = makeLine(QPointF(10, 10), QPointF(18, 10));
        const auto result = line->erase({{14, 0}, {14, 20}}, 10);
        QVERIFY(result.has_value());
        QVERIFY(result->isEmpty());
    }

    void cutArrowKeepsItsHeadOnTheEndPieceOnly()
    {
        // regression: both pieces kept the arrow, adding a head at the cut
        const auto arrow = makeLine(QPointF(10, 10), QPointF(110, 10), true);
        // The piece from 65 on keeps the original end and with it the head. erase() does not
        // change the arrow, so the same object serves for all three cuts.
        const auto result = arrow->erase({{60, 0}, {60, 20}}, 10);
        QVERIFY(result && result->size() == 2);
        const auto first = std::static_pointer_cast<Line>(result->at(0));
        const auto second = std::static_pointer_cast<Line>(result->at(1));
        QVERIFY(!first->hasArrow());
        QVERIFY(second->hasArrow());
        QCOMPARE(second->end(), QPointF(110, 10));
        // Only the end piece left: it keeps the head.
        const auto tail = arrow->erase({{12, 0}, {12, 20}}, 10);
        // The cut from 7 to 17 covers the start, so the end piece is now at index 0: the head
        // cannot be decided by the position in the list.
        QVERIFY(tail && tail->size() == 1);
        QVERIFY(std::static_pointer_cast<Line>(tail->at(0))->hasArrow());
        // Only the start piece left: no head.
        const auto head = arrow->erase({{108, 0}, {108, 20}}, 10);
        QVERIFY(head && head->size() == 1);
        QVERIFY(!std::static_pointer_cast<Line>(head->at(0))->hasArrow());
    }

    void jsonRoundTrip()
    {
        const auto arrow = makeLine(QPointF(1.5, 2), QPointF(-30, 40.25), true);
        arrow->setLineWidth(4);
        QJsonObject json;
        arrow->save(json, nullptr);
        QCOMPARE(json.value("type").toString(), QStringLiteral("line"));
        QCOMPARE(json.value("startX").toDouble(), 1.5);
        QCOMPARE(json.value("startY").toDouble(), 2.0);
        QCOMPARE(json.value("endX").toDouble(), -30.0);
        QCOMPARE(json.value("endY").toDouble(), 40.25);
        QCOMPARE(json.value("arrow").toBool(), true);

        Line copy(false);
        copy.load(json, nullptr);
        QCOMPARE(copy.start(), arrow->start());
        QCOMPARE(copy.end(), arrow->end());
        QVERIFY(copy.hasArrow());
        QCOMPARE(copy.lineWidth(), 4.0);

        // Built as an arrow to show that load() overwrites the flag: a missing "arrow" gives
        // false, and text in place of a number reads as 0.
        Line empty(true);
        empty.load(QJsonObject{{"startX", "wrong"}}, nullptr);
        QCOMPARE(empty.start(), QPointF());
        QVERIFY(!empty.hasArrow());
    }

    void undoStateAndCloneKeepThePoints()
    {
        const auto line = makeLine(QPointF(10, 20), QPointF(30, 40), true);
        const auto state = line->captureState();
        // After the move and the turn about (0, 0) both points and the angle differ from the
        // captured ones, and all of them have to come back.
        line->moveBy(5, 5);
        line->rotateBy(30, 0, 0);
        line->restoreState(state);
        QCOMPARE(line->start(), QPointF(10, 20));
        QCOMPARE(line->end(), QPointF(30, 40));
        QCOMPARE(line->angle(), 0.0);

        const auto copy = std::dynamic_pointer_cast<Line>(line->clone(true));
        QVERIFY(copy && copy->hasArrow());
        QCOMPARE(copy->points(), (QVector<QPointF>{{10, 20}, {30, 40}}));
        QCOMPARE(copy->minimumWidth(), 15.0);
        QVERIFY(line->acceptsStyle(false));
        QVERIFY(!line->acceptsStyle(true));
    }

    void quickItemFollowsTheLine()
    {
        Canvas canvas;
        QQuickWidget quick(QUrl(QStringLiteral("qrc:/Root.qml")));
        canvas.setQuickWidget(&quick);
        auto arrow = std::make_shared<Line>(true, &canvas);
        // With the default width 1 the margin is 0.5 + 2 + 20 = 22.5, so the item starts at 77.5
        // and measures 245 by 45.
        arrow->setPoints(QPointF(100, 100), QPointF(300, 100));
        QQuickItem *item = arrow->quickItem();
        QVERIFY(item);
        // Margin: half the width + 2 + a tenth of the length (20).
        QCOMPARE(QRectF(item->position(), item->size()), QRectF(77.5, 77.5, 245, 45));

        arrow->moveBy(10, 20);
        QCOMPARE(item->position(), QPointF(87.5, 97.5));
        // A turn about the line's own centre (210, 120) changes only the item's rotation; position
        // and size stay those of the unturned line.
        arrow->rotateBy(90, 210, 120);
        QVERIFY(std::abs(item->rotation() - 90) < 1e-9);
        QCOMPARE(item->size(), QSizeF(245, 45));
        QVERIFY(std::abs(item->x() - 87.5) < 1e-9 && std::abs(item->y() - 97.5) < 1e-9);
        // Length and width are halved to 100 and 0.5. The margin becomes 15.5, more than 0.25 + 2
        // + 10 = 12.25, which gives 131 by 31.
        arrow->scaleBy(0.5, 210, 120);
        // A short arrow keeps the head's reach: 15 + the width.
        QCOMPARE(item->size(), QSizeF(131, 31));
        // Painted only through its item, unless exported.
        QImage image(400, 400, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        arrow->paint(&painter);
        painter.end();
        QVERIFY(blank(image));
        QVERIFY(!blank(painted(*arrow, QSize(400, 400))));
    }

    void scaleThickensTheLine()
    {
        const auto line = makeLine(QPointF(10, 10), QPointF(30, 10));
        line->setLineWidth(3);
        // The start is the fixed point, so only the end moves, and the width grows by the same
        // factor as the length.
        line->scaleBy(2, 10, 10);
        QCOMPARE(line->end(), QPointF(50, 10));
        QCOMPARE(line->lineWidth(), 6.0);
    }
};

QTEST_MAIN(TestLine)
#include "TestLine.moc"
