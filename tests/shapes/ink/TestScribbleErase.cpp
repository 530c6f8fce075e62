// Cutting strokes along an eraser trail: outline cutting for solid and
// calligraphic ink (and pieces), point cutting for marker, pencil and
// polyline strokes.

#include "canvas/Canvas.h"
#include "shapes/ink/Scribble.h"

#include <QImage>
#include <QJsonObject>
#include <QLineF>
#include <QPainter>
#include <QTest>

#include <cmath>
#include <memory>

namespace {

/// A straight stroke from (0, 100) to (400, 100), a point every 10 pixels.
std::shared_ptr<Scribble> straightStroke(int lineStyle, double width = 10, QColor color = Qt::blue,
                                         QObject *parent = nullptr)
{
    auto stroke = std::make_shared<Scribble>(parent);
    stroke->setLineStyle(lineStyle);
    Shape *shape = stroke.get();
    shape->setLineColor(color);
    shape->setLineAlpha(color.alpha());
    for (int x = 0; x <= 400; x += 10)
        stroke->addPoint(QPointF(x, 100), width);
    stroke->finish(stroke);
    stroke->setLineWidth(width);
    return stroke;
}

/// A vertical eraser trail through x.
QVector<QPointF> verticalTrail(double x)
{
    return {QPointF(x, 50), QPointF(x, 150)};
}

Scribble *asStroke(const ShapePtr &shape)
{
    return dynamic_cast<Scribble *>(shape.get());
}

/// A solid stroke through `points`, all of width `width`.
std::shared_ptr<Scribble> solidStroke(const QVector<QPointF> &points, double width)
{
    auto stroke = std::make_shared<Scribble>();
    for (const QPointF &p : points)
        stroke->addPoint(p, width);
    stroke->finish(stroke);
    stroke->setLineWidth(width);
    return stroke;
}

QPainterPath roundStroke(const QPainterPath &path, double width)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(path);
}

QPainterPath eraserPath(const QVector<QPointF> &trail, double width)
{
    if (trail.size() == 1) {
        QPainterPath disc;
        disc.addEllipse(trail.first(), width / 2, width / 2);
        return disc;
    }
    QPainterPath line(trail.first());
    for (const QPointF &p : trail.mid(1))
        line.lineTo(p);
    return roundStroke(line, width);
}

/// The closed subpaths of a path whose subpaths hold only lines and cubics.
QList<QPainterPath> closedSubpaths(const QPainterPath &path)
{
    QList<QPainterPath> result;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            result.append(QPainterPath(QPointF(e)));
        } else if (e.isLineTo()) {
            result.last().lineTo(QPointF(e));
        } else if (e.isCurveTo()) {
            result.last().cubicTo(QPointF(e), QPointF(path.elementAt(i + 1)), QPointF(path.elementAt(i + 2)));
            i += 2;
        }
    }
    for (QPainterPath &subpath : result)
        subpath.closeSubpath();
    return result;
}

double fillArea(const QPainterPath &path)
{
    const QPolygonF polygon = path.toFillPolygon();
    double sum = 0;
    for (int i = 0; i < polygon.size(); ++i) {
        const QPointF a = polygon[i], b = polygon[(i + 1) % polygon.size()];
        sum += a.x() * b.y() - a.y() * b.x();
    }
    return std::abs(sum) / 2;
}

/// The pieces of cutting the stroke's whole outline at once: its closed
/// remainders, less slivers and the rings of holes inside the ink.
QList<QPainterPath> wholeOutlineCut(const QVector<QPointF> &points, double width, const QVector<QPointF> &trail,
                                    double eraserWidth, QPainterPath *outline)
{
    const std::vector<QPointF> curvePoints(points.cbegin(), points.cend());
    *outline = roundStroke(CatmullRomCurve(curvePoints).path(false), width);
    QRectF reach;
    for (const QPointF &p : trail)
        reach = reach.united(QRectF(p, QSizeF(0.001, 0.001)));
    reach.adjust(-eraserWidth / 2, -eraserWidth / 2, eraserWidth / 2, eraserWidth / 2);
    const QPainterPath simplified = outline->simplified();
    QList<QPainterPath> pieces;
    for (const QPainterPath &subpath : closedSubpaths(outline->subtracted(eraserPath(trail, eraserWidth)))) {
        const QRectF box = subpath.boundingRect();
        if (box.width() * box.height() < 25 || fillArea(subpath) < 25)
            continue;
        if (reach.contains(box) && simplified.contains(subpath))
            continue;
        pieces.append(subpath);
    }
    return pieces;
}

/// Black ink on white: each outline filled inside the clip, antialiased.
QImage inked(const QList<QPainterPath> &outlines, const QPainterPath &clip)
{
    QImage image(1600, 700, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const QPainterPath &outline : outlines) {
        painter.setClipPath(clip);
        painter.fillPath(outline, Qt::black);
    }
    return image;
}

} // namespace

class TestScribbleErase : public QObject
{
    Q_OBJECT

private slots:
    void outlineCutSplitsStrokeInTwo_data();
    void outlineCutSplitsStrokeInTwo();
    void outlineCutEdgeCases();
    void localCutMatchesWholeOutlineCut_data();
    void localCutMatchesWholeOutlineCut();
    void cuttingAPieceKeepsItsClip();
    void missedStrokeIsNotOutlined();
    void closedStrokeIsNeverCut_data();
    void closedStrokeIsNeverCut();
    void pointCutPullsEndsBackByTheEraserReach_data();
    void pointCutPullsEndsBackByTheEraserReach();
    void pointCutEdgeCases();

private:
    // The calligraphic nib is sized by the board it is drawn on.
    Canvas m_board;
};

void TestScribbleErase::outlineCutSplitsStrokeInTwo_data()
{
    QTest::addColumn<int>("lineStyle");
    QTest::newRow("solid") << int(Scribble::SolidLine);
    QTest::newRow("calligraphic") << int(Scribble::Calligraphic);
}

void TestScribbleErase::outlineCutSplitsStrokeInTwo()
{
    QFETCH(int, lineStyle);
    m_board.resize(1920, 1080);
    // Given a stroke across the page, when an eraser of 30 crosses its middle
    auto stroke = straightStroke(lineStyle, 10, Qt::blue, &m_board);
    const auto pieces = stroke->erase(verticalTrail(200), 30);

    // then two outline pieces remain, left and right of the trail
    QVERIFY(pieces.has_value());
    QCOMPARE(pieces->size(), 2);
    QRectF left, right;
    for (const ShapePtr &shape : *pieces) {
        Scribble *piece = asStroke(shape);
        QVERIFY(piece);
        QVERIFY(!piece->erasedShape().isEmpty());
        QVERIFY(!piece->erasedShapeClip().isEmpty());
        QVERIFY(!piece->points().isEmpty());
        const QRectF box = piece->erasedShape().boundingRect();
        (box.center().x() < 200 ? left : right) = box;
        for (const QPointF &p : piece->points())
            QVERIFY2(qAbs(p.x() - 200) > 15 - 10 - 0.5, "a kept source point lies under the eraser");
    }
    QVERIFY(!left.isNull() && !right.isNull());
    QVERIFY(qAbs(left.right() - 185) < 1.5);
    QVERIFY(qAbs(right.left() - 215) < 1.5);
    QCOMPARE(asStroke(pieces->first())->lineStyle(), lineStyle);
}

void TestScribbleErase::outlineCutEdgeCases()
{
    {
        // A hole punched inside thick ink: the hole's ring lies in the ink and
        // is dropped; the outer outline stays as one piece.
        auto stroke = straightStroke(Scribble::SolidLine, 100);
        const auto pieces = stroke->erase({QPointF(200, 100)}, 20);
        QVERIFY(pieces.has_value());
        QCOMPARE(pieces->size(), 1);
        QVERIFY(asStroke(pieces->first())->erasedShape().boundingRect().width() > 400);
    }
    {
        // A sliver under 25 square pixels left at the end vanishes.
        auto stroke = straightStroke(Scribble::SolidLine, 4);
        const auto pieces = stroke->erase(verticalTrail(397), 8);
        QVERIFY(pieces.has_value());
        QCOMPARE(pieces->size(), 1);
        QVERIFY(asStroke(pieces->first())->erasedShape().boundingRect().right() < 394);
    }
    {
        // Rubbing out the whole stroke leaves an empty list.
        auto stroke = straightStroke(Scribble::SolidLine, 10);
        const QVector<QPointF> trail = {QPointF(-50, 100), QPointF(450, 100)};
        const auto pieces = stroke->erase(trail, 60);
        QVERIFY(pieces.has_value());
        QVERIFY(pieces->isEmpty());
    }
    {
        // Regression: the pieces keep the painted width (the first diameter),
        // not the line width the stroke was styled with before its points.
        auto stroke = std::make_shared<Scribble>();
        stroke->setLineWidth(10);
        for (int x = 0; x <= 400; x += 10)
            stroke->addPoint(QPointF(x, 100), 4);
        stroke->finish(stroke);
        const auto pieces = stroke->erase(verticalTrail(200), 30);
        QVERIFY(pieces && pieces->size() == 2);
        QVERIFY(qAbs(asStroke(pieces->first())->erasedShape().boundingRect().height() - 4) < 0.5);
    }
    {
        // A trail beside the stroke misses it.
        auto stroke = straightStroke(Scribble::SolidLine, 10);
        QVERIFY(!stroke->erase({QPointF(0, 300), QPointF(400, 300)}, 30).has_value());
    }
}

void TestScribbleErase::localCutMatchesWholeOutlineCut_data()
{
    QTest::addColumn<QVector<QPointF>>("points");
    QTest::addColumn<double>("width");
    QTest::addColumn<QVector<QPointF>>("trail");
    QTest::addColumn<double>("eraserWidth");

    // A wavy stroke of 500 points, as long strokes are drawn.
    QVector<QPointF> wave;
    for (int i = 0; i < 500; ++i)
        wave << QPointF(3 * i, 300 + 20 * std::sin(3 * i / 40.0));
    const double waveY = 300 + 20 * std::sin(700 / 40.0);
    // A stroke that turns back and crosses its own start far from the trail.
    QVector<QPointF> loop;
    for (int x = 0; x <= 900; x += 5)
        loop << QPointF(x, 300);
    for (int y = 295; y >= 200; y -= 5)
        loop << QPointF(900, y);
    for (int x = 895; x >= 200; x -= 5)
        loop << QPointF(x, 200);
    for (int y = 205; y <= 400; y += 5)
        loop << QPointF(200, y);

    const auto across = [](double x) { return QVector<QPointF>{QPointF(x, 0), QPointF(x, 600)}; };
    QTest::newRow("cut through the middle") << wave << 6.0 << across(700) << 30.0;
    QVector<QPointF> leftwards(wave.crbegin(), wave.crend());
    QTest::newRow("cut through the middle, drawn leftwards") << leftwards << 6.0 << across(700) << 30.0;
    QTest::newRow("notch in the edge") << wave << 6.0 << QVector<QPointF>{QPointF(700, waveY - 5)} << 6.0;
    QTest::newRow("two cuts in one trail")
        << wave << 6.0 << QVector<QPointF>{QPointF(400, 0), QPointF(400, 600), QPointF(1100, 600), QPointF(1100, 0)}
        << 30.0;
    QTest::newRow("end rubbed out") << wave << 6.0 << across(1490) << 30.0;
    QTest::newRow("hole in thick ink") << wave << 60.0 << QVector<QPointF>{QPointF(700, waveY)} << 10.0;
    QTest::newRow("start of a stroke crossing itself")
        << loop << 6.0 << QVector<QPointF>{QPointF(600, 250), QPointF(600, 350)} << 30.0;
}

void TestScribbleErase::localCutMatchesWholeOutlineCut()
{
    QFETCH(QVector<QPointF>, points);
    QFETCH(double, width);
    QFETCH(QVector<QPointF>, trail);
    QFETCH(double, eraserWidth);
    // Given a long stroke and the pieces of cutting its whole outline
    QPainterPath outline;
    const QList<QPainterPath> expected = wholeOutlineCut(points, width, trail, eraserWidth, &outline);

    // when the stroke cuts itself where the trail reaches
    auto stroke = solidStroke(points, width);
    const auto pieces = stroke->erase(trail, eraserWidth);

    // then it leaves as many pieces, drawing the same pixels within antialiasing
    QVERIFY(pieces.has_value());
    QCOMPARE(pieces->size(), expected.size());
    QList<QPainterPath> cut;
    for (const ShapePtr &shape : *pieces) {
        QVERIFY(!asStroke(shape)->points().isEmpty());
        cut.append(asStroke(shape)->erasedShape());
        // and a piece reopened from its saved form paints the same (its
        // outline's fill rule included).
        QJsonObject saved;
        shape->save(saved, nullptr);
        Scribble reopened;
        reopened.load(saved, nullptr);
        QCOMPARE(reopened.erasedShape(), asStroke(shape)->erasedShape());
        QCOMPARE(reopened.erasedShape().fillRule(), asStroke(shape)->erasedShape().fillRule());
        QCOMPARE(reopened.erasedShapeClip().fillRule(), asStroke(shape)->erasedShapeClip().fillRule());
    }
    // A piece is never nearer to a point than the stroke's ink it came from.
    const double halfWidth = width / 2;
    const QRectF area = outline.boundingRect().adjusted(-20, -20, 20, 20);
    for (double y = area.top(); y < area.bottom(); y += 8) {
        for (double x = area.left(); x < area.right(); x += 8) {
            const QPointF p(x, y);
            const double inkDistance = std::max(0.0, stroke->distanceTo(p) - halfWidth);
            for (const ShapePtr &shape : *pieces)
                QVERIFY2(shape->distanceTo(p) >= inkDistance - 3,
                         qPrintable(QStringLiteral("(%1, %2): %3 < %4")
                                        .arg(x)
                                        .arg(y)
                                        .arg(shape->distanceTo(p))
                                        .arg(inkDistance)));
        }
    }

    const QImage want = inked(expected, outline);
    const QImage got = inked(cut, asStroke(pieces->first())->erasedShapeClip());
    int differing = 0;
    for (int y = 0; y < want.height(); ++y) {
        const uchar *a = want.constScanLine(y);
        const uchar *b = got.constScanLine(y);
        for (int x = 0; x < want.width(); ++x)
            differing += std::abs(int(a[x]) - int(b[x])) > 64;
    }
    QVERIFY2(differing <= 20, qPrintable(QString::number(differing)));
}

void TestScribbleErase::cuttingAPieceKeepsItsClip()
{
    auto stroke = straightStroke(Scribble::SolidLine);
    const auto first = stroke->erase(verticalTrail(200), 30);
    QVERIFY(first && first->size() == 2);
    Scribble *left = asStroke(first->first()->boundingRect().center().x() < 200 ? first->first() : first->last());
    const QPainterPath clip = left->erasedShapeClip();

    const auto second = left->erase(verticalTrail(100), 30);
    QVERIFY(second.has_value());
    QCOMPARE(second->size(), 2);
    for (const ShapePtr &shape : *second)
        QCOMPARE(asStroke(shape)->erasedShapeClip(), clip);
    // A piece the trail misses stays.
    QVERIFY(!left->erase(verticalTrail(300), 30).has_value());
}

void TestScribbleErase::missedStrokeIsNotOutlined()
{
    // Given a calligraphic stroke whose outline must be rebuilt
    auto stroke = straightStroke(Scribble::Calligraphic);
    stroke->setLineWidth(12);
    QVERIFY(stroke->isOutlineDirty());
    // when a trail far from it is offered, the costly outline is not built.
    QVERIFY(!stroke->erase({QPointF(0, 600), QPointF(400, 600)}, 75).has_value());
    QVERIFY(stroke->isOutlineDirty());
}

void TestScribbleErase::closedStrokeIsNeverCut_data()
{
    QTest::addColumn<int>("lineStyle");
    for (int style = 0; style <= 4; ++style)
        QTest::addRow("style %d", style) << style;
}

void TestScribbleErase::closedStrokeIsNeverCut()
{
    QFETCH(int, lineStyle);
    auto stroke = straightStroke(lineStyle);
    stroke->setClosed(true);
    QVERIFY(!stroke->erase(verticalTrail(200), 30).has_value());
}

void TestScribbleErase::pointCutPullsEndsBackByTheEraserReach_data()
{
    QTest::addColumn<int>("lineStyle");
    QTest::newRow("marker") << int(Scribble::Marker);
    QTest::newRow("pencil") << int(Scribble::Pencil);
    QTest::newRow("polyline") << int(Scribble::Polyline);
}

void TestScribbleErase::pointCutPullsEndsBackByTheEraserReach()
{
    QFETCH(int, lineStyle);
    // Given a translucent stroke of width 8, when a trail of width 30 crosses
    // it once at x = 205
    const QColor translucent(200, 0, 0, 100);
    auto stroke = straightStroke(lineStyle, 8, translucent);
    const auto pieces = stroke->erase(verticalTrail(205), 30);

    // then two strokes of the same style remain, their cut ends one eraser
    // radius plus half the end width (15 + 4) along the line from the crossing
    QVERIFY(pieces.has_value());
    QCOMPARE(pieces->size(), 2);
    Scribble *left = asStroke(pieces->at(0));
    Scribble *right = asStroke(pieces->at(1));
    QVERIFY(left && right);
    QCOMPARE(left->lineStyle(), lineStyle);
    QCOMPARE(left->points().first(), QPointF(0, 100));
    QVERIFY2(qAbs(left->points().last().x() - 186) < 0.5, qPrintable(QString::number(left->points().last().x())));
    QVERIFY(qAbs(left->points().last().y() - 100) < 0.01);
    QVERIFY2(qAbs(right->points().first().x() - 224) < 0.5, qPrintable(QString::number(right->points().first().x())));
    QCOMPARE(right->points().last(), QPointF(400, 100));
    for (Scribble *piece : {left, right}) {
        QCOMPARE(piece->points().size(), piece->diameters().size());
        // The whole colour, alpha included: a translucent stroke stays so.
        QCOMPARE(piece->lineColor(), translucent);
        QCOMPARE(piece->diameters().first(), 8.0);
    }
}

void TestScribbleErase::pointCutEdgeCases()
{
    {
        // Over the edge without crossing the centre line: unchanged.
        auto stroke = straightStroke(Scribble::Marker, 8);
        QVERIFY(!stroke->erase({QPointF(0, 110), QPointF(400, 110)}, 30).has_value());
    }
    {
        // A one-point eraser has no segment and never cuts.
        auto stroke = straightStroke(Scribble::Marker, 8);
        QVERIFY(!stroke->erase({QPointF(205, 100)}, 30).has_value());
    }
    {
        // Crossing one segment back and forth: nothing survives between the
        // two crossings, the two outer runs stay.
        auto stroke = straightStroke(Scribble::Pencil, 8);
        const auto pieces = stroke->erase({QPointF(203, 50), QPointF(203, 150), QPointF(207, 50)}, 30);
        QVERIFY(pieces.has_value());
        QCOMPARE(pieces->size(), 2);
        for (const ShapePtr &shape : *pieces) {
            for (const QPointF &p : asStroke(shape)->points())
                QVERIFY(p.x() < 190 || p.x() > 220);
        }
    }
    {
        // A trail through the whole stroke rubs it out.
        auto stroke = straightStroke(Scribble::Polyline, 8);
        QVector<QPointF> zigzag;
        for (int i = 0; i <= 41; ++i)
            zigzag << QPointF(-5 + 10 * i, i % 2 ? 60 : 140);
        const auto pieces = stroke->erase(zigzag, 30);
        QVERIFY(pieces.has_value());
        QVERIFY(pieces->isEmpty());
    }
}

QTEST_MAIN(TestScribbleErase)
#include "TestScribbleErase.moc"
