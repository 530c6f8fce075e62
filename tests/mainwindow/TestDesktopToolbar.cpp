// The draw-on-desktop mode: the floating tool bar with its overlay, style
// popup and screenshot, and the lesson window's instrument windows that stay
// on screen meanwhile. The screen grab and the screenshot question are
// answered by the test.

#include "canvas/Canvas.h"
#include "document/Page.h"
#include "document/Shape.h"
#include "instruments/Calculator.h"
#include "instruments/ResourceSound.h"
#include "mainwindow/CommandBarButton.h"
#include "mainwindow/CommandBarPopup.h"
#include "mainwindow/DesktopToolbar.h"
#include "mainwindow/MainWindow.h"
#include "shapes/ink/Scribble.h"
#include "ui/Compositing.h"
#include "ui/Dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QtTest>
#include <qpa/qplatformscreen.h>
#include <qpa/qwindowsysteminterface.h>

#include <memory>

namespace {

// Kept off the screen origin and larger than the bar, so that a mix-up of global and overlay
// coordinates shows up in the placement checks. QRect counts its last pixel as inside: right() is
// 100 + 1200 - 1 = 1299 and bottom() is 50 + 800 - 1 = 849, and the expected positions below build
// on those values.
const QRect kLessonArea(100, 50, 1200, 800);

/// A widget standing for the lesson window whose area the overlay takes.
struct Fixture {
    Fixture()
    {
        lesson.setGeometry(kLessonArea);
    }
    // The capture hooks are static, so they would outlast the test that set them. Tests declare
    // the fixture before the tool bar, so the bar is destroyed first, then the hooks are emptied
    // and the lesson widget goes last. This also happens when a failed check leaves the test
    // early.
    ~Fixture() { DesktopToolbar::setCaptureHooks({}, {}); }
    QWidget lesson;
};

/// A monitor of the test's own, plugged in and out through the window
/// system's own notices: Qt makes a screen of it like of any other, and
/// takes all of them for parts of one desktop.
class TestMonitor : public QPlatformScreen
{
public:
    // The constructor is private, so a monitor can only be made here, where it is handed to the
    // window system at once. A primary monitor is put before the others.
    static TestMonitor *plugIn(const QRect &geometry, bool primary = false)
    {
        auto *monitor = new TestMonitor(geometry);
        QWindowSystemInterface::handleScreenAdded(monitor, primary);
        return monitor;
    }
    /// Qt deletes it.
    void unplug() { QWindowSystemInterface::handleScreenRemoved(this); }
    // The new geometry is stored before the notice goes out, so that Qt reads the same value from
    // geometry() as the notice carries. The flush delivers the notice before this returns, as it
    // may otherwise wait in the queue.
    void setGeometry(const QRect &geometry)
    {
        m_geometry = geometry;
        QWindowSystemInterface::handleScreenGeometryChange(screen(), geometry, geometry);
        QWindowSystemInterface::flushWindowSystemEvents();
    }
    // Qt deletes the platform screen when it is removed, and this takes it off the shared list, so
    // the list names only living monitors. After unplug() the pointer must not be used again.
    ~TestMonitor() override { monitors().removeAll(this); }

    QRect geometry() const override { return m_geometry; }
    int depth() const override { return 32; }
    QImage::Format format() const override { return QImage::Format_ARGB32_Premultiplied; }
    // Returning the full list makes the monitors one virtual desktop, in which global coordinates
    // run on from one to the next and a window can be moved between them.
    QList<QPlatformScreen *> virtualSiblings() const override { return monitors(); }

    // The list is shared by all monitors and created on first use. The constructor and destructor
    // maintain it, and both virtualSiblings() and the picture code read it.
    static QList<QPlatformScreen *> &monitors()
    {
        static QList<QPlatformScreen *> all;
        return all;
    }

private:
    explicit TestMonitor(const QRect &geometry)
        : m_geometry(geometry)
    {
        // The monitor joins the list before plugIn() announces it, so it is already among its own
        // siblings when Qt first asks for them.
        monitors().append(this);
    }

    QRect m_geometry;
};

/// What the test's monitors show (grey) with the windows on them, bottom
/// first, as they lie on the desktop; kept as KL_SHOTS/<name>.png.
void shootMonitors(const QString &name, const QList<QWidget *> &windows)
{
    // Pictures are made only on request: without the variable the function returns here and the
    // tests write no files.
    const QString folder = qEnvironmentVariable("KL_SHOTS");
    if (folder.isEmpty())
        return;
    // The union of the monitors. With 1280x800 at the origin and 1024x768 beside it the picture is
    // 2304x800, and the 32 rows below the lower monitor stay black.
    QRect desktop;
    for (QPlatformScreen *monitor : TestMonitor::monitors())
        desktop |= monitor->geometry();
    QImage picture(desktop.size(), QImage::Format_RGB32);
    picture.fill(Qt::black);
    QPainter painter(&picture);
    // Moves the desktop's top left corner to the picture's origin. When only the monitor at x =
    // 1280 is left, everything is drawn 1280 pixels further left, or it would fall outside the
    // picture.
    painter.translate(-desktop.topLeft());
    for (QPlatformScreen *monitor : TestMonitor::monitors())
        painter.fillRect(monitor->geometry(), QColor(0x80, 0x80, 0x80));
    for (QWidget *window : windows) {
        // Hidden windows are left out, so the picture shows what the user would see. The null
        // check does not cover a deleted window: the caller has to pass windows that still exist.
        if (window && window->isVisible())
            painter.drawPixmap(window->geometry().topLeft(), window->grab());
    }
    // The painter has to let go of the image before it is saved.
    painter.end();
    QDir().mkpath(folder);
    QString file = name.toLower();
    // Row names hold spaces, colons and apostrophes. Each run of such characters becomes one dash,
    // so "unplugged: on the main one-before" turns into "unplugged-on-the-main-one-before". Lower
    // case comes first, since the pattern would also replace capitals.
    file.replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("-"));
    picture.save(folder + QStringLiteral("/desktop-screens-") + file + QStringLiteral(".png"));
}

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot with a partner ending
// in _data runs once for each row that the partner adds, and both have to be declared here to be
// found.
class TestDesktopToolbar : public QObject
{
    Q_OBJECT

private slots:
    void overlayAppearsOnFirstUse_data();
    void overlayAppearsOnFirstUse();
    void clearThenPenGivesFreshOverlay();
    void stylePopupPlacement_data();
    void stylePopupPlacement();
    void stylePopupKeepsItsShapeWithoutACompositor();
    void captureHidesTheToolsButKeepsTheInk();
    void captureChoices_data();
    void captureChoices();
    void captureSoundsTheShutterOncePerGrab();
    void fingerDragsTheBarMouseDoesNot();
    void sendToKelpaGoesToTheNextInsertPosition();
    void onlyListedInstrumentWindowsLeaveAndComeBack();
    void secondDrawOnDesktopReplacesTheBar();
    void minimizeEntersTheDesktopMode();
    void followsTheScreens_data();
    void followsTheScreens();
};

void TestDesktopToolbar::overlayAppearsOnFirstUse_data()
{
    QTest::addColumn<QString>("button");
    // The mode the button sets, when it sets one.
    QTest::addColumn<bool>("setsMode");
    QTest::addColumn<ToolMode>("toolMode");
    QTest::newRow("pen") << "draw_pencil" << true << ToolMode::Draw;
    QTest::newRow("eraser") << "draw_eraser" << true << ToolMode::Erase;
    // The style button opens the overlay without choosing pen or eraser. The mode in this row only
    // fills the column: the test skips the mode comparison and expects both buttons to be
    // inactive.
    QTest::newRow("style") << "style" << false << ToolMode::Select;
}

void TestDesktopToolbar::overlayAppearsOnFirstUse()
{
    QFETCH(QString, button);
    QFETCH(bool, setsMode);
    QFETCH(ToolMode, toolMode);
    Fixture f;
    DesktopToolbar toolbar(&f.lesson);
    QVERIFY(toolbar.windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!toolbar.overlay());
    // The comparison covers the order as well as the names, so adding, renaming or moving a button
    // means changing this list.
    const QStringList names{"draw_pencil", "style", "draw_eraser", "crop_cancel", "camera_still", "screen"};
    QStringList made;
    for (CommandBarButton *b : toolbar.buttons())
        made << b->name();
    QCOMPARE(made, names);

    // The slots are called by name, as the row gives only a button name. A name that no longer
    // matches a slot does nothing here and is noticed by the overlay check that follows.
    QMetaObject::invokeMethod(&toolbar, button == "draw_pencil" ? "annotate" : button == "style" ? "style" : "eraser");
    Canvas *overlay = toolbar.overlay();
    QVERIFY(overlay);
    QVERIFY(overlay->isDesktopMode());
    QVERIFY(overlay->isFrameVisible());
    QVERIFY(overlay->testAttribute(Qt::WA_TranslucentBackground));
    QVERIFY(overlay->isVisible());
    QCOMPARE(overlay->geometry(), kLessonArea);
    QVERIFY(overlay->page());
    QVERIFY(!overlay->document());
    if (setsMode)
        QCOMPARE(overlay->toolMode(), toolMode);
    // Exactly one of the two buttons may be active after pen or eraser, and neither after style,
    // because setsMode is false there.
    QCOMPARE(toolbar.penButton()->isActive(), setsMode && toolMode == ToolMode::Draw);
    QCOMPARE(toolbar.eraserButton()->isActive(), setsMode && toolMode == ToolMode::Erase);
    // A second press keeps the same overlay.
    toolbar.annotate();
    QCOMPARE(toolbar.overlay(), overlay);
}

void TestDesktopToolbar::clearThenPenGivesFreshOverlay()
{
    Fixture f;
    DesktopToolbar toolbar(&f.lesson);
    toolbar.annotate();
    toolbar.style();
    // Guarded pointers turn null when their object is deleted. The checks right after clear() run
    // without an event loop in between, so they require overlay and popup to be gone at once, not
    // just scheduled for deletion.
    QPointer<Canvas> first = toolbar.overlay();
    QPointer<CommandBarPopup> popup = toolbar.stylePopup();
    QVERIFY(popup);
    // A shape is put on the page so that the empty page at the end proves that a new one was made
    // and the old one not reused.
    first->page()->addShape(std::make_shared<Scribble>(first.data()));
    QCOMPARE(first->page()->shapes().size(), 1);

    toolbar.clear();
    QVERIFY(!first);
    QVERIFY(!popup);
    QVERIFY(!toolbar.overlay());
    QVERIFY(!toolbar.penButton()->isActive());
    QVERIFY(!toolbar.eraserButton()->isActive());

    toolbar.annotate();
    QVERIFY(toolbar.overlay());
    QVERIFY(toolbar.overlay()->page()->shapes().isEmpty());
}

void TestDesktopToolbar::stylePopupPlacement_data()
{
    QTest::addColumn<QRect>("toolbarGeometry");
    QTest::addColumn<QString>("side");
    // In overlay coordinates the overlay spans (0, 0) to (1200, 800).
    QTest::newRow("right edge: left of the bar") << QRect(kLessonArea.right() - 48, 300, 48, 280) << "left";
    // The bar starts at x = 10 in the overlay, so no popup fits to its left. With a bar 48 wide
    // the popup has to begin at 10 + 48 + 16 = 74.
    QTest::newRow("no room on the left: right of the bar") << QRect(kLessonArea.left() + 10, 300, 48, 280) << "right";
    // The bar's top is at 849 - 60 = 789, which is 739 in the overlay. Only 61 of the overlay's
    // 800 rows are left there, so a popup that kept to the bar's height would run out at the
    // bottom.
    QTest::newRow("low bar: clamped into the overlay") << QRect(kLessonArea.right() - 48, kLessonArea.bottom() - 60, 48, 280)
                                                      << "left";
}

void TestDesktopToolbar::stylePopupPlacement()
{
    QFETCH(QRect, toolbarGeometry);
    QFETCH(QString, side);
    Fixture f;
    DesktopToolbar toolbar(&f.lesson);
    toolbar.setGeometry(toolbarGeometry);
    toolbar.show();
    toolbar.style();
    CommandBarPopup *popup = toolbar.stylePopup();
    QVERIFY(popup);
    QVERIFY(popup->isVisible());
    // A window of its own that stays on top, as the tool bar: a child of the
    // overlay lay under every instrument above the overlay.
    QVERIFY(popup->isWindow());
    QVERIFY(popup->windowFlags() & Qt::WindowStaysOnTopHint);
    const QSize hint = popup->sizeHint();
    // The popup is a window with a global position, so the overlay's position is taken off to
    // compare both in overlay coordinates.
    const QRect placed(popup->pos() - toolbar.overlay()->pos(), hint);
    const QPoint barInOverlay = toolbar.overlay()->mapFromGlobal(toolbar.mapToGlobal(QPoint(0, 0)));
    // The gap between popup and bar is 16 pixels on either side. The extra 1 is there because
    // right() is the last pixel inside: a bar at x = 1151 in the overlay needs a popup whose
    // right() is 1134.
    if (side == "left")
        QCOMPARE(placed.right() + 1 + 16, barInOverlay.x());
    else
        QCOMPARE(placed.left(), barInOverlay.x() + toolbar.width() + 16);
    // A popup taller than the overlay cannot be contained in it, so the check lets that case pass.
    // The message gives the rectangle that was found.
    QVERIFY2(toolbar.overlay()->rect().contains(placed) || hint.height() > toolbar.overlay()->height(),
             qPrintable(QStringLiteral("%1,%2 %3x%4").arg(placed.x()).arg(placed.y()).arg(placed.width()).arg(placed.height())));
}

// Without a compositor the style popup's window takes the shape of its panel
// and close button, also once it has been moved and shown again.
void TestDesktopToolbar::stylePopupKeepsItsShapeWithoutACompositor()
{
    struct Uncomposed
    {
        // The override is set before the tool bar is built and taken back after it is destroyed,
        // as this object is declared first. The destructor does that even when a check returns
        // early, so later tests are not run with it.
        Uncomposed() { setCompositingOverride(0); }
        ~Uncomposed() { setCompositingOverride(-1); }
    } uncomposed;
    Fixture f;
    DesktopToolbar toolbar(&f.lesson);
    toolbar.setGeometry(QRect(kLessonArea.right() - 48, 300, 48, 280));
    toolbar.show();
    toolbar.style();
    CommandBarPopup *popup = toolbar.stylePopup();
    QVERIFY(popup && popup->isVisible());
    // The centre of the panel has to belong to the mask, while two opposite corners of the window
    // must not. A window without a mask fails the first condition, and a mask of the full
    // rectangle fails the others.
    const auto shaped = [popup] {
        const QRegion shape = popup->mask();
        return !shape.isEmpty() && shape.contains(popup->panelRect().center())
            && !shape.contains(QPoint(0, 0)) && !shape.contains(popup->rect().bottomRight());
    };
    QVERIFY(shaped());
    popup->move(popup->pos() + QPoint(-10, 10));
    popup->hide();
    popup->show();
    QVERIFY(shaped());
}

void TestDesktopToolbar::captureHidesTheToolsButKeepsTheInk()
{
    Fixture f;
    DesktopToolbar toolbar(&f.lesson);
    toolbar.show();
    toolbar.annotate();
    toolbar.style();
    Canvas *overlay = toolbar.overlay();
    // Each flag starts as the opposite of what is expected, so the test also fails when the grab
    // hook is never called.
    bool barShown = true, popupShown = true, frameShown = true, overlayShown = false;
    // The first hook stands in for the screen grab and notes what is visible at that very moment.
    // The second answers the question about the picture with 0, which does nothing with it.
    DesktopToolbar::setCaptureHooks(
        [&] {
            barShown = toolbar.isVisible();
            popupShown = toolbar.stylePopup()->isVisible();
            frameShown = overlay->isFrameVisible();
            overlayShown = overlay->isVisible();
            return QPixmap(16, 16);
        },
        [](const QPixmap &) { return 0; });
    toolbar.capture();
    QVERIFY(!barShown);
    QVERIFY(!popupShown);
    QVERIFY(!frameShown);
    QVERIFY(overlayShown);
    QVERIFY(toolbar.isVisible());
    QVERIFY(toolbar.stylePopup()->isVisible());
    QVERIFY(overlay->isFrameVisible());
}

void TestDesktopToolbar::captureChoices_data()
{
    QTest::addColumn<int>("choice");
    QTest::newRow("closed: nothing") << 0;
    QTest::newRow("save in file") << 1;
    QTest::newRow("copy to clipboard") << 2;
    QTest::newRow("send to the lesson") << 3;
}

void TestDesktopToolbar::captureChoices()
{
    QFETCH(int, choice);
    Fixture f;
    DesktopToolbar toolbar(&f.lesson);
    QPixmap picture(40, 30);
    picture.fill(Qt::red);
    DesktopToolbar::setCaptureHooks([picture] { return picture; }, [choice](const QPixmap &) { return choice; });
    // The clipboard is shared by the whole process, so a picture left by an earlier row would
    // spoil the rows that expect none.
    QApplication::clipboard()->clear();
    QSignalSpy saved(&toolbar, &DesktopToolbar::saveScreenshot);
    QSignalSpy sent(&toolbar, &DesktopToolbar::imageCaptured);
    toolbar.capture();
    QCOMPARE(saved.size(), choice == 1 ? 1 : 0);
    QCOMPARE(sent.size(), choice == 3 ? 1 : 0);
    if (choice == 2)
        QCOMPARE(QApplication::clipboard()->image().size(), QSize(40, 30));
    else
        QVERIFY(QApplication::clipboard()->image().isNull());
    if (choice == 1)
        QCOMPARE(saved.first().first().value<QPixmap>().size(), QSize(40, 30));
}

namespace {

/// A sound player that writes down when it was asked to play.
struct RecordingPlayer : SoundPlayer
{
    // Only a reference to the list is kept, so the list has to outlive the player.
    explicit RecordingPlayer(QStringList &events)
        : events(events)
    {
    }
    void play() override { events << QStringLiteral("shutter"); }
    QStringList &events;
};

} // namespace

void TestDesktopToolbar::captureSoundsTheShutterOncePerGrab()
{
    Fixture f;
    DesktopToolbar toolbar(&f.lesson);
    // The toolbar's own player plays the shutter resource.
    auto *own = dynamic_cast<ResourceSound *>(toolbar.shutterSound());
    QVERIFY(own);
    QCOMPARE(own->resource(), QStringLiteral(":/wav/cameraShutter.wav"));
    QVERIFY(QFile(own->resource()).exists());

    QStringList events;
    RecordingPlayer player(events);
    toolbar.setShutterSound(&player);
    DesktopToolbar::setCaptureHooks(
        [&events] {
            events << QStringLiteral("grab");
            return QPixmap(16, 16);
        },
        [&events](const QPixmap &) {
            events << QStringLiteral("choose");
            return 0;
        });
    toolbar.capture();
    toolbar.capture();
    // Grab and choice write to the same list as the player, which fixes the order too: the shutter
    // sounds after the picture is taken and before the question appears, once for each capture.
    QCOMPARE(events, (QStringList{"grab", "shutter", "choose", "grab", "shutter", "choose"}));
    // Null brings back the tool bar's own player. It also takes away the local player, which is
    // destroyed before the tool bar.
    toolbar.setShutterSound(nullptr);
    QCOMPARE(toolbar.shutterSound(), static_cast<SoundPlayer *>(own));
}

void TestDesktopToolbar::fingerDragsTheBarMouseDoesNot()
{
    Fixture f;
    DesktopToolbar toolbar(&f.lesson);
    toolbar.setGeometry(500, 200, 48, 280);
    toolbar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&toolbar));
    const QRect start = toolbar.geometry();

    QTest::mousePress(&toolbar, Qt::LeftButton, {}, QPoint(24, 4));
    QTest::mouseMove(&toolbar, QPoint(60, 40));
    QTest::mouseRelease(&toolbar, Qt::LeftButton, {}, QPoint(60, 40));
    QCOMPARE(toolbar.geometry(), start);

    QTouchDevice *device = QTest::createTouchDevice();
    // Each touch event is sent when the temporary object is destroyed at the end of its statement.
    // The finger goes from (24, 4) to (54, 24), hence the expected shift of 30 and 20.
    QTest::touchEvent(&toolbar, device).press(0, QPoint(24, 4), &toolbar);
    QTest::touchEvent(&toolbar, device).move(0, QPoint(54, 24), &toolbar);
    QTRY_COMPARE(toolbar.geometry(), start.translated(30, 20));
    QTest::touchEvent(&toolbar, device).release(0, QPoint(54, 24), &toolbar);
}

void TestDesktopToolbar::sendToKelpaGoesToTheNextInsertPosition()
{
    MainWindow window;
    window.resize(1200, 800);
    window.show();
    PagePtr page = window.canvas()->page();
    QVERIFY(page);
    QPixmap picture(200, 100);
    picture.fill(Qt::blue);
    DesktopToolbar::setCaptureHooks([picture] { return picture; }, [](const QPixmap &) { return 3; });
    window.drawOnDesktop();
    QVERIFY(window.desktopToolbar());
    // The page may already hold shapes, so the new ones are found by counting on from here.
    const int before = page->shapes().size();
    window.desktopToolbar()->capture();
    window.desktopToolbar()->capture();
    // There is no fixture in this test, so the hooks have to be emptied by hand.
    DesktopToolbar::setCaptureHooks({}, {});
    QCOMPARE(page->shapes().size(), before + 2);
    const QRectF first = page->shapes().at(before)->boundingRect();
    const QRectF second = page->shapes().at(before + 1)->boundingRect();
    QVERIFY2(first.topLeft() != second.topLeft(), "the second picture lies on the first");
    window.endDrawDesktop(window.desktopToolbar());
}

void TestDesktopToolbar::onlyListedInstrumentWindowsLeaveAndComeBack()
{
    MainWindow window;
    window.resize(1200, 800);
    window.show();
    window.showCalculator();
    window.showAnalogClock();
    Calculator *calculator = window.openCalculator();
    QWidget *clock = window.openInstrument(QStringLiteral("analogClock"));
    QVERIFY(calculator && clock);
    // The windows slide in when opened. Waiting for the end of that keeps the later checks about
    // sliding to what the change of mode itself causes.
    QTRY_VERIFY(!calculator->isSliding() && !static_cast<Dialog *>(clock)->isSliding());
    // A window the mode does not list.
    auto *other = new Dialog(&window);
    other->show();
    // Remembered because moving a window to another parent must not change whether closing it
    // deletes it, neither on the way out nor on the way back.
    const bool calculatorDeletes = calculator->testAttribute(Qt::WA_DeleteOnClose);
    const bool clockDeletes = clock->testAttribute(Qt::WA_DeleteOnClose);

    window.drawOnDesktop();
    QVERIFY(window.instrumentHolder());
    for (QWidget *moved : {static_cast<QWidget *>(calculator), clock}) {
        QCOMPARE(moved->parentWidget(), static_cast<QWidget *>(window.instrumentHolder()));
        QVERIFY(moved->isWindow());
        QVERIFY(moved->isVisible());
        QVERIFY(!static_cast<Dialog *>(moved)->isSliding());
    }
    QCOMPARE(other->parentWidget(), static_cast<QWidget *>(&window));
    QCOMPARE(calculator->testAttribute(Qt::WA_DeleteOnClose), calculatorDeletes);
    QCOMPARE(clock->testAttribute(Qt::WA_DeleteOnClose), clockDeletes);

    window.endDrawDesktop(window.desktopToolbar());
    QVERIFY(!window.desktopToolbar());
    QVERIFY(!window.instrumentHolder());
    for (QWidget *moved : {static_cast<QWidget *>(calculator), clock}) {
        QCOMPARE(moved->parentWidget(), static_cast<QWidget *>(&window));
        QVERIFY(!moved->isWindow());
        QCOMPARE(moved->windowType(), Qt::SubWindow);
        QVERIFY(moved->isVisible());
        QVERIFY(!static_cast<Dialog *>(moved)->isSliding());
    }
    QCOMPARE(calculator->testAttribute(Qt::WA_DeleteOnClose), calculatorDeletes);
    QCOMPARE(clock->testAttribute(Qt::WA_DeleteOnClose), clockDeletes);
    // Sliding must not stay switched off once the mode has ended, or later dialogs would be
    // affected.
    QVERIFY(!dialogSlideSuppressed());
}

void TestDesktopToolbar::secondDrawOnDesktopReplacesTheBar()
{
    MainWindow window;
    window.resize(1200, 800);
    window.show();
    window.drawOnDesktop();
    QPointer<DesktopToolbar> first = window.desktopToolbar();
    first->annotate();
    QPointer<Canvas> firstOverlay = first->overlay();
    window.drawOnDesktop();
    QVERIFY(window.desktopToolbar() != first.data());
    // The old bar may be deleted only when events are handled, so this waits for it, whereas the
    // window must already name the new bar in the line before.
    QTRY_VERIFY(!first);
    QVERIFY(!firstOverlay);
    QPointer<DesktopToolbar> second = window.desktopToolbar();
    // At the right edge of the lesson window, as wide as asked (the buttons
    // may make it taller than asked).
    QCOMPARE(second->geometry().x(), window.geometry().right() - 48);
    QCOMPARE(second->width(), 48);
    window.endDrawDesktop(second);
    QTRY_VERIFY(!second);
}

void TestDesktopToolbar::minimizeEntersTheDesktopMode()
{
    MainWindow window;
    window.resize(1200, 800);
    window.show();
    window.minimize();
    QVERIFY(window.desktopToolbar());
    QVERIFY(window.desktopToolbar()->isVisible());
    QVERIFY(window.isMinimized());
    QPointer<DesktopToolbar> toolbar = window.desktopToolbar();
    toolbar->backToMain();
    // The window forgets the bar at once, while the bar itself, whose own slot has just run, may
    // live until events are handled. That is why its deletion is waited for below.
    QVERIFY(!window.desktopToolbar());
    QVERIFY(!window.isMinimized());
    QTRY_VERIFY(!toolbar);
}

void TestDesktopToolbar::followsTheScreens_data()
{
    QTest::addColumn<QString>("change");
    // Where the lesson was (the monitor on the left, the main one, or the
    // one on the right), and where the mode is after the change.
    QTest::addColumn<bool>("lessonOnTheRight");
    QTest::addColumn<QRect>("after");
    const QRect left(0, 0, 1280, 800);
    const QRect right(1280, 0, 1024, 768);
    QTest::newRow("the lesson's monitor unplugged: on the main one") << "unplug right" << true << left;
    QTest::newRow("the main monitor unplugged with the lesson: on the other")
        << "unplug left" << false << right;
    QTest::newRow("another monitor unplugged: where it was") << "unplug right" << false << left;
    QTest::newRow("a monitor plugged in beside it: where it was") << "plug" << false << left;
    QTest::newRow("the lesson's monitor made smaller: on it") << "shrink" << true << QRect(1280, 0, 800, 600);
}

void TestDesktopToolbar::followsTheScreens()
{
    QFETCH(QString, change);
    QFETCH(bool, lessonOnTheRight);
    QFETCH(QRect, after);
    TestMonitor *left = TestMonitor::plugIn(QRect(0, 0, 1280, 800), true);
    // In the "plug" row the second monitor comes later, so right is null until then. Such a row
    // must have the lesson on the left, as its area is read from right otherwise.
    TestMonitor *right = change == QLatin1String("plug") ? nullptr : TestMonitor::plugIn(QRect(1280, 0, 1024, 768));
    // Declared before the widgets, so it runs after they are destroyed and the test's monitors are
    // the last to go.
    const auto unplugAll = qScopeGuard([&] {
        for (QPlatformScreen *monitor : TestMonitor::monitors())
            static_cast<TestMonitor *>(monitor)->unplug();
    });
    const QRect lessonArea = lessonOnTheRight ? right->geometry() : left->geometry();
    QWidget lesson;
    lesson.setGeometry(lessonArea);
    // The mode as the lesson window starts it: the tool bar at the right of
    // the lesson's area, an instrument on it, the pen and the style popup on.
    auto toolbar = std::make_unique<DesktopToolbar>(&lesson);
    toolbar->setGeometry(lessonArea.right() - 48, lessonArea.center().y() - 100, 48, 280);
    QWidget instrument(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    instrument.setGeometry(QRect(lessonArea.topLeft() + QPoint(100, 80), QSize(300, 200)));
    instrument.show();
    toolbar->setFreeWindows([&instrument] { return QList<QWidget *>{&instrument}; });
    toolbar->show();
    toolbar->annotate();
    toolbar->style();
    QVERIFY(QTest::qWaitForWindowExposed(toolbar.get()));
    Canvas *overlay = toolbar->overlay();
    CommandBarPopup *popup = toolbar->stylePopup();
    QVERIFY(overlay && popup && popup->isVisible());
    QCOMPARE(overlay->geometry(), lessonArea);
    // Measured, not assumed, since the bar may not get exactly the geometry asked for. A bar 48
    // wide without a frame on the left monitor ends at 1231 + 47 = 1278, one pixel from the edge
    // at 1279.
    const int barFromEdge = lessonArea.right() - toolbar->frameGeometry().right();
    const QList<QWidget *> windows{overlay, &instrument, toolbar.get(), popup};
    shootMonitors(QStringLiteral("%1-before").arg(QTest::currentDataTag()), windows);

    if (change == QLatin1String("plug")) {
        right = TestMonitor::plugIn(QRect(1280, 0, 1024, 768));
    } else if (change == QLatin1String("unplug right")) {
        right->unplug();
    } else if (change == QLatin1String("unplug left")) {
        // (the window system names the main monitor first, as X does)
        QWindowSystemInterface::handlePrimaryScreenChanged(right);
        left->unplug();
    } else {
        right->setGeometry(after);
    }
    // Lets notices and delayed work that the change has queued run before the result is checked.
    QCoreApplication::processEvents();
    shootMonitors(QStringLiteral("%1-after").arg(QTest::currentDataTag()), windows);

    // The surface covers the area, and the tool bar, its popup and the
    // instrument lie in it and are shown, the tool bar at its right edge as
    // before.
    QCOMPARE(toolbar->area(), after);
    QCOMPARE(overlay->geometry(), after);
    for (QWidget *window : {static_cast<QWidget *>(toolbar.get()), static_cast<QWidget *>(popup), &instrument}) {
        QVERIFY2(window->isVisible(), window->metaObject()->className());
        QVERIFY2(after.contains(window->frameGeometry()),
                 qPrintable(QStringLiteral("%1 at %2,%3 %4x%5")
                                .arg(QLatin1String(window->metaObject()->className()))
                                .arg(window->x()).arg(window->y()).arg(window->width()).arg(window->height())));
    }
    // On the shrunk monitor the right edge goes from 2303 to 2079, so the bar has to move 224
    // pixels to the left to keep its distance.
    QCOMPARE(after.right() - toolbar->frameGeometry().right(), barFromEdge);
    // Where the mode was not moved, nothing was.
    if (after == lessonArea)
        QCOMPARE(instrument.geometry(), QRect(lessonArea.topLeft() + QPoint(100, 80), QSize(300, 200)));
}

QTEST_MAIN(TestDesktopToolbar)
#include "TestDesktopToolbar.moc"
