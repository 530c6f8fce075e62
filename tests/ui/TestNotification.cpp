// The transient notification: where it appears, how long it lives.
#include "app/Clock.h"
#include "ui/Notification.h"
#include "tests/QuietWait.h"

#include <QImage>
#include <QPointer>
#include <QTest>

namespace {

// Closing a WA_DeleteOnClose widget only posts its deletion, and the tests that call this run no
// event loop after expireIfDue(), so the pending deletions are carried out by hand.
void runDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QTimer *lifeTimer(Notification *n)
{
    return n->findChild<QTimer *>(QStringLiteral("notificationLifeTimer"));
}

// Bounding rectangle of the pixels in the area that are not pure white, or a null rectangle when
// there are none. The area must lie within the image: outside it pixelColor() gives an invalid
// colour, which would count as ink.
QRect inkBounds(const QImage &image, const QRect &area)
{
    QRect bounds;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) != QColor(Qt::white))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

} // namespace

// Each test makes a ManualClock before its notification, so the lifetime follows clock.advance().
// Qt's own timers still run in real time, which is why the expiry tests call expireIfDue()
// themselves after moving the clock.
class TestNotification : public QObject
{
    Q_OBJECT

private slots:
    void bandAtTopRight_data();
    void bandAtTopRight();
    void twoAtOnceDoNotOverlap();
    void textIsRightAlignedInColour_data();
    void textIsRightAlignedInColour();
    void livesForItsTime_data();
    void livesForItsTime();
    void withoutParentKeepsGeometry();
    void dyingParentTakesItAlong();
    void letsTapsThrough();
};

// The corners are inclusive: 400 to 969 is a band 570 px wide, which leaves 30 px free to the
// right of it in a 1000 px parent. The left edge is the parent's width less 600, hence -200 for a
// parent of 400.
void TestNotification::bandAtTopRight_data()
{
    QTest::addColumn<int>("parentWidth");
    QTest::addColumn<QRect>("band");
    QTest::newRow("1000 px parent") << 1000 << QRect(QPoint(400, 0), QPoint(969, 99));
    QTest::newRow("1920 px parent") << 1920 << QRect(QPoint(1320, 0), QPoint(1889, 99));
    QTest::newRow("narrow parent starts left of it") << 400 << QRect(QPoint(-200, 0), QPoint(369, 99));
}

void TestNotification::bandAtTopRight()
{
    QFETCH(int, parentWidth);
    QFETCH(QRect, band);
    ManualClock clock;
    QWidget parent;
    parent.resize(parentWidth, 700);
    auto *n = new Notification(QStringLiteral("Undo: move"), &parent);
    QVERIFY(!n->isVisible() && !n->isWindow());
    QVERIFY(n->testAttribute(Qt::WA_DeleteOnClose));
    parent.show();
    n->showFor(2000);
    QCOMPARE(n->geometry(), band);
    QVERIFY(n->isVisible());
}

// A new notification goes below those still showing, 100 px further down, whether it is an error
// or not.
void TestNotification::twoAtOnceDoNotOverlap()
{
    ManualClock clock;
    QWidget parent;
    parent.resize(1920, 700);
    parent.show();
    auto *first = new Notification(QStringLiteral("Undo: move"), &parent);
    first->showFor(2000);
    auto *second = new Notification(QStringLiteral("Could not start recording"), &parent, true);
    second->showFor(2000);
    auto *third = new Notification(QStringLiteral("Saved"), &parent);
    third->showFor(2000);
    QCOMPARE(first->geometry(), QRect(QPoint(1320, 0), QPoint(1889, 99)));
    QCOMPARE(second->geometry(), QRect(QPoint(1320, 100), QPoint(1889, 199)));
    QCOMPARE(third->geometry(), QRect(QPoint(1320, 200), QPoint(1889, 299)));

    // Once the first has gone, the next takes the top band again.
    clock.advance(2000);
    // All three are due, as the clock stood still while they were shown. Their deletion is still
    // pending when the next one appears, so a closed notification must give up its band before it
    // is destroyed.
    first->expireIfDue();
    second->expireIfDue();
    third->expireIfDue();
    auto *later = new Notification(QStringLiteral("Later"), &parent);
    later->showFor(2000);
    QCOMPARE(later->geometry(), QRect(QPoint(1320, 0), QPoint(1889, 99)));
}

void TestNotification::textIsRightAlignedInColour_data()
{
    QTest::addColumn<bool>("isError");
    QTest::addColumn<int>("parentWidth");
    QTest::newRow("message") << false << 1000;
    QTest::newRow("error") << true << 1000;
    // The band in a 300 px parent starts at -300, so text laid out from the band's left would be
    // out of sight.
    QTest::newRow("narrow parent keeps text at the right") << false << 300;
}

void TestNotification::textIsRightAlignedInColour()
{
    QFETCH(bool, isError);
    QFETCH(int, parentWidth);
    ManualClock clock;
    QWidget parent;
    parent.setStyleSheet(QStringLiteral("background: white;"));
    parent.setAutoFillBackground(true);
    parent.resize(parentWidth, 300);
    auto *n = new Notification(QStringLiteral("Saved"), &parent, isError);
    parent.show();
    n->showFor(2000);
    const QImage shot = parent.grab().toImage();
    // In a 1000 px parent the last ink column must fall between 964 and 969.
    const QRect ink = inkBounds(shot, QRect(0, 0, parentWidth, 100));
    QVERIFY(!ink.isEmpty());
    // Ends at the band's right edge (30 px inside the parent), vertically centred.
    QVERIFY2(ink.right() <= parentWidth - 31 && ink.right() >= parentWidth - 36,
             qPrintable(QString::number(ink.right())));
    QVERIFY(qAbs(ink.center().y() - 50) <= 4);
    QVERIFY(inkBounds(shot, QRect(0, 100, parentWidth, 200)).isEmpty());

    // The darkest ink pixel has the message's colour.
    QColor strongest = Qt::white;
    // Smoothed glyph edges blend into the white, so the darkest pixel is the one nearest to the
    // pure text colour.
    for (int y = ink.top(); y <= ink.bottom(); ++y)
        for (int x = ink.left(); x <= ink.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (c.lightness() < strongest.lightness())
                strongest = c;
        }
    if (isError)
        QVERIFY(strongest.red() > 200 && strongest.blue() < 80 && strongest.green() < 80);
    else
        QVERIFY(strongest.blue() > 200 && strongest.red() < 80 && strongest.green() < 80);
}

void TestNotification::livesForItsTime_data()
{
    QTest::addColumn<int>("life");
    QTest::newRow("usual 2000 ms") << 2000;
    QTest::newRow("long 4000 ms") << 4000;
}

void TestNotification::livesForItsTime()
{
    QFETCH(int, life);
    ManualClock clock;
    QWidget parent;
    parent.resize(800, 600);
    parent.show();
    QPointer<Notification> n = new Notification(QStringLiteral("Redo: add page"), &parent);
    n->showFor(life);
    QTimer *timer = lifeTimer(n);
    QVERIFY(timer && timer->isActive() && timer->isSingleShot());
    QCOMPARE(timer->interval(), life);
    QCOMPARE(n->closeAtMs(), clock.now() + life);

    // The timer fires early (timers are not exact): the notification waits for
    // the rest of its time.
    clock.advance(life - 1);
    // With 1999 of 2000 ms gone it must re-arm for the missing 1 ms instead of closing. Running
    // the deferred deletes straight after would expose a close that came too soon.
    n->expireIfDue();
    runDeferredDeletes();
    QVERIFY(n && n->isVisible());
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 1);

    clock.advance(1);
    n->expireIfDue();
    // Hidden at once, but freed only by the deferred delete that follows.
    QVERIFY(!n->isVisible());
    runDeferredDeletes();
    QVERIFY(n.isNull());
}

// There is no parent to place it in, so its size stays, and none to own it: closing is what frees
// it.
void TestNotification::withoutParentKeepsGeometry()
{
    ManualClock clock;
    QPointer<Notification> n = new Notification(QStringLiteral("Alone"), nullptr);
    const QSize before = n->size();
    n->showFor(2000);
    QCOMPARE(n->size(), before);
    QVERIFY(n->isVisible());
    clock.advance(2000);
    n->expireIfDue();
    runDeferredDeletes();
    QVERIFY(n.isNull());
}

void TestNotification::dyingParentTakesItAlong()
{
    ManualClock clock;
    auto *parent = new QWidget;
    parent->resize(800, 600);
    parent->show();
    QPointer<Notification> n = new Notification(QStringLiteral("Gone"), parent);
    n->showFor(50);
    delete parent;
    QVERIFY(n.isNull());
    // The real timer of the deleted notification must not fire into it (the
    // sanitizers watch).
    clock.advance(100);
    QVERIFY(waitPastTimersOf(50));
}

void TestNotification::letsTapsThrough()
{
    ManualClock clock;
    QWidget parent;
    parent.resize(1000, 600);
    auto *under = new QWidget(&parent);
    under->setGeometry(900, 10, 60, 60);
    auto *n = new Notification(QStringLiteral("Over a button"), &parent);
    parent.show();
    n->showFor(2000);
    // The point lies both in the lower widget and in the band over it, which spans 400 to 969
    // across and 0 to 99 down. childAt() skips widgets that are transparent for mouse events, so
    // the lower one is found only if the notification is transparent in this way.
    QCOMPARE(parent.childAt(930, 40), under);
}

QTEST_MAIN(TestNotification)
#include "TestNotification.moc"
