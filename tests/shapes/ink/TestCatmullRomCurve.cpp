#include "shapes/ink/CatmullRomCurve.h"
#include "tests/TestFolders.h"

#include <QFile>
#include <QPainterPath>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

using Points = std::vector<QPointF>;
Q_DECLARE_METATYPE(Points)
Q_DECLARE_METATYPE(std::optional<QPointF>)

namespace {

// Agreement to single precision, relative to the size of the coordinates.
bool nearlyEqual(QPointF a, QPointF b, double scale = 1)
{
    const double tolerance = 1e-5 * std::max(1.0, scale);
    return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance;
}

double cross(QPointF a, QPointF b)
{
    return a.x() * b.y() - a.y() * b.x();
}

double dot(QPointF a, QPointF b)
{
    return a.x() * b.x() + a.y() * b.y();
}

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

Points readTrace(const QString &name)
{
    QFile file(TestFolders::source(QStringLiteral("data/") + name));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    Points points;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = line.split(QLatin1Char(' '));
        points.emplace_back(fields.value(0).toDouble(), fields.value(1).toDouble());
    }
    return points;
}

} // namespace

/// The Catmull-Rom smoothing of ink: its Bezier points, bounds and path, and
/// the incremental form that the stroke uses while it is drawn.
class TestCatmullRomCurve : public QObject
{
    Q_OBJECT

private slots:
    void bezierPointsPassThroughEveryPoint_data()
    {
        QTest::addColumn<Points>("points");
        QTest::newRow("none") << Points{};
        QTest::newRow("one") << Points{{3, 4}};
        QTest::newRow("two") << Points{{0, 0}, {10, 0}};
        QTest::newRow("three") << Points{{0, 0}, {10, 5}, {20, 0}};
        QTest::newRow("seven, far from the origin")
            << Points{{1800.25, 950.5}, {1810, 940}, {1830, 945}, {1835, 960},
                      {1820, 975}, {1805, 970}, {1801, 955}};
        Points spiral;
        for (int i = 0; i < 50; ++i)
            spiral.emplace_back(500 + i * 3 * std::cos(i * 0.4), 400 + i * 3 * std::sin(i * 0.4));
        QTest::newRow("fifty") << spiral;
    }

    void bezierPointsPassThroughEveryPoint()
    {
        QFETCH(Points, points);
        const CatmullRomCurve curve(points);
        const std::size_t n = points.size();
        const std::vector<QPointF> &bezier = curve.bezierPoints();
        QCOMPARE(bezier.size(), n == 0 ? std::size_t(0) : 3 * (n - 1) + 1);
        QCOMPARE(curve.pointCount(), int(n));
        QCOMPARE(curve.segmentCount(), n > 1 ? int(n) - 1 : 0);
        for (std::size_t k = 0; k < n; ++k)
            QVERIFY2(nearlyEqual(bezier[3 * k], points[k], 2000), qPrintable(QString::number(k)));
        for (const QPointF &p : bezier)
            QVERIFY(std::isfinite(p.x()) && std::isfinite(p.y()));
    }

    void endSegmentsLeaveAlongTheChords_data()
    {
        QTest::addColumn<Points>("points");
        QTest::newRow("two") << Points{{0, 0}, {9, 3}};
        QTest::newRow("three") << Points{{0, 0}, {10, 5}, {20, 0}};
        QTest::newRow("uneven spacing") << Points{{5, 5}, {5.5, 6}, {40, 30}, {41, 29}, {80, -3}};
    }

    void endSegmentsLeaveAlongTheChords()
    {
        QFETCH(Points, points);
        const std::vector<QPointF> b = CatmullRomCurve(points).bezierPoints();
        const QPointF firstChord = points[1] - points[0];
        const QPointF firstHandle = b[1] - b[0];
        QVERIFY(std::abs(cross(firstHandle, firstChord)) <= 1e-4 * dot(firstChord, firstChord));
        QVERIFY(dot(firstHandle, firstChord) > 0);
        // The mirrored guide puts the handle at a third of the chord.
        QVERIFY(nearlyEqual(firstHandle, firstChord / 3, 100));

        const std::size_t n = points.size();
        const QPointF lastChord = points[n - 1] - points[n - 2];
        const QPointF lastHandle = b.back() - b[b.size() - 2];
        QVERIFY(std::abs(cross(lastHandle, lastChord)) <= 1e-4 * dot(lastChord, lastChord));
        QVERIFY(dot(lastHandle, lastChord) > 0);
        QVERIFY(nearlyEqual(lastHandle, lastChord / 3, 100));
    }

    void repeatedPointsPutControlPointsOnThePoint_data()
    {
        QTest::addColumn<Points>("points");
        QTest::addColumn<int>("segment"); // the zero-length segment
        QTest::newRow("tap: two equal points") << Points{{7, 7}, {7, 7}} << 0;
        QTest::newRow("three equal points") << Points{{7, 7}, {7, 7}, {7, 7}} << 1;
        QTest::newRow("doubled first point") << Points{{0, 0}, {0, 0}, {10, 4}} << 0;
        QTest::newRow("doubled inner point") << Points{{0, 0}, {10, 4}, {10, 4}, {20, 0}} << 1;
        QTest::newRow("doubled last point") << Points{{0, 0}, {10, 4}, {10, 4}} << 1;
        QTest::newRow("apart by less than 1e-5")
            << Points{{0, 0}, {10, 4}, {10.000003, 4}, {20, 0}} << 1;
    }

    void repeatedPointsPutControlPointsOnThePoint()
    {
        QFETCH(Points, points);
        QFETCH(int, segment);
        const std::vector<QPointF> b = CatmullRomCurve(points).bezierPoints();
        for (const QPointF &p : b)
            QVERIFY2(std::isfinite(p.x()) && std::isfinite(p.y()), "NaN or infinity in the curve");
        const QPointF start = b[3 * std::size_t(segment)];
        QVERIFY(nearlyEqual(b[3 * std::size_t(segment) + 1], start, 20));
        QVERIFY(nearlyEqual(b[3 * std::size_t(segment) + 2], start, 20));
        QVERIFY(nearlyEqual(b[3 * std::size_t(segment) + 3], start, 20));
    }

    void boundsCoverTheBezierPointsWithTenthSquares()
    {
        QVERIFY(CatmullRomCurve().bounds().isNull());
        QCOMPARE(CatmullRomCurve(Points{{3, 4}}).bounds(), QRectF(3, 4, 0.1, 0.1));

        const Points points{{0, 0}, {10, 5}, {20, 0}, {25, -8}};
        const CatmullRomCurve curve(points);
        QRectF expected;
        for (const QPointF &p : curve.bezierPoints())
            expected = expected.united(QRectF(p, QSizeF(0.1, 0.1)));
        const QRectF bounds = curve.bounds();
        QVERIFY(std::abs(bounds.left() - expected.left()) < 1e-12);
        QVERIFY(std::abs(bounds.top() - expected.top()) < 1e-12);
        QVERIFY(std::abs(bounds.right() - expected.right()) < 1e-12);
        QVERIFY(std::abs(bounds.bottom() - expected.bottom()) < 1e-12);
    }

    void pathHasOneCubicPerSegment()
    {
        QVERIFY(CatmullRomCurve().path(true).isEmpty());

        const Points points{{0, 0}, {10, 5}, {20, 0}};
        const CatmullRomCurve curve(points);
        const std::vector<QPointF> &b = curve.bezierPoints();
        const QPainterPath open = curve.path(false);
        QCOMPARE(open.elementCount(), int(b.size()));
        QCOMPARE(open.elementAt(0).type, QPainterPath::MoveToElement);
        for (int i = 1; i < open.elementCount(); ++i) {
            QCOMPARE(open.elementAt(i).type, i % 3 == 1 ? QPainterPath::CurveToElement
                                                        : QPainterPath::CurveToDataElement);
            QCOMPARE(QPointF(open.elementAt(i)), b[std::size_t(i)]);
        }

        // Closing adds the straight way back to the first point.
        const QPainterPath closed = curve.path(true);
        QCOMPARE(closed.elementCount(), open.elementCount() + 1);
        QCOMPARE(closed.elementAt(closed.elementCount() - 1).type, QPainterPath::LineToElement);
        QCOMPARE(QPointF(closed.elementAt(closed.elementCount() - 1)), b.front());
    }

    void appendEqualsTheFullComputation_data()
    {
        QTest::addColumn<Points>("points");
        QTest::addColumn<std::optional<QPointF>>("startGuide");
        QTest::addColumn<std::optional<QPointF>>("endGuide");
        const Points pen = readTrace(QStringLiteral("pen_trace.txt"));
        const Points mouse = readTrace(QStringLiteral("mouse_trace.txt"));
        QTest::newRow("pen trace") << pen << std::optional<QPointF>() << std::optional<QPointF>();
        QTest::newRow("mouse trace") << mouse << std::optional<QPointF>()
                                     << std::optional<QPointF>();
        QTest::newRow("pen trace with guides")
            << pen << std::optional<QPointF>(QPointF(30, 190))
            << std::optional<QPointF>(QPointF(400, 180));
    }

    void appendEqualsTheFullComputation()
    {
        QFETCH(Points, points);
        QFETCH(std::optional<QPointF>, startGuide);
        QFETCH(std::optional<QPointF>, endGuide);
        QVERIFY2(points.size() > 100, "trace file missing or short");

        CatmullRomCurve growing(Points{}, startGuide, endGuide);
        for (std::size_t n = 1; n <= points.size(); ++n) {
            growing.append(points[n - 1]);
            const CatmullRomCurve full(Points(points.begin(), points.begin() + long(n)),
                                       startGuide, endGuide);
            const std::vector<QPointF> &a = growing.bezierPoints();
            const std::vector<QPointF> &b = full.bezierPoints();
            QCOMPARE(a.size(), b.size());
            for (std::size_t i = 0; i < a.size(); ++i) {
                if (!sameBits(a[i].x(), b[i].x()) || !sameBits(a[i].y(), b[i].y()))
                    QFAIL(qPrintable(QStringLiteral("Bezier point %1 of %2 points differs")
                                         .arg(i)
                                         .arg(n)));
            }
            const QRectF ga = growing.bounds();
            const QRectF fb = full.bounds();
            if (!sameBits(ga.x(), fb.x()) || !sameBits(ga.y(), fb.y())
                || !sameBits(ga.width(), fb.width()) || !sameBits(ga.height(), fb.height()))
                QFAIL(qPrintable(QStringLiteral("bounds differ at %1 points").arg(n)));
        }
    }
};

QTEST_APPLESS_MAIN(TestCatmullRomCurve)
#include "TestCatmullRomCurve.moc"
