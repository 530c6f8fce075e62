/*
 * Checks freehand strokes by building small ones point by point and comparing their points,
 * diameters, bounds, hit distances and saved form with values worked out by hand or by a slower
 * reference. The helpers at the top build strokes, recompute bounds from scratch and assemble path
 * bytes field by field, so that a test can break one field at a time. Each slot builds its own
 * strokes and shares no state with the others, and a slot with a matching _data slot runs once per
 * row of that table. Style must be set before points are added, because the style decides which
 * points are kept.
 */
#include "shapes/ink/Scribble.h"

#include "document/LegacyContentItem.h"
#include "document/ShapeState.h"
#include "document/StyleState.h"
#include "shapes/ink/CatmullRomCurve.h"
#include "tests/shapes/ink/InkTraces.h"
#include "shapes/ink/PainterPathData.h"

#include <QDataStream>
#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QtEndian>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

using Points = QVector<QPointF>;

// Style and width are set while the stroke is still empty: the style governs which points are
// kept, and a later width change would overwrite the diameters already stored.
std::shared_ptr<Scribble> stroke(int style, const Points &points, double diameter = 6)
{
    auto s = std::make_shared<Scribble>();
    s->setLineStyle(style);
    s->setLineWidth(diameter);
    for (QPointF p : points)
        s->addPoint(p, diameter);
    return s;
}

// The bounds of the ink input computed the long way: the curve of all points
// rebuilt for every point.
QRectF fullBounds(int style, const Points &trace)
{
    Points points;
    QRectF bounds;
    for (int i = 0; i < trace.size(); ++i) {
        const QPointF p = trace[i];
        const double d = InkTraces::diameterAt(i);
        // Once three points are held, a solid stroke drops a point less than 2.0 from the last
        // kept one; a gap of exactly 2.0 is kept. The size test comes first, so last() is not
        // called on an empty vector.
        const bool skipped = style == Scribble::SolidLine && points.size() >= 3
            && std::hypot(p.x() - points.last().x(), p.y() - points.last().y()) < 2.0;
        if (!skipped)
            points.append(p);
        // The ink square is taken even for a skipped point, since its diameter still counts
        // towards the bounds.
        const QRectF square(p.x() - d / 2, p.y() - d / 2, d, d);
        // The first kept point assigns its square outright; later squares are united with what is
        // there.
        bounds = points.size() == 1 && !skipped ? square : bounds | square;
        // From the third kept point on, a solid stroke discards the union above and takes the
        // curve's bounds grown by half the current diameter. The box can therefore shrink again
        // when a narrower point follows a wide one.
        if (style == Scribble::SolidLine && points.size() > 2)
            bounds = CatmullRomCurve(std::vector<QPointF>(points.cbegin(), points.cend()))
                         .bounds()
                         .adjusted(-d / 2, -d / 2, d / 2, d / 2);
    }
    return bounds;
}

// Compares the bytes of the four doubles, because QRectF's own comparison is fuzzy and would hide
// a last-bit difference between the two computations.
bool sameRect(QRectF a, QRectF b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The tolerance is absolute and applies to each axis separately, which absorbs the rounding that
// rotation leaves around zero. A NaN coordinate makes the result false.
bool near(QPointF a, QPointF b, double tolerance = 1e-9)
{
    return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance;
}

QPainterPath rectPath(QRectF r)
{
    QPainterPath path;
    path.addRect(r);
    return path;
}

// Big-endian bytes of a path in the stored form, for forged data.
struct PathBytes
{
    QByteArray data;
    // Appends four bytes with the highest first, so 4 becomes 00 00 00 04.
    void int32(qint32 v)
    {
        char b[4];
        qToBigEndian(v, b);
        data.append(b, 4);
    }
    // The double's bits are copied into an integer for the byte swap, so NaN and infinity pass
    // through unchanged.
    void number(double v)
    {
        quint64 bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        char b[8];
        qToBigEndian(bits, b);
        data.append(b, 8);
    }
    // One element takes 4 + 8 + 8 = 20 bytes.
    void element(qint32 type, double x, double y)
    {
        int32(type);
        number(x);
        number(y);
    }
};

// The count is written as given and not taken from the element list, so a caller can make the two
// disagree. A consistent four-element path takes 4 + 80 + 4 + 4 = 92 bytes.
QByteArray forged(qint32 count, const QVector<QPair<qint32, QPointF>> &elements, qint32 subpath, qint32 fill)
{
    PathBytes b;
    b.int32(count);
    for (const auto &e : elements)
        b.element(e.first, e.second.x(), e.second.y());
    b.int32(subpath);
    b.int32(fill);
    return b.data;
}

// A valid baseline that the bad rows alter in one place. Type 0 moves and 1 draws a line; 2 starts
// a curve and 3 carries the rest of its control data.
QVector<QPair<qint32, QPointF>> triangle()
{
    return {{0, QPointF(0, 0)}, {1, QPointF(40, 0)}, {1, QPointF(0, 40)}, {1, QPointF(0, 0)}};
}

} // namespace

/// The freehand stroke: its ink input, painting hints, hit tests, transforms,
/// style and lesson JSON.
class TestScribble : public QObject
{
    Q_OBJECT

private slots:
    void solidLineSpacing()
    {
        // The first three points are taken however close.
        auto s = stroke(Scribble::SolidLine, {{10, 10}, {10.5, 10}, {11, 10}});
        QCOMPARE(s->points().size(), 3);
        s->addPoint(QPointF(13, 10), 6); // exactly 2.0 from the last vertex
        QCOMPARE(s->points().size(), 4);
        const QRectF before = s->boundingRect();
        s->addPoint(QPointF(14.9, 10), 30); // 1.9: skipped, but its ink counts
        QCOMPARE(s->points().size(), 4);
        QCOMPARE(s->diameters().size(), 4);
        // The stroke is flat, so its height equals the latest diameter: 6 before and 30 after,
        // which clears the limit of 26.
        QVERIFY(s->boundingRect().height() > before.height() + 20);
    }

    void otherStylesKeepEveryPoint_data()
    {
        QTest::addColumn<int>("style");
        QTest::newRow("calligraphic") << int(Scribble::Calligraphic);
        QTest::newRow("marker") << int(Scribble::Marker);
        QTest::newRow("pencil") << int(Scribble::Pencil);
        QTest::newRow("polyline") << int(Scribble::Polyline);
    }
    void otherStylesKeepEveryPoint()
    {
        QFETCH(int, style);
        Points points;
        // Steps of 0.3 are far below the 2.0 spacing of solid strokes, so thinning by mistake
        // would show up as fewer than 20 points.
        for (int i = 0; i < 20; ++i)
            points.append(QPointF(10 + i * 0.3, 10));
        auto s = stroke(style, points);
        QCOMPARE(s->points().size(), 20);
        QCOMPARE(s->diameters().size(), 20);
    }

    void incrementalBoundsEqualTheFullComputation_data()
    {
        QTest::addColumn<QString>("trace");
        QTest::addColumn<int>("style");
        // Solid rows exercise bounds taken from the curve, marker rows the plain union of ink
        // squares.
        for (const char *trace : {"pen_trace.txt", "mouse_trace.txt"}) {
            QTest::addRow("%s solid", trace) << QString::fromLatin1(trace) << int(Scribble::SolidLine);
            QTest::addRow("%s marker", trace) << QString::fromLatin1(trace) << int(Scribble::Marker);
        }
    }
    void incrementalBoundsEqualTheFullComputation()
    {
        QFETCH(QString, trace);
        QFETCH(int, style);
        const Points points = InkTraces::read(trace);
        // An unreadable or empty trace would let the loop below pass without checking anything.
        QVERIFY(points.size() > 50);
        Scribble s;
        s.setLineStyle(style);
        for (int i = 0; i < points.size(); ++i) {
            // The diameter must come from the same index function as in fullBounds, or the two
            // boxes would differ for reasons unrelated to the stroke.
            s.addPoint(points[i], InkTraces::diameterAt(i));
            // The reference rebuilds the whole curve for each point, so it runs on every 17th
            // point and on the last one instead of after each addition.
            if (i % 17 == 0 || i + 1 == points.size())
                QVERIFY2(sameRect(s.boundingRect(), fullBounds(style, points.mid(0, i + 1))),
                         qPrintable(QString::number(i)));
        }
    }

    void paintsIncrementally_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("dash");
        QTest::addColumn<bool>("highlighter");
        QTest::addColumn<int>("points");
        QTest::addColumn<bool>("incremental");
        QTest::newRow("solid") << 0 << 1 << false << 5 << true;
        // A dashed solid stroke changes its answer between 100 and 101 points, so these two rows
        // pin the limit from both sides.
        QTest::newRow("dashed, 100 points") << 0 << 2 << false << 100 << false;
        QTest::newRow("dashed, 101 points") << 0 << 2 << false << 101 << true;
        QTest::newRow("solid highlighter") << 0 << 1 << true << 5 << false;
        QTest::newRow("marker highlighter") << 2 << 1 << true << 5 << false;
        // The highlighter flag rules out incremental painting for solid and marker strokes, but
        // not for this style.
        QTest::newRow("calligraphic highlighter") << 1 << 1 << true << 5 << true;
        // From here on a dash style of 2 is set with only 5 points, showing that the point limit
        // for dashed solid strokes does not apply to the other styles.
        QTest::newRow("calligraphic") << 1 << 2 << false << 5 << true;
        QTest::newRow("marker") << 2 << 2 << false << 5 << true;
        QTest::newRow("pencil") << 3 << 2 << false << 5 << true;
        QTest::newRow("polyline") << 4 << 2 << false << 5 << true;
    }
    void paintsIncrementally()
    {
        QFETCH(int, style);
        QFETCH(int, dash);
        QFETCH(bool, highlighter);
        QFETCH(int, points);
        QFETCH(bool, incremental);
        Scribble s;
        s.setLineStyle(style);
        s.setDashStyle(dash);
        s.setHighlighter(highlighter);
        // A step of 3 exceeds the 2.0 spacing, so solid strokes keep all the points and the row's
        // count is the real one.
        for (int i = 0; i < points; ++i)
            s.addPoint(QPointF(10 + 3 * i, 10), 4);
        QCOMPARE(s.paintsIncrementally(), incremental);
    }

    void incrementalRectStartsPerStyle_data()
    {
        QTest::addColumn<int>("style");
        // How many points before the end the repainted area starts; marker strokes go back 2, the
        // others listed go back 3.
        QTest::addColumn<int>("back");
        QTest::newRow("solid") << 0 << 3;
        QTest::newRow("marker") << 2 << 2;
        QTest::newRow("pencil") << 3 << 3;
        QTest::newRow("polyline") << 4 << 3;
    }
    void incrementalRectStartsPerStyle()
    {
        QFETCH(int, style);
        QFETCH(int, back);
        Scribble s;
        s.setLineStyle(style);
        // The line width differs from all the diameters, so the half width added to the rectangle
        // (1 here) can be told apart from the ink radius.
        s.setLineWidth(2);
        for (int i = 0; i < 3; ++i)
            s.addPoint(QPointF(10 + 10 * i, 10 + i), 4 + i);
        QCOMPARE(s.incrementalRect(), s.boundingRect()); // 3 points: the whole stroke
        for (int i = 3; i < 12; ++i)
            s.addPoint(QPointF(10 + 10 * i, 10 + i), 4 + i);
        const int n = s.points().size();
        QCOMPARE(s.incrementalRect(), s.pointsRect(n - back));
        // The newest points' ink squares, grown by half the line width.
        const double d = s.diameters()[n - back];
        // The oldest point in the range sets the left edge, because points advance by 10 while the
        // radius grows by just 0.5. For a solid stroke n - back is 9, so x is 100, the diameter 13
        // and the edge 100 - 6.5 - 1 = 92.5.
        QCOMPARE(s.incrementalRect().left(), s.points()[n - back].x() - d / 2 - 1);
        // An index outside the points, below zero or equal to their count, falls back to the whole
        // stroke.
        QCOMPARE(s.pointsRect(-1), s.boundingRect());
        QCOMPARE(s.pointsRect(n), s.boundingRect());
    }

    void hitTests()
    {
        Scribble empty;
        // With no points there is nothing to measure to, so the result is the largest double and
        // the empty stroke loses any comparison for the nearest shape.
        QCOMPARE(empty.distanceTo(QPointF(1, 1)), 1.7976931348623157e308);
        QVERIFY(!empty.contains(QPointF(0, 0)));

        auto dot = stroke(Scribble::SolidLine, {{10, 10}});
        // A single point is measured to its centre, not to the edge of its ink: offsets 3 and 4
        // give 5.
        QCOMPARE(dot->distanceTo(QPointF(13, 14)), 5.0);

        auto line = stroke(Scribble::Polyline, {{0, 0}, {100, 0}}, 10);
        QCOMPARE(line->distanceTo(QPointF(50, 4)), 4.0);
        // At width 10 the ink reaches 5 from the line, yet a point at distance 4 is already
        // refused while 3.9 is accepted.
        QVERIFY(!line->contains(QPointF(50, 4)));
        QVERIFY(line->contains(QPointF(50, 3.9)));
        QVERIFY(!line->contains(QPointF(-20, 0))); // outside the bounds
    }

    void insideAClosedStroke_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<bool>("inside");
        QTest::newRow("solid") << 0 << true;
        QTest::newRow("polyline") << 4 << true;
        QTest::newRow("marker") << 2 << false;
        QTest::newRow("pencil") << 3 << false;
        QTest::newRow("calligraphic") << 1 << false;
    }
    void insideAClosedStroke()
    {
        QFETCH(int, style);
        QFETCH(bool, inside);
        auto s = stroke(style, {{0, 0}, {100, 0}, {100, 100}, {0, 100}});
        s->setClosed(true);
        // Distance 0 in the middle means the interior counts as part of the shape; the styles
        // marked false still measure to the drawn line.
        QCOMPARE(s->distanceTo(QPointF(50, 50)) == 0, inside);
        if (inside) {
            // A loop covered twice counts as outside (odd-even).
            auto star = stroke(style, {{0, 0}, {100, 0}, {100, 100}, {50, 100}, {50, -50},
                                       {80, -50}, {80, 50}, {0, 50}});
            star->setClosed(true);
            // Going right from (65, 20) along straight edges, the loop is crossed at x = 80 and x
            // = 100. Two crossings are even, so the point is outside; from (20, 20) the crossing
            // at x = 50 makes it three.
            QVERIFY(star->distanceTo(QPointF(65, 20)) > 0);
            QCOMPARE(star->distanceTo(QPointF(20, 20)), 0.0);
        }
    }

    void erasedShapeTravelsWithTheStroke()
    {
        auto source = stroke(Scribble::SolidLine, {{0, 0}, {50, 0}, {100, 0}, {150, 0}});
        const QPainterPath outline = rectPath(QRectF(-5, -5, 60, 10));
        Scribble piece(*source, outline, rectPath(QRectF(-10, -10, 80, 20)));
        // The bounds follow the outline, not the wider clip and not the kept points with their
        // diameters.
        QCOMPARE(piece.boundingRect(), QRectF(-5, -5, 60, 10));
        // The points inside the outline or within 10 of its bounds.
        QCOMPARE(piece.points(), (Points{{0, 0}, {50, 0}}));
        QCOMPARE(piece.distanceTo(QPointF(20, 0)), 0.0);
        // The outline's right edge is at -5 + 60 = 55, so the gap is 45. The source point at (100,
        // 0) would give 0 if it still took part.
        QVERIFY(piece.distanceTo(QPointF(100, 0)) > 40);

        // The transforms below build on each other, so each expected value starts from the
        // previous result. The outline's corner goes from (-5, -5) to (5, 15) here.
        piece.moveBy(10, 20);
        QCOMPARE(piece.erasedShape().boundingRect(), QRectF(5, 15, 60, 10));
        QCOMPARE(piece.erasedShapeClip().boundingRect(), QRectF(0, 10, 80, 20));
        // The pivot is the outline's own top left corner. The 60 by 10 box turns to span x from -5
        // to 5 and y from 15 to 75.
        piece.rotateBy(90, 5, 15);
        QVERIFY(near(piece.erasedShape().boundingRect().topLeft(), QPointF(-5, 15), 1e-9));
        // Scaling by 2 about the origin doubles the height of 60 to 120.
        piece.scaleBy(2, 0, 0);
        QVERIFY(std::abs(piece.erasedShape().boundingRect().height() - 120) < 1e-9);
        const QRectF beforeFlip = piece.erasedShape().boundingRect();
        piece.flipHorizontally();
        QVERIFY(!piece.erasedShape().isEmpty());
        QCOMPARE(piece.erasedShape().boundingRect().size(), beforeFlip.size());

        // A width change drops it: the piece is drawn from its points again.
        piece.setLineWidth(3);
        // Outline and clip are dropped together, since the old outline no longer matches the new
        // width.
        QVERIFY(piece.erasedShape().isEmpty());
        QVERIFY(piece.erasedShapeClip().isEmpty());
        QCOMPARE(piece.diameters(), (QVector<double>{3, 3}));
    }

    void flipMirrorsAboutTheBoundsCentre()
    {
        auto s = stroke(Scribble::Marker, {{10, 10}, {30, 20}, {50, 60}}, 4);
        const QPointF c = s->boundingRect().center();
        s->flipHorizontally();
        QVERIFY(s->isFlippedX());
        // Mirroring about the centre c maps x to 2c - x. The ink spans x from 8 to 52, so c is 30
        // and the first point goes from 10 to 50.
        QVERIFY(near(s->points()[0], QPointF(2 * c.x() - 10, 10)));
        s->flipVertically();
        QVERIFY(s->isFlippedY());
        QVERIFY(near(s->points()[2], QPointF(2 * c.x() - 50, 2 * c.y() - 60)));

        QJsonObject json;
        s->save(json, nullptr);
        Scribble loaded;
        loaded.load(json, nullptr);
        QVERIFY(loaded.isFlippedX() && loaded.isFlippedY());
        QCOMPARE(loaded.points(), s->points()); // not mirrored again
    }

    void styleOperations()
    {
        auto s = stroke(Scribble::SolidLine, {{0, 0}, {20, 0}, {40, 10}});
        QVERIFY(s->acceptsStyle(false));
        // An open stroke refuses the style variant asked for with true; closing it is enough to
        // make it accept.
        QVERIFY(!s->acceptsStyle(true));
        s->setClosed(true);
        QVERIFY(s->acceptsStyle(true));

        std::shared_ptr<StyleState> style = s->captureStyle();
        QCOMPARE(style->fillColor, QColor(255, 255, 255, 255));
        style->lineWidth = 9;
        style->fillColor = QColor(10, 20, 30, 40);
        s->applyStyle(style);
        // A changed line width is written over each stored diameter, so pressure variation is lost
        // at this point.
        QCOMPARE(s->diameters(), (QVector<double>{9, 9, 9}));
        // The alpha is taken over from the fill colour when a style is applied, whereas
        // setFillColor below keeps the stroke's existing alpha.
        QCOMPARE(s->alpha(), 40);
        QCOMPARE(s->fillColor(), QColor(10, 20, 30, 40));
        s->setFillColor(QColor(1, 2, 3, 200));
        QCOMPARE(s->fillColor(), QColor(1, 2, 3, 40)); // the alpha stays

        // The same width leaves the diameters alone.
        s->addPoint(QPointF(80, 10), 12);
        // The captured width is still 9 although the newest diameter is 12. Applying it must be
        // recognised as no change, or the 12 would become 9.
        style = s->captureStyle();
        s->applyStyle(style);
        QCOMPARE(s->diameters().last(), 12.0);
    }

    void transformsOfPoints()
    {
        auto s = stroke(Scribble::Pencil, {{0, 0}, {100, 0}}, 10);
        QCOMPARE(s->boundingRect(), QRectF(-5, -5, 110, 10));
        s->rotateBy(90, 0, 0);
        QCOMPARE(s->angle(), 90.0);
        // With y pointing down, a positive quarter turn takes (100, 0) to (0, 100).
        QVERIFY(near(s->points()[1], QPointF(0, 100)));
        // Size unchanged, centre rotated.
        QCOMPARE(s->boundingRect().size(), QSizeF(110, 10));
        // The box keeps its unrotated size and only its centre moves, from (50, 0) to (0, 50); the
        // angle is held separately.
        QVERIFY(near(s->boundingRect().center(), QPointF(0, 50)));
        QVERIFY(s->isOutlineDirty());
        s->scaleBy(2, 0, 0);
        // Uniform scaling multiplies the diameters and the line width as well as the points, so
        // the 110 by 10 box becomes 220 by 20.
        QCOMPARE(s->diameters(), (QVector<double>{20, 20}));
        QCOMPARE(s->lineWidth(), 20.0);
        QCOMPARE(s->boundingRect().size(), QSizeF(220, 20));
        // Scaling one axis moves points but leaves the diameters alone. The far point goes from
        // (0, 200) back to (0, 100), so in the stroke's own frame the box is 100 + 20 = 120 long
        // and 20 high.
        s->scaleHeightBy(0.5, 0, 0);
        QVERIFY(near(s->points()[1], QPointF(0, 100)));
        QCOMPARE(s->diameters(), (QVector<double>{20, 20}));
        // Recomputed in the stroke's own frame (turned back by 90 degrees).
        QVERIFY(std::abs(s->boundingRect().width() - 120) < 1e-9);
        QVERIFY(std::abs(s->boundingRect().height() - 20) < 1e-9);
    }

    void undoState()
    {
        auto source = stroke(Scribble::SolidLine, {{0, 0}, {50, 0}, {100, 0}});
        Scribble piece(*source, rectPath(QRectF(-5, -5, 60, 10)), rectPath(QRectF(-5, -5, 60, 10)));
        const auto state = piece.captureState();
        piece.moveBy(5, 5);
        // This drops the outline and rewrites the diameters, so restoring has to bring back more
        // than the positions.
        piece.setLineWidth(2);
        piece.restoreState(state);
        QCOMPARE(piece.points(), (Points{{0, 0}, {50, 0}}));
        QCOMPARE(piece.diameters(), (QVector<double>{6, 6}));
        QCOMPARE(piece.erasedShape(), rectPath(QRectF(-5, -5, 60, 10)));
        QCOMPARE(piece.boundingRect(), QRectF(-5, -5, 60, 10));
    }

    void constructors()
    {
        Scribble drawn;
        QCOMPARE(drawn.minimumWidth(), 15.0);
        Scribble fromPoints(nullptr, {{0, 0}, {10, 0}}, {4, 8}, QColor(10, 20, 30, 100));
        // The alpha of 100 passed in does not reach the line colour, which comes out opaque.
        QCOMPARE(fromPoints.lineColor(), QColor(10, 20, 30, 255));
        QVERIFY(fromPoints.forcesLastPoint());
        QVERIFY(fromPoints.isOutlineDirty());
        QCOMPARE(fromPoints.lineStyle(), 0);
        // The ink squares span x from -2 to 2 and from 6 to 14, and the larger diameter of 8 sets
        // the height.
        QCOMPARE(fromPoints.boundingRect(), QRectF(-2, -4, 16, 8));
        QCOMPARE(fromPoints.minimumWidth(), 45.0);

        const ShapePtr copy = fromPoints.clone(false);
        auto scribble = std::dynamic_pointer_cast<Scribble>(copy);
        // Checked before use because the cast yields null if the copy is of another type.
        QVERIFY(scribble);
        QCOMPARE(scribble->points(), fromPoints.points());
        QCOMPARE(scribble->diameters(), fromPoints.diameters());
        QCOMPARE(scribble->boundingRect(), fromPoints.boundingRect());
        QVERIFY(scribble->isOutlineDirty());
    }

    void json()
    {
        auto s = stroke(Scribble::Pencil, {{1.5, 2}, {30, 40}}, 4);
        QJsonObject json;
        s->save(json, nullptr);
        QCOMPARE(json.value("type").toString(), QStringLiteral("scribble"));
        const QJsonArray points = json.value("points").toArray();
        QCOMPARE(points.size(), 2);
        QCOMPARE(points[0].toObject(), (QJsonObject{{"x", 1.5}, {"y", 2}, {"diameter", 4}}));
        // The saved position is the box of the ink, not of the points: 1.5 - 2 = -0.5 on the left
        // and 30 + 2 = 32 on the right, which gives the width of 32.5.
        QCOMPARE(json.value("x").toDouble(), -0.5);
        QCOMPARE(json.value("width").toDouble(), 32.5);
        QCOMPARE(json.value("lineStyle").toInt(), 3);
        QCOMPARE(json.value("closed").toBool(), false);
        // Opaque white has all 32 colour bits set, which reads as -1 in a signed integer.
        QCOMPARE(json.value("fillColor").toInt(), -1);
        QCOMPARE(json.value("forceLastPoint").toBool(), false);
        QVERIFY(!json.contains("erasedShape"));
        QVERIFY(!json.contains("erasedShapeClip"));
        QVERIFY(!json.contains("nibScale"));

        Scribble loaded;
        loaded.load(json, nullptr);
        QCOMPARE(loaded.points(), s->points());
        QCOMPARE(loaded.diameters(), s->diameters());
        QCOMPARE(loaded.boundingRect(), s->boundingRect());
        QCOMPARE(loaded.lineStyle(), 3);
        QVERIFY(loaded.isOutlineDirty());
        QJsonObject again;
        loaded.save(again, nullptr);
        // Saving the loaded stroke again must give the same object, which also catches fields that
        // the individual checks above do not name.
        QCOMPARE(again, json);

        json.remove("fillColor");
        json.insert("closed", true);
        // Loads into a stroke that already holds a white fill, so the missing key has to reset the
        // colour and not leave the old one.
        loaded.load(json, nullptr);
        QCOMPARE(loaded.alpha(), 0); // transparent, not white
        QVERIFY(loaded.isClosed());

        Scribble nothing;
        nothing.load(QJsonObject{{"type", "scribble"}}, nullptr);
        QVERIFY(nothing.points().isEmpty());
        QCOMPARE(nothing.distanceTo(QPointF()), std::numeric_limits<double>::max());
    }

    void erasedShapeJson()
    {
        auto source = stroke(Scribble::SolidLine, {{0, 0}, {50, 0}, {100, 0}});
        // The outline mixes a curve, a line, a closed subpath, a second subpath and a non-default
        // fill rule, so that losing one of them in storage shows.
        QPainterPath outline;
        outline.moveTo(0, -5);
        outline.cubicTo(20, -8, 40, -8, 60, -5);
        outline.lineTo(60, 5);
        outline.closeSubpath();
        outline.addEllipse(QRectF(70, -3, 6, 6));
        outline.setFillRule(Qt::WindingFill);
        Scribble piece(*source, outline, rectPath(QRectF(-1, -10, 90, 20)));
        QJsonObject json;
        piece.save(json, nullptr);

        QByteArray expected;
        {
            QDataStream stream(&expected, QIODevice::WriteOnly);
            // The stream version is fixed before writing, so the expected bytes do not depend on
            // the default of the Qt version in use.
            stream.setVersion(18);
            stream << outline;
        }
        QCOMPARE(json.value("erasedShape").toString(), QString::fromLatin1(expected.toBase64()));
        QVERIFY(json.contains("erasedShapeClip"));

        Scribble loaded;
        loaded.load(json, nullptr);
        QCOMPARE(loaded.erasedShape(), outline);
        QCOMPARE(loaded.erasedShape().fillRule(), Qt::WindingFill);
        // Path equality in Qt tolerates small coordinate differences; comparing the bytes does
        // not.
        QCOMPARE(painterPathToBytes(loaded.erasedShape()), expected);
        QCOMPARE(loaded.erasedShapeClip(), rectPath(QRectF(-1, -10, 90, 20)));
    }

    void forgedErasedShapes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const auto t = triangle();
        // At 20 bytes per element this count exceeds 32-bit arithmetic, so it has to be refused by
        // comparison with the data length, not by trying to read that far.
        QTest::newRow("huge count") << forged(0x7fffffff, t, 0, 0);
        QTest::newRow("negative count") << forged(-4, t, 0, 0);
        // Five elements need 100 bytes, but 80 bytes of elements and 8 of trailing fields follow.
        QTest::newRow("count beyond the data") << forged(5, t, 0, 0);
        QTest::newRow("bad type") << forged(4, {t[0], {7, QPointF(1, 1)}, t[2], t[3]}, 0, 0);
        QTest::newRow("control data alone") << forged(4, {t[0], {3, QPointF(1, 1)}, t[2], t[3]}, 0, 0);
        QTest::newRow("curve without its data")
            << forged(4, {t[0], {2, QPointF(1, 1)}, {3, QPointF(2, 2)}, {1, QPointF(3, 3)}}, 0, 0);
        QTest::newRow("first element draws") << forged(4, {{1, QPointF(1, 1)}, t[1], t[2], t[3]}, 0, 0);
        // Four elements allow indexes 0 to 3, so 4 is the first one out of range.
        QTest::newRow("subpath index out of range") << forged(4, t, 4, 0);
        QTest::newRow("negative subpath index") << forged(4, t, -1, 0);
        QTest::newRow("fill rule 2") << forged(4, t, 0, 2);
        QTest::newRow("NaN") << forged(4, {t[0], {1, QPointF(qQNaN(), 0)}, t[2], t[3]}, 0, 0);
        QTest::newRow("infinity") << forged(4, {t[0], {1, QPointF(0, qInf())}, t[2], t[3]}, 0, 0);
        QTest::newRow("truncated") << forged(4, t, 0, 0).chopped(3);
        QTest::newRow("trailing bytes") << forged(4, t, 0, 0) + QByteArray("xyz");
        // The length is passed explicitly because the data starts with a zero byte, which would
        // otherwise end the string at once.
        QTest::newRow("two bytes") << QByteArray("\x00\x01", 2);
    }
    void forgedErasedShapes()
    {
        QFETCH(QByteArray, bytes);
        QPainterPath path;
        QVERIFY(!painterPathFromBytes(bytes, &path));
        QVERIFY(path.isEmpty());

        auto source = stroke(Scribble::SolidLine, {{0, 0}, {50, 0}, {100, 0}});
        Scribble piece(*source, rectPath(QRectF(-5, -5, 60, 10)), rectPath(QRectF(-5, -5, 60, 10)));
        QJsonObject json;
        piece.save(json, nullptr);
        // One key is damaged at a time while the other stays valid, and both paths must still be
        // dropped: an outline is not kept without its clip, nor the reverse.
        for (const char *key : {"erasedShape", "erasedShapeClip"}) {
            QJsonObject damaged = json;
            damaged.insert(key, QString::fromLatin1(bytes.toBase64()));
            Scribble loaded;
            // Has to be registered before the load that emits the warning. QtTest also fails the
            // test if the expected message never arrives.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("erased outline.*damaged"));
            loaded.load(damaged, nullptr);
            QVERIFY(loaded.erasedShape().isEmpty());
            QVERIFY(loaded.erasedShapeClip().isEmpty());
            QCOMPARE(loaded.points(), piece.points());
            // Drawn from its points: the distance is to the polyline again.
            QCOMPARE(loaded.distanceTo(QPointF(25, 3)), 3.0);
        }
    }

    void mutatedBytesNeverGiveABadPath()
    {
        // Random damage to a real outline: either refused, or a path whose
        // every coordinate is finite.
        QPainterPath outline;
        outline.moveTo(0, 0);
        outline.cubicTo(10, -5, 20, 5, 30, 0);
        outline.lineTo(30, 20);
        outline.closeSubpath();
        const QByteArray good = painterPathToBytes(outline);
        // A fixed seed repeats the same damage on each run, so a failing round can be reproduced.
        QRandomGenerator random(18);
        for (int round = 0; round < 3000; ++round) {
            QByteArray bytes = good;
            // The upper bound is exclusive, so this gives 1 to 4 changes; two may hit the same
            // byte, or write the value already there.
            const int changes = 1 + random.bounded(4);
            for (int c = 0; c < changes; ++c)
                bytes[random.bounded(bytes.size())] = char(random.bounded(256));
            // Every fifth round also cuts the data to a random length, from nothing up to its full
            // size.
            if (round % 5 == 0)
                bytes.truncate(random.bounded(bytes.size() + 1));
            QPainterPath path;
            if (!painterPathFromBytes(bytes, &path)) {
                // A refused read must not leave a half-built path behind.
                QVERIFY(path.isEmpty());
                continue;
            }
            for (int i = 0; i < path.elementCount(); ++i)
                QVERIFY(std::isfinite(path.elementAt(i).x) && std::isfinite(path.elementAt(i).y));
        }
    }

    void wellFormedBytesAreRead()
    {
        QPainterPath path;
        QVERIFY(painterPathFromBytes(forged(4, triangle(), 0, 1), &path));
        QCOMPARE(path.elementCount(), 4);
        QCOMPARE(path.fillRule(), Qt::WindingFill);
        QCOMPARE(QPointF(path.elementAt(1)), QPointF(40, 0));
        // The path still holds the triangle from above, so a valid count of zero has to clear it
        // as well as succeed.
        QVERIFY(painterPathFromBytes(forged(0, {}, 0, 0), &path));
        QVERIFY(path.isEmpty());
    }

    void legacyVertices()
    {
        Scribble s;
        LegacyContentItem item;
        item.style = QStringLiteral("LineWidth=3");
        // The list sits between another key and trailing text. The entry with three numbers is not
        // a vertex and is left out, which leaves two points.
        item.content = QStringLiteral("Other=1; Vertices=[(10,20),(30,40),(1,2,3)];x");
        s.loadLegacy(item);
        QCOMPARE(s.points(), (Points{{10, 20}, {30, 40}}));
        // The legacy form gives no width per point, so the LineWidth from the style becomes the
        // diameter of each.
        QCOMPARE(s.diameters(), (QVector<double>{3, 3}));
        QCOMPARE(s.lineStyle(), int(Scribble::Polyline));
        QVERIFY(s.isClosed());

        Scribble none;
        LegacyContentItem empty;
        none.loadLegacy(empty);
        QVERIFY(none.points().isEmpty());
        // The stroke is closed after a legacy load even when the content held no vertices.
        QVERIFY(none.isClosed());
    }
};

// Generates the main function that runs the slots. The class is declared in a source file, so its
// moc output has to be included below it.
QTEST_MAIN(TestScribble)
#include "TestScribble.moc"
