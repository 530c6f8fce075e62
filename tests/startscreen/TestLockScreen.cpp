// The lock screen opens only for its PIN, also when the canvas runs it.

#include "app/Settings.h"
#include "canvas/Canvas.h"
#include "startscreen/LockScreen.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

class TestLockScreen : public QObject
{
    Q_OBJECT

private slots:
    void opensOnlyForItsPin();
    void canvasRunsItUntilUnlocked();
};

void TestLockScreen::opensOnlyForItsPin()
{
    setLockScreenPassword(QStringLiteral("2468"));
    LockScreen screen;
    screen.show();

    QVERIFY(!screen.tryUnlock(QStringLiteral("1111")));
    QVERIFY(!screen.tryUnlock(QStringLiteral("24680")));
    QVERIFY(!screen.tryUnlock(QString()));
    screen.reject();
    QVERIFY(!screen.close());
    QVERIFY(screen.isVisible());
    QCOMPARE(screen.result(), 0);

    QVERIFY(screen.tryUnlock(QStringLiteral("2468")));
    QCOMPARE(screen.result(), int(QDialog::Accepted));
}

void TestLockScreen::canvasRunsItUntilUnlocked()
{
    setLockScreenPassword(QStringLiteral("77"));
    Canvas canvas;
    canvas.resize(800, 600);
    canvas.show();
    bool sawWrongPin = false;
    // Types a wrong PIN, then the right one, into the modal lock screen.
    QTimer::singleShot(0, [&] {
        auto *screen = qobject_cast<LockScreen *>(QApplication::activeModalWidget());
        QVERIFY(screen);
        sawWrongPin = !screen->tryUnlock(QStringLiteral("7"));
        screen->tryUnlock(QStringLiteral("77"));
    });
    QVERIFY(QMetaObject::invokeMethod(&canvas, "lockScreen"));
    QVERIFY(sawWrongPin);
    QVERIFY(!QApplication::activeModalWidget());
}

QTEST_MAIN(TestLockScreen)
#include "TestLockScreen.moc"
