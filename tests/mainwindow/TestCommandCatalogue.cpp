/*
 * Runs a whole MainWindow and checks what its command bar does: which tool a category tap starts,
 * what the popups contain, and which buttons switch the running tool off. Tests that tap find the
 * category by name, tap it under a manual clock and then read the active tool, the command, the
 * canvas or the document. The window is told the id of a released button, and the start of that id
 * decides whether the running tool survives.
 */
#include "mainwindow/MainWindow.h"

#include "app/Clock.h"
#include "app/Settings.h"
#include "canvas/Canvas.h"
#include "document/Document.h"
#include "mainwindow/CommandBar.h"
#include "mainwindow/CommandBarButton.h"
#include "mainwindow/CommandBarPopup.h"
#include "ui/TouchTimestamp.h"

#include <QtTest>

class TestCommandCatalogue : public QObject
{
    Q_OBJECT

    static CommandBarButton *category(MainWindow &window, const QString &name)
    {
        // Matches the exact name; an unknown one gives null, which callers must not tap.
        for (CommandBarButton *button : window.commandBar()->categoryButtons())
            if (button->name() == name)
                return button;
        return nullptr;
    }

    // The default point lies below the popup zone, the top 15 px at the bottom edge, so the tap
    // means the category itself. The 500 ms afterwards keep two taps in a row apart.
    static void tap(CommandBarButton *button, ManualClock &clock, QPoint pos = QPoint(30, 40))
    {
        QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, pos);
        clock.advance(50);
        QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, pos);
        clock.advance(500);
    }

private slots:
    void init()
    {
        lastTouchTimestamp = 0;
        // The edge is set through both calls before a test builds its window, so no row depends on
        // an edge left by another.
        CommandBar::setCurrentEdge(3);
        setCommandBarEdge(3);
    }

    // The kind column holds the number activeToolKind() returns for the tool, and command the id
    // of the sub-button that a never-used category acts as.
    void firstTapOnACategoryStartsItsFirstTool_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("kind");
        QTest::newRow("draw") << QStringLiteral("draw") << QStringLiteral("draw_pencil") << 1;
        QTest::newRow("shapes") << QStringLiteral("shapes") << QStringLiteral("shapes_rect") << 9;
        QTest::newRow("text") << QStringLiteral("text") << QStringLiteral("text_box") << 7;
    }

    void firstTapOnACategoryStartsItsFirstTool()
    {
        QFETCH(QString, name);
        QFETCH(QString, command);
        QFETCH(int, kind);
        ManualClock clock;
        MainWindow window;
        MainWindow::current = &window;
        window.resize(1000, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        CommandBarButton *button = category(window, name);
        QVERIFY(button);
        tap(button, clock);
        QCOMPARE(window.activeCommand(), command);
        QCOMPARE(window.activeToolKind(), kind);
        QCOMPARE(window.canvas()->toolMode(), ToolMode::Draw);
        QVERIFY(!button->popup()); // the tap ran the tool; no popup opened
        QVERIFY(button->isCategoryActive());
    }

    void popupRows()
    {
        MainWindow window;
        window.resize(1000, 700);
        window.show();
        CommandBarButton *shapes = category(window, QStringLiteral("shapes"));
        QVERIFY(shapes->showPopup());
        QCOMPARE(shapes->buttons().size(), 13); // 11 buttons and two row breaks
        // Two null entries split the 11 buttons into three rows, the longest of four: 4 * 60 = 240
        // wide and 3 * 60 = 180 high, plus the margins.
        QCOMPARE(shapes->popup()->size(), QSize(16 + 240 + 26, 23 + 180 + 16));
        CommandBarButton *draw = category(window, QStringLiteral("draw"));
        QVERIFY(draw->showPopup());
        QCOMPARE(draw->buttons().size(), 4);
    }

    void pageAddSwitchesTheToolOffFirst()
    {
        ManualClock clock;
        MainWindow window;
        MainWindow::current = &window;
        window.resize(1000, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Starts the tool without a tap, so the state before the page button is known: kind 1.
        window.toggleSolidLinesTool(QStringLiteral("draw_pencil"));
        CommandBarButton *page = category(window, QStringLiteral("page"));
        tap(page, clock); // opens the popup; the tool stays on
        QVERIFY(page->popup() && page->popup()->isVisible());
        QCOMPARE(window.activeToolKind(), 1);
        const int pages = window.document()->pageCount();
        CommandBarButton *add = page->buttons().first();
        QCOMPARE(add->name(), QStringLiteral("page_add"));
        // The id page_add is not one that keeps a tool, so the tap resets the kind to 0 and
        // empties the command besides adding the page.
        tap(add, clock);
        QCOMPARE(window.activeToolKind(), 0);
        QCOMPARE(window.activeCommand(), QString());
        QCOMPARE(window.document()->pageCount(), pages + 1);
    }

    // Unlike page_add, a tap on the style category must not end the running tool, so both kind and
    // command stay as they were.
    void styleTapLeavesTheToolOn()
    {
        ManualClock clock;
        MainWindow window;
        MainWindow::current = &window;
        window.resize(1000, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.toggleSolidLinesTool(QStringLiteral("draw_pencil"));
        tap(category(window, QStringLiteral("style")), clock);
        QCOMPARE(window.activeToolKind(), 1);
        QCOMPARE(window.activeCommand(), QStringLiteral("draw_pencil"));
    }

    void layoutPopupAndItsLockButtons()
    {
        ManualClock clock;
        MainWindow window;
        MainWindow::current = &window;
        window.resize(1000, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        CommandBarButton *layout = category(window, QStringLiteral("layout"));
        QVERIFY(layout);
        tap(layout, clock);
        QVERIFY(layout->popup() && layout->popup()->isVisible());
        QStringList names;
        for (CommandBarButton *button : layout->buttons())
            names << button->name();
        QCOMPARE(names, (QStringList{"layout_grid", "layout_line", "layout_scatter", "layout_rotation_lock",
                                     "layout_scale_lock"}));
        // Indexes 3 and 4 are the two lock buttons, which is why the order of the names is checked
        // first. Each is tapped on and off again, so the canvas has to end with both locks open.
        for (int i : {3, 4}) {
            CommandBarButton *lock = layout->buttons().at(i);
            QVERIFY(!lock->isChecked());
            tap(lock, clock);
            QVERIFY(lock->isChecked());
            tap(lock, clock);
            QVERIFY(!lock->isChecked());
        }
        QVERIFY(!window.canvas()->isRotationLocked());
        QVERIFY(!window.canvas()->isScaleLocked());
    }

    // Ids are matched by their start and by case: tool_taskboard passes because it begins with
    // tool_task, while Draw_pen does not count as draw_ and cancels the tool.
    void buttonReleasingPrefixes_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("cancels");
        QTest::newRow("draw_") << QStringLiteral("draw_pen") << false;
        QTest::newRow("shapes_") << QStringLiteral("shapes_line") << false;
        QTest::newRow("text_") << QStringLiteral("text_box") << false;
        QTest::newRow("tool_task") << QStringLiteral("tool_task") << false;
        QTest::newRow("tool_taskboard") << QStringLiteral("tool_taskboard") << false;
        QTest::newRow("page_add") << QStringLiteral("page_add") << true;
        QTest::newRow("home_save") << QStringLiteral("home_save") << true;
        QTest::newRow("Draw_ is not draw_") << QStringLiteral("Draw_pen") << true;
    }

    void buttonReleasingPrefixes()
    {
        QFETCH(QString, id);
        QFETCH(bool, cancels);
        MainWindow window;
        MainWindow::current = &window;
        // A tool has to be running, or the rows that cancel would prove nothing. The window is not
        // shown, as buttonReleasing() is called directly and needs no input events.
        window.toggleSolidLinesTool(QStringLiteral("draw_pencil"));
        window.buttonReleasing(id);
        QCOMPARE(window.activeToolKind(), cancels ? 0 : 1);
        QCOMPARE(window.activeCommand(), cancels ? QString() : QStringLiteral("draw_pencil"));
    }
};

QTEST_MAIN(TestCommandCatalogue)
#include "TestCommandCatalogue.moc"
