/*
 * Checks that a path shape keeps two things apart: the outline, rebuilt from path data and a
 * viewbox mapping, and the frame it is drawn onto. Moving or scaling changes the frame and
 * drawnOutline(), while outline() stays as imported. importedSquare() supplies a shape with known
 * numbers for the tests that do not start from JSON, and painted() turns a shape into pixels
 * through the export route. The remaining tests follow fill colour, alpha and mapping through
 * styles, copies and JSON.
 */
#include "document/StyleState.h"
#include "shapes/ink/Path.h"
#include "shapes/ink/SvgPathData.h"

#include <QImage>
#include <QJsonObject>
#include <QPainter>
#include <QtTest>

namespace {

QImage painted(Shape &shape, QSize size = QSize(300, 300))
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    shape.paintForExport(&painter);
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

/// A path as the importer makes it: SVG data in a viewbox of scale 2 whose
/// origin lies at (100, 0), mapped onto the page.
std::shared_ptr<Path> importedSquare()
{
    const QString data = QStringLiteral("M120 20 h80 v40 h-80 z");
    QPainterPath svg;
    parseSvgPathData(data, svg);
    // QTransform applies the call made last first: (120, 20) is shifted to (20, 20) and then
    // halved to (10, 10). With the calls swapped it would land at (-40, 10). The opposite corner
    // (200, 60) goes to (50, 30).
    QTransform mapping;
    mapping.scale(0.5, 0.5);
    mapping.translate(-100, 0);
    auto path = std::make_shared<Path>(mapping.map(svg), 2.0, QPointF(100, 0), data);
    path->setFillColor(Qt::red);
    path->setLineWidth(0);
    return path;
}

bool near(QRectF a, QRectF b, double tolerance = 1e-9)
{
    // Compares the four edges and not the size, so an error in position and one in width cannot
    // hide each other.
    return std::abs(a.left() - b.left()) <= tolerance && std::abs(a.top() - b.top()) <= tolerance
        && std::abs(a.right() - b.right()) <= tolerance && std::abs(a.bottom() - b.bottom()) <= tolerance;
}

} // namespace

/// Path shapes: the outline rebuilt from the stored path data and mapping,
/// drawn onto the frame; fill colour and alpha; copies.
class TestPath : public QObject
{
    Q_OBJECT

private slots:
    void importedOutlineDrawsWhereItWasImported()
    {
        const auto path = importedSquare();
        QCOMPARE(path->outline().boundingRect(), QRectF(10, 10, 40, 20));
        QCOMPARE(path->boundingRect(), QRectF(10, 10, 40, 20));
        QCOMPARE(path->drawnOutline().boundingRect(), QRectF(10, 10, 40, 20));
        const QImage image = painted(*path);
        // The first pixel lies just inside the top-left corner, the second just right of the edge
        // at x = 50.
        QCOMPARE(image.pixelColor(11, 11), QColor(Qt::red));
        QCOMPARE(qAlpha(image.pixel(52, 20)), 0);
    }

    void loadRebuildsTheOutline_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<QRectF>("outline");
        QTest::addColumn<int>("elements");
        // The offset is subtracted before dividing by the scale: (120 - 100) / 2 = 10. The five
        // elements are the move, three lines and the line that closes the square.
        QTest::newRow("scale 2, offset (100, 0)")
            << QJsonObject{{"pathData", "M120 20 h80 v40 h-80 z"}, {"viewboxScale", 2}, {"viewboxX", 100}}
            << QRectF(10, 10, 40, 20) << 5;
        QTest::newRow("an unknown command keeps what came before")
            << QJsonObject{{"pathData", "M0 0 L10 0 L10 10 X 5 5 L0 10"}, {"viewboxScale", 1}}
            << QRectF(0, 0, 10, 10) << 3;
        // With scale 1 only the offset acts: x = 10 and 20 become 5 and 15.
        QTest::newRow("regression: missing scale counts as 1")
            << QJsonObject{{"pathData", "M10 10 L20 30"}, {"viewboxX", 5}} << QRectF(5, 10, 10, 20) << 2;
        QTest::newRow("regression: scale 0 counts as 1")
            << QJsonObject{{"pathData", "M10 10 L20 30"}, {"viewboxScale", 0}} << QRectF(10, 10, 10, 20) << 2;
        QTest::newRow("negative scale counts as 1")
            << QJsonObject{{"pathData", "M10 10 L20 30"}, {"viewboxScale", -3}} << QRectF(10, 10, 10, 20) << 2;
        QTest::newRow("empty data") << QJsonObject{{"pathData", ""}, {"viewboxScale", 1}} << QRectF() << 0;
    }

    void loadRebuildsTheOutline()
    {
        QFETCH(QJsonObject, json);
        QFETCH(QRectF, outline);
        QFETCH(int, elements);
        Path path;
        path.load(json, nullptr);
        // The mapping divides by the scale, so whatever the JSON holds, the stored value has to be
        // finite and above 0.
        QVERIFY(std::isfinite(path.viewboxScale()) && path.viewboxScale() > 0);
        QCOMPARE(path.outline().elementCount(), elements);
        QCOMPARE(path.outline().boundingRect(), outline);
    }

    void emptyDataDrawsNothing()
    {
        Path path;
        // Frame, line width and fill are all given (-1 has all 32 bits set, opaque white as ARGB),
        // so the picture stays blank for want of an outline.
        path.load(QJsonObject{{"pathData", ""}, {"x", 50}, {"y", 50}, {"width", 20}, {"height", 20},
                              {"lineWidth", 3}, {"fillColor", -1}}, nullptr);
        QVERIFY(blank(painted(path)));
    }

    void movedOrResizedFrameCarriesTheOutline()
    {
        // regression: the outline stayed where it was imported whatever the frame
        const auto path = importedSquare();
        path->moveBy(100, 50);
        QCOMPARE(path->drawnOutline().boundingRect(), QRectF(110, 60, 40, 20));
        QImage image = painted(*path);
        QCOMPARE(image.pixelColor(111, 61), QColor(Qt::red));
        QCOMPARE(qAlpha(image.pixel(11, 11)), 0);

        // The moved frame has its centre at (130, 70), so doubling about it gives (90, 50) with 80
        // by 40. Halving the width about x = 90 then keeps the left edge and the height.
        path->scaleBy(2, 130, 70);
        QVERIFY(near(path->drawnOutline().boundingRect(), QRectF(90, 50, 80, 40)));
        path->scaleWidthBy(0.5, 90, 70);
        QVERIFY(near(path->drawnOutline().boundingRect(), QRectF(90, 50, 40, 40)));
        image = painted(*path);
        QCOMPARE(image.pixelColor(91, 88), QColor(Qt::red));
        QCOMPARE(qAlpha(image.pixel(135, 70)), 0);
        // The outline itself is kept as imported.
        QCOMPARE(path->outline().boundingRect(), QRectF(10, 10, 40, 20));
    }

    void flatOutlineIsOnlyMoved()
    {
        auto path = std::make_shared<Path>();
        // x and y give the centre of the frame: 70 - 80 / 2 = 30 is its left edge. Across, the
        // outline is stretched from 40 to 80. Its height is 0, which allows no ratio, so in y it
        // is only shifted from 10 to 30.
        path->load(QJsonObject{{"pathData", "M0 10 L40 10"}, {"viewboxScale", 1}, {"x", 70}, {"y", 30},
                               {"width", 80}, {"height", 0}}, nullptr);
        const QRectF drawn = path->drawnOutline().boundingRect();
        QCOMPARE(drawn, QRectF(30, 30, 80, 0));
    }

    void uniformResizeDoublesTheOutlineWidth()
    {
        const auto path = importedSquare();
        path->setLineWidth(3);
        // The frame becomes (-10, 0) with 80 by 40. The item's rectangle adds the new line width 6
        // on all sides: -10 - 6 = -16 and 80 + 12 = 92.
        path->scaleBy(2, 30, 20);
        QCOMPARE(path->lineWidth(), 6.0);
        QCOMPARE(path->frameSize(), QSizeF(80, 40));
        QCOMPARE(path->itemRect(), QRectF(-16, -6, 92, 52));
    }

    void fillOpacityChangesOnlyTheFillAlpha()
    {
        const auto path = importedSquare();
        path->setLineColor(QColor(0, 0, 255));
        path->setLineAlpha(200);
        path->setAlpha(100);
        QCOMPARE(path->fillColor(), QColor(255, 0, 0, 100));
        QCOMPARE(path->lineColor(), QColor(0, 0, 255, 200));
        // An opaque colour replaces only red, green and blue; the alpha of 100 set before stays.
        path->setFillColor(Qt::green);
        QCOMPARE(path->alpha(), 100);

        // Colour and alpha are both changed after the capture, so applyStyle() has to bring back
        // the two together. It works when called directly although acceptsStyle() refuses both
        // kinds.
        const auto style = path->captureStyle();
        path->setFillColor(Qt::yellow);
        path->setAlpha(255);
        path->applyStyle(style);
        QCOMPARE(path->fillColor(), QColor(0, 255, 0, 100));
        QVERIFY(!path->acceptsStyle(true) && !path->acceptsStyle(false));
    }

    void copyKeepsOutlineDataAndMapping()
    {
        const auto path = importedSquare();
        // Moved first, so that outline and drawn outline differ and a copy that lost its frame
        // would show.
        path->moveBy(5, 5);
        const auto copy = std::dynamic_pointer_cast<Path>(path->clone(false));
        QVERIFY(copy);
        QCOMPARE(copy->outline(), path->outline());
        QCOMPARE(copy->pathData(), path->pathData());
        QCOMPARE(copy->viewboxScale(), 2.0);
        QCOMPARE(copy->viewboxOffset(), QPointF(100, 0));
        QCOMPARE(copy->fillColor(), path->fillColor());
        QCOMPARE(copy->drawnOutline(), path->drawnOutline());
    }

    void jsonRoundTrip()
    {
        const auto path = importedSquare();
        path->moveBy(7, 3);
        path->setAlpha(90);
        QJsonObject json;
        path->save(json, nullptr);
        QCOMPARE(json.value("type").toString(), QStringLiteral("path"));
        QCOMPARE(json.value("viewboxScale").toDouble(), 2.0);
        QCOMPARE(json.value("viewboxX").toDouble(), 100.0);
        QCOMPARE(json.value("viewboxY").toDouble(), 0.0);
        QCOMPARE(json.value("pathData").toString(), path->pathData());
        QCOMPARE(json.value("opacity").toInt(), 90);
        // The fill is stored as a signed 32-bit ARGB number that includes the alpha, here 90,
        // which "opacity" holds as well.
        QCOMPARE(json.value("fillColor").toInt(), qint32(QColor(255, 0, 0, 90).rgba()));

        // Starts without any outline, so what it draws after load() comes from the path data, the
        // mapping and the frame in the JSON.
        Path copy;
        copy.load(json, nullptr);
        QCOMPARE(copy.outline(), path->outline());
        QCOMPARE(copy.boundingRect(), path->boundingRect());
        QCOMPARE(copy.drawnOutline(), path->drawnOutline());
        QCOMPARE(copy.fillColor(), path->fillColor());
        QCOMPARE(painted(copy), painted(*path));
    }
};

// Supplies main(). The moc file is included after it because a class with Q_OBJECT is declared in
// this source file and not in a header.
QTEST_MAIN(TestPath)
#include "TestPath.moc"
