/*
 * Exercises a command bar inside a bare 800 x 600 host widget: docking by construction, by call
 * and by drag, collapsing, and the pixels its buttons paint. Docking changes state that outlives a
 * bar, namely the process-wide current edge and the stored setting, so init and cleanup put both
 * back to 3 around each test and data row. Size and state checks query the bar directly, while the
 * two painting tests render it into an image and sample that.
 */
#include "mainwindow/CommandBar.h"
#include "mainwindow/CommandBarButton.h"
#include "mainwindow/CommandBarPopup.h"
#include "mainwindow/MainWindow.h"

#include "app/Settings.h"
#include "ui/TouchTimestamp.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// Renders without the widget's window background, so whatever nobody paints stays transparent. The
// fill is needed because a new QImage holds uninitialised pixels.
QImage grab(QWidget *widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Counts near-white pixels, with all three channels above 200. Transparent pixels read as black
// and don't count. QRect's bottom and right are inclusive, hence <=; the rectangle should lie
// inside the image.
int whitePixels(const QImage &image, const QRect &rect)
{
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.green() > 200 && c.blue() > 200)
                ++count;
        }
    return count;
}

} // namespace

// Edges are plain numbers here: 0 left, 1 top, 2 right, 3 bottom.
class TestCommandBar : public QObject
{
    Q_OBJECT

    QWidget *m_host = nullptr;

    // Sends a press, move and release straight to the bar, ending at a point given in the host's
    // coordinates. With the bar at (0, 540), a target of (400, 5) becomes (400, -535) in the bar's
    // own coordinates. As it isn't a slot, Qt Test doesn't run it as a test.
    void dragTo(CommandBar *bar, QPoint inParent)
    {
        const QPoint local = inParent - bar->pos();
        QMouseEvent press(QEvent::MouseButtonPress, QPoint(1, 1), bar->mapToGlobal(QPoint(1, 1)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &press);
        QMouseEvent move(QEvent::MouseMove, local, bar->mapToGlobal(local), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(bar, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, local, bar->mapToGlobal(local), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &release);
    }

private slots:
    void init()
    {
        lastTouchTimestamp = 0;
        CommandBar::setCurrentEdge(3);
        setCommandBarEdge(3);
        m_host = new QWidget;
        m_host->resize(800, 600);
    }

    // Deleting the host also deletes the bars that tests made with new; bars on the stack have
    // already gone when their test returned.
    void cleanup()
    {
        delete m_host;
        CommandBar::setCurrentEdge(3);
        setCommandBarEdge(3);
    }

    void constructionDocksToTheStoredEdge_data()
    {
        QTest::addColumn<int>("stored");
        QTest::newRow("bottom") << 3;
        QTest::newRow("top") << 1;
    }

    void constructionDocksToTheStoredEdge()
    {
        QFETCH(int, stored);
        // Only the stored edge changes here; the current edge is still 3 from init, so the "top"
        // row proves that construction reads the setting and publishes it.
        setCommandBarEdge(stored);
        CommandBar bar(60, m_host);
        QCOMPARE(bar.edge(), stored);
        QCOMPARE(CommandBar::currentEdge(), stored);
        QVERIFY(bar.isHorizontal());
    }

    void dockedRunsBeforeTheProcessWideEdgeChanges()
    {
        CommandBar bar(60, m_host);
        int seenCurrent = -1;
        int seenOwn = -1;
        // Captures both edges while the signal is being emitted: the bar already reports 2, the
        // process-wide edge still 3.
        connect(&bar, &CommandBar::docked, this, [&] {
            seenCurrent = CommandBar::currentEdge();
            seenOwn = bar.edge();
        });
        QSignalSpy docked(&bar, &CommandBar::docked);
        bar.setEdge(2);
        QCOMPARE(docked.count(), 1);
        QCOMPARE(seenCurrent, 3);
        QCOMPARE(seenOwn, 2);
        QCOMPARE(CommandBar::currentEdge(), 2);
        QCOMPARE(commandBarEdge(), 2); // kept for the next start
        QVERIFY(!bar.isHorizontal());
        // Docking to the edge the bar is already on must not emit the signal again.
        bar.setEdge(2);
        QCOMPARE(docked.count(), 1);
    }

    void draggingDocksToTheNearestEdge_data()
    {
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<int>("edge");
        // The point is 10 pixels from both the left and the top edge, and left must win.
        QTest::newRow("left/top tie docks left") << QPoint(10, 10) << 0;
        QTest::newRow("top") << QPoint(400, 5) << 1;
        QTest::newRow("right") << QPoint(795, 300) << 2;
    }

    void draggingDocksToTheNearestEdge()
    {
        QFETCH(QPoint, to);
        QFETCH(int, edge);
        auto *bar = new CommandBar(60, m_host);
        // The bottom strip of the host (600 - 60 = 540); dragTo works from this position.
        bar->setGeometry(0, 540, 800, 60);
        dragTo(bar, to);
        QCOMPARE(bar->edge(), edge);
    }

    void collapseAndExpand()
    {
        auto *bar = new CommandBar(60, m_host);
        bar->addButton(QStringLiteral("draw"), QStringLiteral(":/icons/svg/draw.svg"));
        bar->setGeometry(0, 540, 800, 60);
        m_host->show();
        bar->toggleExpanded();
        QVERIFY(!bar->isExpanded());
        // Buttons hide as soon as the bar is toggled, whereas the size is polled because it may
        // settle later.
        QVERIFY(bar->categoryButtons().first()->isHidden());
        QTRY_COMPARE(bar->size(), QSize(126, 60));
        bar->toggleExpanded();
        QTRY_COMPARE(bar->size(), QSize(800, 60));
        QVERIFY(bar->categoryButtons().first()->isVisible());
    }

    void dockingACollapsedBarExpandsItAtOnce()
    {
        auto *bar = new CommandBar(60, m_host);
        bar->setGeometry(0, 540, 800, 60);
        m_host->show();
        bar->toggleExpanded();
        QTRY_COMPARE(bar->width(), 126);
        bar->setEdge(1);
        QVERIFY(bar->isExpanded());
        // A plain compare, not a polled one: the full size must be there when setEdge returns.
        QCOMPARE(bar->size(), QSize(800, 60));
    }

    void arrowsOnlyOnPopupCategories()
    {
        auto *bar = new CommandBar(60, m_host);
        CommandBarButton *plain = bar->addButton(QStringLiteral("undo_like"), QString());
        CommandBarButton *withPopup = bar->addButton(QStringLiteral("draw"), QString());
        // Having a factory is what earns the arrow, even one that yields no buttons.
        withPopup->setButtonsFactory([] { return QList<CommandBarButton *>{}; });
        bar->setGeometry(0, 540, 800, 60);
        m_host->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_host));
        const QImage image = grab(bar);
        // Bottom bar: the arrow square is 14 x 14 at the top centre of the button.
        auto square = [](CommandBarButton *b) {
            const QPoint c = b->geometry().center();
            return QRect(c.x() - 7, b->geometry().top(), 14, 14);
        };
        QCOMPARE(whitePixels(image, square(plain)), 0);
        // More than 10 of the square's 196 pixels must be white.
        QVERIFY(whitePixels(image, square(withPopup)) > 10);
    }

    void activeCategoryGradient()
    {
        MainWindow window;
        MainWindow *previous = MainWindow::current;
        MainWindow::current = &window;
        auto *bar = new CommandBar(60, m_host);
        CommandBarButton *draw = bar->addButton(QStringLiteral("draw"), QString());
        CommandBarButton *shapes = bar->addButton(QStringLiteral("shapes"), QString());
        bar->setGeometry(0, 540, 800, 60);
        m_host->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_host));
        CommandBarButton::setActiveCommand(QStringLiteral("draw_pencil"));
        const QImage image = grab(bar);
        const QColor inDraw = image.pixelColor(draw->geometry().center() + QPoint(0, 20));
        const QColor inShapes = image.pixelColor(shapes->geometry().center() + QPoint(0, 20));
        // Put back before the colour checks, since a failing check returns from the test at once
        // and would skip this.
        MainWindow::current = previous;
        // The inactive colour has a blue of 0x38, or 56, so a value above 150 can't come from a
        // plain button.
        QVERIFY(inDraw.blue() > 150);
        QCOMPARE(inShapes, QColor(0x38, 0x38, 0x38));
    }
};

QTEST_MAIN(TestCommandBar)
#include "TestCommandBar.moc"
