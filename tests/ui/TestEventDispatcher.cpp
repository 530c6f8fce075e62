/*
 * Feeds hand-made touch events to an EventDispatcher and checks the mouse events that come out,
 * then checks how an InputMethodActivator settles between touch and mouse input. Touch positions
 * are given in the coordinates of the origin window that init builds afresh for each test, while
 * recorded positions are relative to the receiving widget. Results come back through a
 * MouseRecorder installed as event filter or through the list in a DirectTarget. The memory of the
 * last release outlives a dispatcher, so init resets it, and the pairing tests move time on with a
 * ManualClock between taps.
 */
#include "app/Clock.h"
#include "ui/EventDispatcher.h"
#include "ui/EventTarget.h"
#include "ui/InputMethodActivator.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QTextEdit>
#include <QTouchDevice>
#include <QTouchEvent>

namespace {

// The fields are copied because the event itself need not exist any longer when the test reads the
// list.
struct Received
{
    QEvent::Type type;
    QPoint pos;
    Qt::MouseButton button;
    Qt::MouseButtons buttons;
    Qt::MouseEventSource source;
};

/// Records the mouse events that reach a widget through the event loop.
class MouseRecorder : public QObject
{
public:
    QList<Received> events;
    bool eventFilter(QObject *, QEvent *e) override
    {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
        case QEvent::MouseButtonDblClick: {
            auto *m = static_cast<QMouseEvent *>(e);
            events.append({e->type(), m->pos(), m->button(), m->buttons(), m->source()});
            break;
        }
        default:
            break;
        }
        // False passes the event on, so the widget still reacts to it as it would without the
        // recorder.
        return false;
    }
    QList<QEvent::Type> types() const
    {
        QList<QEvent::Type> t;
        for (const auto &r : events)
            t.append(r.type);
        return t;
    }
};

// Has two ways in: deliverEvent, called directly, and event, reached through Qt's delivery.
// Counting them apart shows which one the dispatcher took.
class DirectTarget : public QWidget, public EventTarget
{
public:
    QList<QEvent::Type> delivered;
    int viaLoop = 0;
    bool deliverEvent(QEvent *e) override
    {
        delivered.append(e->type());
        return true;
    }

protected:
    bool event(QEvent *e) override
    {
        // The cast tells mouse events from the show, move and paint events that also arrive here.
        if (dynamic_cast<QMouseEvent *>(e))
            ++viaLoop;
        return QWidget::event(e);
    }
};

} // namespace

class TestEventDispatcher : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void convertsATouchSequence();
    void doubleClickPairing_data();
    void doubleClickPairing();
    void tripleTapPairsOnce();
    void textEditGetsViewportEventsAndFocus();
    void eventTargetReceivesDirectly();
    void emptyTouchEventDoesNothing();
    void inputMethodActivatorDecidesOnce();

private:
    /// One tap through a fresh dispatcher, as an owner does it.
    void tap(QWidget *target, QPoint pos, QEvent::Type end = QEvent::TouchEnd);
    // Builds a one-point event; pos is in m_origin's coordinates.
    QTouchEvent touch(QEvent::Type type, QPointF pos);

    QTouchDevice *m_device = QTest::createTouchDevice();
    // Parent of the widgets under test, so deleting it deletes them too, m_edit included.
    QWidget *m_origin = nullptr;
    QLineEdit *m_edit = nullptr;
    MouseRecorder m_recorder;
};

// Runs before each test and each data row. Without the reset, the last tap of one row could pair
// with the first tap of the next.
void TestEventDispatcher::init()
{
    EventDispatcher::resetLastRelease();
    m_origin = new QWidget;
    m_origin->resize(400, 300);
    m_edit = new QLineEdit(m_origin);
    m_edit->setGeometry(50, 40, 300, 100);
    m_edit->installEventFilter(&m_recorder);
    m_recorder.events.clear();
    m_origin->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_origin));
    m_origin->activateWindow();
    // Qt reports hasFocus only in the active window, so the focus checks need this wait.
    QVERIFY(QTest::qWaitForWindowActive(m_origin));
}

void TestEventDispatcher::cleanup()
{
    delete m_origin;
    m_origin = nullptr;
}

// Derives the point's state from the event type. TouchEnd and TouchCancel both fall through to
// released, so a cancelled touch looks like a lifted finger.
QTouchEvent TestEventDispatcher::touch(QEvent::Type type, QPointF pos)
{
    QTouchEvent::TouchPoint p(0);
    p.setPos(pos);
    p.setState(type == QEvent::TouchBegin ? Qt::TouchPointPressed
               : type == QEvent::TouchUpdate ? Qt::TouchPointMoved
                                             : Qt::TouchPointReleased);
    return QTouchEvent(type, m_device, Qt::NoModifier, p.state(), {p});
}

// The dispatcher is deleted after each tap, so two taps can become a double click only through
// state kept outside the instance.
void TestEventDispatcher::tap(QWidget *target, QPoint pos, QEvent::Type end)
{
    auto *d = new EventDispatcher(target, m_origin);
    QTouchEvent begin = touch(QEvent::TouchBegin, pos);
    d->dispatch(&begin);
    QTouchEvent last = touch(end, pos);
    d->dispatch(&last);
    delete d;
}

// A cancel must end the sequence with a release, or the widget would be left with its button down.
void TestEventDispatcher::convertsATouchSequence()
{
    ManualClock clock;
    EventDispatcher d(m_edit, m_origin);
    QTouchEvent begin = touch(QEvent::TouchBegin, {60.4, 50.6});
    QTouchEvent move = touch(QEvent::TouchUpdate, {70, 50});
    QTouchEvent cancel = touch(QEvent::TouchCancel, {80, 50});
    d.dispatch(&begin);
    d.dispatch(&move);
    d.dispatch(&cancel);

    QCOMPARE(m_recorder.types(), (QList<QEvent::Type>{QEvent::MouseButtonPress, QEvent::MouseMove,
                                                      QEvent::MouseButtonRelease}));
    // Origin (60.4, 50.6) rounds to (60, 51), which is (10, 11) in the edit.
    QCOMPARE(m_recorder.events.at(0).pos, QPoint(10, 11));
    QCOMPARE(m_recorder.events.at(0).buttons, Qt::MouseButtons(Qt::LeftButton));
    QCOMPARE(m_recorder.events.at(1).buttons, Qt::MouseButtons(Qt::LeftButton));
    // At a release, buttons holds what is still pressed, so the left button shows in button but no
    // longer in buttons.
    QCOMPARE(m_recorder.events.at(2).buttons, Qt::MouseButtons(Qt::NoButton));
    // The cancel at (80, 50) less the edit's corner (50, 40) gives (30, 10).
    QCOMPARE(m_recorder.events.at(2).pos, QPoint(30, 10));
    for (const auto &r : m_recorder.events) {
        QCOMPARE(r.button, Qt::LeftButton);
        QCOMPARE(r.source, Qt::MouseEventSynthesizedByApplication);
    }
    QVERIFY(m_edit->hasFocus());
}

// The time limit is exclusive and the distance limit inclusive: 799 ms pairs and 800 ms does not.
// (12, 16) is exactly 20 px away, as 144 + 256 = 400, and pairs; (15, 14) gives 225 + 196 = 421
// and does not.
void TestEventDispatcher::doubleClickPairing_data()
{
    QTest::addColumn<qint64>("gap");
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("dy");
    QTest::addColumn<bool>("doubleClick");
    QTest::newRow("600 ms, 15 px") << qint64(600) << 15 << 0 << true;
    QTest::newRow("799 ms, 20 px") << qint64(799) << 12 << 16 << true;
    QTest::newRow("800 ms") << qint64(800) << 0 << 0 << false;
    QTest::newRow("900 ms") << qint64(900) << 15 << 0 << false;
    QTest::newRow("25 px") << qint64(600) << 25 << 0 << false;
    QTest::newRow("just over 20 px") << qint64(100) << 15 << 14 << false;
}

void TestEventDispatcher::doubleClickPairing()
{
    QFETCH(qint64, gap);
    QFETCH(int, dx);
    QFETCH(int, dy);
    QFETCH(bool, doubleClick);
    ManualClock clock;
    tap(m_edit, {100, 80});
    clock.advance(gap);
    tap(m_edit, {100 + dx, 80 + dy});

    // The double click is expected after the second release, an extra event, whereas Qt's own
    // sequence puts it in place of the second press.
    QList<QEvent::Type> expected{QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                 QEvent::MouseButtonPress, QEvent::MouseButtonRelease};
    if (doubleClick)
        expected.append(QEvent::MouseButtonDblClick);
    QCOMPARE(m_recorder.types(), expected);
    if (doubleClick) {
        const Received &dbl = m_recorder.events.last();
        QCOMPARE(dbl.pos, QPoint(50 + dx, 40 + dy));
        QCOMPARE(dbl.button, Qt::LeftButton);
        QCOMPARE(dbl.buttons, Qt::MouseButtons(Qt::NoButton));
    }
}

// A pair uses up both its taps. With four taps 200 ms apart, the second and fourth complete a
// double click; the third is close enough to the second but has to start a new pair.
void TestEventDispatcher::tripleTapPairsOnce()
{
    ManualClock clock;
    for (int i = 0; i < 4; ++i) {
        tap(m_edit, {100, 80});
        clock.advance(200);
    }
    QList<QEvent::Type> expected;
    for (int i = 0; i < 4; ++i) {
        expected << QEvent::MouseButtonPress << QEvent::MouseButtonRelease;
        if (i % 2 == 1)
            expected << QEvent::MouseButtonDblClick;
    }
    QCOMPARE(m_recorder.types(), expected);
}

// A QTextEdit handles the mouse in its viewport, so events must arrive there, in viewport
// coordinates, and not on the edit itself.
void TestEventDispatcher::textEditGetsViewportEventsAndFocus()
{
    auto *text = new QTextEdit(m_origin);
    text->setGeometry(10, 150, 200, 100);
    text->show();
    MouseRecorder onEdit;
    MouseRecorder onViewport;
    text->installEventFilter(&onEdit);
    text->viewport()->installEventFilter(&onViewport);
    m_edit->setFocus();

    EventDispatcher d(text, m_origin);
    QTouchEvent begin = touch(QEvent::TouchBegin, {20, 160});
    d.dispatch(&begin);
    QVERIFY(text->viewport()->hasFocus() || text->hasFocus());
    m_edit->setFocus(); // focus is given at the press only
    QTouchEvent move = touch(QEvent::TouchUpdate, {30, 160});
    QTouchEvent end = touch(QEvent::TouchEnd, {30, 160});
    d.dispatch(&move);
    d.dispatch(&end);

    QVERIFY(onEdit.events.isEmpty());
    QCOMPARE(onViewport.types(), (QList<QEvent::Type>{QEvent::MouseButtonPress, QEvent::MouseMove,
                                                      QEvent::MouseButtonRelease}));
    // Mapped through the viewport so that the width of the edit's frame need not be known here.
    const QPoint expected = text->viewport()->mapFrom(m_origin, QPoint(20, 160));
    QCOMPARE(onViewport.events.first().pos, expected);
    QVERIFY(m_edit->hasFocus());
}

// The second tap ends in a cancel and still completes the double click, so a cancel counts as a
// release for pairing too.
void TestEventDispatcher::eventTargetReceivesDirectly()
{
    ManualClock clock;
    auto *target = new DirectTarget;
    // The window owns the target from here on, and cleanup deletes it.
    target->setParent(m_origin);
    target->setGeometry(0, 0, 50, 50);
    tap(target, {10, 10});
    clock.advance(100);
    tap(target, {10, 10}, QEvent::TouchCancel);
    QCOMPARE(target->delivered,
             (QList<QEvent::Type>{QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                  QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                  QEvent::MouseButtonDblClick}));
    QCOMPARE(target->viaLoop, 0);
}

// Covers an event with no touch points, which has no position to convert, and a null event.
void TestEventDispatcher::emptyTouchEventDoesNothing()
{
    EventDispatcher d(m_edit, m_origin);
    QTouchEvent empty(QEvent::TouchBegin, m_device, Qt::NoModifier, Qt::TouchPointPressed, {});
    d.dispatch(&empty);
    d.dispatch(nullptr);
    QVERIFY(m_recorder.events.isEmpty());
}

void TestEventDispatcher::inputMethodActivatorDecidesOnce()
{
    QVERIFY(isMouseInput());
    // QApplication runs event filters for a touch event only on widgets that accept touch; without
    // this the activator would not see the event.
    m_origin->setAttribute(Qt::WA_AcceptTouchEvents);
    auto *activator = new InputMethodActivator(qApp);
    qApp->installEventFilter(activator);
    QTouchEvent begin = touch(QEvent::TouchBegin, {5, 5});
    QApplication::sendEvent(m_origin, &begin);
    QVERIFY(!isMouseInput());
    QTest::mouseClick(m_origin, Qt::LeftButton, Qt::NoModifier, {5, 5});
    QVERIFY(!isMouseInput()); // decided, and no longer installed
    QVERIFY(!QCoreApplication::testAttribute(Qt::AA_SynthesizeTouchForUnhandledMouseEvents));

    // A new activator decides afresh, and its first input is a mouse click, so the result flips
    // back.
    auto *mouseActivator = new InputMethodActivator(qApp);
    qApp->installEventFilter(mouseActivator);
    QTest::mouseClick(m_origin, Qt::LeftButton, Qt::NoModifier, {5, 5});
    QVERIFY(isMouseInput());
    QVERIFY(QCoreApplication::testAttribute(Qt::AA_SynthesizeTouchForUnhandledMouseEvents));
    // The attribute is application-wide and would otherwise stay set after this test.
    QCoreApplication::setAttribute(Qt::AA_SynthesizeTouchForUnhandledMouseEvents, false);
    delete activator;
    delete mouseActivator;
}

QTEST_MAIN(TestEventDispatcher)
#include "TestEventDispatcher.moc"
