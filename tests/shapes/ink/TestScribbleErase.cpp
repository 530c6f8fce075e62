// Cutting strokes along an eraser trail: outline cutting for solid and
// calligraphic ink (and pieces), point cutting for marker, pencil and
// polyline strokes.

#include "canvas/Canvas.h"
#include "shapes/ink/Scribble.h"

#include <QLineF>
#include <QTest>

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

} // namespace

class TestScribbleErase : public QObject
{
    Q_OBJECT

private slots:
    void outlineCutSplitsStrokeInTwo_data();
    void outlineCutSplitsStrokeInTwo();
    void outlineCutEdgeCases();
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
