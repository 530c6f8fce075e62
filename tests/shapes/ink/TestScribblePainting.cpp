#include "shapes/ink/Scribble.h"

#include "canvas/Canvas.h"
#include "tests/shapes/ink/InkTraces.h"
#include "tests/TestFolders.h"

#include <QImage>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QPainter>
#include <QPainterPath>
#include <QtTest>

namespace {

using Points = QVector<QPointF>;

std::shared_ptr<Scribble> stroke(int style, const Points &points, const QVector<double> &diameters,
                                 QColor colour = Qt::black)
{
    auto s = std::make_shared<Scribble>();
    s->setLineStyle(style);
    s->setLineColor(colour);
    s->setLineAlpha(colour.alpha());
    s->setLineWidth(diameters.value(0, 1));
    for (int i = 0; i < points.size(); ++i)
        s->addPoint(points[i], diameters.value(i, diameters.last()));
    return s;
}

QImage blank()
{
    QImage image(100, 100, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

QImage painted(Scribble &s, int fromIndex = -1)
{
    QImage image = blank();
    QPainter painter(&image);
    if (fromIndex < 0)
        s.paint(&painter);
    else
        s.paintStroke(&painter, fromIndex);
    return image;
}

int alphaAt(const QImage &image, int x, int y)
{
    return qAlpha(image.pixel(x, y));
}

// A page of resting strokes of every style (read from their lesson form, as
// a lesson holds them), painted into one picture at the lesson window's size.
QImage paintedPage()
{
    QRandomGenerator random(20261216);
    // A random point within width x height, its y drawn before its x: the
    // order the picture in data/ was painted with (written as two arguments of
    // one call, the order would be the compiler's choice).
    const auto randomPoint = [&random](auto width, auto height) {
        const auto y = random.bounded(height);
        const auto x = random.bounded(width);
        return QPointF(x, y);
    };
    QVector<std::shared_ptr<Scribble>> strokes;
    for (int i = 0; i < 300; ++i) {
        const int style = i % 5;
        const int count = style == Scribble::Polyline ? 6 : 40;
        QPointF p = randomPoint(1800, 960) + QPointF(60, 60);
        QPointF step = randomPoint(9.0, 9.0) - QPointF(4.5, 4.5);
        Points points;
        QVector<double> diameters;
        for (int n = 0; n < count; ++n) {
            points << p;
            diameters << 2 + random.bounded(6.0);
            step += randomPoint(3.0, 3.0) - QPointF(1.5, 1.5);
            p += style == Scribble::Polyline ? step * 8 : step;
        }
        const QColor colour = QColor::fromHsv(random.bounded(360), 200, 160, style == Scribble::Marker ? 128 : 255);
        auto drawn = stroke(style, points, diameters, colour);
        drawn->finish(drawn);
        if (i % 7 == 0) {
            drawn->setClosed(true);
            drawn->setFillColor(QColor::fromHsv(random.bounded(360), 120, 220));
        }
        QJsonObject json;
        drawn->save(json, nullptr);
        auto resting = std::make_shared<Scribble>();
        resting->load(json, nullptr);
        strokes << resting;
    }
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const auto &s : strokes)
        s->paint(&painter);
    // A second paint of every stroke, over the first.
    for (const auto &s : strokes)
        s->paint(&painter);
    return image;
}

} // namespace

/// The five line styles and the erased piece, probed pixel by pixel.
class TestScribblePainting : public QObject
{
    Q_OBJECT

private slots:
    void incrementalPaintingStaysInsideItsRect_data()
    {
        QTest::addColumn<int>("style");
        for (int style = 0; style < 5; ++style)
            QTest::addRow("style %d", style) << style;
    }
    void incrementalPaintingStaysInsideItsRect()
    {
        // What the canvas repaints while a stroke is drawn must hold all that
        // the stroke painted for the newest point.
        QFETCH(int, style);
        Canvas host;
        host.resize(1920, 1080);
        const QVector<QPointF> trace = InkTraces::read(QStringLiteral("pen_trace.txt"));
        Scribble s(&host);
        s.setLineStyle(style);
        s.setLineWidth(10);
        QImage image(700, 700, QImage::Format_ARGB32);
        for (int i = 0; i < trace.size(); ++i) {
            s.addPoint(trace[i], InkTraces::diameterAt(i) + 4);
            if (i < 4 || i % 7 != 3)
                continue;
            image.fill(Qt::transparent);
            QPainter painter(&image);
            s.paintIncremental(&painter);
            painter.end();
            const QRect allowed = s.incrementalRect().toAlignedRect();
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qAlpha(image.pixel(x, y)) != 0 && !allowed.contains(x, y))
                        QFAIL(qPrintable(QStringLiteral("point %1: ink at %2,%3 outside the repaint rect")
                                             .arg(i).arg(x).arg(y)));
        }
    }

    void aTapIsADotOfTheLineWidth()
    {
        for (const Points &points : {Points{{50, 50}}, Points{{50, 50}, {50, 50}}}) {
            auto s = stroke(Scribble::SolidLine, points, {10});
            const QImage image = painted(*s);
            QCOMPARE(alphaAt(image, 50, 50), 255);
            QCOMPARE(alphaAt(image, 53, 50), 255);
            QCOMPARE(alphaAt(image, 50, 57), 0);
            QCOMPARE(alphaAt(image, 57, 50), 0);
        }
    }

    void twoPointsAreARoundCappedLineOfTheFirstDiameter()
    {
        auto s = stroke(Scribble::SolidLine, {{20, 50}, {80, 50}}, {12, 2});
        const QImage image = painted(*s);
        QCOMPARE(alphaAt(image, 50, 55), 255); // 12 wide, not 2
        QCOMPARE(alphaAt(image, 50, 58), 0);
        QCOMPARE(alphaAt(image, 16, 50), 255); // the round cap reaches 6 beyond
        QCOMPARE(alphaAt(image, 15, 55), 0);   // but not into the corner
        QCOMPARE(alphaAt(image, 12, 50), 0);
    }

    void threePointsPassThroughAllThree()
    {
        const Points points{{10, 80}, {50, 20}, {90, 80}};
        auto s = stroke(Scribble::SolidLine, points, {3});
        const QImage image = painted(*s);
        for (QPointF p : points)
            QVERIFY(alphaAt(image, int(p.x()), int(p.y())) > 200);
        QCOMPARE(alphaAt(image, 50, 60), 0); // a curve, not a filled shape
    }

    // Resting strokes paint pixel for pixel as they always did (the picture
    // in data/ was painted by the build before strokes stopped keeping their
    // curves between paints). KL_WRITE_INK_REFERENCE=<file> writes the
    // picture this build paints.
    void aPageOfStrokesPaintsAsBefore()
    {
        const QImage page = paintedPage();
        const QString written = qEnvironmentVariable("KL_WRITE_INK_REFERENCE");
        if (!written.isEmpty())
            QVERIFY(page.save(written, "PNG"));
        const QImage reference(TestFolders::source(QStringLiteral("data/strokes_page.png")));
        QVERIFY(!reference.isNull());
        QCOMPARE(page.convertToFormat(QImage::Format_RGB32), reference.convertToFormat(QImage::Format_RGB32));
    }

    void keptCurveFollowsThePoints()
    {
        // The whole curve is kept between paints; every change of the points
        // must show.
        auto s = stroke(Scribble::SolidLine, {{10, 20}, {40, 30}, {70, 20}}, {4});
        QImage before = painted(*s);
        QVERIFY(alphaAt(before, 40, 30) > 200);
        s->moveBy(0, 40);
        QImage after = painted(*s);
        QCOMPARE(alphaAt(after, 40, 30), 0);
        QVERIFY(alphaAt(after, 40, 70) > 200);
        const double centre = s->boundingRect().center().y();
        s->flipVertically();
        after = painted(*s);
        QVERIFY(alphaAt(after, 40, int(2 * centre - 70)) > 200);
        QCOMPARE(alphaAt(after, 40, 70), 0);
        s->setClosed(true);
        s->setFillColor(Qt::red);
        after = painted(*s);
        QCOMPARE(QColor(after.pixel(40, int(centre))), QColor(Qt::red));
        s->addPoint(QPointF(90, 90), 4);
        after = painted(*s);
        QVERIFY(alphaAt(after, 89, 89) > 100);
    }

    void closedSolidLineIsFilled()
    {
        auto s = stroke(Scribble::SolidLine, {{20, 20}, {80, 20}, {80, 80}, {20, 80}}, {2});
        s->setClosed(true);
        s->setFillColor(Qt::red);
        const QImage image = painted(*s);
        QCOMPARE(QColor(image.pixel(50, 50)), QColor(Qt::red));
    }

    void polylinePenIsTheWholeLineWidth()
    {
        auto s = stroke(Scribble::Polyline, {{10, 50}, {90, 50}}, {2.9});
        QCOMPARE(s->lineWidth(), 2.9);
        const QImage image = painted(*s);
        QCOMPARE(alphaAt(image, 50, 49), 255);
        QCOMPARE(alphaAt(image, 50, 50), 255);
        QCOMPARE(alphaAt(image, 50, 48), 0);
        QCOMPARE(alphaAt(image, 50, 51), 0);
    }

    void closedPolylineFillsOddEven()
    {
        auto s = stroke(Scribble::Polyline,
                        {{10, 10}, {90, 10}, {90, 90}, {50, 90}, {50, 5}, {70, 5}, {70, 60}, {10, 60}}, {1});
        s->setClosed(true);
        s->setFillColor(Qt::blue);
        const QImage image = painted(*s);
        QCOMPARE(QColor(image.pixel(30, 30)), QColor(Qt::blue));
        QCOMPARE(alphaAt(image, 60, 30), 0); // covered twice
    }

    void markerStopAlphas()
    {
        // One point: a soft dab, lineAlpha x 120 / 255 at its centre.
        auto one = stroke(Scribble::Marker, {{50, 50}}, {40}, QColor(0, 0, 255, 200));
        QImage image = painted(*one);
        // (the pixel centre lies half a pixel off the gradient's centre)
        QVERIFY(qAbs(alphaAt(image, 50, 50) - 200 * 120 / 255) <= 3);
        QVERIFY(alphaAt(image, 50, 68) < 200 * 120 / 255 - 20);
        QCOMPARE(alphaAt(image, 50, 75), 0);

        // Far from the first point every dab takes the outer stop.
        auto far = stroke(Scribble::Marker, {{10, 10}, {60, 60}, {60.5, 60}}, {10}, QColor(0, 0, 255, 255));
        image = painted(*far, 1);
        QVERIFY(qAbs(alphaAt(image, 60, 60) - 40) <= 1);
        QVERIFY(qAbs(alphaAt(image, 62, 60) - 40) <= 1);
        QCOMPARE(alphaAt(image, 20, 20), 0); // the first segment was not painted

        // Overlapping dabs add up.
        auto line = stroke(Scribble::Marker, {{50, 50}, {90, 50}}, {10}, QColor(0, 0, 255, 255));
        image = painted(*line);
        QVERIFY(alphaAt(image, 80, 50) > 100);
    }

    void pencilHueFollowsTheSegment()
    {
        Points points;
        for (int i = 0; i < 362; ++i)
            points.append(QPointF(50, 50 + (i % 2) * 0.5));
        auto s = stroke(Scribble::Pencil, points, {8}, Qt::green);
        QImage image = painted(*s, 360);
        QCOMPARE(image.pixel(50, 50), QColor::fromHsv(0, 255, 255).rgba()); // segment 361
        image = painted(*s, 120);
        // Later segments paint over it: take the last one alone instead.
        auto short120 = stroke(Scribble::Pencil, points.mid(0, 122), {8}, Qt::green);
        image = painted(*short120, 120);
        QCOMPARE(image.pixel(50, 50), QColor::fromHsv(120, 255, 255).rgba());
    }

    void erasedPiecePaintsOnlyInsideItsClip()
    {
        auto source = stroke(Scribble::Marker, {{5, 95}, {95, 95}}, {6}, Qt::black);
        QPainterPath outline;
        outline.addRect(QRectF(10, 10, 80, 80));
        QPainterPath clip;
        clip.addRect(QRectF(0, 0, 50, 100));
        Scribble piece(*source, outline, clip);
        const QImage image = painted(piece);
        QCOMPARE(alphaAt(image, 30, 50), 255);
        QCOMPARE(alphaAt(image, 70, 50), 0);
        QCOMPARE(alphaAt(image, 30, 95), 0); // the points are not drawn
    }

    void calligraphicStrokePaintsItsOutline()
    {
        Scribble s;
        s.setLineStyle(Scribble::Calligraphic);
        s.setLineWidth(10);
        for (int i = 0; i <= 40; ++i)
            s.addPoint(QPointF(10 + i * 2, 30 + i), 10);
        s.finish(nullptr);
        QImage image = painted(s);
        QVERIFY(!s.calligraphicOutline()->isEmpty());
        int inked = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                inked += alphaAt(image, x, y) > 0;
        QVERIFY(inked > 0);
    }
};

QTEST_MAIN(TestScribblePainting)
#include "TestScribblePainting.moc"
