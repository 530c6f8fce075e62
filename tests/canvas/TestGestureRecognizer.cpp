/*
 * Feeds scripted touch and mouse input to a GestureRecognizer and compares the signals it sends,
 * in order, with expected lines of text. run() turns each script step into a Qt event wrapped in a
 * PointerEvent, or moves a ManualClock on and ticks the hold timer by hand, so no test waits for
 * real time. A Recorder writes the signals down, while pinch scales and angles are kept aside as
 * numbers. Most cases are rows of one table; the others cover a missing canvas, a shape replaced
 * during a touch and a changed hold time. In each test the clock is created before the recognizer,
 * and the same clock must be passed to every run().
 */
#include "app/Clock.h"
#include "canvas/Canvas.h"
#include "document/Page.h"
#include "shapes/media/Image.h"
#include "canvas/GestureRecognizer.h"
#include "ui/PointerEvent.h"

#include <QMouseEvent>
#include <QTest>
#include <QTouchDevice>
#include <QTouchEvent>

#include <cmath>
#include <memory>

namespace {

/// Writes down every signal of a recognizer as a short line.
class Recorder : public QObject
{
public:
    // Both callbacks are called when a signal arrives, not when the recorder is built, so names
    // and times are those of that moment.
    Recorder(GestureRecognizer *r, std::function<QString(const ShapePtr &)> shapeName,
             std::function<qint64()> elapsed)
        : m_shapeName(std::move(shapeName))
        , m_elapsed(std::move(elapsed))
    {
        // Builds one slot for each signal name, giving lines such as "tap 1 A F": name, contact
        // id, shape, phase. Only the pointer to the name is captured, so the name must be a string
        // literal.
        auto single = [this](const char *name) {
            return [this, name](TouchState *s, GestureState g) {
                log << QStringLiteral("%1 %2 %3 %4")
                           .arg(QLatin1String(name))
                           .arg(s->id)
                           .arg(m_shapeName(s->shape))
                           .arg(phase(g));
            };
        };
        connect(r, &GestureRecognizer::tapGesture, this, single("tap"));
        connect(r, &GestureRecognizer::doubleTapGesture, this, single("doubleTap"));
        connect(r, &GestureRecognizer::panGesture, this, single("pan"));
        connect(r, &GestureRecognizer::swipeGesture, this, single("swipe"));
        // Written separately from the other single-contact signals because the line also carries
        // the time, as in "hold 1 A F@610".
        connect(r, &GestureRecognizer::holdGesture, this,
                [this](TouchState *s, GestureState g) {
                    log << QStringLiteral("hold %1 %2 %3@%4")
                               .arg(s->id)
                               .arg(m_shapeName(s->shape))
                               .arg(phase(g))
                               .arg(m_elapsed());
                });
        // Ids are joined in the order the recognizer passes them, so the expected lines also fix
        // that order. Scale and angle stay out of the text because they are floating-point values
        // that need a tolerance or a range check.
        connect(r, &GestureRecognizer::pinchGesture, this,
                [this](QVector<TouchState *> states, GestureState g, double scale,
                       double angle) {
                    QStringList ids;
                    for (TouchState *s : states)
                        ids << QString::number(s->id);
                    log << QStringLiteral("pinch %1 %2").arg(ids.join(','), phase(g));
                    scales << scale;
                    angles << angle;
                });
        connect(r, &GestureRecognizer::allTouchesEnded, this, [this] { log << "ended"; });
        connect(r, &GestureRecognizer::holdStart, this, [this](QPointF p) {
            log << QStringLiteral("holdStart %1,%2@%3").arg(p.x()).arg(p.y()).arg(m_elapsed());
        });
        connect(r, &GestureRecognizer::holdCancel, this, [this] { log << "holdCancel"; });
        connect(r, &GestureRecognizer::holdProgress, this, [this](double p) {
            // The full value gets a line of its own and returns early, so it neither joins a run
            // of reports nor changes lastProgress.
            if (p == 100.0) {
                log << "progress 100";
                return;
            }
            // A run of progress reports is one line; each must rise.
            if (log.isEmpty() || log.last() != "progress")
                log << "progress";
            else if (p <= lastProgress)
                log << QStringLiteral("progress fell to %1").arg(p);
            // Compared only while the last line is still "progress". After any other line a new
            // run starts, and it may begin lower than the previous one ended.
            lastProgress = p;
        });
    }

    static QString phase(GestureState g)
    {
        // Uses the enumerator's value as an index into the string, so 1 gives S and 3 gives F.
        // Reordering GestureState would change the letters; a value past the end gives an empty
        // string.
        return QStringLiteral("NSUF").mid(int(g), 1);
    }

    QStringList log;
    QList<double> scales;
    QList<double> angles;
    double lastProgress = -1;

private:
    std::function<QString(const ShapePtr &)> m_shapeName;
    std::function<qint64()> m_elapsed;
};

/// Stands in for the canvas's lasso tool while a lasso selection runs.
class LassoStub : public Tool
{
public:
    // Empty overrides are enough: the scenarios need only a tool that the canvas can hold as its
    // selection lasso.
    void addPoint(QPointF, double) override {}
    void paint(QPainter *) override {}
    QRectF boundingRect() const override { return {}; }
};

// The frame size is set explicitly because the pixmap is empty. A box centred at (100, 100) spans
// 50 to 150 in both directions.
std::shared_ptr<Image> makeBox(QObject *parent, QPointF centre)
{
    auto shape = std::make_shared<Image>(QPixmap(), parent);
    shape->setCenter(centre);
    shape->setFrameSize(QSizeF(100, 100));
    return shape;
}

} // namespace

/// Scripts are steps separated by ';':
///   "t N"            advance the clock N ms, running the hold timer every 10 ms
///   "B|U|E|C pts"    a TouchBegin, TouchUpdate, TouchEnd or TouchCancel whose
///                    points are "<id><P|M|S|R>@x,y" (pressed, moved, stationary, released)
///   "MP@x,y", "MM@x,y", "MR@x,y"   mouse press, move, release
/// Shape A is centred at (100, 100), B at (400, 100), both 100 x 100; (700, 700) is empty.
class TestGestureRecognizer : public QObject
{
    Q_OBJECT

private slots:
    void scenarios_data();
    void scenarios();
    void withoutCanvasEveryContactIsOnNoShape();
    void replaceShapeMovesContactsAndForgetsTap();
    void holdDurationIsSetPerRecognizer();

private:
    void run(GestureRecognizer &recognizer, ManualClock &clock, const QString &script);

    QTouchDevice *m_device = QTest::createTouchDevice();
    // Mouse state lives in the test object and not in run(), so a drag could be split over several
    // calls.
    MouseHistory m_mouseHistory;
    QPoint m_mousePress;
};

void TestGestureRecognizer::run(GestureRecognizer &recognizer, ManualClock &clock,
                                const QString &script)
{
    for (QString step : script.split(';', Qt::SkipEmptyParts)) {
        step = step.trimmed();
        if (step.startsWith("t ")) {
            const qint64 end = clock.now() + step.mid(2).toLongLong();
            // Moves in steps of at most 10 ms and never past the end: "t 189" makes 18 full steps
            // and one of 9, and "t 1" then lands exactly on 190. The timer is asked before every
            // tick, since a tick may have stopped it.
            while (clock.now() < end) {
                clock.set(qMin(end, clock.now() + 10));
                if (recognizer.isHoldTimerActive())
                    recognizer.holdTimerTick();
            }
            continue;
        }
        if (step.startsWith('M')) {
            // Skips the three characters before the coordinates, such as "MP@". Mouse positions
            // are whole numbers, unlike touch positions.
            const QStringList xy = step.mid(3).split(',');
            const QPoint pos(xy.at(0).toInt(), xy.at(1).toInt());
            const QChar kind = step.at(1);
            const QEvent::Type type = kind == 'P'   ? QEvent::MouseButtonPress
                                      : kind == 'M' ? QEvent::MouseMove
                                                    : QEvent::MouseButtonRelease;
            // On release the set of held buttons is empty, because Qt leaves the button that
            // caused the event out of it.
            QMouseEvent e(type, QPointF(pos), QPointF(pos), QPointF(pos), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
            // A press starts a fresh history with every position at the press point, so nothing
            // remains of an earlier drag.
            if (type == QEvent::MouseButtonPress) {
                m_mousePress = pos;
                m_mouseHistory = {QPointF(pos), QPointF(pos), QPointF(pos), QPointF(pos)};
            }
            // The last argument says whether the pointer is away from the press point now; a
            // pointer that came back to it would count as not moved.
            PointerEvent pe(&e, m_mouseHistory, pos != m_mousePress);
            recognizer.processPointerEvent(&pe);
            // Updated after processing, so the recognizer still sees the previous position while
            // it handles this event.
            m_mouseHistory.lastPos = QPointF(pos);
            continue;
        }
        // Any letter other than B, U or E makes a cancel. "C" stands alone in the scripts, so its
        // event carries no points.
        const QChar kind = step.at(0);
        const QEvent::Type type = kind == 'B'   ? QEvent::TouchBegin
                                  : kind == 'U' ? QEvent::TouchUpdate
                                  : kind == 'E' ? QEvent::TouchEnd
                                                : QEvent::TouchCancel;
        QList<QTouchEvent::TouchPoint> points;
        Qt::TouchPointStates states;
        for (const QString &spec : step.mid(1).split(' ', Qt::SkipEmptyParts)) {
            // The character before '@' is the state and what precedes it is the id: in "1P@80,100"
            // the '@' is at index 2, the state is P and the id is 1.
            const int at = spec.indexOf('@');
            const QStringList xy = spec.mid(at + 1).split(',');
            QTouchEvent::TouchPoint p(spec.left(at - 1).toInt());
            const QChar s = spec.at(at - 1);
            p.setState(s == 'P'   ? Qt::TouchPointPressed
                       : s == 'M' ? Qt::TouchPointMoved
                       : s == 'S' ? Qt::TouchPointStationary
                                  : Qt::TouchPointReleased);
            p.setPos(QPointF(xy.at(0).toDouble(), xy.at(1).toDouble()));
            // The event carries the union of its points' states, as QTouchEvent expects.
            states |= p.state();
            points << p;
        }
        QTouchEvent e(type, m_device, Qt::NoModifier, states, points);
        PointerEvent pe(&e);
        recognizer.processPointerEvent(&pe);
    }
}

void TestGestureRecognizer::scenarios_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("lasso");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<double>("scaleProduct"); // 0: no pinch expected

    // The release at 100 ms comes before holdStart is due at 190, yet holdCancel is still sent,
    // ahead of the tap.
    QTest::newRow("tap")
        << "B 1P@100,100; t 100; E 1R@100,100" << false
        << QStringList{"holdCancel", "tap 1 A F", "ended"} << 0.0;
    QTest::newRow("tap on nothing")
        << "B 1P@700,700; E 1R@700,700" << false
        << QStringList{"holdCancel", "tap 1 - F", "ended"} << 0.0;
    // Nothing happens up to 189 ms. The hold starts at 190 and completes 420 ms later, at 610. The
    // release at 890 then gives no tap.
    QTest::newRow("hold timeline")
        << "B 1P@100,100; t 189; t 1; t 700; E 1R@100,100" << false
        << QStringList{"holdStart 100,100@190", "progress", "progress 100", "hold 1 A F@610",
                       "holdCancel", "ended"}
        << 0.0;
    // Between holdStart at 190 and the hold at 610 a release cancels the hold and still counts as
    // a tap.
    QTest::newRow("released at 300 ms: no hold")
        << "B 1P@100,100; t 300; E 1R@100,100" << false
        << QStringList{"holdStart 100,100@190", "progress", "holdCancel", "tap 1 A F", "ended"}
        << 0.0;
    // The second press comes 450 ms after the first press and 400 ms after the first release. In
    // the next row both gaps are 50 ms longer, and the taps no longer pair.
    QTest::newRow("double tap 450 ms apart")
        << "B 1P@100,100; t 50; E 1R@100,100; t 400; B 1P@100,100; E 1R@100,100" << false
        << QStringList{"holdCancel", "tap 1 A F", "ended", "holdCancel", "doubleTap 1 A F",
                       "ended"}
        << 0.0;
    QTest::newRow("taps 500 ms apart are two taps")
        << "B 1P@100,100; t 50; E 1R@100,100; t 450; B 1P@100,100; E 1R@100,100" << false
        << QStringList{"holdCancel", "tap 1 A F", "ended", "holdCancel", "tap 1 A F", "ended"}
        << 0.0;
    // A double tap uses up both taps, so the third has no earlier tap to pair with.
    QTest::newRow("third quick tap is a plain tap")
        << "B 1P@100,100; E 1R@100,100; t 100; B 1P@100,100; E 1R@100,100; t 100;"
           "B 1P@100,100; E 1R@100,100"
        << false
        << QStringList{"holdCancel", "tap 1 A F", "ended", "holdCancel", "doubleTap 1 A F",
                       "ended", "holdCancel", "tap 1 A F", "ended"}
        << 0.0;
    // The taps are about 212 pixels apart, but both are on no shape, and that alone makes them a
    // pair.
    QTest::newRow("taps on nothing, far apart, pair")
        << "B 1P@600,600; E 1R@600,600; t 100; B 1P@750,750; E 1R@750,750" << false
        << QStringList{"holdCancel", "tap 1 - F", "ended", "holdCancel", "doubleTap 1 - F",
                       "ended"}
        << 0.0;
    QTest::newRow("taps on two shapes do not pair")
        << "B 1P@100,100; E 1R@100,100; t 100; B 1P@400,100; E 1R@400,100" << false
        << QStringList{"holdCancel", "tap 1 A F", "ended", "holdCancel", "tap 1 B F", "ended"}
        << 0.0;
    // Three moves and a release give only three pan lines: one move goes unreported, and the
    // release sends F.
    QTest::newRow("pan phases")
        << "B 1P@100,100; U 1M@111,100; U 1M@120,100; U 1M@140,100; E 1R@150,100" << false
        << QStringList{"holdCancel", "pan 1 A S", "pan 1 A U", "pan 1 A F", "ended"} << 0.0;
    // The move to 5 pixels starts nothing; the release at 15 goes straight to F. A receiver must
    // therefore cope with a pan that ends without having sent S.
    QTest::newRow("first crossing on release")
        << "B 1P@100,100; U 1M@105,100; E 1R@115,100" << false
        << QStringList{"holdCancel", "pan 1 A F", "ended"} << 0.0;
    QTest::newRow("mouse drag pans with id -42")
        << "MP@100,100; MM@130,100; MR@140,100" << false
        << QStringList{"holdCancel", "pan -42 A S", "pan -42 A F", "ended"} << 0.0;
    // The swipe comes in addition to the pan and after its F. The last two events share the same
    // time; the slow row below adds 200 ms before the release and gets no swipe.
    QTest::newRow("flick during a lasso is a swipe")
        << "B 1P@700,700; t 100; U 1M@720,700; E 1R@740,700" << true
        << QStringList{"holdCancel", "pan 1 - S", "pan 1 - F", "swipe 1 - F", "ended"} << 0.0;
    QTest::newRow("flick without a lasso is a pan")
        << "B 1P@700,700; t 100; U 1M@720,700; E 1R@740,700" << false
        << QStringList{"holdCancel", "pan 1 - S", "pan 1 - F", "ended"} << 0.0;
    QTest::newRow("slow flick during a lasso is a pan")
        << "B 1P@700,700; t 100; U 1M@720,700; t 200; E 1R@740,700" << true
        << QStringList{"holdCancel", "pan 1 - S", "pan 1 - F", "ended"} << 0.0;
    // The finger distance goes 40, 60, 100, so the steps multiply to 60/40 * 100/60 = 2.5. Once
    // finger 1 is lifted, finger 2 starts a pan of its own with S.
    QTest::newRow("pinch deltas multiply to the total, then the other finger pans")
        << "B 1P@80,100; U 1S@80,100 2P@120,100; U 1S@80,100 2M@140,100;"
           "U 1M@60,100 2M@160,100; U 1R@60,100 2S@160,100; U 2M@180,100; E 2R@190,100"
        << false
        << QStringList{"holdCancel", "pinch 1,2 S", "pinch 1,2 U", "pinch 1,2 U", "pinch 1,2 F",
                       "pan 2 A S", "pan 2 A F", "ended"}
        << 2.5;
    // Only the growth from 40 to 60 counts, hence 1.5. No F follows when the finger lifts without
    // moving, so the end of a pinch is not always announced.
    QTest::newRow("lifting a finger below the threshold ends the pinch silently")
        << "B 1P@80,100; U 1S@80,100 2P@120,100; U 1S@80,100 2M@140,100;"
           "U 1R@80,100 2S@140,100; C"
        << false << QStringList{"holdCancel", "pinch 1,2 S", "ended"} << 1.5;
    // The distance goes 0, 20, 0, 0.0001, 20. Steps to or from zero are skipped, so there is no S
    // line. The step down to 0.0001 is clamped to minScaleStep and the step back up to
    // maxScaleStep, which makes the product of the two limits.
    QTest::newRow("zero-distance pinch is skipped, the step clamped")
        << "B 1P@100,100; U 1S@100,100 2P@100,100; U 1S@100,100 2M@120,100;"
           "U 1S@100,100 2M@100,100; U 1S@100,100 2M@100.0001,100; U 1S@100,100 2M@120,100; C"
        << false << QStringList{"holdCancel", "pinch 1,2 U", "pinch 1,2 U", "ended"}
        << GestureRecognizer::minScaleStep * GestureRecognizer::maxScaleStep;
    // Contacts are grouped by shape: one finger on each box gives two pans, where two fingers on
    // one box would pinch.
    QTest::newRow("two shapes pan independently")
        << "B 1P@100,100; U 1S@100,100 2P@400,100; U 1M@120,100 2M@420,100;"
           "E 1R@130,100 2R@430,100"
        << false
        << QStringList{"holdCancel", "pan 1 A S", "pan 2 B S", "pan 1 A F", "pan 2 B F", "ended"}
        << 0.0;
    // Fingers 2 and 5 set the scale: moving finger 9 leaves their distance at 40, and moving
    // finger 5 from 60 to 40 makes it 60, so 60/40 = 1.5. Ids are reported in ascending order
    // although 5 was pressed first.
    QTest::newRow("three fingers pinch with the two lowest ids")
        << "B 5P@60,100; U 5S@60,100 2P@100,100 9P@140,100;"
           "U 5S@60,100 2S@100,100 9M@200,100; U 5M@40,100 2S@100,100 9S@200,100; C"
        << false << QStringList{"holdCancel", "pinch 2,5,9 S", "pinch 2,5,9 U", "ended"} << 1.5;
}

void TestGestureRecognizer::scenarios()
{
    QFETCH(QString, script);
    QFETCH(bool, lasso);
    QFETCH(QStringList, expected);
    QFETCH(double, scaleProduct);

    ManualClock clock;
    // Recorded times are relative to this, so the clock's starting value does not matter.
    const qint64 start = clock.now();
    Canvas canvas;
    auto page = std::make_shared<Page>();
    canvas.setPage(page);
    const ShapePtr a = makeBox(&canvas, {100, 100});
    const ShapePtr b = makeBox(&canvas, {400, 100});
    page->addShape(a);
    page->addShape(b);
    if (lasso)
        canvas.setSelectionLasso(std::make_shared<LassoStub>());

    GestureRecognizer recognizer(&canvas);
    // A shape that is neither box is written as "?", which no row expects, so it fails the
    // comparison.
    Recorder recorder(
        &recognizer,
        [&](const ShapePtr &s) { return s == a ? "A" : s == b ? "B" : s ? "?" : "-"; },
        [&] { return clock.now() - start; });
    run(recognizer, clock, script);

    QCOMPARE(recorder.log, expected);
    // No contact may outlive its script, so each row has to end with every finger released or with
    // a cancel.
    QVERIFY(recognizer.touches().isEmpty());
    double product = 1.0;
    for (double s : recorder.scales) {
        QVERIFY2(std::isfinite(s), qPrintable(QString::number(s)));
        // Every single step must lie within the limits; the product alone could hide two wrong
        // steps that cancel out.
        QVERIFY(s >= GestureRecognizer::minScaleStep && s <= GestureRecognizer::maxScaleStep);
        product *= s;
    }
    for (double angle : recorder.angles)
        QVERIFY(std::isfinite(angle));
    // The tolerance allows for rounding in the divisions. A row with 0 must not have sent a pinch
    // at all.
    if (scaleProduct != 0.0)
        QVERIFY2(qAbs(product - scaleProduct) < 1e-5, qPrintable(QString::number(product)));
    else
        QVERIFY(recorder.scales.isEmpty());
}

void TestGestureRecognizer::withoutCanvasEveryContactIsOnNoShape()
{
    ManualClock clock;
    GestureRecognizer recognizer(nullptr);
    int pans = 0;
    int pinches = 0;
    connect(&recognizer, &GestureRecognizer::panGesture, this, [&] { ++pans; });
    connect(&recognizer, &GestureRecognizer::pinchGesture, this, [&] { ++pinches; });
    run(recognizer, clock,
        "B 1P@100,100; U 1S@100,100 2P@400,100; U 1M@120,100 2S@400,100;"
        "U 1M@150,100 2S@400,100; C");
    // Far apart, yet one group of two: the moves pinch instead of panning.
    QCOMPARE(pans, 0);
    // One for each update in which finger 1 moves; neither placing finger 2 nor the final cancel
    // adds another.
    QCOMPARE(pinches, 2);
}

void TestGestureRecognizer::replaceShapeMovesContactsAndForgetsTap()
{
    ManualClock clock;
    Canvas canvas;
    auto page = std::make_shared<Page>();
    canvas.setPage(page);
    const ShapePtr a = makeBox(&canvas, {100, 100});
    // The clone is never put on the page, so a press still lands on a; a contact can get the clone
    // only through replaceShape().
    const ShapePtr clone = makeBox(&canvas, {100, 100});
    page->addShape(a);
    GestureRecognizer recognizer(&canvas);
    QStringList log;
    connect(&recognizer, &GestureRecognizer::tapGesture, this,
            [&](TouchState *s, GestureState) { log << (s->shape == clone ? "tap clone" : "tap"); });
    connect(&recognizer, &GestureRecognizer::doubleTapGesture, this,
            [&](TouchState *, GestureState) { log << "doubleTap"; });

    run(recognizer, clock, "B 1P@100,100; E 1R@100,100; t 100");
    recognizer.replaceShape(a, clone); // forgets the tap on a: the next is no double tap
    run(recognizer, clock, "B 1P@100,100; E 1R@100,100; t 100; B 1P@100,100");
    // The finger is down on a at this point, 100 ms after a tap. The contact moves to the clone
    // and the earlier tap is forgotten, so the release gives a plain tap on the clone instead of a
    // double tap.
    recognizer.replaceShape(a, clone);
    run(recognizer, clock, "E 1R@100,100");
    QCOMPARE(log, (QStringList{"tap", "tap", "tap clone"}));
}

void TestGestureRecognizer::holdDurationIsSetPerRecognizer()
{
    // Given a recognizer without canvas whose hold lasts 2000 ms instead of 420
    ManualClock clock;
    const qint64 start = clock.now();
    GestureRecognizer recognizer(nullptr);
    QCOMPARE(recognizer.holdDuration(), GestureRecognizer::defaultHoldDuration);
    // Pins the number itself, because the times written into the scenario rows depend on it.
    QCOMPARE(GestureRecognizer::defaultHoldDuration, 420);
    recognizer.setHoldDuration(2000);
    Recorder recorder(&recognizer, [](const ShapePtr &) { return QStringLiteral("-"); },
                      [&] { return clock.now() - start; });
    // When a finger stays down 190 ms and then 2000 ms more
    run(recognizer, clock, "B 1P@50,60; t 190; t 1999");
    // At 2189 ms the hold is still 1 ms short. The 190 ms before holdStart are not changed by the
    // new duration.
    QCOMPARE(recorder.log, (QStringList{"holdStart 50,60@190", "progress"}));
    // Clock, recognizer and log carry on from the previous run(), so this single millisecond
    // completes the hold.
    run(recognizer, clock, "t 1; E 1R@50,60");
    // Then the hold comes at 2190 ms, not at 610
    QCOMPARE(recorder.log, (QStringList{"holdStart 50,60@190", "progress", "progress 100",
                                        "hold 1 - F@2190", "holdCancel", "ended"}));
}

QTEST_MAIN(TestGestureRecognizer)
#include "TestGestureRecognizer.moc"
