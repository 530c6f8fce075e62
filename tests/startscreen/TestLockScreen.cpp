// The lock screen opens only for its PIN, typed on its digit pad; it cannot
// be escaped, it keeps its PIN across a restart without a key store, and it
// refuses to lock with a PIN it could not open with.

#include "app/CredentialStore.h"
#include "app/DataPaths.h"
#include "app/Settings.h"
#include "canvas/Canvas.h"
#include "mainwindow/LessonCanvasServices.h"
#include "startscreen/LockScreen.h"
#include "ui/MessageBox.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSequentialAnimationGroup>
#include <QSizeGrip>
#include <QTest>
#include <QTimer>

namespace {

// Finds the box by object name, and gives null if there is no such child. Callers use the result
// unchecked, so renaming the widget breaks them.
QLineEdit *codeBox(LockScreen &screen)
{
    return screen.findChild<QLineEdit *>(QStringLiteral("codeBox"));
}

// Clicks the digit buttons of `digits` in turn.
void press(LockScreen &screen, const QString &digits)
{
    for (const QChar digit : digits) {
        // The digit becomes part of the object name: "24" clicks num2Btn, then num4Btn. A failed
        // check returns from this helper alone, and the calling test goes on.
        auto *button = screen.findChild<QPushButton *>(QStringLiteral("num%1Btn").arg(digit));
        QVERIFY2(button, qPrintable(QStringLiteral("no button for %1").arg(digit)));
        button->click();
    }
}

// Carries out pending deleteLater() calls without running an event loop. A null receiver means the
// deletions of all objects in this thread are delivered, so a test can check straight afterwards
// that an object is gone.
void settleDeletions()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The settings file that cleanup() removes and that the damaged-record test writes by hand before
// a simulated start.
QString configPath()
{
    return dataPath() + QStringLiteral("app.config");
}

// A start of the program over the data folder as it is, on a computer
// without a key store.
void startWithoutKeyStore()
{
    // The order matters: defaults wipe what an earlier run left in memory, and the unavailable
    // backend must be in place before loadSettings(), so that a PIN can come from the saved file
    // alone.
    restoreDefaultSettings();
    auto backend = std::make_unique<MemoryCredentialBackend>();
    // Must come before the move below, which leaves this pointer null.
    backend->setUnavailable(true);
    CredentialStore::instance().setBackend(std::move(backend));
    loadSettings();
}

// Collects the message boxes now on screen. Hidden ones are left out, since a closed box can stay
// among the top-level widgets until it is deleted.
QList<MessageBox *> visibleMessageBoxes()
{
    QList<MessageBox *> boxes;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<MessageBox *>(widget); box && box->isVisible())
            boxes << box;
    }
    return boxes;
}

} // namespace

// Works the pad through its buttons and reads the outcome from result(), visibility and the code
// box. The PIN, the settings file and open message boxes outlive a single test, so cleanup()
// resets them. A restart is imitated by resetting the settings and loading them again, and the
// shake is checked by setting the animation's time instead of waiting for it.
class TestLockScreen : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void digitsOpenOnlyWithThePin_data();
    void digitsOpenOnlyWithThePin();
    void wrongPinEmptiesTheBoxAndAFreshTryOpens();
    void cannotBeEscapedOrClosed();
    void codeBoxOnlyShowsMasks();
    void looksLikeAPad();
    void shakeMovesSidewaysAndBack();
    void wrongPinDuringAShakeKeepsThePadInPlace();
    void pinLastsAcrossARestartWithoutAKeyStore();
    void refusesToLockWithAPinItCannotOpen_data();
    void refusesToLockWithAPinItCannotOpen();
    void canvasRunsItUntilUnlocked();
};

// QtTest calls this after each test function and each data row, failed ones included, so a PIN or
// message box from one row can't affect the next.
void TestLockScreen::cleanup()
{
    // The list is a copy, so closing boxes doesn't disturb the loop.
    for (MessageBox *box : visibleMessageBoxes())
        box->close();
    settleDeletions();
    QFile::remove(configPath());
    // An empty PIN stands for none set, the state in which four digits of any kind open the pad.
    setLockScreenPassword(QString());
}

void TestLockScreen::digitsOpenOnlyWithThePin_data()
{
    QTest::addColumn<QString>("pin");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("opens");
    QTest::newRow("no PIN, four digits") << QString() << "1234" << true;
    // Even with no PIN the pad waits for a fourth digit.
    QTest::newRow("no PIN, three digits") << QString() << "123" << false;
    QTest::newRow("right PIN") << "2468" << "2468" << true;
    // This row and the next differ from the PIN at opposite ends, so a comparison that skips
    // either end is caught.
    QTest::newRow("last digit wrong") << "2468" << "2467" << false;
    QTest::newRow("first digit wrong") << "2468" << "1468" << false;
    QTest::newRow("three of four") << "2468" << "246" << false;
}

void TestLockScreen::digitsOpenOnlyWithThePin()
{
    QFETCH(QString, pin);
    QFETCH(QString, typed);
    QFETCH(bool, opens);
    setLockScreenPassword(pin);
    LockScreen screen;
    screen.show();
    press(screen, typed);
    QCOMPARE(screen.result() == QDialog::Accepted, opens);
    QCOMPARE(screen.isVisible(), !opens);
    // A wrong fourth digit empties the box, so the text is compared just for shorter input: "246"
    // must still be there, waiting for its last digit.
    if (!opens && typed.size() < 4)
        QCOMPARE(codeBox(screen)->text(), typed);
}

void TestLockScreen::wrongPinEmptiesTheBoxAndAFreshTryOpens()
{
    setLockScreenPassword(QStringLiteral("2468"));
    LockScreen screen;
    screen.show();

    // The fourth digit sets off the check. The box is then emptied and the shake started, while
    // the screen stays up.
    press(screen, QStringLiteral("2467"));
    QVERIFY(codeBox(screen)->text().isEmpty());
    QVERIFY(screen.shakeAnimation());
    QCOMPARE(screen.shakeAnimation()->state(), QAbstractAnimation::Running);
    QVERIFY(screen.isVisible());

    // After a wrong try the next four digits are a try of their own: "24"
    // followed by "68" opens, not "7" + "246".
    press(screen, QStringLiteral("24"));
    QCOMPARE(codeBox(screen)->text(), QStringLiteral("24"));
    press(screen, QStringLiteral("68"));
    QCOMPARE(screen.result(), int(QDialog::Accepted));
    QVERIFY(!screen.isVisible());
}

void TestLockScreen::cannotBeEscapedOrClosed()
{
    setLockScreenPassword(QStringLiteral("2468"));
    LockScreen screen;
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    press(screen, QStringLiteral("24"));

    // Three ways out are tried: Escape, which QDialog turns into reject(), then close(), which
    // returns false when the close event is refused, and then reject() called directly.
    QTest::keyClick(&screen, Qt::Key_Escape);
    QVERIFY(screen.isVisible());
    QVERIFY(!screen.close());
    screen.reject();
    QVERIFY(screen.isVisible());
    // 0 is also the value of QDialog::Rejected, so this shows that nothing was accepted; the
    // visibility checks show that the screen stayed.
    QCOMPARE(screen.result(), 0);
    // The refused attempts must leave half-typed digits alone.
    QCOMPARE(codeBox(screen)->text(), QStringLiteral("24"));

    // The old whole-PIN entry point obeys the same rules.
    QVERIFY(!screen.tryUnlock(QStringLiteral("24680")));
    // Neither a longer text that begins with the PIN, such as "24680", nor an empty one may pass.
    // The whole PIN then opens although the box still holds "24".
    QVERIFY(!screen.tryUnlock(QString()));
    QVERIFY(screen.tryUnlock(QStringLiteral("2468")));
    QCOMPARE(screen.result(), int(QDialog::Accepted));
}

void TestLockScreen::codeBoxOnlyShowsMasks()
{
    setLockScreenPassword(QStringLiteral("2468"));
    LockScreen screen;
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    QLineEdit *box = codeBox(screen);
    QCOMPARE(box->focusPolicy(), Qt::NoFocus);
    QVERIFY(box->isReadOnly());
    QCOMPARE(box->maxLength(), 4);

    // setFocus() works whatever the focus policy is, so the typed keys do reach the box, and being
    // read-only is what keeps them out.
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("99"));
    QVERIFY(box->text().isEmpty());

    press(screen, QStringLiteral("135"));
    QCOMPARE(box->text(), QStringLiteral("135"));
    const QString shown = box->displayText();
    QCOMPARE(shown.size(), 3);
    QVERIFY(!shown.contains(QLatin1Char('1')));
    // The three digits typed all differ, so three equal characters prove that the mask gives none
    // of them away. The size check above makes at(0) valid.
    QCOMPARE(shown, QString(3, shown.at(0)));
}

void TestLockScreen::looksLikeAPad()
{
    LockScreen screen;
    screen.show();
    QVERIFY(!screen.hasCloseButton());
    QVERIFY(!screen.isResizable());
    QCOMPARE(screen.backgroundOpacity(), 0.005);
    // A dialog may own size grips as long as they are hidden; with none at all the loop passes
    // too.
    const auto grips = screen.findChildren<QSizeGrip *>();
    for (QSizeGrip *grip : grips)
        QVERIFY(!grip->isVisible());
    QCOMPARE(screen.parentWidget(), nullptr);
    for (int digit = 0; digit <= 9; ++digit) {
        auto *button = screen.findChild<QPushButton *>(QStringLiteral("num%1Btn").arg(digit));
        QVERIFY(button);
        QCOMPARE(button->text(), QString::number(digit));
    }
}

void TestLockScreen::shakeMovesSidewaysAndBack()
{
    setLockScreenPassword(QStringLiteral("2468"));
    LockScreen screen;
    screen.move(400, 300);
    screen.show();
    const QRect rest = screen.geometry();
    press(screen, QStringLiteral("1111"));
    // A QPointer turns null when its object is deleted, which the end of this test relies on.
    QPointer<QSequentialAnimationGroup> group = screen.shakeAnimation();
    QVERIFY(group);

    // Jumps within the animation instead of waiting. The pad is 33 pixels left of rest at 120 ms,
    // 33 right at 400 ms and back by 550 ms.
    group->setCurrentTime(120);
    QCOMPARE(screen.geometry(), rest.translated(-33, 0));
    // Digits still go in while the pad shakes.
    press(screen, QStringLiteral("24"));
    QCOMPARE(codeBox(screen)->text(), QStringLiteral("24"));
    group->setCurrentTime(400);
    QCOMPARE(screen.geometry(), rest.translated(33, 0));
    group->setCurrentTime(550);
    QCOMPARE(screen.geometry(), rest);

    // The finished group is deleted through a posted event, so it has to be delivered before the
    // pointers are checked.
    settleDeletions();
    QVERIFY(!group);
    QVERIFY(!screen.shakeAnimation());
    // Completes the "24" typed during the shake, so the end of the animation must not have cleared
    // the box.
    press(screen, QStringLiteral("68"));
    QCOMPARE(screen.result(), int(QDialog::Accepted));
}

void TestLockScreen::wrongPinDuringAShakeKeepsThePadInPlace()
{
    setLockScreenPassword(QStringLiteral("2468"));
    LockScreen screen;
    screen.move(400, 300);
    screen.show();
    const QRect rest = screen.geometry();
    press(screen, QStringLiteral("1111"));
    QPointer<QSequentialAnimationGroup> first = screen.shakeAnimation();
    // Leaves the pad 33 pixels left of its resting place when the second wrong PIN arrives.
    first->setCurrentTime(120);

    press(screen, QStringLiteral("2222"));
    // The old group is gone as soon as the new shake starts, with no posted deletion to wait for,
    // so two groups never move the pad together.
    QVERIFY(!first);
    QSequentialAnimationGroup *second = screen.shakeAnimation();
    QVERIFY(second);
    second->setCurrentTime(550);
    // Had the second shake taken the displaced position as its start, the pad would end 33 pixels
    // too far left.
    QCOMPARE(screen.geometry(), rest);
}

// Regression: without a key store the PIN lived for the run only, and after
// a restart the pad opened with any four digits.
void TestLockScreen::pinLastsAcrossARestartWithoutAKeyStore()
{
    startWithoutKeyStore();
    {
        // A board whose PIN was never set opens with any four digits.
        LockScreen screen;
        screen.show();
        press(screen, QStringLiteral("0000"));
        QCOMPARE(screen.result(), int(QDialog::Accepted));
    }
    setLockScreenPassword(QStringLiteral("2468"));
    // The PIN has to be on disk before the next start, which resets the settings in memory and
    // installs an empty backend.
    saveSettings();

    startWithoutKeyStore();
    LockScreen screen;
    screen.show();
    // The same digits opened the pad before a PIN was set, so their refusal now shows that the PIN
    // was loaded.
    press(screen, QStringLiteral("0000"));
    QVERIFY(screen.isVisible());
    QCOMPARE(screen.result(), 0);
    press(screen, QStringLiteral("2468"));
    QCOMPARE(screen.result(), int(QDialog::Accepted));
}

void TestLockScreen::refusesToLockWithAPinItCannotOpen_data()
{
    QTest::addColumn<QString>("pin");
    QTest::addColumn<QByteArray>("file"); // app.config instead of a PIN set
    QTest::addColumn<QString>("says");
    QTest::newRow("letters") << "ab12" << QByteArray() << "four-digit PIN";
    QTest::newRow("two digits") << "77" << QByteArray() << "four-digit PIN";
    QTest::newRow("five digits") << "24680" << QByteArray() << "four-digit PIN";
    // Unicode counts these as decimal digits, so a plain digit test would accept them, yet the pad
    // types just 0 to 9.
    QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("\u0661\u0662\u0663\u0664") << QByteArray()
                                         << "four-digit PIN";
    QTest::newRow("damaged PIN record") << QString()
                                        << QByteArray(R"({"lockScreenPin": {"kdf": "pbkdf2-sha256", "rounds": 7}})")
                                        << "cannot be read";
}

void TestLockScreen::refusesToLockWithAPinItCannotOpen()
{
    QFETCH(QString, pin);
    QFETCH(QByteArray, file);
    QFETCH(QString, says);
    // An empty file column means the PIN is set directly. Otherwise the row's bytes become the
    // settings file and are read by a simulated start.
    if (file.isEmpty()) {
        setLockScreenPassword(pin);
    } else {
        QFile config(configPath());
        QVERIFY(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
        config.write(file);
        // Closing flushes the bytes, which must be on disk before the settings are loaded.
        config.close();
        startWithoutKeyStore();
    }
    LockScreen screen;
    // Nothing here is queued to answer the dialog, so exec() has to return by itself; a screen
    // that did open would block the test.
    QCOMPARE(screen.exec(), int(QDialog::Rejected));
    QVERIFY(!screen.isVisible());
    const QList<MessageBox *> boxes = visibleMessageBoxes();
    QCOMPARE(boxes.size(), 1);
    const QLabel *message = boxes.first()->findChild<QLabel *>(QStringLiteral("messageLbl"));
    QVERIFY(message);
    QVERIFY(message->text().contains(says));
    // The message must not reveal the PIN. The damaged-record row has none, and contains() is true
    // for an empty string, so it is skipped.
    if (!pin.isEmpty())
        QVERIFY(!message->text().contains(pin));
    // Nor do any digits open it.
    QVERIFY(!screen.tryUnlock(QStringLiteral("0000")));
}

void TestLockScreen::canvasRunsItUntilUnlocked()
{
    setLockScreenPassword(QStringLiteral("7777"));
    Canvas canvas;
    canvas.resize(800, 600);
    canvas.setServices(&LessonCanvasServices::instance());
    canvas.show();
    bool sawWrongPin = false;
    // Types a wrong PIN, then the right one, into the modal lock screen.
    QTimer::singleShot(0, [&] {
        // Runs inside the event loop of the lock screen, which by then is the active modal widget.
        auto *screen = qobject_cast<LockScreen *>(QApplication::activeModalWidget());
        QVERIFY(screen);
        press(*screen, QStringLiteral("7778"));
        // Set in the callback but checked after the call, so it also fails the test if the
        // callback never ran or stopped early.
        sawWrongPin = screen->isVisible();
        press(*screen, QStringLiteral("7777"));
    });
    // Calls the slot by name and blocks until the pad is unlocked, so the timer above must be
    // queued first. It returns false if there is no such method.
    QVERIFY(QMetaObject::invokeMethod(&canvas, "lockScreen"));
    QVERIFY(sawWrongPin);
    QVERIFY(!QApplication::activeModalWidget());
}

QTEST_MAIN(TestLockScreen)
#include "TestLockScreen.moc"
