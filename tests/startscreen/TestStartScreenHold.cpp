// The start screen's hold ring and hold menu, the settings written back from
// the settings dialog, and leaving through the new and open buttons.

#include "app/CredentialStore.h"
#include "app/CurrentWindow.h"
#include "app/DataPaths.h"
#include "app/Settings.h"
#include "mainwindow/LessonWindowServices.h"
#include "mainwindow/MainWindow.h"
#include "shapes/media/VlcInstance.h"
#include "startscreen/ConfigDialog.h"
#include "startscreen/StartScreen.h"
#include "tests/HangLimit.h"
#include "ui/MenuItem.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QPointer>
#include <QtTest>

// Drives a shown StartScreen by calling its handlers directly instead of sending touches, then
// checks the ring, the menu, the stored settings and the resulting windows. init builds a fresh
// screen for each test, and cleanup deletes it along with any lesson opened from it. Nothing waits
// for a user: the static runConfigDialog hook is replaced by a function that edits fields and
// returns a result, and is then set back to one that calls exec. The file chooser is replaced
// through LessonWindowServices, which cleanup resets. Settings and app.config outlast a test, so
// tests that change them tidy up after themselves.
class TestStartScreenHold : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void ringFollowsTheHold();
    void menuEntriesInOrder();
    void menuPlacement_data();
    void menuPlacement();
    void configureWritesOnlyWhatChanged();
    void rejectedSettingsWriteNothing();
    void acceptedSettingsAreOnDiskAsTheDialogCloses_data();
    void acceptedSettingsAreOnDiskAsTheDialogCloses();
    void acceptedSettingsKeepAPinWhoseTextIsNotKnown();
    void newLessonClosesTheStartScreenAfterItsFade();
    void cancelledBrowserOpensNothing();

private:
    // Guarded, because a test can make the start screen delete itself. cleanup finds it through
    // the top-level widgets, not through this pointer.
    QPointer<StartScreen> m_start;
};

void TestStartScreenHold::init()
{
    setLessonsImported(true);
    LessonWindowServices::instance().useSplash = [] { return false; };
    m_start = new StartScreen;
    m_start->resize(1280, 800);
    m_start->show();
    // The tests map positions between widgets and compare geometry, so the window has to be on
    // screen first. A failure here makes QTest skip the test function.
    QVERIFY(QTest::qWaitForWindowExposed(m_start, HangLimit::kMs));
}

void TestStartScreenHold::cleanup()
{
    // Deleting one window may delete others: hold them through guarded pointers.
    QList<QPointer<QWidget>> windows;
    for (QWidget *widget : QApplication::topLevelWidgets())
        windows << widget;
    for (const QPointer<QWidget> &widget : qAsConst(windows)) {
        if (widget && (qobject_cast<StartScreen *>(widget) || qobject_cast<MainWindow *>(widget)))
            delete widget.data();
    }
    LessonWindowServices::instance().reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestStartScreenHold::ringFollowsTheHold()
{
    // Hold positions are relative to the background widget but the ring's geometry is relative to
    // the start screen; this offset converts one to the other.
    const QPoint origin = m_start->backgroundWidget()->mapTo(m_start, QPoint(0, 0));

    m_start->holdStart(QPointF(100.7, 200.2));
    QPointer<ProgressWidget> ring = m_start->holdRing();
    QVERIFY(ring);
    // The ring is 80 pixels square and centred on the touch: 100 - 40 = 60 and 200 - 40 = 160. The
    // fractions are cut off, as rounding 100.7 up to 101 would give 61.
    QCOMPARE(ring->geometry(), QRect(origin + QPoint(60, 160), QSize(80, 80)));
    m_start->holdProgress(99.9);
    QVERIFY(ring);
    QCOMPARE(ring->progress(), 99.9);
    // Reaching 100 deletes the ring at once, with no event delivery needed; 99.9 still leaves it
    // in place.
    m_start->holdProgress(100.0);
    QVERIFY(!ring);

    m_start->holdStart(QPointF(50, 50));
    ring = m_start->holdRing();
    // A new hold without a cancel in between replaces the old ring, so two are never shown
    // together.
    m_start->holdStart(QPointF(60, 60));
    QVERIFY(!ring);
    QVERIFY(m_start->holdRing());
    m_start->holdCancel();
    QVERIFY(!m_start->holdRing());
}

void TestStartScreenHold::menuEntriesInOrder()
{
    TouchState state;
    state.pos = QPointF(300, 300);
    // A finished hold opens the menu at the position in the touch state.
    m_start->holdGesture(&state, GestureFinished);
    Menu *menu = m_start->openMenu();
    QVERIFY(menu);
    QStringList texts;
    // findChildren goes through the children in the order they were added, so the comparison also
    // covers the order of the entries.
    for (MenuItem *item : menu->findChildren<MenuItem *>())
        texts.append(item->findChild<QLabel *>()->text());
    QCOMPARE(texts, (QStringList{QStringLiteral("Configure"), QStringLiteral("Lock screen"),
                                 QStringLiteral("Minimize"), QStringLiteral("Exit Kelpa")}));

    // A second hold replaces the menu.
    QPointer<Menu> first = menu;
    m_start->holdGesture(&state, GestureFinished);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The old menu may be either deleted or merely hidden; both count as replaced.
    QVERIFY(!first || !first->isVisible());
    QVERIFY(m_start->openMenu() && m_start->openMenu() != first);
}

// The menu's size is not known to the table, so the flags only say on which axis it has to be
// pushed back into the window.
void TestStartScreenHold::menuPlacement_data()
{
    QTest::addColumn<QPointF>("touch");
    QTest::addColumn<bool>("clampX");
    QTest::addColumn<bool>("clampY");
    QTest::newRow("middle: at the touch") << QPointF(300, 300) << false << false;
    QTest::newRow("left and top edges: not moved") << QPointF(0, 0) << false << false;
    // In a window 1280 wide a touch at 1275 leaves at most 5 pixels to its right, and in the next
    // row 770 of 800 leaves at most 30 below, too little for the menu.
    QTest::newRow("right edge") << QPointF(1275, 300) << true << false;
    QTest::newRow("bottom edge") << QPointF(300, 770) << false << true;
}

void TestStartScreenHold::menuPlacement()
{
    QFETCH(QPointF, touch);
    QFETCH(bool, clampX);
    QFETCH(bool, clampY);
    TouchState state;
    state.pos = touch;
    m_start->holdGesture(&state, GestureFinished);
    Menu *menu = m_start->openMenu();
    QVERIFY(menu);
    const QPoint at = m_start->backgroundWidget()->mapTo(m_start, touch.toPoint());
    // A clamped menu ends flush with the window's edge; on the other axis its corner stays exactly
    // at the touch.
    QCOMPARE(menu->x(), clampX ? m_start->width() - menu->width() : at.x());
    QCOMPARE(menu->y(), clampY ? m_start->height() - menu->height() : at.y());
}

void TestStartScreenHold::configureWritesOnlyWhatChanged()
{
    // Settings that disagree with the live state show whether it was touched.
    VlcInstance vlc(QStringList{});
    VlcInstance *previous = vlcInstance;
    vlcInstance = &vlc;
    // If accepting the unchanged dialog applied the proxy setting again, it would overwrite this
    // text.
    vlc.setHttpProxy(QStringLiteral("marker"));
    const bool synthesis = QCoreApplication::testAttribute(Qt::AA_SynthesizeMouseForUnhandledTouchEvents);
    // The previous value was saved first, because an application attribute outlasts the test.
    QCoreApplication::setAttribute(Qt::AA_SynthesizeMouseForUnhandledTouchEvents, suppressClickSynthesis());
    int languageChanges = 0;
    struct Counter : QObject
    {
        int *count;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            // A filter on the application object sees the events of other objects too, so only
            // those addressed to the application itself are counted. Returning false lets each
            // event continue to its receiver.
            if (watched == qApp && event->type() == QEvent::LanguageChange)
                ++*count;
            return false;
        }
    } counter;
    counter.count = &languageChanges;
    qApp->installEventFilter(&counter);

    // Accepts the dialog without touching a field, so nothing counts as changed.
    StartScreen::runConfigDialog() = [](ConfigDialog &) { return int(QDialog::Accepted); };
    m_start->configure();
    StartScreen::runConfigDialog() = [](ConfigDialog &dialog) { return dialog.exec(); };

    qApp->removeEventFilter(&counter);
    QCOMPARE(languageChanges, 0);
    QCOMPARE(vlc.httpProxy(), QStringLiteral("marker"));
    QCOMPARE(QCoreApplication::testAttribute(Qt::AA_SynthesizeMouseForUnhandledTouchEvents), suppressClickSynthesis());
    QCoreApplication::setAttribute(Qt::AA_SynthesizeMouseForUnhandledTouchEvents, synthesis);
    // vlc is local to this test, and the global must not point to it after the return.
    vlcInstance = previous;
}

void TestStartScreenHold::rejectedSettingsWriteNothing()
{
    const QString before = saveLocation();
    StartScreen::runConfigDialog() = [](ConfigDialog &dialog) {
        // The user edits a value and then cancels.
        for (QLineEdit *edit : dialog.findChildren<QLineEdit *>())
            edit->setText(QStringLiteral("/changed/by/user"));
        return int(QDialog::Rejected);
    };
    // Writes the current settings as a baseline, so that the comparison below shows whether
    // cancelling altered the file.
    saveSettings();
    const QString path = dataPath() + QStringLiteral("app.config");
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray onDisk = file.readAll();
    file.close();
    m_start->configure();
    StartScreen::runConfigDialog() = [](ConfigDialog &dialog) { return dialog.exec(); };
    // Checks the setting in memory as well as the file: the edited text must reach neither.
    QCOMPARE(saveLocation(), before);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), onDisk);
    file.close();
    QFile::remove(path);
}

void TestStartScreenHold::acceptedSettingsAreOnDiskAsTheDialogCloses_data()
{
    // The dialog's field, what the user puts there, and the entry of
    // app.config that holds it.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("entered");
    QTest::addColumn<QString>("entry");
    QTest::newRow("water ripples") << QStringLiteral("waterEffectCheck") << QVariant(true)
                                   << QStringLiteral("startScreenWater");
    QTest::newRow("line thickness") << QStringLiteral("lineWidthSlider") << QVariant(17) << QStringLiteral("lineWidth");
    QTest::newRow("save folder") << QStringLiteral("saveLocationBox") << QVariant(QStringLiteral("/srv/lessons/4b"))
                                 << QStringLiteral("saveLocation");
}

void TestStartScreenHold::acceptedSettingsAreOnDiskAsTheDialogCloses()
{
    QFETCH(QString, field);
    QFETCH(QVariant, entered);
    QFETCH(QString, entry);
    const QString path = dataPath() + QStringLiteral("app.config");
    // With the old file gone, one found after configure can only have been written by it.
    QFile::remove(path);
    // The later tests' start screens have the settings as they were.
    const bool water = startScreenWater();
    const double lineWidth = defaultLineWidth();
    const QString folder = saveLocation();
    // A scope guard, because a failing check returns early and the settings must be put back on
    // that path too.
    const auto restore = qScopeGuard([&] {
        setStartScreenWater(water);
        setDefaultLineWidth(lineWidth);
        setSaveLocation(folder);
        QFile::remove(path);
    });
    QString problem;
    StartScreen::runConfigDialog() = [&](ConfigDialog &dialog) {
        // The field is looked up by object name in each of the three types in turn, and the type
        // that matches decides how the value is entered.
        if (auto *check = dialog.findChild<QCheckBox *>(field))
            check->setChecked(entered.toBool());
        else if (auto *slider = dialog.findChild<QSlider *>(field))
            slider->setValue(entered.toInt());
        else if (auto *edit = dialog.findChild<QLineEdit *>(field))
            edit->setText(entered.toString());
        else
            problem = QStringLiteral("no field ") + field;
        return int(QDialog::Accepted);
    };
    m_start->configure();
    StartScreen::runConfigDialog() = [](ConfigDialog &dialog) { return dialog.exec(); };
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    // Read back as the next start reads it, while the program still runs.
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), "nothing was written as the dialog closed");
    const QJsonObject written = QJsonDocument::fromJson(file.readAll()).object();
    // fromVariant turns the entered value into the matching JSON type, so 17 is compared as a
    // number and true as a boolean, not as text.
    QCOMPARE(written.value(entry), QJsonValue::fromVariant(entered));
}

// Without a key store the dialog cannot show the PIN set; OK must not take
// the empty boxes for a new, empty PIN.
void TestStartScreenHold::acceptedSettingsKeepAPinWhoseTextIsNotKnown()
{
    setLockScreenPassword(QStringLiteral("2468"));
    saveSettings();
    // The order matters: the PIN is saved, wiped from memory, and loaded again only once the key
    // store is unavailable. The program then knows that a PIN is set but not its text.
    restoreDefaultSettings();
    auto backend = std::make_unique<MemoryCredentialBackend>();
    backend->setUnavailable(true);
    CredentialStore::instance().setBackend(std::move(backend));
    loadSettings();
    setLessonsImported(true);

    StartScreen::runConfigDialog() = [](ConfigDialog &) { return int(QDialog::Accepted); };
    m_start->configure();
    StartScreen::runConfigDialog() = [](ConfigDialog &dialog) { return dialog.exec(); };
    QCOMPARE(lockScreenPinState(), LockPinState::Set);
    // The state alone would not be enough, as an emptied or altered PIN might still be reported as
    // set; the old digits have to be accepted too.
    QVERIFY(checkLockScreenPin(QStringLiteral("2468")));

    // Leaves no PIN behind for the tests that follow.
    setLockScreenPassword(QString());
    QFile::remove(dataPath() + QStringLiteral("app.config"));
}

void TestStartScreenHold::newLessonClosesTheStartScreenAfterItsFade()
{
    m_start->newCanvas();
    auto *window = qobject_cast<MainWindow *>(currentWindow);
    QVERIFY(window);
    // The new lesson is current at once, but the start screen stays visible beneath it until the
    // fade has ended.
    QVERIFY(m_start && m_start->isVisible());
    emit window->transitionDone();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!m_start);
}

void TestStartScreenHold::cancelledBrowserOpensNothing()
{
    int asked = 0;
    // Captures a local variable by reference, which holds because cleanup resets the services
    // before another test can call it.
    LessonWindowServices::instance().choosePath = [&](int mode, const QString &, const QString &,
                                                      const QStringList &filters) {
        ++asked;
        // QCOMPARE leaves its function with a plain return when it fails. The outer function has
        // to return a path, so the comparisons sit in an inner one that returns nothing.
        [&] {
            QCOMPARE(mode, 2);
            QCOMPARE(filters, (QStringList{QStringLiteral("*.klp"), QStringLiteral("*.klx"),
                                           QStringLiteral("*.iwb"), QStringLiteral("*.notebook")}));
        }();
        // A default-constructed result stands for a cancelled choice.
        return LessonWindowServices::ChosenPath();
    };
    m_start->loadCanvas();
    // Shows that the chooser was really reached, without which the missing lesson window would
    // prove nothing.
    QCOMPARE(asked, 1);
    for (QWidget *widget : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<MainWindow *>(widget));
}

QTEST_MAIN(TestStartScreenHold)
#include "TestStartScreenHold.moc"
