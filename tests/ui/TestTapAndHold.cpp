#include "app/Clock.h"
#include "ui/ProgressWidget.h"
#include "ui/TapAndHoldListener.h"
#include "ui/TouchTimestamp.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

class TestTapAndHold : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void holdFiresAt500ms();
    void movementTolerance_data();
    void movementTolerance();
    void releaseCancels();
    void sourceTest_data();
    void sourceTest();
    void newPressReplacesRing();
    void tickTimerRuns();

    void ringSpan_data();
    void ringSpan();
    void ringPaintsClockwiseFromTop();
    void ringLetsMousePressesThrough();
    void smallRingHalfRunsDownTheRightSide();

private:
    void send(QEvent::Type type, QPoint pos,
              Qt::MouseEventSource source = Qt::MouseEventNotSynthesized);
    /// Advances the clock in 20 ms ticks up to the given time since the press.
    void runTo(qint64 msSincePress);

    ManualClock *m_clock = nullptr;
    qint64 m_pressTime = 0;
    QWidget *m_widget = nullptr;
    TapAndHoldListener *m_listener = nullptr;
};

void TestTapAndHold::init()
{
    lastTouchTimestamp = 0;
    m_clock = new ManualClock;
    m_widget = new QWidget;
    m_widget->resize(300, 300);
    m_listener = new TapAndHoldListener(m_widget);
}

void TestTapAndHold::cleanup()
{
    delete m_widget;
    delete m_clock;
}

void TestTapAndHold::send(QEvent::Type type, QPoint pos, Qt::MouseEventSource source)
{
    if (type == QEvent::MouseButtonPress)
        m_pressTime = m_clock->now();
    QMouseEvent e(type, QPointF(pos), QPointF(pos), QPointF(pos), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                  Qt::NoModifier, source);
    QApplication::sendEvent(m_widget, &e);
}

void TestTapAndHold::runTo(qint64 msSincePress)
{
    while (m_clock->now() - m_pressTime + 20 <= msSincePress) {
        m_clock->advance(20);
        m_listener->tick();
    }
    if (m_clock->now() - m_pressTime < msSincePress) {
        m_clock->set(m_pressTime + msSincePress);
        m_listener->tick();
    }
}

void TestTapAndHold::holdFiresAt500ms()
{
    QSignalSpy spy(m_listener, &TapAndHoldListener::holdDetected);
    send(QEvent::MouseButtonPress, {100, 120});
    ProgressWidget *ring = m_listener->ring();
    QVERIFY(ring);
    QCOMPARE(ring->geometry(), QRect(75, 95, 50, 50));
    QVERIFY(ring->isVisibleTo(m_widget));

    runTo(100);
    QCOMPARE(ring->progress(), 0.0); // not shown below 24 percent
    runTo(120);
    QCOMPARE(ring->progress(), 24.0);
    runTo(499);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(ring->progress(), 96.0);
    runTo(500);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().first().toPoint(), QPoint(100, 120));
    QVERIFY(!m_listener->ring());
    runTo(1000);
    QCOMPARE(spy.count(), 1);
}

void TestTapAndHold::movementTolerance_data()
{
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<bool>("held");
    QTest::newRow("3 px right and down") << QPoint(3, 3) << true;
    QTest::newRow("3 px left and up") << QPoint(-3, -3) << true;
    QTest::newRow("4 px right") << QPoint(4, 0) << false;
    QTest::newRow("4 px up") << QPoint(0, -4) << false;
}

void TestTapAndHold::movementTolerance()
{
    QFETCH(QPoint, offset);
    QFETCH(bool, held);
    QSignalSpy spy(m_listener, &TapAndHoldListener::holdDetected);
    send(QEvent::MouseButtonPress, {100, 100});
    runTo(200);
    send(QEvent::MouseMove, QPoint(100, 100) + offset);
    QCOMPARE(m_listener->ring() != nullptr, held);
    runTo(600);
    QCOMPARE(spy.count(), held ? 1 : 0);
}

void TestTapAndHold::releaseCancels()
{
    QSignalSpy spy(m_listener, &TapAndHoldListener::holdDetected);
    send(QEvent::MouseButtonPress, {100, 100});
    runTo(400);
    send(QEvent::MouseButtonRelease, {100, 100});
    QVERIFY(!m_listener->ring());
    runTo(700);
    QCOMPARE(spy.count(), 0);
}

void TestTapAndHold::sourceTest_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<qint64>("sinceTouch"); // -1: no touch
    QTest::addColumn<bool>("watched");
    QTest::newRow("system-synthesized press")
        << int(Qt::MouseEventSynthesizedBySystem) << qint64(-1) << false;
    QTest::newRow("real press 100 ms after a touch")
        << int(Qt::MouseEventNotSynthesized) << qint64(100) << false;
    QTest::newRow("real press 333 ms after a touch")
        << int(Qt::MouseEventNotSynthesized) << qint64(333) << true;
    QTest::newRow("application-synthesized press right after a touch")
        << int(Qt::MouseEventSynthesizedByApplication) << qint64(0) << true;
}

void TestTapAndHold::sourceTest()
{
    QFETCH(int, source);
    QFETCH(qint64, sinceTouch);
    QFETCH(bool, watched);
    if (sinceTouch >= 0) {
        // The listener itself notes the touches that reach the widget.
        m_widget->setAttribute(Qt::WA_AcceptTouchEvents);
        QTouchEvent::TouchPoint point(0);
        point.setState(Qt::TouchPointPressed);
        point.setPos({50, 50});
        QTouchEvent touch(QEvent::TouchBegin, QTest::createTouchDevice(), Qt::NoModifier,
                          Qt::TouchPointPressed, {point});
        QApplication::sendEvent(m_widget, &touch);
        QCOMPARE(lastTouchTimestamp, m_clock->now());
        m_clock->advance(sinceTouch);
    }
    QSignalSpy spy(m_listener, &TapAndHoldListener::holdDetected);
    send(QEvent::MouseButtonPress, {50, 50}, Qt::MouseEventSource(source));
    QCOMPARE(m_listener->ring() != nullptr, watched);
    runTo(500);
    QCOMPARE(spy.count(), watched ? 1 : 0);
}

void TestTapAndHold::newPressReplacesRing()
{
    QSignalSpy spy(m_listener, &TapAndHoldListener::holdDetected);
    send(QEvent::MouseButtonPress, {100, 100});
    runTo(300);
    QPointer<ProgressWidget> first = m_listener->ring();
    send(QEvent::MouseButtonPress, {200, 200});
    QVERIFY(m_listener->ring());
    QVERIFY(m_listener->ring() != first);
    QCOMPARE(m_listener->ring()->geometry().center(), QRect(175, 175, 50, 50).center());
    runTo(499);
    QCOMPARE(spy.count(), 0); // the count restarted at the second press
    runTo(500);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().first().toPoint(), QPoint(200, 200));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!first);
}

void TestTapAndHold::tickTimerRuns()
{
    send(QEvent::MouseButtonPress, {100, 100});
    auto *timer = m_listener->findChild<QTimer *>();
    QVERIFY(timer);
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 20);
    m_clock->advance(500);
    QSignalSpy spy(m_listener, &TapAndHoldListener::holdDetected);
    QVERIFY(spy.wait(1000));
    QVERIFY(!m_listener->ring());
}

void TestTapAndHold::ringSpan_data()
{
    QTest::addColumn<double>("progress");
    QTest::addColumn<int>("span");
    QTest::newRow("0") << 0.0 << 0;
    QTest::newRow("0.01 truncates to nothing") << 0.01 << 0;
    QTest::newRow("12.5") << 12.5 << -720;
    QTest::newRow("25") << 25.0 << -1440;
    QTest::newRow("50") << 50.0 << -2880;
    QTest::newRow("100") << 100.0 << -5760;
}

void TestTapAndHold::ringSpan()
{
    QFETCH(double, progress);
    QFETCH(int, span);
    QCOMPARE(ProgressWidget::spanAngle(progress), span);
}

void TestTapAndHold::ringPaintsClockwiseFromTop()
{
    ProgressWidget ring(nullptr);
    ring.resize(80, 80);
    auto paintAt = [&ring](double progress) {
        ring.setProgress(progress);
        QImage image(80, 80, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        ring.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        return image;
    };
    const QColor ringColor(QStringLiteral("#00A7C9"));
    // The ring is stroked on the 70 x 70 rectangle at (5, 5): top at (40, 5),
    // right at (75, 40), bottom at (40, 75), left at (5, 40).
    const QImage empty = paintAt(0);
    QCOMPARE(qAlpha(empty.pixel(40, 5)), 0);
    const QImage quarter = paintAt(30);
    QCOMPARE(QColor(quarter.pixel(52, 7)).rgb(), ringColor.rgb());  // just right of the top
    QCOMPARE(qAlpha(quarter.pixel(28, 7)), 0);                      // left of the top: not yet
    QCOMPARE(qAlpha(quarter.pixel(40, 75)), 0);
    const QImage full = paintAt(100);
    for (QPoint p : {QPoint(40, 5), QPoint(75, 40), QPoint(40, 75), QPoint(5, 40)})
        QCOMPARE(QColor(full.pixel(p)).rgb(), ringColor.rgb());
    QCOMPARE(qAlpha(full.pixel(40, 40)), 0); // not filled
}

void TestTapAndHold::smallRingHalfRunsDownTheRightSide()
{
    // The listener's 50 x 50 ring is stroked on the 40 x 40 rectangle at (5, 5).
    ProgressWidget ring(nullptr);
    ring.resize(50, 50);
    ring.setProgress(50);
    QImage image(50, 50, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    ring.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    const QColor ringColor(QStringLiteral("#00A7C9"));
    QCOMPARE(QColor(image.pixel(45, 25)).rgb(), ringColor.rgb()); // 3 o'clock
    QCOMPARE(qAlpha(image.pixel(5, 25)), 0);                       // 9 o'clock: not reached
    QCOMPARE(qAlpha(image.pixel(2, 25)), 0);                       // nothing outside the stroke
}

void TestTapAndHold::ringLetsMousePressesThrough()
{
    ProgressWidget ring(nullptr);
    QVERIFY(ring.testAttribute(Qt::WA_TransparentForMouseEvents));
    QCOMPARE(ring.progress(), 0.0);
}

QTEST_MAIN(TestTapAndHold)
#include "TestTapAndHold.moc"
