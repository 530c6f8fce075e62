/*
 * Tests how Qt's touch and mouse events become one kind of pointer event, and how a widget base
 * hands these to press, move and release handlers or to a listener. Helpers build Qt events whose
 * screen positions lie (1000, 500) away from the widget positions, so that a mix-up of the two
 * shows. Some tests wrap such events directly; the widget tests send them through a widget and
 * check what its handlers or listener received. All share the global time of the last touch, by
 * which a mouse event can be judged an echo of a touch, so it is cleared before each test.
 */
#include "app/Clock.h"
#include "ui/MixedInputWidgetBase.h"
#include "ui/PointerEvent.h"
#include "ui/TouchTimestamp.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QTouchDevice>
#include <QTouchEvent>

namespace {

// Derives the screen positions from the widget ones: (10, 20) becomes (1010, 520). Scene positions
// are left unset, and a test that needs them sets them itself.
QTouchEvent::TouchPoint touchPoint(int id, Qt::TouchPointState state, QPointF pos,
                                   QPointF last, QPointF start)
{
    QTouchEvent::TouchPoint p(id);
    p.setState(state);
    p.setPos(pos);
    p.setLastPos(last);
    p.setStartPos(start);
    p.setScreenPos(pos + QPointF(1000, 500));
    p.setLastScreenPos(last + QPointF(1000, 500));
    p.setStartScreenPos(start + QPointF(1000, 500));
    // Uneven, and unlike the 1 by 1 that mouse contacts and contact copies report, so a test can
    // tell where a size came from.
    p.setEllipseDiameters(QSizeF(7, 9));
    return p;
}

// A release reports no buttons as held, since Qt leaves the button just released out of buttons().
QMouseEvent mouseEvent(QEvent::Type type, QPoint pos,
                       Qt::MouseEventSource source = Qt::MouseEventNotSynthesized)
{
    const QPointF global = QPointF(pos) + QPointF(1000, 500);
    return QMouseEvent(type, QPointF(pos), global, global, Qt::LeftButton,
                       type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                       Qt::NoModifier, source);
}

/// Records which pointer handler ran and with what.
class RecordingWidget : public MixedInputWidgetBase<QWidget>
{
public:
    // Plain values copied out of the contact, so they can still be checked after the handler has
    // returned and the pointer event is gone.
    struct Call
    {
        QString handler;
        PointerEventType type;
        int id;
        int state;
        QPointF pos;
        QPointF lastPos;
        QPointF startPos;
    };
    QList<Call> calls;

    using MixedInputWidgetBase<QWidget>::event;

protected:
    // Logs the first contact only and takes for granted that there is one, so touch events sent to
    // this widget must carry at least one point.
    void record(const QString &handler, PointerEvent *e)
    {
        const auto *c = e->contactPoints().first();
        calls.append({handler, e->eventType(), c->id(), c->state(), c->pos(), c->lastPos(),
                      c->startPos()});
    }
    void pointerPressEvent(PointerEvent *e) override { record("press", e); }
    void pointerMoveEvent(PointerEvent *e) override { record("move", e); }
    void pointerReleaseEvent(PointerEvent *e) override { record("release", e); }
};

// Used with a widget that overrides no handler, to count what its defaults pass on.
class CountingListener : public PointerEventListener
{
public:
    int count = 0;
    bool pointerEvent(PointerEvent *) override
    {
        ++count;
        return true;
    }
};

} // namespace

class TestPointerEvent : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and each data row. Without it, a touch noted by
    // an earlier test could make later mouse events look like echoes, above all in the tests that
    // send real mouse events without a ManualClock.
    void init() { lastTouchTimestamp = 0; }

    void touchEventMapping_data();
    void touchEventMapping();
    void mouseEventMapping_data();
    void mouseEventMapping();
    void matrixAppliesToWidgetPositionsOnly();
    void copiesKeepTransformedValues();
    void translateTouchPoints();

    void echoRule_data();
    void echoRule();

    void widgetDropsMouseEchoes_data();
    void widgetDropsMouseEchoes();
    void widgetMouseHistoryAndMovedFlag();
    void widgetTouchRouting();
    void widgetListenerGetsUnhandledEvents();

private:
    // Touch events built by hand take a device too, and this one serves all the tests.
    QTouchDevice *m_device = QTest::createTouchDevice();
};

// The enum values travel as int, because a column's type has to be known to Qt's meta-type system.
void TestPointerEvent::touchEventMapping_data()
{
    QTest::addColumn<int>("qtType");
    QTest::addColumn<int>("expected");
    QTest::newRow("TouchBegin is a press") << int(QEvent::TouchBegin) << int(PointerPress);
    QTest::newRow("TouchUpdate is a move") << int(QEvent::TouchUpdate) << int(PointerMove);
    QTest::newRow("TouchEnd is a release") << int(QEvent::TouchEnd) << int(PointerRelease);
    QTest::newRow("TouchCancel is other") << int(QEvent::TouchCancel) << int(PointerOther);
}

// The ids 3 and 1 are out of order on purpose of the check: contacts must keep the event's order
// and not be sorted by id. States are the numbers of Qt's touch point states, here 2 for moved and
// 4 for stationary.
void TestPointerEvent::touchEventMapping()
{
    QFETCH(int, qtType);
    QFETCH(int, expected);
    const QList<QTouchEvent::TouchPoint> points{
        touchPoint(3, Qt::TouchPointMoved, {10, 20}, {8, 18}, {5, 5}),
        touchPoint(1, Qt::TouchPointStationary, {50, 60}, {50, 60}, {50, 60})};
    QTouchEvent event(QEvent::Type(qtType), m_device, Qt::NoModifier,
                      Qt::TouchPointMoved | Qt::TouchPointStationary, points);
    PointerEvent pe(&event);

    QCOMPARE(int(pe.eventType()), expected);
    QCOMPARE(pe.touchEvent(), &event);
    QVERIFY(!pe.mouseEvent());
    QCOMPARE(pe.sourceEvent(), &event);
    QCOMPARE(pe.contactPoints().size(), 2);
    const auto *c = pe.contactPoints().at(0);
    QCOMPARE(c->id(), 3);
    QCOMPARE(c->state(), 2);
    QCOMPARE(c->pos(), QPointF(10, 20));
    QCOMPARE(c->lastPos(), QPointF(8, 18));
    QCOMPARE(c->startPos(), QPointF(5, 5));
    QCOMPARE(c->screenPos(), QPointF(1010, 520));
    QCOMPARE(c->size(), QSizeF(7, 9));
    QCOMPARE(pe.contactPoints().at(1)->id(), 1);
    QCOMPARE(pe.contactPoints().at(1)->state(), 4);

    // The contacts read the event's copy: replacing the event's list later
    // leaves them intact.
    event.setTouchPoints({touchPoint(9, Qt::TouchPointPressed, {0, 0}, {0, 0}, {0, 0})});
    QCOMPARE(c->id(), 3);
    QCOMPARE(c->pos(), QPointF(10, 20));
}

// The moved flag decides the state for moves and double clicks alone, giving 2 when set and 4 when
// not. A press is 1 even with the flag set, and a release is 8. Double clicks have the type
// PointerOther.
void TestPointerEvent::mouseEventMapping_data()
{
    QTest::addColumn<int>("qtType");
    QTest::addColumn<bool>("moved");
    QTest::addColumn<int>("expectedType");
    QTest::addColumn<int>("expectedState");
    QTest::newRow("press") << int(QEvent::MouseButtonPress) << true << int(PointerPress) << 1;
    QTest::newRow("release") << int(QEvent::MouseButtonRelease) << false << int(PointerRelease)
                             << 8;
    QTest::newRow("move, moved") << int(QEvent::MouseMove) << true << int(PointerMove) << 2;
    QTest::newRow("move, not moved") << int(QEvent::MouseMove) << false << int(PointerMove) << 4;
    QTest::newRow("double click, moved")
        << int(QEvent::MouseButtonDblClick) << true << int(PointerOther) << 2;
    QTest::newRow("double click, not moved")
        << int(QEvent::MouseButtonDblClick) << false << int(PointerOther) << 4;
}

void TestPointerEvent::mouseEventMapping()
{
    QFETCH(int, qtType);
    QFETCH(bool, moved);
    QFETCH(int, expectedType);
    QFETCH(int, expectedState);
    QMouseEvent event = mouseEvent(QEvent::Type(qtType), {30, 40});
    // The order is start, last, start on screen, last on screen. All the numbers differ, so two
    // swapped fields would fail below.
    const MouseHistory history{{1, 2}, {3, 4}, {5, 6}, {7, 8}};
    PointerEvent pe(&event, history, moved);

    QCOMPARE(int(pe.eventType()), expectedType);
    QCOMPARE(pe.mouseEvent(), &event);
    QVERIFY(!pe.touchEvent());
    QCOMPARE(pe.contactPoints().size(), 1);
    const auto *c = pe.contactPoints().first();
    QCOMPARE(c->id(), PointerEvent::MouseId);
    // Checks the number besides the constant, so that changing the constant fails here.
    QCOMPARE(c->id(), -42);
    QCOMPARE(c->state(), expectedState);
    QCOMPARE(c->pos(), QPointF(30, 40));
    QCOMPARE(c->screenPos(), QPointF(1030, 540));
    QCOMPARE(c->startPos(), QPointF(1, 2));
    QCOMPARE(c->lastPos(), QPointF(3, 4));
    QCOMPARE(c->startScreenPos(), QPointF(5, 6));
    QCOMPARE(c->lastScreenPos(), QPointF(7, 8));
    // A mouse event carries no contact area, so the size is a fixed 1 by 1.
    QCOMPARE(c->size(), QSizeF(1, 1));
}

// Scaling acts on the point first and the shift comes after: (10, 20) doubles to (20, 40) and then
// moves to (120, 40). Screen positions must come through unchanged.
void TestPointerEvent::matrixAppliesToWidgetPositionsOnly()
{
    QMatrix m;
    m.translate(100, 0);
    m.scale(2, 2);

    QTouchEvent touch(QEvent::TouchUpdate, m_device, Qt::NoModifier, Qt::TouchPointMoved,
                      {touchPoint(0, Qt::TouchPointMoved, {10, 20}, {8, 18}, {5, 5})});
    QMouseEvent mouse = mouseEvent(QEvent::MouseMove, {10, 20});
    PointerEvent touchEvent(&touch);
    // The history repeats the touch point's start and last positions, on screen too, so one set of
    // expected values serves both events.
    PointerEvent mouseEvent(&mouse, MouseHistory{{5, 5}, {8, 18}, {1005, 505}, {1008, 518}},
                            true);
    for (PointerEvent *pe : {&touchEvent, &mouseEvent}) {
        auto *c = pe->contactPoints().first();
        c->setMatrix(m);
        QCOMPARE(c->pos(), QPointF(120, 40));
        QCOMPARE(c->lastPos(), QPointF(116, 36));
        QCOMPARE(c->startPos(), QPointF(110, 10));
        QCOMPARE(c->screenPos(), QPointF(1010, 520));
        QCOMPARE(c->lastScreenPos(), QPointF(1008, 518));
        QCOMPARE(c->startScreenPos(), QPointF(1005, 505));
    }
}

// A copy holds the positions as the matrix left them, so (10, 20) shifted by 100 is stored as
// (110, 20). The contact's size is not carried over: the copy reports 1 by 1 although the touch
// had 7 by 9.
void TestPointerEvent::copiesKeepTransformedValues()
{
    QTouchEvent touch(QEvent::TouchUpdate, m_device, Qt::NoModifier, Qt::TouchPointMoved,
                      {touchPoint(4, Qt::TouchPointMoved, {10, 20}, {8, 18}, {5, 5})});
    PointerEvent pe(&touch);
    QMatrix m;
    m.translate(100, 0);
    pe.contactPoints().first()->setMatrix(m);

    QList<PointerEvent::ContactPointCopy> copies = pe.copyContactPoints();
    QCOMPARE(copies.size(), 1);
    PointerEvent::ContactPointCopy &copy = copies.first();
    QCOMPARE(copy.id(), 4);
    QCOMPARE(copy.state(), 2);
    QCOMPARE(copy.pos(), QPointF(110, 20));
    QCOMPARE(copy.size(), QSizeF(1, 1));
    QMatrix other;
    other.scale(3, 3);
    // Must have no effect on a copy. If the matrix were applied to the stored values, (110, 20)
    // would turn into (330, 60).
    copy.setMatrix(other);
    QCOMPARE(copy.pos(), QPointF(110, 20));
    QCOMPARE(copy.startPos(), QPointF(105, 5));
}

void TestPointerEvent::translateTouchPoints()
{
    QTouchEvent::TouchPoint p = touchPoint(0, Qt::TouchPointMoved, {10, 20}, {8, 18}, {5, 5});
    p.setScenePos({1, 1});
    p.setLastScenePos({2, 2});
    p.setStartScenePos({3, 3});

    // Shifts widget, scene and screen positions alike, each with its last and start values; the
    // screen position goes from (1010, 520) to (1020, 510).
    const QTouchEvent::TouchPoint all = translateTouchPoint(p, {10, -10});
    QCOMPARE(all.pos(), QPointF(20, 10));
    QCOMPARE(all.lastPos(), QPointF(18, 8));
    QCOMPARE(all.startPos(), QPointF(15, -5));
    QCOMPARE(all.scenePos(), QPointF(11, -9));
    QCOMPARE(all.lastScenePos(), QPointF(12, -8));
    QCOMPARE(all.startScenePos(), QPointF(13, -7));
    QCOMPARE(all.screenPos(), QPointF(1020, 510));
    QCOMPARE(all.lastScreenPos(), QPointF(1018, 508));
    QCOMPARE(all.startScreenPos(), QPointF(1015, 495));

    // Shifts the scene positions only. It also shows that the first call left its argument alone,
    // as the widget position is still (10, 20) and not (20, 10).
    const QTouchEvent::TouchPoint scene = translateTouchPointScene(p, {10, -10});
    QCOMPARE(scene.pos(), QPointF(10, 20));
    QCOMPARE(scene.screenPos(), QPointF(1010, 520));
    QCOMPARE(scene.scenePos(), QPointF(11, -9));
    QCOMPARE(scene.lastScenePos(), QPointF(12, -8));
    QCOMPARE(scene.startScenePos(), QPointF(13, -7));
}

// Either of two reasons is enough to ignore a mouse event: its source says it was synthesized, or
// a touch came less than 333 ms before. The rows at 332 and 333 ms pin the limit.
void TestPointerEvent::echoRule_data()
{
    QTest::addColumn<qint64>("sinceTouch"); // -1: never touched
    QTest::addColumn<int>("source");
    QTest::addColumn<bool>("ignored");
    const int real = Qt::MouseEventNotSynthesized;
    QTest::newRow("never touched") << qint64(-1) << real << false;
    QTest::newRow("332 ms after a touch") << qint64(332) << real << true;
    QTest::newRow("333 ms after a touch") << qint64(333) << real << false;
    QTest::newRow("synthesized by the system")
        << qint64(-1) << int(Qt::MouseEventSynthesizedBySystem) << true;
    QTest::newRow("synthesized by Qt") << qint64(-1) << int(Qt::MouseEventSynthesizedByQt)
                                       << true;
    QTest::newRow("synthesized by the application, long after a touch")
        << qint64(5000) << int(Qt::MouseEventSynthesizedByApplication) << true;
}

void TestPointerEvent::echoRule()
{
    QFETCH(qint64, sinceTouch);
    QFETCH(int, source);
    QFETCH(bool, ignored);
    ManualClock clock;
    if (sinceTouch >= 0) {
        // Stamps the touch with the manual clock's current time, so advancing the clock sets the
        // exact age of the touch.
        noteTouchNow();
        clock.advance(sinceTouch);
    }
    QMouseEvent e = mouseEvent(QEvent::MouseButtonPress, {1, 1}, Qt::MouseEventSource(source));
    // This test looks at time alone. In the row with 5000 ms it is false, yet the event is still
    // ignored because of its source.
    QCOMPARE(wasTouchedRecently(), sinceTouch >= 0 && sinceTouch < 333);
    QCOMPARE(shouldIgnoreMouseEvent(&e), ignored);
}

void TestPointerEvent::widgetDropsMouseEchoes_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<qint64>("sinceTouch");
    QTest::addColumn<bool>("handled");
    QTest::newRow("system-synthesized press") << int(Qt::MouseEventSynthesizedBySystem)
                                              << qint64(-1) << false;
    QTest::newRow("Qt-synthesized press") << int(Qt::MouseEventSynthesizedByQt) << qint64(-1)
                                          << false;
    QTest::newRow("real press 200 ms after a touch")
        << int(Qt::MouseEventNotSynthesized) << qint64(200) << false;
    QTest::newRow("real press 400 ms after a touch")
        << int(Qt::MouseEventNotSynthesized) << qint64(400) << true;
}

void TestPointerEvent::widgetDropsMouseEchoes()
{
    QFETCH(int, source);
    QFETCH(qint64, sinceTouch);
    QFETCH(bool, handled);
    ManualClock clock;
    RecordingWidget w;
    if (sinceTouch >= 0) {
        QTouchEvent touch(QEvent::TouchBegin, m_device, Qt::NoModifier, Qt::TouchPointPressed,
                          {touchPoint(0, Qt::TouchPointPressed, {5, 5}, {5, 5}, {5, 5})});
        // The touch goes through the widget, so this also checks that the widget notes the touch
        // time itself, without noteTouchNow().
        QVERIFY(w.event(&touch));
        QCOMPARE(lastTouchTimestamp, clock.now());
        // Drops the press logged for the touch, so the final count covers mouse events only.
        w.calls.clear();
        clock.advance(sinceTouch);
    }
    for (QEvent::Type type :
         {QEvent::MouseButtonPress, QEvent::MouseMove, QEvent::MouseButtonRelease}) {
        QMouseEvent e = mouseEvent(type, {20, 20}, Qt::MouseEventSource(source));
        QApplication::sendEvent(&w, &e);
        // Qt creates events as accepted, so a dropped one has to be ignored explicitly to end up
        // unaccepted.
        QCOMPARE(e.isAccepted(), handled);
    }
    // The clock stands still during the loop, so press, move and release share one age and are
    // handled or dropped together.
    QCOMPARE(w.calls.size(), handled ? 3 : 0);
}

// The widget remembers positions between events: start is where the last press was, and last is
// where the event before this one was. A flag that is set by a real move and cleared by a press
// decides between the states moved and stationary.
void TestPointerEvent::widgetMouseHistoryAndMovedFlag()
{
    RecordingWidget w;
    w.resize(200, 200);
    auto send = [&w](QEvent::Type type, QPoint pos) {
        QMouseEvent e = mouseEvent(type, pos);
        QApplication::sendEvent(&w, &e);
    };
    send(QEvent::MouseButtonPress, {10, 10});
    send(QEvent::MouseMove, {30, 10});
    send(QEvent::MouseMove, {10, 10}); // back at the press position
    send(QEvent::MouseButtonRelease, {10, 10});
    send(QEvent::MouseButtonPress, {50, 50});
    send(QEvent::MouseMove, {50, 50});

    QCOMPARE(w.calls.size(), 6);
    const auto &firstMove = w.calls.at(1);
    QCOMPARE(firstMove.handler, QStringLiteral("move"));
    QCOMPARE(firstMove.state, 2);
    QCOMPARE(firstMove.lastPos, QPointF(10, 10));
    QCOMPARE(firstMove.startPos, QPointF(10, 10));
    const auto &back = w.calls.at(2);
    QCOMPARE(back.state, 2); // still moved: the flag holds until the next press
    // The position of the previous move, not of the press, which was at (10, 10).
    QCOMPARE(back.lastPos, QPointF(30, 10));
    QCOMPARE(w.calls.at(3).state, 8);
    QCOMPARE(w.calls.at(3).lastPos, QPointF(10, 10));
    QCOMPARE(w.calls.at(4).state, 1);
    QCOMPARE(w.calls.at(5).state, 4); // the new press cleared the flag
    QCOMPARE(w.calls.at(5).startPos, QPointF(50, 50));

    // A double click reaches the press handler as "other" with a fresh history.
    QMouseEvent dbl = mouseEvent(QEvent::MouseButtonDblClick, {70, 70});
    QApplication::sendEvent(&w, &dbl);
    QCOMPARE(w.calls.size(), 7);
    QCOMPARE(w.calls.last().handler, QStringLiteral("press"));
    QCOMPARE(int(w.calls.last().type), int(PointerOther));
    // The double click is its own start; with the history of the press before it, this would be
    // (50, 50).
    QCOMPARE(w.calls.last().startPos, QPointF(70, 70));
}

// The handler follows from the type of the Qt event. A cancelled touch goes to the release
// handler, though its pointer type is PointerOther, so a handler that must tell a cancel from a
// real release has to look at the type.
void TestPointerEvent::widgetTouchRouting()
{
    ManualClock clock;
    RecordingWidget w;
    QVERIFY(w.testAttribute(Qt::WA_AcceptTouchEvents));
    // The same pressed point is used in all the rows, which shows that its state plays no part in
    // choosing the handler.
    const auto p = touchPoint(7, Qt::TouchPointPressed, {5, 5}, {5, 5}, {5, 5});
    const QList<QPair<QEvent::Type, QString>> rows{{QEvent::TouchBegin, "press"},
                                                   {QEvent::TouchUpdate, "move"},
                                                   {QEvent::TouchEnd, "release"},
                                                   {QEvent::TouchCancel, "release"}};
    for (const auto &row : rows) {
        QTouchEvent e(row.first, m_device, Qt::NoModifier, Qt::TouchPointPressed, {p});
        QVERIFY(w.event(&e));
        QCOMPARE(w.calls.last().handler, row.second);
        QCOMPARE(w.calls.last().id, 7);
    }
    QCOMPARE(int(w.calls.last().type), int(PointerOther));
    QCOMPARE(w.calls.size(), 4);

    // The window activation time is taken from the clock.
    clock.advance(50);
    // The clock was moved first, so a time taken when the widget was made would not match.
    QEvent activate(QEvent::WindowActivate);
    w.event(&activate);
    QCOMPARE(w.activationTime(), clock.now());
}

// The base is used as it is, with no handler overridden, so events end up in the default handlers,
// which pass them to the listener if one is set.
void TestPointerEvent::widgetListenerGetsUnhandledEvents()
{
    MixedInputWidgetBase<QWidget> w;
    CountingListener listener;
    auto send = [&w] {
        for (QEvent::Type type :
             {QEvent::MouseButtonPress, QEvent::MouseMove, QEvent::MouseButtonRelease}) {
            QMouseEvent e = mouseEvent(type, {20, 20});
            QApplication::sendEvent(&w, &e);
        }
    };
    send(); // without a listener the events are dropped
    w.setPointerEventListener(&listener);
    send();
    // Three and not six: the first round is lost rather than kept for a listener that is set
    // later.
    QCOMPARE(listener.count, 3);
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestPointerEvent)
#include "TestPointerEvent.moc"
