// The water of the ripple background, stepped without OpenGL, and how touches
// on the water surface become drops.

#include "app/Clock.h"
#include "startscreen/WaterSimulation.h"
#include "startscreen/WaterSurface.h"

#include <QMouseEvent>
#include <QTest>
#include <QTouchDevice>
#include <QTouchEvent>

#include <cmath>
#include <memory>

// Steps the ripple grid by hand and compares heights, velocities, normals and the vertex strips
// with worked values, then sends touch and mouse events to a WaterSurface and looks for the drops
// they leave. A drop waits in its cell until the next step() turns it into movement, so dropAt()
// is read before a step and heightAt() after one. The tests share no state: each makes its own
// simulations or surfaces.
class TestWaterSimulation : public QObject
{
    Q_OBJECT

private slots:
    void oneDropSinksItsVertexThenSpreads();
    void wavesDieOut();
    void borderDropNeverMoves();
    void flatFieldCoordinates();
    void touchPositionsMapToCells_data();
    void touchPositionsMapToCells();
    void dropsOnOneCellCountOnce();
    void everyContactDropsAndReleaseOnlyStartsTheTimer();

private:
    // The highest vertex index on either axis. Loops run up to and including it, so the border is
    // checked too.
    static constexpr int last = WaterSimulation::gridSize - 1;
};

void TestWaterSimulation::oneDropSinksItsVertexThenSpreads()
{
    auto water = std::make_unique<WaterSimulation>();
    water->addDrop(60, 60);
    water->step();
    // The waiting drop of -3.92 times 0.232 gives a velocity of about -0.9094; the height is that
    // times 1 - 0.0135, about -0.8972.
    QCOMPARE(water->velocityAt(60, 60), -3.92f * 0.232f);
    QVERIFY(std::fabs(water->velocityAt(60, 60) - -0.909f) < 1e-3f);
    QVERIFY(std::fabs(water->heightAt(60, 60) - -0.897f) < 1e-3f);
    QCOMPARE(water->heightAt(60, 60), float(double(-3.92f * 0.232f) * (1.0 - 0.0135)));
    // The step uses the drop up, and the four neighbours are still level: a dip reaches one vertex
    // further with each step.
    QCOMPARE(water->dropAt(60, 60), 0.0f);
    QCOMPARE(water->heightAt(59, 60), 0.0f);
    QCOMPARE(water->heightAt(61, 60), 0.0f);
    QCOMPARE(water->heightAt(60, 59), 0.0f);
    QCOMPARE(water->heightAt(60, 61), 0.0f);
    // The strips carry the heights: strip 60 holds rows 60 and 61.
    QCOMPARE(water->stripVertices(60)[6 * 60 + 1], water->heightAt(60, 60));
    // A strip holds pairs of vertices, its own row first and then the next, three floats each. For
    // x = 60 the pair starts at 6 * 60, so + 1 is the height in the strip's own row and + 4 the
    // one in the following row; row 60 is therefore the second row of strip 59.
    QCOMPARE(water->stripVertices(59)[6 * 60 + 4], water->heightAt(60, 60));

    water->step();
    for (auto [x, z] : {std::pair{59, 60}, {61, 60}, {60, 59}, {60, 61}})
        QVERIFY2(water->heightAt(x, z) < 0.0f, qPrintable(QStringLiteral("%1,%2").arg(x).arg(z)));
    // Two vertices away from the drop, so two steps have not reached it yet.
    QCOMPARE(water->heightAt(58, 60), 0.0f);
    // The slopes into the dip tilt its neighbours' normals towards it.
    QVERIFY(water->vertexNormal(59, 60).x > 0.0f);
    QVERIFY(water->vertexNormal(61, 60).x < 0.0f);
    QVERIFY(water->vertexNormal(60, 59).z > 0.0f);
}

void TestWaterSimulation::wavesDieOut()
{
    auto water = std::make_unique<WaterSimulation>();
    water->addDrop(30, 90);
    water->addDrop(62, 62);
    water->step();
    float deepest = 0;
    for (int i = 0; i < 1000; ++i) {
        water->step();
        // With the step before the loop this is the state after 22 steps. It proves that there
        // were waves at all; otherwise a field that never moved would pass the checks for calm
        // below.
        if (i == 20) {
            QVERIFY(!water->isSettled());
            for (int x = 0; x <= last; ++x)
                for (int z = 0; z <= last; ++z)
                    deepest = std::max(deepest, std::fabs(water->heightAt(x, z)));
        }
    }
    QVERIFY(deepest > 0.01f);
    QVERIFY(water->isSettled());
    for (int x = 0; x <= last; ++x) {
        for (int z = 0; z <= last; ++z) {
            const float h = water->heightAt(x, z);
            // isSettled() alone could be wrong, so every vertex is checked against the limit as
            // well; isfinite() also catches a simulation that blew up.
            QVERIFY2(std::isfinite(h) && std::fabs(h) <= 1e-4f,
                     qPrintable(QStringLiteral("(%1, %2) = %3").arg(x).arg(z).arg(h)));
        }
    }
}

void TestWaterSimulation::borderDropNeverMoves()
{
    auto water = std::make_unique<WaterSimulation>();
    water->addDrop(0, 0);
    // A corner and an edge vertex. The whole field is compared after each step, because a border
    // vertex that moved would pass its movement on to its neighbours.
    water->addDrop(last, 40);
    for (int i = 0; i < 50; ++i) {
        water->step();
        for (int x = 0; x <= last; ++x)
            for (int z = 0; z <= last; ++z)
                QCOMPARE(water->heightAt(x, z), 0.0f);
    }
}

void TestWaterSimulation::flatFieldCoordinates()
{
    auto water = std::make_unique<WaterSimulation>();
    water->step();
    // The first strip, one in the middle and the last.
    for (int s : {0, 62, WaterSimulation::stripCount - 1}) {
        const float *picture = water->stripTexCoords(s);
        const float *reflection = water->stripReflectionCoords(s);
        const float *vertices = water->stripVertices(s);
        for (int x = 0; x <= last; ++x) {
            for (int row = 0; row < 2; ++row) {
                // Vertices alternate between the strip's two rows: the even index lies in row s,
                // the odd one in row s + 1.
                const int i = 2 * x + row;
                // 0.008 is 1 / 125, so the picture spans the grid once from 0 to 1.
                QCOMPARE(picture[2 * i], float(x) * 0.008f);
                QCOMPARE(picture[2 * i + 1], float(s + row) * 0.008f);
                // With the normal straight up, every vertex looks up the middle of the reflection,
                // so flat water adds one even colour.
                QCOMPARE(reflection[2 * i], 0.5f);
                QCOMPARE(reflection[2 * i + 1], 0.5f);
                QCOMPARE(vertices[3 * i], float(x));
                QCOMPARE(vertices[3 * i + 1], 0.0f);
                QCOMPARE(vertices[3 * i + 2], float(s + row));
            }
        }
    }
    // The second coordinate of the strip's very last vertex, 125 * 0.008: the picture ends exactly
    // at the border.
    QCOMPARE(water->stripTexCoords(WaterSimulation::stripCount - 1)[2 * (2 * last + 1) + 1], 1.0f);
    // A corner has neighbours on two sides only and must still get an upright normal of length 1.
    const Float3 up = water->vertexNormal(0, last);
    QCOMPARE(up.y, 1.0f);
}

void TestWaterSimulation::touchPositionsMapToCells_data()
{
    QTest::addColumn<QPointF>("pos");
    QTest::addColumn<QSizeF>("area");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("z");
    // The area counts as 120 cells each way, here 10 by 5 pixels. The far edge thus gives 1200 /
    // 10 = 120, while positions further out run on to the last index, 125, and stop there;
    // negative ones stop at 0. An empty area must still give an index inside the grid.
    const QSizeF area(1200, 600);
    QTest::newRow("top left") << QPointF(0, 0) << area << 0 << 0;
    QTest::newRow("centre") << QPointF(600, 300) << area << 60 << 60;
    QTest::newRow("just inside a cell") << QPointF(9.99, 4.99) << area << 0 << 0;
    QTest::newRow("right and bottom edge") << QPointF(1200, 600) << area << 120 << 120;
    QTest::newRow("left of and above") << QPointF(-50, -1) << area << 0 << 0;
    QTest::newRow("far right and below") << QPointF(5000, 9000) << area << 125 << 125;
    QTest::newRow("empty area") << QPointF(10, 10) << QSizeF(0, 0) << 125 << 125;
    QTest::newRow("empty area at the origin") << QPointF(0, 0) << QSizeF(0, 0) << 0 << 0;
}

void TestWaterSimulation::touchPositionsMapToCells()
{
    QFETCH(QPointF, pos);
    QFETCH(QSizeF, area);
    QFETCH(int, x);
    QFETCH(int, z);
    // No row expects -1, so a result that cellAt() left unwritten fails.
    int gx = -1;
    int gz = -1;
    WaterSimulation::cellAt(float(pos.x()), float(pos.y()), area, &gx, &gz);
    QCOMPARE(gx, x);
    QCOMPARE(gz, z);
}

void TestWaterSimulation::dropsOnOneCellCountOnce()
{
    auto once = std::make_unique<WaterSimulation>();
    auto twice = std::make_unique<WaterSimulation>();
    once->addDrop(40, 40);
    twice->addDrop(40, 40);
    twice->addDrop(40, 40);
    // The second drop does not add up to -7.84, so repeated events on one cell make the dip no
    // deeper.
    QCOMPARE(twice->dropAt(40, 40), -3.92f);
    once->step();
    twice->step();
    QCOMPARE(twice->heightAt(40, 40), once->heightAt(40, 40));
}

void TestWaterSimulation::everyContactDropsAndReleaseOnlyStartsTheTimer()
{
    ManualClock clock;
    WaterSurface surface;
    surface.resize(1200, 600);
    QTouchDevice *device = QTest::createTouchDevice();

    // Three fingers at once: three drops.
    QList<QTouchEvent::TouchPoint> points;
    // With cells of 10 by 5 pixels these are the cells (30, 60), (60, 30) and (90, 90). The
    // surface is never shown, so no frame steps the water and uses up the drops before they are
    // read.
    const QPointF positions[] = {{300, 300}, {600, 150}, {900, 450}};
    for (int i = 0; i < 3; ++i) {
        QTouchEvent::TouchPoint point(i);
        point.setState(Qt::TouchPointPressed);
        point.setPos(positions[i]);
        point.setStartPos(positions[i]);
        point.setLastPos(positions[i]);
        points << point;
    }
    QTouchEvent begin(QEvent::TouchBegin, device, Qt::NoModifier, Qt::TouchPointPressed, points);
    QCoreApplication::sendEvent(&surface, &begin);
    QCOMPARE(surface.simulation().dropAt(30, 60), -3.92f);
    QCOMPARE(surface.simulation().dropAt(60, 30), -3.92f);
    QCOMPARE(surface.simulation().dropAt(90, 90), -3.92f);
    QVERIFY(surface.isRepainting());

    clock.advance(1000); // past the mouse echo of the touch
    // A release on its own drops nothing but starts the repaint ticks.
    WaterSurface other;
    other.resize(1200, 600);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(120, 60), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&other, &release);
    QCOMPARE(other.simulation().dropAt(12, 6), 0.0f);
    QVERIFY(other.isRepainting());

    // The mouse drops where it presses and moves.
    WaterSurface mouse;
    mouse.resize(1200, 600);
    QVERIFY(!mouse.isRepainting());
    // 610 / 10 = 61 and 310 / 5 = 62.
    QTest::mousePress(&mouse, Qt::LeftButton, Qt::NoModifier, QPoint(610, 310));
    QCOMPARE(mouse.simulation().dropAt(61, 62), -3.92f);
    QVERIFY(mouse.isRepainting());
}

QTEST_MAIN(TestWaterSimulation)
#include "TestWaterSimulation.moc"
