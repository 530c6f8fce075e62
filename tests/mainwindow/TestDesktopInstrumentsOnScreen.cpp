// The draw-on-desktop mode as a teacher uses it, on a real X server
// (tests/private_x.sh with KL_X_WM) with real X input (xdotool): the instrument
// windows and the dialogs that show meanwhile lie above the drawing surface and
// take taps with the pen, the eraser or the style popup on; the mode on a
// monitor right of another (KL_X_MONITORS); a compositor that starts and stops
// while the pen is on (started by the test under openbox alone).

#include "tests/mainwindow/DesktopOnScreen.h"

#include "app/CurrentWindow.h"
#include "canvas/Canvas.h"
#include "document/Page.h"
#include "instruments/Calculator.h"
#include "instruments/Stopwatch.h"
#include "instruments/StopwatchDisplay.h"
#include "mainwindow/CommandBarButton.h"
#include "mainwindow/DesktopToolbar.h"
#include "mainwindow/LessonWindowServices.h"
#include "mainwindow/MainWindow.h"
#include "ui/Compositing.h"
#include "ui/IconSet.h"
#include "ui/MessageBox.h"

#include <QFrame>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

using namespace DesktopOnScreen;

namespace {

CommandBarButton *button(DesktopToolbar *toolbar, const QString &name)
{
    for (CommandBarButton *b : toolbar->buttons()) {
        if (b->name() == name)
            return b;
    }
    return nullptr;
}

/// Taps the calculator's keys (object names) with the X server's pointer.
bool tapKeys(Calculator *calculator, const QStringList &keys)
{
    for (const QString &key : keys) {
        auto *pressed = calculator->findChild<QPushButton *>(key);
        if (!pressed || !click(pressed))
            return false;
    }
    return true;
}

/// Places inside `area` away from its middle, its edges and the windows put
/// on it by the checks (left third: the calculator; middle: the countdown).
QList<QPoint> desktopPoints(const QRect &area)
{
    return {area.topLeft() + QPoint(area.width() * 5 / 8, area.height() / 10),
            area.topLeft() + QPoint(area.width() * 3 / 8, area.height() * 9 / 10),
            area.topLeft() + QPoint(area.width() * 7 / 8, area.height() * 9 / 10)};
}

} // namespace

class TestDesktopInstrumentsOnScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb") || qEnvironmentVariableIsEmpty("KL_X_WM"))
            QFAIL("runs under tests/private_x.sh with KL_X_WM=openbox or KL_X_WM=openbox+xcompmgr");
        QVERIFY(setDesktopColour(kDesktop));
        initIcons();
        LessonWindowServices::instance().useSplash = [] { return false; };
        const bool composed = qEnvironmentVariable("KL_X_WM").contains(QLatin1String("xcompmgr"));
        // xcompmgr claims the compositing selection once it runs.
        QTRY_COMPARE_WITH_TIMEOUT(compositingActive(), composed, HangLimit::kMs);
    }
    void cleanup()
    {
        if (lesson && lesson->desktopToolbar())
            lesson->endDrawDesktop(lesson->desktopToolbar());
        delete lesson.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        currentWindow = nullptr;
    }
    void cleanupTestCase()
    {
        LessonWindowServices::instance().reset();
    }

    void instrumentsAndDialogsAboveTheInk();
    void onTheSecondMonitor();
    void compositorComesAndGoes();

private:
    /// A full-screen lesson window on `screen` with a calculator at its left
    /// (and a stopwatch in its middle), gone to the desktop with the pen on.
    bool enterWithPen(QScreen *screen, bool withStopwatch);

    QPointer<MainWindow> lesson;
    QPointer<DesktopToolbar> toolbar;
    QPointer<Calculator> calculator;
    QPointer<Stopwatch> stopwatch;
    QPointer<Canvas> overlay;
};

bool TestDesktopInstrumentsOnScreen::enterWithPen(QScreen *screen, bool withStopwatch)
{
    lesson = new MainWindow;
    lesson->winId();
    lesson->windowHandle()->setScreen(screen);
    // (the screen a lesson window opens on)
    currentWindow = lesson;
    lesson->showWindow(false);
    if (!QTest::qWaitForWindowExposed(lesson, HangLimit::kMs)
        || !QTest::qWaitFor([&] { return lesson->geometry() == screen->geometry(); }, HangLimit::kMs))
        return false;
    lesson->showCalculator();
    calculator = lesson->openCalculator();
    // (placed once it has slid in)
    if (!calculator || !QTest::qWaitFor([&] { return !calculator->isSliding(); }, HangLimit::kMs))
        return false;
    calculator->move(lesson->width() / 12, lesson->height() / 8);
    if (withStopwatch) {
        lesson->showDigitalStopwatch();
        stopwatch = qobject_cast<Stopwatch *>(lesson->openInstrument(QStringLiteral("stopwatch")));
        if (!stopwatch || !QTest::qWaitFor([&] { return !stopwatch->isSliding(); }, HangLimit::kMs))
            return false;
        stopwatch->move(lesson->width() * 5 / 12, lesson->height() / 2);
    }
    lesson->drawOnDesktop();
    toolbar = lesson->desktopToolbar();
    if (!toolbar || !QTest::qWaitForWindowExposed(toolbar, HangLimit::kMs)
        || !QTest::qWaitForWindowExposed(calculator, HangLimit::kMs) || !click(button(toolbar, QStringLiteral("draw_pencil")))
        || !QTest::qWaitFor([&] { return toolbar && toolbar->overlay() && toolbar->overlay()->isVisible(); },
                            HangLimit::kMs))
        return false;
    overlay = toolbar->overlay();
    // (the surface shows once its frame, drawn along its edges, is on screen)
    const QPoint edge = overlay->mapToGlobal(QPoint(overlay->width() / 2, overlay->height() - 2));
    if (!QTest::qWaitFor([&] { return !near(shownAt(edge), kDesktop); }, HangLimit::kMs))
        return false;
    // The teacher sees the instruments above the surface before tapping them.
    return QTest::qWaitFor([&] { return overlay && calculator && stackedAbove(calculator, overlay); }, HangLimit::kMs)
        && (!stopwatch || QTest::qWaitFor([&] { return stopwatch && stackedAbove(stopwatch, overlay); }, HangLimit::kMs));
}

void TestDesktopInstrumentsOnScreen::instrumentsAndDialogsAboveTheInk()
{
    QVERIFY(enterWithPen(QGuiApplication::primaryScreen(), true));
    QVERIFY(stackedAbove(toolbar, calculator));

    // With the pen on, the calculator's keys calculate (no ink dots on them) ...
    QVERIFY(tapKeys(calculator, {"num7Btn", "multBtn", "num6Btn", "equalsBtn"}));
    QTRY_COMPARE_WITH_TIMEOUT(calculator->displayValue(), 42.0, HangLimit::kMs);
    QVERIFY(overlay->page()->shapes().isEmpty());
    shoot(QStringLiteral("instruments-pen"));

    // ... with the eraser on, a countdown is set and started with taps and
    // runs on the screen ...
    QVERIFY(click(button(toolbar, QStringLiteral("draw_eraser"))));
    QTRY_VERIFY_WITH_TIMEOUT(overlay->toolMode() == ToolMode::Erase, HangLimit::kMs);
    QVERIFY(click(stopwatch->digitalCountDownBtn));
    QTRY_VERIFY_WITH_TIMEOUT(stopwatch->countDownConfig->isVisible(), HangLimit::kMs);
    QTRY_VERIFY_WITH_TIMEOUT(stackedAbove(stopwatch, overlay), HangLimit::kMs);
    QVERIFY(QTest::qWaitForWindowExposed(stopwatch, HangLimit::kMs));
    QVERIFY(click(stopwatch->doneBtn));
    QTRY_VERIFY_WITH_TIMEOUT(!stopwatch->countDownConfig->isVisible(), HangLimit::kMs);
    QTRY_VERIFY_WITH_TIMEOUT(stackedAbove(stopwatch, overlay), HangLimit::kMs);
    QVERIFY(click(stopwatch->startBtn));
    QTRY_VERIFY_WITH_TIMEOUT(stopwatch->isRunning(), HangLimit::kMs);
    const QRect digits(stopwatch->timeLbl->mapToGlobal(QPoint(0, 0)), stopwatch->timeLbl->size());
    const QImage first = shownIn(digits);
    QTRY_VERIFY_WITH_TIMEOUT(shownIn(digits) != first, HangLimit::kMs);
    QVERIFY(overlay->page()->shapes().isEmpty());
    shoot(QStringLiteral("instruments-countdown"));

    // ... and with the style popup open, a message that comes meanwhile shows
    // above the surface, under the tool bar, and takes its tap.
    QVERIFY(click(button(toolbar, QStringLiteral("style"))));
    QTRY_VERIFY_WITH_TIMEOUT(toolbar->stylePopup() && toolbar->stylePopup()->isVisible(), HangLimit::kMs);
    MessageBox box(lesson);
    box.setWindowTitle(QStringLiteral("Received"));
    box.setText(QStringLiteral("A file came from a phone."));
    centerOnParent(&box, nullptr);
    QString failure;
    bool clicked = false;
    QTimer answer;
    answer.setInterval(100);
    connect(&answer, &QTimer::timeout, this, [&] {
        auto *ok = box.findChild<QPushButton *>(QStringLiteral("okBtn"));
        if (clicked || !ok || !box.windowHandle() || !box.windowHandle()->isExposed() || !stackedAbove(&box, overlay))
            return;
        clicked = true;
        if (!stackedAbove(toolbar, &box))
            failure = QStringLiteral("the message lies above the tool bar");
        shoot(QStringLiteral("instruments-message"));
        // (at the place in the window that the window manager has put where
        // it likes, which Qt may learn later; the window on top there takes it)
        const QPoint local = ok->mapTo(&box, ok->rect().center());
        if (!xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(box.winId()),
                      QString::number(local.x()), QString::number(local.y()), QStringLiteral("click"), QStringLiteral("1")}))
            failure = QStringLiteral("xdotool failed");
        QTimer::singleShot(HangLimit::kMs, &box, [&] {
            failure = QStringLiteral("the tap did not reach the message");
            box.reject();
        });
    });
    answer.start();
    const int result = box.exec();
    answer.stop();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(result, int(QDialog::Accepted));
    QVERIFY(overlay->page()->shapes().isEmpty());
}

void TestDesktopInstrumentsOnScreen::onTheSecondMonitor()
{
    // The monitor right of the one at the desktop's corner (where a lesson
    // window opens when it is the primary one).
    QScreen *corner = QGuiApplication::screenAt(QPoint(0, 0));
    QScreen *second = QGuiApplication::screenAt(QPoint(corner ? corner->geometry().right() + 1 : 0, 0));
    if (!corner || !second)
        QFAIL("runs with two monitors side by side (tests/private_x.sh with KL_X_MONITORS)");
    // A window of another colour fills the other monitor: a surface showing
    // the wrong part of the desktop would show it.
    const std::unique_ptr<QWidget> first = desktopWindow(corner->geometry(), QColor(0xd0, 0x30, 0x30));
    QVERIFY(QTest::qWaitForWindowExposed(first.get(), HangLimit::kMs));
    QVERIFY(enterWithPen(second, false));

    // The surface covers the lesson window's area on the second monitor and
    // shows the desktop there ...
    QCOMPARE(overlay->geometry(), second->geometry());
    const QList<QPoint> points = desktopPoints(second->geometry());
    QTRY_VERIFY2_WITH_TIMEOUT(showAll(points), qPrintable(coloursAt(points)), HangLimit::kMs);
    shoot(QStringLiteral("second-monitor-pen"));

    // ... ink drawn there shows where it was drawn, and the calculator there
    // takes its taps.
    const QPoint from = second->geometry().topLeft() + QPoint(second->geometry().width() / 2, second->geometry().height() * 2 / 3);
    QVERIFY(stroke(from, second->geometry().width() / 4));
    QTRY_COMPARE_WITH_TIMEOUT(overlay->page()->shapes().size(), 1, HangLimit::kMs);
    const QPoint ink = from + QPoint(second->geometry().width() / 8, 0);
    QTRY_VERIFY2_WITH_TIMEOUT(dark(shownAt(ink)), qPrintable(shownAt(ink).name()), HangLimit::kMs);
    QVERIFY2(showAll(points), qPrintable(coloursAt(points)));
    QVERIFY(tapKeys(calculator, {"num7Btn", "multBtn", "num6Btn", "equalsBtn"}));
    QTRY_COMPARE_WITH_TIMEOUT(calculator->displayValue(), 42.0, HangLimit::kMs);
    QCOMPARE(overlay->page()->shapes().size(), 1);
    shoot(QStringLiteral("second-monitor-ink"));
}

void TestDesktopInstrumentsOnScreen::compositorComesAndGoes()
{
    if (compositingActive())
        QSKIP("the runner's compositor cannot be stopped here: runs under openbox alone");
    QScreen *screen = QGuiApplication::primaryScreen();
    const QRect area = screen->geometry();
    // Another program's window on the desktop, below the surface.
    const QRect programArea(area.width() * 5 / 8, area.height() / 3, area.width() / 5, area.height() / 4);
    const std::unique_ptr<QWidget> program = desktopWindow(programArea, QColor(0x30, 0x50, 0xd0));
    QVERIFY(QTest::qWaitForWindowExposed(program.get(), HangLimit::kMs));
    QVERIFY(enterWithPen(screen, false));
    const QPoint from(area.width() / 3, area.height() * 2 / 3);
    QVERIFY(stroke(from, area.width() / 4));
    QTRY_COMPARE_WITH_TIMEOUT(overlay->page()->shapes().size(), 1, HangLimit::kMs);
    const QPoint ink = from + QPoint(area.width() / 8, 0);
    const QList<QPoint> points = desktopPoints(area);
    const QPoint programPoint = programArea.center();
    QTRY_VERIFY2_WITH_TIMEOUT(dark(shownAt(ink)) && showAll(points), qPrintable(coloursAt(QList<QPoint>{ink} + points)),
                              HangLimit::kMs);

    // A compositor that starts, with the soft shadows that once laid a dark
    // layer over the desktop: the surface shows the desktop as it is now (the
    // program below it changes colour), with the ink.
    QProcess compositor;
    compositor.start(QStringLiteral("xcompmgr"), {QStringLiteral("-c")});
    QVERIFY2(compositor.waitForStarted(HangLimit::kMs), "xcompmgr is missing");
    QTRY_VERIFY_WITH_TIMEOUT(compositingActive(), HangLimit::kMs);
    const QColor green(0x30, 0xb0, 0x50);
    // The ink, the desktop without a dark layer or black, the program as it is.
    const auto shows = [&] { return dark(shownAt(ink)) && showAll(points) && near(shownAt(programPoint), green); };
    paint(program.get(), green);
    QTRY_VERIFY2_WITH_TIMEOUT(shows(), qPrintable(coloursAt(QList<QPoint>{ink, programPoint} + points)), HangLimit::kMs);
    shoot(QStringLiteral("compositor-started"));

    // A compositor that stops: no black screen, the desktop and the ink.
    compositor.terminate();
    QVERIFY(compositor.waitForFinished(HangLimit::kMs));
    QTRY_VERIFY_WITH_TIMEOUT(!compositingActive(), HangLimit::kMs);
    QTRY_VERIFY2_WITH_TIMEOUT(shows(), qPrintable(coloursAt(QList<QPoint>{ink, programPoint} + points)), HangLimit::kMs);
    shoot(QStringLiteral("compositor-stopped"));

    // The ink stays the surface's, and the calculator stays above it.
    QTRY_VERIFY_WITH_TIMEOUT(stackedAbove(calculator, overlay), HangLimit::kMs);
    QVERIFY(tapKeys(calculator, {"num7Btn", "multBtn", "num6Btn", "equalsBtn"}));
    QTRY_COMPARE_WITH_TIMEOUT(calculator->displayValue(), 42.0, HangLimit::kMs);
    QCOMPARE(overlay->page()->shapes().size(), 1);
}

QTEST_MAIN(TestDesktopInstrumentsOnScreen)
#include "TestDesktopInstrumentsOnScreen.moc"
