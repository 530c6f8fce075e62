// The draw-on-desktop mode as a teacher uses it, on a real X server
// (tests/private_x.sh with KL_X_WM) with real X input (xdotool): the instrument
// windows and the dialogs that show meanwhile lie above the drawing surface and
// take taps with the pen, the eraser or the style popup on, and so do the
// style popup over an instrument and any window of the program; the mode on a
// monitor right of another (KL_X_MONITORS); a compositor that starts and stops
// while the pen is on (started by the test under openbox alone); the desktop
// the surface shows without a compositor holds no window of the program, and
// none of them leaves the screen for it.

#include "tests/mainwindow/DesktopOnScreen.h"

#include "app/CurrentWindow.h"
#include "canvas/Canvas.h"
#include "document/Page.h"
#include "files/FileBrowser.h"
#include "instruments/Calculator.h"
#include "instruments/Stopwatch.h"
#include "instruments/StopwatchDisplay.h"
#include "mainwindow/CommandBarButton.h"
#include "mainwindow/CommandBarPopup.h"
#include "mainwindow/DesktopToolbar.h"
#include "mainwindow/LessonWindowServices.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/ScreenshotDialog.h"
#include "ui/Compositing.h"
#include "ui/IconSet.h"
#include "ui/MessageBox.h"

#include <QAbstractButton>
#include <QFrame>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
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

/// The monitor the mode is tried on: the right one of two (KL_X_MONITORS),
/// else the primary one.
QScreen *lessonScreen()
{
    QScreen *corner = QGuiApplication::screenAt(QPoint(0, 0));
    QScreen *second = corner ? QGuiApplication::screenAt(QPoint(corner->geometry().right() + 1, 0)) : nullptr;
    return second ? second : QGuiApplication::primaryScreen();
}

/// Counts the times the windows it watches leave the screen.
class HideCount : public QObject
{
public:
    void watch(QWidget *window)
    {
        if (window)
            window->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Hide)
            ++count;
        return false;
    }
};

/// Counts the mouse presses a window takes.
class PressCount : public QObject
{
public:
    explicit PressCount(QWidget *window) { window->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            ++count;
        return false;
    }
};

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
        hides.reset();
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
    void stylePopupAboveTheInstruments();
    void everyWindowOfTheProgramAboveTheInk();
    void onTheSecondMonitor();
    void compositorComesAndGoes();
    void noWindowOfTheProgramInTheDesktop();

private:
    /// A full-screen lesson window on `screen` with a calculator at its left
    /// (and a stopwatch in its middle), gone to the desktop with the pen on.
    bool enterWithPen(QScreen *screen, bool withStopwatch);

    QPointer<MainWindow> lesson;
    QPointer<DesktopToolbar> toolbar;
    QPointer<Calculator> calculator;
    QPointer<Stopwatch> stopwatch;
    QPointer<Canvas> overlay;
    // The tool bar's and the instruments' leaves from the screen since the pen was taken.
    std::unique_ptr<HideCount> hides;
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
        || !QTest::qWaitForWindowExposed(calculator, HangLimit::kMs))
        return false;
    hides = std::make_unique<HideCount>();
    for (QWidget *window : {static_cast<QWidget *>(toolbar), static_cast<QWidget *>(calculator), static_cast<QWidget *>(stopwatch)})
        hides->watch(window);
    if (!click(button(toolbar, QStringLiteral("draw_pencil")))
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
    QVERIFY2(eventually([&] { return stackedAbove(stopwatch, overlay); }), "the stopwatch lies under the surface");
    QVERIFY(QTest::qWaitForWindowExposed(stopwatch, HangLimit::kMs));
    QVERIFY(click(stopwatch->doneBtn));
    QTRY_VERIFY_WITH_TIMEOUT(!stopwatch->countDownConfig->isVisible(), HangLimit::kMs);
    QVERIFY2(eventually([&] { return stackedAbove(stopwatch, overlay); }), "the stopwatch lies under the surface");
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

void TestDesktopInstrumentsOnScreen::stylePopupAboveTheInstruments()
{
    QScreen *screen = lessonScreen();
    const QString monitor = screen == QGuiApplication::primaryScreen() ? QString() : QStringLiteral("second-monitor-");
    QVERIFY(enterWithPen(screen, false));
    // The style popup open (left of the tool bar), the calculator is moved
    // there, its 7 over the popup's LINE/FILL switch ...
    QVERIFY(click(button(toolbar, QStringLiteral("style"))));
    QTRY_VERIFY_WITH_TIMEOUT(toolbar->stylePopup() && toolbar->stylePopup()->isVisible(), HangLimit::kMs);
    QPointer<CommandBarPopup> popup = toolbar->stylePopup();
    auto *lineOrFill = popup->findChild<QAbstractButton *>(QStringLiteral("lineOrFillBtn"));
    auto *pages = popup->findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
    auto *seven = calculator->findChild<QPushButton *>(QStringLiteral("num7Btn"));
    QVERIFY(lineOrFill && pages && seven);
    QCOMPARE(pages->currentIndex(), 0);
    const QPoint lineOrFillAt = lineOrFill->mapToGlobal(lineOrFill->rect().center());
    const auto sevenAt = [seven] { return seven->mapToGlobal(seven->rect().center()); };
    calculator->move(calculator->pos() + lineOrFillAt - sevenAt());
    QTRY_COMPARE_WITH_TIMEOUT(sevenAt(), lineOrFillAt, HangLimit::kMs);
    QVERIFY2(eventually([&] { return stackedAbove(calculator, overlay); }), "the calculator lies under the surface");

    // ... and the style button pressed again: the popup lies above the
    // calculator, and a tap on the switch turns it to FILL, not a 7 typed
    // into the calculator.
    QVERIFY(click(button(toolbar, QStringLiteral("style"))));
    QTRY_VERIFY_WITH_TIMEOUT(popup && popup->isVisible(), HangLimit::kMs);
    QVERIFY2(eventually([&] { return stackedAbove(popup, calculator) && stackedAbove(toolbar, calculator); }),
             "the style popup or the tool bar lies under the calculator");
    const double shown = calculator->displayValue();
    shoot(monitor + QStringLiteral("style-popup-over-calculator"));
    QVERIFY(clickAt(lineOrFillAt));
    QTRY_COMPARE_WITH_TIMEOUT(pages->currentIndex(), 1, HangLimit::kMs);
    QCOMPARE(calculator->displayValue(), shown);
    QVERIFY(overlay->page()->shapes().isEmpty());
    shoot(monitor + QStringLiteral("style-popup-fill"));
}

void TestDesktopInstrumentsOnScreen::everyWindowOfTheProgramAboveTheInk()
{
    // A window of the program that no window manager stacks, hidden at the
    // bottom of the stacking before the mode, shown again during it: it was
    // not viewable when the surface was last restacked, and no window manager
    // restacks anything when it maps.
    const QRect screenArea = QGuiApplication::primaryScreen()->geometry();
    const QColor blue(0x30, 0x50, 0xc0);
    const std::unique_ptr<QWidget> early =
        desktopWindow(QRect(screenArea.topLeft() + QPoint(screenArea.width() / 2, screenArea.height() * 5 / 8),
                            QSize(screenArea.width() / 5, screenArea.height() / 6)),
                      blue, Qt::X11BypassWindowManagerHint);
    QVERIFY(QTest::qWaitForWindowExposed(early.get(), HangLimit::kMs));
    early->hide();
    early->lower();
    QVERIFY(enterWithPen(QGuiApplication::primaryScreen(), false));
    const QRect area = overlay->geometry();
    early->show();
    QVERIFY2(eventually([&] { return stackedAbove(early.get(), overlay); }),
             "the window shown again lies under the surface");
    QVERIFY2(eventually([&] { return near(shownAt(early->geometry().center()), blue); }),
             "the window shown again does not show");
    early->hide();
    // A plain window of the program that shows meanwhile (no dialog, no
    // window that stays on top) lies above the surface and takes its taps ...
    const std::unique_ptr<QWidget> plain =
        desktopWindow(QRect(area.topLeft() + QPoint(area.width() / 2, area.height() / 8), QSize(area.width() / 4, area.height() / 5)),
                      QColor(0x30, 0xb0, 0x50));
    QVERIFY(QTest::qWaitForWindowExposed(plain.get(), HangLimit::kMs));
    QVERIFY2(eventually([&] { return stackedAbove(plain.get(), overlay); }), "the plain window lies under the surface");
    PressCount presses(plain.get());
    QVERIFY(click(plain.get()));
    QTRY_COMPARE_WITH_TIMEOUT(presses.count, 1, HangLimit::kMs);
    QVERIFY(overlay->page()->shapes().isEmpty());

    // ... and so does a browser of the lesson minimised and shown again,
    // which then no longer stays on top.
    auto *browser = new FileBrowser(QDir::tempPath(), lesson);
    browser->setMode(FileBrowser::SaveImage);
    QVERIFY(QMetaObject::invokeMethod(browser, "minimize"));
    QVERIFY(browser->isWindow());
    browser->showNormal();
    QVERIFY(QTest::qWaitForWindowExposed(browser, HangLimit::kMs));
    QVERIFY(!(browser->windowFlags() & Qt::WindowStaysOnTopHint));
    QVERIFY2(eventually([&] { return stackedAbove(browser, overlay); }), "the browser lies under the surface");
    shoot(QStringLiteral("plain-windows"));
    delete browser;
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
    const QColor red(0xd0, 0x30, 0x30);
    const ForeignWindow first(corner->geometry(), red);
    QVERIFY2(first.id(), "python3 made no window");
    QVERIFY2(eventually([&] { return near(shownAt(corner->geometry().center()), red); }),
             "the window of another program does not show");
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
    const QColor blue(0x30, 0x50, 0xd0);
    ForeignWindow program(programArea, blue);
    QVERIFY2(program.id(), "python3 made no window");
    QVERIFY2(eventually([&] { return near(shownAt(programArea.center()), blue); }),
             "the window of another program does not show");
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
    program.paint(green);
    QTRY_VERIFY2_WITH_TIMEOUT(shows(), qPrintable(coloursAt(QList<QPoint>{ink, programPoint} + points)), HangLimit::kMs);
    shoot(QStringLiteral("compositor-started"));

    // A compositor that stops: no black screen, the desktop and the ink.
    compositor.terminate();
    QVERIFY(compositor.waitForFinished(HangLimit::kMs));
    QTRY_VERIFY_WITH_TIMEOUT(!compositingActive(), HangLimit::kMs);
    QTRY_VERIFY2_WITH_TIMEOUT(shows(), qPrintable(coloursAt(QList<QPoint>{ink, programPoint} + points)), HangLimit::kMs);
    shoot(QStringLiteral("compositor-stopped"));

    // The ink stays the surface's, and the calculator stays above it.
    QVERIFY2(eventually([&] { return stackedAbove(calculator, overlay); }), "the calculator lies under the surface");
    QVERIFY(tapKeys(calculator, {"num7Btn", "multBtn", "num6Btn", "equalsBtn"}));
    QTRY_COMPARE_WITH_TIMEOUT(calculator->displayValue(), 42.0, HangLimit::kMs);
    QCOMPARE(overlay->page()->shapes().size(), 1);
}

void TestDesktopInstrumentsOnScreen::noWindowOfTheProgramInTheDesktop()
{
    if (compositingActive())
        QSKIP("the runner's compositor cannot be stopped here: runs under openbox alone");
    QScreen *screen = QGuiApplication::primaryScreen();
    const QRect area = screen->geometry();
    // A window of the program is up when the pen is taken (a plain one that
    // is no free instrument window: a browser, a message that stays) ...
    const QRect windowArea(area.width() * 5 / 8, area.height() / 3, area.width() / 5, area.height() / 4);
    const QColor red(0xd0, 0x30, 0x30);
    const std::unique_ptr<QWidget> window = desktopWindow(windowArea, red);
    QVERIFY(QTest::qWaitForWindowExposed(window.get(), HangLimit::kMs));
    QVERIFY2(eventually([&] { return near(shownAt(windowArea.center()), red); }), "the window does not show");
    QVERIFY(enterWithPen(screen, false));
    // ... nothing of the program left the screen for the desktop's picture
    // (it would flash) ...
    QCOMPARE(hides->count, 0);
    QVERIFY2(eventually([&] { return stackedAbove(window.get(), overlay); }), "the window lies under the surface");

    // ... and once it goes, the desktop shows where it was, not its picture,
    // with the surface over it again: ink drawn there shows.
    window->hide();
    const QList<QPoint> where{windowArea.center(), windowArea.topLeft() + QPoint(4, 4),
                              windowArea.bottomRight() - QPoint(4, 4)};
    QVERIFY2(eventually([&] { return showAll(where); }), qPrintable(coloursAt(where)));
    // (the surface leaves the place out of its shape until the desktop there
    // has been taken again)
    QTRY_VERIFY_WITH_TIMEOUT(overlay->mask().isEmpty(), HangLimit::kMs);
    QVERIFY2(showAll(where), qPrintable(coloursAt(where)));
    shoot(QStringLiteral("window-gone"));
    const QPoint from = windowArea.topLeft() + QPoint(windowArea.width() / 8, windowArea.height() / 2);
    QVERIFY(stroke(from, windowArea.width() * 3 / 4));
    QTRY_COMPARE_WITH_TIMEOUT(overlay->page()->shapes().size(), 1, HangLimit::kMs);
    QVERIFY2(eventually([&] { return dark(shownAt(from)); }), qPrintable(shownAt(from).name()));

    // A compositor starts; the capture question comes up, and the compositor
    // stops while it is up: the surface follows without any of the program's
    // windows leaving the screen, the question's clear top margin shows the
    // desktop (not black), and where the question was the desktop shows once
    // it has gone.
    QProcess compositor;
    compositor.start(QStringLiteral("xcompmgr"), {QStringLiteral("-c")});
    QVERIFY2(compositor.waitForStarted(HangLimit::kMs), "xcompmgr is missing");
    QTRY_VERIFY_WITH_TIMEOUT(compositingActive(), HangLimit::kMs);
    QTRY_VERIFY_WITH_TIMEOUT(overlay && overlay->isVisible() && overlay->testAttribute(Qt::WA_TranslucentBackground),
                             HangLimit::kMs);
    auto *question = new ScreenshotDialog;
    question->move(area.center() - QPoint(question->width() / 2, question->height() / 2));
    question->show();
    QVERIFY(QTest::qWaitForWindowExposed(question, HangLimit::kMs));
    QVERIFY2(eventually([&] { return stackedAbove(question, overlay); }), "the question lies under the surface");
    const QRect asked = question->frameGeometry();
    hides->count = 0;
    compositor.terminate();
    QVERIFY(compositor.waitForFinished(HangLimit::kMs));
    QTRY_VERIFY_WITH_TIMEOUT(!compositingActive(), HangLimit::kMs);
    QTRY_VERIFY_WITH_TIMEOUT(overlay && overlay->isVisible() && !overlay->testAttribute(Qt::WA_TranslucentBackground),
                             HangLimit::kMs);
    // (a place of its top margin outside the shape it takes without a compositor)
    QTRY_VERIFY_WITH_TIMEOUT(!question->mask().isEmpty(), HangLimit::kMs);
    QPoint margin;
    for (int x = 2; x < question->width() / 2 && margin.isNull(); x += 4) {
        if (!question->mask().contains(QPoint(x, 2)) && !question->closeButtonRect().contains(QPoint(x, 2)))
            margin = question->mapToGlobal(QPoint(x, 2));
    }
    QVERIFY2(!margin.isNull(), "the question has no clear top margin");
    QVERIFY2(eventually([&] { return near(shownAt(margin), kDesktop); }), qPrintable(shownAt(margin).name()));
    QCOMPARE(hides->count, 0);
    shoot(QStringLiteral("question-compositor-stopped"));
    delete question;
    const QList<QPoint> asking{asked.center(), asked.topLeft() + QPoint(asked.width() / 4, asked.height() / 3),
                               asked.bottomRight() - QPoint(asked.width() / 4, asked.height() / 3)};
    QVERIFY2(eventually([&] { return showAll(asking); }), qPrintable(coloursAt(asking)));
    QTRY_VERIFY_WITH_TIMEOUT(overlay->mask().isEmpty(), HangLimit::kMs);
    QVERIFY2(showAll(asking), qPrintable(coloursAt(asking)));
    shoot(QStringLiteral("question-gone"));
    // The ink stays, and the surface takes the pen where the question was.
    QVERIFY2(dark(shownAt(from)), qPrintable(shownAt(from).name()));
    QVERIFY(stroke(asked.center() - QPoint(asked.width() / 4, 0), asked.width() / 2));
    QTRY_COMPARE_WITH_TIMEOUT(overlay->page()->shapes().size(), 2, HangLimit::kMs);
}

QTEST_MAIN(TestDesktopInstrumentsOnScreen)
#include "TestDesktopInstrumentsOnScreen.moc"
