// Painting handed to a worker: a recorded stroke plays back to the pixels a
// direct paint gives, and a job's result is applied exactly once, whoever
// asks for it first.
#include "canvas/BackgroundPaint.h"
#include "shapes/ink/Scribble.h"
#include "tests/QuietWait.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <memory>

// Compares images pixel by pixel for the painting and counts callbacks for the life of a job. A
// stroke is recorded once, then painted directly and played back onto two equal canvases with
// equal painter settings. A job has a work step for the worker and an apply step that is reached
// through finish(), the event loop or the start of another job. The switch for background work
// belongs to the class, so the test that turns it off turns it on again.
class TestBackgroundPaint : public QObject
{
    Q_OBJECT

private slots:
    void playedRecordingEqualsDirectPaint_data();
    void playedRecordingEqualsDirectPaint();
    void resultIsAppliedOnceByWhoeverAsksFirst();
    void aNewJobFinishesTheOneBefore();
    void offRunsAtOnce();
};

namespace {

// Builds a curved stroke of 300 points whose ink width runs through seven steps. For a width of 10
// they are 6, 7, 8 and so on up to 12, so the recording has to carry curves and changing widths,
// not one plain line.
std::shared_ptr<Scribble> stroke(int style, double width, int alpha, double angle)
{
    auto s = std::make_shared<Scribble>();
    s->setLineStyle(style);
    s->setLineWidth(width);
    s->setLineColor(QColor(30, 90, 200));
    s->setLineAlpha(alpha);
    if (style == Scribble::Marker)
        s->setHighlighter(true);
    for (int i = 0; i < 300; ++i) {
        const double a = i * 0.02;
        s->addPoint(QPointF(200 + 120 * std::cos(a) + i * 0.3, 160 + 90 * std::sin(a * 1.3)), width * (0.6 + (i % 7) * 0.1));
    }
    s->finish(s);
    if (angle != 0)
        s->setAngle(angle);
    return s;
}

QImage canvasImage()
{
    QImage image(420, 340, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(250, 250, 240));
    return image;
}

// Gives both painters the same offset, hints, pen and brush. If they differed here, the two images
// could differ even with a faithful recording.
void setUp(QPainter *painter)
{
    painter->translate(-10, -5);
    painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    painter->setPen(Qt::NoPen);
    painter->setBrush(Qt::black);
}

} // namespace

void TestBackgroundPaint::playedRecordingEqualsDirectPaint_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("alpha");
    QTest::addColumn<double>("angle");
    QTest::newRow("solid") << int(Scribble::SolidLine) << 6.0 << 255 << 0.0;
    QTest::newRow("solid, see-through, turned") << int(Scribble::SolidLine) << 9.0 << 120 << 30.0;
    QTest::newRow("marker") << int(Scribble::Marker) << 14.0 << 255 << 0.0;
    QTest::newRow("pencil") << int(Scribble::Pencil) << 5.0 << 255 << 0.0;
    QTest::newRow("polyline") << int(Scribble::Polyline) << 4.0 << 200 << 0.0;
}

void TestBackgroundPaint::playedRecordingEqualsDirectPaint()
{
    QFETCH(int, style);
    QFETCH(double, width);
    QFETCH(int, alpha);
    QFETCH(double, angle);
    const std::shared_ptr<Scribble> s = stroke(style, width, alpha, angle);
    // Recorded before any image painter exists, so the recording cannot depend on the settings of
    // the painter that plays it later.
    const QPicture recording = BackgroundPaint::record([&](QPainter *painter) { s->paintForExport(painter); });
    QVERIFY(BackgroundPaint::suits(s.get()));

    QImage direct = canvasImage();
    {
        // The painter has to end before its image is compared, hence the inner block.
        QPainter painter(&direct);
        setUp(&painter);
        s->paintForExport(&painter);
    }
    QImage played = canvasImage();
    {
        QPainter painter(&played);
        setUp(&painter);
        BackgroundPaint::play(recording, &painter);
    }
    // Two empty canvases would be equal as well, so the direct paint must first be shown to have
    // left a mark.
    QVERIFY(direct != canvasImage());
    QCOMPARE(played, direct);
}

void TestBackgroundPaint::resultIsAppliedOnceByWhoeverAsksFirst()
{
    // Asked for before the worker is done: finish() waits and applies; the
    // worker's own signal later applies nothing more.
    BackgroundPaint paint;
    std::atomic<int> worked{0};
    int applied = 0;
    QSignalSpy spy(&paint, &BackgroundPaint::applied);
    // The sleep keeps the job pending long enough to be seen. The apply step checks by itself that
    // the work came first. The work count is atomic because the worker thread raises it while this
    // thread reads it.
    paint.start([&] { QThread::msleep(20); ++worked; }, [&] { QCOMPARE(worked.load(), 1); ++applied; });
    QVERIFY(paint.isPending());
    paint.finish();
    QVERIFY(!paint.isPending());
    QCOMPARE(applied, 1);
    QVERIFY(expectQuietFor([&applied] { return applied == 1; }));
    QCOMPARE(spy.count(), 1);

    // Left alone: the event loop applies it.
    paint.start([&] { ++worked; }, [&] { ++applied; });
    QTRY_COMPARE(applied, 2);
    QVERIFY(!paint.isPending());

    // waitForWorker leaves the apply step to come.
    paint.start([&] { ++worked; }, [&] { ++applied; });
    paint.waitForWorker();
    // This is the third job, so the work count is 3 while the apply count stays at 2 until
    // finish() is called.
    QCOMPARE(worked.load(), 3);
    QCOMPARE(applied, 2);
    paint.finish();
    QCOMPARE(applied, 3);
}

void TestBackgroundPaint::aNewJobFinishesTheOneBefore()
{
    BackgroundPaint paint;
    QStringList order;
    paint.start([] { QThread::msleep(10); }, [&] { order << "first"; });
    paint.start([] {}, [&] { order << "second"; });
    // The second start() has to complete the first job before it returns, so "first" is in the
    // list although finish() has not been called yet.
    QCOMPARE(order, QStringList{"first"});
    paint.finish();
    QCOMPARE(order, (QStringList{"first", "second"}));
}

void TestBackgroundPaint::offRunsAtOnce()
{
    BackgroundPaint::setEnabled(false);
    BackgroundPaint paint;
    int applied = 0;
    paint.start([] {}, [&] { ++applied; });
    // Turned on again before the checks, because a failed QCOMPARE leaves the function at once and
    // the later tests would then run with the switch off.
    BackgroundPaint::setEnabled(true);
    QCOMPARE(applied, 1);
    QVERIFY(!paint.isPending());
}

QTEST_MAIN(TestBackgroundPaint)
#include "TestBackgroundPaint.moc"
