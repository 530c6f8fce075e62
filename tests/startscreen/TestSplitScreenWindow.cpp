// Lesson windows side by side: the cells they get, which one is active, and
// how the container dissolves as windows leave it.

#include "app/CurrentWindow.h"
#include "canvas/Canvas.h"
#include "mainwindow/MainWindow.h"
#include "startscreen/SplitScreenWindow.h"

#include <QPointer>
#include <QtTest>

#include <memory>
#include <vector>

// Checks how SplitScreenWindow divides its area among lesson windows, moves the active frame
// between them and gives them up again. The table-driven layout test calls layoutRects directly,
// without creating a window; the other tests work on real windows and read back geometry, parents,
// the frame and the current-window globals. Lessons is declared before the container in these
// tests, so its destructor runs after the container has gone. Either side may delete a lesson
// first, which is why both are held through guarded pointers. The metatype declaration lets a list
// of rectangles travel through the QTest data table.
Q_DECLARE_METATYPE(QVector<QRect>)

namespace {

// Owns the lesson windows of one test, whichever parent they end up with.
struct Lessons
{
    explicit Lessons(int n)
    {
        for (int i = 0; i < n; ++i)
            windows.append(new MainWindow);
    }
    // A container deleted earlier may have taken its lessons along; their guarded pointers are
    // then null, and deleting null does nothing. Delivering the deferred deletions here keeps a
    // dissolved container from living on into the next test.
    ~Lessons()
    {
        for (const QPointer<MainWindow> &window : qAsConst(windows))
            delete window.data();
        MainWindow::setCurrent(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QList<MainWindow *> list() const
    {
        QList<MainWindow *> result;
        for (const QPointer<MainWindow> &window : windows)
            result.append(window.data());
        return result;
    }
    // The index must be within range. The result is null once that window has been deleted.
    MainWindow *operator[](int i) const { return windows.at(i); }
    QList<QPointer<MainWindow>> windows;
};

// The central widget is resized by hand before setWindows, so that the expected cells, such as
// halves 960 wide, do not depend on when the window's own layout runs. The caller deletes the
// container.
QPointer<SplitScreenWindow> openContainer(const QList<MainWindow *> &windows)
{
    auto *container = new SplitScreenWindow;
    container->resize(1920, 1080);
    container->show();
    container->centralWidget()->resize(1920, 1080);
    container->setWindows(windows);
    return container;
}

// Both the static pointer and the visible frame have to agree, so a switch that updates just one
// of them fails the test.
bool isActive(MainWindow *window)
{
    return MainWindow::current == window && window->canvas()->isFrameVisible();
}

} // namespace

class TestSplitScreenWindow : public QObject
{
    Q_OBJECT

private slots:
    void layout_data();
    void layout();
    void windowsFillTheirCellsAndTheFirstIsActive();
    void touchingACanvasMovesTheFrame();
    void removingOneOfThreeGivesHalves();
    void removingOneOfTwoDissolvesTheContainer();
    void destructorClearsCurrentWindow();
};

// The position in each list is the index of the window that gets the cell, so the order matters as
// much as the rectangles.
void TestSplitScreenWindow::layout_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QVector<QRect>>("cells");

    // Below two windows the column arithmetic divided by zero.
    QTest::newRow("none lays out nothing") << 0 << QVector<QRect>{};
    QTest::newRow("one fills the container") << 1 << QVector<QRect>{{0, 0, 1920, 1080}};
    QTest::newRow("2 halves") << 2 << QVector<QRect>{{0, 0, 960, 1080}, {960, 0, 960, 1080}};
    // Three fill the left column downwards before going right, while the grids from four on fill
    // row by row.
    QTest::newRow("3 stacked left, right at full height")
        << 3 << QVector<QRect>{{0, 0, 960, 540}, {0, 540, 960, 540}, {960, 0, 960, 1080}};
    QTest::newRow("4 grid")
        << 4 << QVector<QRect>{{0, 0, 960, 540}, {960, 0, 960, 540}, {0, 540, 960, 540}, {960, 540, 960, 540}};
    // Columns are 1920 / 3 = 640 wide: the first four share two of them in two rows, and the fifth
    // starts at x = 2 * 640 = 1280 with the full height.
    QTest::newRow("5 grid in two thirds, right third")
        << 5
        << QVector<QRect>{{0, 0, 640, 540}, {640, 0, 640, 540}, {0, 540, 640, 540}, {640, 540, 640, 540},
                          {1280, 0, 640, 1080}};
    QTest::newRow("6 grid of three columns")
        << 6
        << QVector<QRect>{{0, 0, 640, 540},   {640, 0, 640, 540},   {1280, 0, 640, 540},
                          {0, 540, 640, 540}, {640, 540, 640, 540}, {1280, 540, 640, 540}};
    // Columns are 1920 / 4 = 480 wide: six windows form a grid of three by two, and the seventh
    // takes the column at 3 * 480 = 1440.
    QTest::newRow("7 grid in three quarters, right quarter")
        << 7
        << QVector<QRect>{{0, 0, 480, 540},   {480, 0, 480, 540},   {960, 0, 480, 540},  {0, 540, 480, 540},
                          {480, 540, 480, 540}, {960, 540, 480, 540}, {1440, 0, 480, 1080}};
}

void TestSplitScreenWindow::layout()
{
    QFETCH(int, n);
    QFETCH(QVector<QRect>, cells);
    QCOMPARE(SplitScreenWindow::layoutRects(n, QSize(1920, 1080)), cells);
}

void TestSplitScreenWindow::windowsFillTheirCellsAndTheFirstIsActive()
{
    Lessons lessons(3);
    QPointer<SplitScreenWindow> container = openContainer(lessons.list());

    // The cells are relative to the central widget, which is the lessons' parent, not to the
    // container itself.
    QCOMPARE(lessons[0]->parentWidget(), container->centralWidget());
    QCOMPARE(lessons[0]->geometry(), QRect(0, 0, 960, 540));
    QCOMPARE(lessons[1]->geometry(), QRect(0, 540, 960, 540));
    QCOMPARE(lessons[2]->geometry(), QRect(960, 0, 960, 1080));
    // The test never shows the lessons itself, so taking them in has to make them visible.
    QVERIFY(lessons[2]->isVisible());
    QVERIFY(lessons[0]->canvas()->isSplitScreen());
    QVERIFY(isActive(lessons[0]));
    QVERIFY(!lessons[1]->canvas()->isFrameVisible());
    // Two globals are in play: currentWindow names the container as the open top-level window,
    // MainWindow::current the active lesson inside it.
    QCOMPARE(currentWindow, container.data());
    delete container.data();
}

void TestSplitScreenWindow::touchingACanvasMovesTheFrame()
{
    Lessons lessons(2);
    QPointer<SplitScreenWindow> container = openContainer(lessons.list());

    // Stands in for a touch on the second canvas.
    lessons[1]->canvasActivated();

    QVERIFY(isActive(lessons[1]));
    QVERIFY(!lessons[0]->canvas()->isFrameVisible());
    delete container.data();
}

void TestSplitScreenWindow::removingOneOfThreeGivesHalves()
{
    Lessons lessons(3);
    QPointer<SplitScreenWindow> container = openContainer(lessons.list());
    // The window about to leave is made the active one, so that its removal has to hand the frame
    // to another lesson.
    lessons[1]->canvasActivated();

    emit lessons[1]->removeFromSplitScreen(lessons[1]);

    QCOMPARE(container->windows(), (QList<MainWindow *>{lessons[0], lessons[2]}));
    QCOMPARE(lessons[0]->geometry(), QRect(0, 0, 960, 1080));
    QCOMPARE(lessons[2]->geometry(), QRect(960, 0, 960, 1080));
    QVERIFY(isActive(lessons[0]));
    QVERIFY(!lessons[1]->canvas()->isSplitScreen());
    QVERIFY(!lessons[1]->canvas()->isFrameVisible());

    // The window that left no longer reaches the container.
    lessons[1]->canvasActivated();
    QVERIFY(isActive(lessons[0]));
    delete container.data();
}

void TestSplitScreenWindow::removingOneOfTwoDissolvesTheContainer()
{
    Lessons lessons(2);
    QPointer<SplitScreenWindow> container = openContainer(lessons.list());

    emit lessons[0]->removeFromSplitScreen(lessons[0]);

    QVERIFY(!lessons[1]->parentWidget());
    QVERIFY(lessons[1]->isWindow());
    QVERIFY(lessons[1]->isVisible());
    QVERIFY(!lessons[1]->canvas()->isSplitScreen());
    QCOMPARE(currentWindow, lessons[1]);
    // The container outlives the signal and goes only when its deferred deletion is delivered, so
    // both states are checked around that call.
    QVERIFY(container);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!container);
}

void TestSplitScreenWindow::destructorClearsCurrentWindow()
{
    auto *container = new SplitScreenWindow;
    // Even an empty list makes the container the current window. Deleting it must then reset the
    // global, which would otherwise point to a destroyed object.
    container->setWindows({});
    QCOMPARE(currentWindow, container);
    delete container;
    QVERIFY(!currentWindow);
}

QTEST_MAIN(TestSplitScreenWindow)
#include "TestSplitScreenWindow.moc"
