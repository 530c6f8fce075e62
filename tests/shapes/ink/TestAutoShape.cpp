#include "document/HandleDrag.h"
#include "document/StyleState.h"
#include "shapes/ink/AutoShape.h"

#include <QImage>
#include <QJsonObject>
#include <QPainter>
#include <QtTest>

namespace {

/// A pattern that counts how often it is painted and where the painter's
/// origin was each time; its bounding rectangle is whatever the test sets.
class CountingPattern : public FramedShape
{
public:
    QRectF bounds = QRectF(0, 0, 30, 20);
    mutable QVector<QPointF> origins;

    ShapePtr clone(bool) override { return std::make_shared<CountingPattern>(); }
    QString typeName() const override { return QStringLiteral("counting"); }
    QRectF boundingRect() const override { return bounds; }
    void paint(QPainter *painter) override { origins.append(painter->transform().map(QPointF(0, 0))); }
};

std::shared_ptr<AutoShape> makeShape(int kind, QRectF frame, QColor fill = Qt::red, double lineWidth = 0)
{
    auto shape = std::make_shared<AutoShape>(kind);
    shape->setCenter(frame.center());
    shape->setFrameSize(frame.size());
    shape->setLineWidth(lineWidth);
    shape->setLineColor(Qt::blue);
    shape->setFillColor(fill);
    return shape;
}

QImage painted(Shape &shape, QSize size = QSize(200, 200), double scale = 1)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.scale(scale, scale);
    shape.paintForExport(&painter);
    painter.end();
    return image;
}

bool filled(const QImage &image, QPoint pixel)
{
    return qAlpha(image.pixel(pixel)) > 0;
}

using Probes = QVector<QPoint>;

} // namespace

/// The nine auto-shapes: their figures, fill patterns, fill colour and alpha,
/// handles and lesson JSON.
class TestAutoShape : public QObject
{
    Q_OBJECT

private slots:
    void figure_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<Probes>("inside");
        QTest::addColumn<Probes>("outside");
        // The frame is (50, 70) to (150, 130): centre (100, 100), 100 x 60.
        QTest::newRow("rectangle") << int(AutoShape::Rectangle) << Probes{{51, 71}, {148, 128}}
                                   << Probes{{48, 68}, {151, 131}};
        QTest::newRow("hexagon: vertex 0 at the right middle, flat top and bottom inside")
            << int(AutoShape::Hexagon) << Probes{{148, 100}, {51, 100}, {100, 75}, {100, 124}}
            << Probes{{100, 72}, {100, 127}, {52, 72}, {147, 127}};
        QTest::newRow("star: tip at the top centre, inner vertex below the centre")
            << int(AutoShape::Star) << Probes{{100, 71}, {100, 100}, {100, 110}}
            << Probes{{60, 72}, {100, 116}, {140, 128}};
        QTest::newRow("ellipse") << int(AutoShape::Ellipse) << Probes{{100, 100}, {148, 100}, {100, 72}}
                                 << Probes{{52, 72}, {148, 128}};
        QTest::newRow("right triangle: right angle bottom-left") << int(AutoShape::RightTriangle)
                                                                 << Probes{{51, 128}, {51, 73}, {140, 128}}
                                                                 << Probes{{148, 72}, {100, 74}};
        QTest::newRow("triangle: apex at the top centre") << int(AutoShape::Triangle)
                                                          << Probes{{100, 73}, {52, 128}, {147, 128}}
                                                          << Probes{{52, 72}, {148, 72}};
        QTest::newRow("left triangle: right angle bottom-right") << int(AutoShape::LeftTriangle)
                                                                 << Probes{{148, 128}, {148, 73}, {60, 128}}
                                                                 << Probes{{51, 72}, {100, 74}};
        QTest::newRow("left callout: tail in the bottom-right corner")
            << int(AutoShape::LeftCallout) << Probes{{100, 100}, {148, 128}, {100, 72}}
            << Probes{{52, 128}, {52, 72}, {148, 72}};
        QTest::newRow("right callout: tail in the bottom-left corner")
            << int(AutoShape::RightCallout) << Probes{{100, 100}, {51, 128}, {100, 72}}
            << Probes{{148, 128}, {52, 72}, {148, 72}};
    }

    void figure()
    {
        QFETCH(int, kind);
        QFETCH(Probes, inside);
        QFETCH(Probes, outside);
        const auto shape = makeShape(kind, QRectF(50, 70, 100, 60));
        const QImage image = painted(*shape);
        for (const QPoint &p : inside)
            QVERIFY2(filled(image, p), qPrintable(QStringLiteral("(%1, %2) empty").arg(p.x()).arg(p.y())));
        for (const QPoint &p : outside)
            QVERIFY2(!filled(image, p), qPrintable(QStringLiteral("(%1, %2) painted").arg(p.x()).arg(p.y())));
    }

    void calloutUnderThreePixelsIsItsRectangle_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<bool>("cornerFilled");
        QTest::newRow("2.9 wide: rectangle") << QSizeF(2.9, 10) << true;
        QTest::newRow("2.9 high: rectangle") << QSizeF(10, 2.9) << true;
        QTest::newRow("3 x 3: bubble") << QSizeF(3, 3) << false;
    }

    void calloutUnderThreePixelsIsItsRectangle()
    {
        QFETCH(QSizeF, size);
        QFETCH(bool, cornerFilled);
        for (int kind : {int(AutoShape::LeftCallout), int(AutoShape::RightCallout)}) {
            const auto shape = makeShape(kind, QRectF(QPointF(1, 1), size));
            // Drawn 20 times larger to look at its top-left corner.
            const QImage image = painted(*shape, QSize(300, 300), 20);
            QCOMPARE(filled(image, QPoint(22, 22)), cornerFilled);
        }
    }

    void lineWidthZeroPaintsOnlyTheFill()
    {
        const auto outlined = makeShape(AutoShape::Rectangle, QRectF(50, 50, 100, 100), Qt::red, 4);
        QCOMPARE(painted(*outlined).pixelColor(50, 100), QColor(Qt::blue));
        const auto plain = makeShape(AutoShape::Rectangle, QRectF(50, 50, 100, 100), Qt::red, 0);
        const QImage image = painted(*plain);
        QCOMPARE(image.pixelColor(50, 100), QColor(Qt::red));
        QCOMPARE(image.pixelColor(100, 100), QColor(Qt::red));
        QCOMPARE(qAlpha(image.pixel(48, 100)), 0);
        plain->setAlpha(0);
        QCOMPARE(qAlpha(painted(*plain).pixel(100, 100)), 0);
    }

    void unknownKindPaintsNothingButKeepsHandlesAndHits()
    {
        const auto shape = makeShape(9, QRectF(50, 50, 100, 100), Qt::red, 3);
        const QImage image = painted(*shape);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                QCOMPARE(qAlpha(image.pixel(x, y)), 0);
        QCOMPARE(shape->handlePoints(shape->frameRect()).size(), 8);
        QVERIFY(shape->contains(QPointF(100, 100)));
        QCOMPARE(shape->distanceTo(QPointF(100, 100)), 0.0);
    }

    void patternTiles_data()
    {
        QTest::addColumn<QSizeF>("frame");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::newRow("100 x 50 frame, 30 x 20 tile: 4 x 3") << QSizeF(100, 50) << 4 << 3;
        QTest::newRow("60 wide: 3 columns, the third outside") << QSizeF(60, 50) << 3 << 3;
    }

    void patternTiles()
    {
        QFETCH(QSizeF, frame);
        QFETCH(int, columns);
        QFETCH(int, rows);
        auto pattern = std::make_shared<CountingPattern>();
        const auto shape = makeShape(AutoShape::Ellipse, QRectF(QPointF(10, 20), frame));
        shape->setFillPattern(pattern);
        const QImage image = painted(*shape);
        QCOMPARE(pattern->origins.size(), columns * rows);
        QCOMPARE(pattern->origins.first(), QPointF(10, 20));
        QVERIFY(pattern->origins.contains(QPointF(10 + (columns - 1) * 30, 20 + (rows - 1) * 20)));
        // No figure and no fill colour under a pattern.
        QCOMPARE(qAlpha(image.pixel(60, 40)), 0);
    }

    void patternTilesArePaintedInTheirFrame()
    {
        // A real pattern shape: a small blue square repeated over the frame,
        // clipped to it even for an ellipse.
        auto tile = makeShape(AutoShape::Rectangle, QRectF(0, 0, 10, 10), Qt::blue);
        const auto shape = makeShape(AutoShape::Ellipse, QRectF(20, 20, 100, 100));
        shape->setFillPattern(tile);
        const QImage image = painted(*shape);
        QCOMPARE(image.pixelColor(21, 21), QColor(Qt::blue));
        QCOMPARE(image.pixelColor(118, 118), QColor(Qt::blue));
        QCOMPARE(qAlpha(image.pixel(122, 60)), 0);
    }

    void tinyTilesAndCyclesEndQuickly()
    {
        // regression: a 0.001 px tile painted for ever
        auto tiny = std::make_shared<CountingPattern>();
        tiny->bounds = QRectF(0, 0, 0.001, 0.001);
        const auto shape = makeShape(AutoShape::Rectangle, QRectF(0, 0, 6000, 6000));
        shape->setFillPattern(tiny);
        painted(*shape, QSize(100, 100));
        QVERIFY(tiny->origins.size() <= AutoShape::kMaxTiles);
        QVERIFY(!tiny->origins.isEmpty());

        // regression: a pattern that reaches itself recursed until the stack overflowed
        const auto self = makeShape(AutoShape::Rectangle, QRectF(0, 0, 50, 50));
        self->setFillPattern(self);
        painted(*self);
        self->setFillPattern(nullptr);

        const auto a = makeShape(AutoShape::Rectangle, QRectF(0, 0, 50, 50));
        const auto b = makeShape(AutoShape::Rectangle, QRectF(0, 0, 20, 20));
        a->setFillPattern(b);
        b->setFillPattern(a);
        painted(*a);
        b->setFillPattern(nullptr);
    }

    void patternsNestAtMostFourDeep_data()
    {
        QTest::addColumn<int>("fills");
        QTest::addColumn<bool>("innermostPainted");
        QTest::newRow("four fills") << 4 << true;
        QTest::newRow("five fills") << 5 << false;
    }

    void patternsNestAtMostFourDeep()
    {
        QFETCH(int, fills);
        QFETCH(bool, innermostPainted);
        auto innermost = std::make_shared<CountingPattern>();
        innermost->bounds = QRectF(0, 0, 200, 200);
        ShapePtr inner = innermost;
        for (int i = 0; i < fills; ++i) {
            auto fill = makeShape(AutoShape::Rectangle, QRectF(0, 0, 200, 200));
            fill->setFillPattern(inner);
            inner = fill;
        }
        painted(*inner);
        QCOMPARE(!innermost->origins.isEmpty(), innermostPainted);
    }

    void cloneHasNoPatternAndPaintsItsFillColour()
    {
        const auto shape = makeShape(AutoShape::Rectangle, QRectF(10, 10, 50, 50), Qt::green);
        shape->setFillPattern(std::make_shared<CountingPattern>());
        const auto copy = std::dynamic_pointer_cast<AutoShape>(shape->clone(true));
        QVERIFY(copy && !copy->fillPattern());
        QCOMPARE(copy->shapeType(), int(AutoShape::Rectangle));
        QCOMPARE(painted(*copy).pixelColor(30, 30), QColor(Qt::green));
    }

    void fillColourFromJson_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<QColor>("fill");
        QTest::newRow("-1: opaque white") << QJsonObject{{"fillColor", -1}} << QColor(255, 255, 255, 255);
        QTest::newRow("missing: transparent") << QJsonObject{} << QColor(0, 0, 0, 0);
        QTest::newRow("0: transparent black") << QJsonObject{{"fillColor", 0}} << QColor(0, 0, 0, 0);
        QTest::newRow("opacity replaced by the colour's alpha")
            << QJsonObject{{"opacity", 20}, {"fillColor", int(0x80ff0000u - 0x100000000LL)}}
            << QColor(255, 0, 0, 128);
    }

    void fillColourFromJson()
    {
        QFETCH(QJsonObject, json);
        QFETCH(QColor, fill);
        AutoShape shape(3);
        shape.load(json, nullptr);
        QCOMPARE(shape.fillColor(), fill);
        QCOMPARE(shape.alpha(), fill.alpha());
        QCOMPARE(shape.shapeType(), 0);
    }

    void jsonRoundTrip()
    {
        const auto shape = makeShape(AutoShape::Star, QRectF(10, 20, 30, 40), QColor(1, 2, 3), 2.5);
        shape->setAlpha(77);
        QJsonObject json;
        shape->save(json, nullptr);
        QCOMPARE(json.value("type").toString(), QStringLiteral("autoShape"));
        QCOMPARE(json.value("shapeType").toInt(), 2);
        QCOMPARE(json.value("opacity").toInt(), 77);
        QCOMPARE(json.value("fillColor").toInt(), qint32(QColor(1, 2, 3, 77).rgba()));
        QVERIFY(!json.contains("fillPattern"));
        AutoShape copy(0);
        copy.load(json, nullptr);
        QCOMPARE(copy.shapeType(), 2);
        QCOMPARE(copy.fillColor(), QColor(1, 2, 3, 77));
        QCOMPARE(copy.boundingRect(), shape->boundingRect());
        QCOMPARE(copy.lineWidth(), 2.5);
    }

    void edgeHandlesStretchOneAxis_data()
    {
        QTest::addColumn<int>("handle");
        QTest::addColumn<QPointF>("move");
        QTest::addColumn<bool>("widthChanges");
        QTest::newRow("right middle") << 5 << QPointF(50, 30) << true;
        QTest::newRow("left middle") << 4 << QPointF(-50, 30) << true;
        QTest::newRow("bottom middle") << 7 << QPointF(30, 50) << false;
        QTest::newRow("top middle") << 6 << QPointF(30, -50) << false;
    }

    void edgeHandlesStretchOneAxis()
    {
        QFETCH(int, handle);
        QFETCH(QPointF, move);
        QFETCH(bool, widthChanges);
        const auto shape = makeShape(AutoShape::Hexagon, QRectF(200, 200, 200, 100), Qt::red, 2);
        const QPointF press = shape->handlePoints(shape->frameRect()).at(handle);
        std::unique_ptr<HandleDrag> drag(shape->handleAt(press));
        QVERIFY(drag);
        QCOMPARE(drag->index, handle);
        shape->dragHandle(drag.get(), press + move);
        QCOMPARE(shape->frameSize().width() != 200, widthChanges);
        QCOMPARE(shape->frameSize().height() != 100, !widthChanges);
        QCOMPARE(shape->angle(), 0.0);
    }

    void uniformScaleDoublesTheLineWidth()
    {
        const auto shape = makeShape(AutoShape::Ellipse, QRectF(0, 0, 40, 20), Qt::red, 3);
        shape->scaleBy(2, 0, 0);
        QCOMPARE(shape->frameSize(), QSizeF(80, 40));
        QCOMPARE(shape->lineWidth(), 6.0);
        QCOMPARE(shape->itemRect(), QRectF(-6, -6, 92, 52));
    }

    void fillColourKeepsTheAlphaAndStylesRestoreBoth()
    {
        AutoShape shape(0);
        shape.setAlpha(100);
        shape.setFillColor(QColor(0, 0, 255, 255));
        QCOMPARE(shape.fillColor(), QColor(0, 0, 255, 100));
        shape.setLineColor(QColor(10, 10, 10));
        QCOMPARE(shape.lineAlpha(), 255);

        const auto style = shape.captureStyle();
        QCOMPARE(style->fillColor, QColor(0, 0, 255, 100));
        shape.setFillColor(Qt::yellow);
        shape.setAlpha(10);
        shape.applyStyle(style);
        QCOMPARE(shape.fillColor(), QColor(0, 0, 255, 100));
        QCOMPARE(shape.alpha(), 100);
        QVERIFY(shape.acceptsStyle(true) && shape.acceptsStyle(false));
    }

    void creationDragSnapsToSquare_data()
    {
        QTest::addColumn<QPointF>("end");
        QTest::addColumn<QSizeF>("size");
        QTest::newRow("100 x 105 becomes square") << QPointF(200, 205) << QSizeF(100, 100);
        QTest::newRow("100 x 120 stays") << QPointF(200, 220) << QSizeF(100, 120);
    }

    void creationDragSnapsToSquare()
    {
        QFETCH(QPointF, end);
        QFETCH(QSizeF, size);
        AutoShape shape(AutoShape::Rectangle);
        shape.addPoint(QPointF(100, 100), 1);
        shape.addPoint(end, 1);
        QCOMPARE(shape.frameSize(), size);
    }
};

QTEST_MAIN(TestAutoShape)
#include "TestAutoShape.moc"
