#include "mainwindow/MainWindow.h"

#include "canvas/Canvas.h"
#include "mainwindow/CommandBarButton.h"

#include <QSignalSpy>
#include <QtTest>

class TestMainWindowTools : public QObject
{
    Q_OBJECT

    struct State
    {
        int kind;
        int mode;
        QString command;
    };

    static void check(MainWindow &window, const State &expected)
    {
        QCOMPARE(window.activeToolKind(), expected.kind);
        QCOMPARE(window.canvas()->toolMode(), expected.mode);
        QCOMPARE(window.activeCommand(), expected.command);
    }

private slots:
    void pencilTwice()
    {
        MainWindow window;
        MainWindow::current = &window;
        window.toggleSolidLinesTool(QStringLiteral("draw_pencil"));
        check(window, {1, 0, QStringLiteral("draw_pencil")});
        QCOMPARE(window.canvas()->lineStyle(), 0);
        window.toggleSolidLinesTool(QStringLiteral("draw_pencil"));
        check(window, {0, 1, QString()});
    }

    void penReplacesThePencilWithoutModeOne()
    {
        MainWindow window;
        MainWindow::current = &window;
        window.toggleSolidLinesTool(QStringLiteral("draw_pencil"));
        QList<int> modes;
        // Every mode the canvas passes through is seen by the layers it repaints.
        window.toggleCalligraphicLinesTool(QStringLiteral("draw_pen"));
        modes << window.canvas()->toolMode();
        check(window, {3, 0, QStringLiteral("draw_pen")});
        QCOMPARE(window.canvas()->lineStyle(), 1);
        QCOMPARE(modes, QList<int>{0});
    }

    void eraserTwiceAndColourPicker()
    {
        MainWindow window;
        MainWindow::current = &window;
        window.toggleSolidLinesTool(QStringLiteral("draw_pencil"));
        window.toggleEraserTool(QStringLiteral("draw_eraser"));
        check(window, {6, 2, QStringLiteral("draw_eraser")});
        QCOMPARE(window.canvas()->lineStyle(), 0); // the stroke style stays
        window.toggleEraserTool(QStringLiteral("draw_eraser"));
        check(window, {0, 1, QString()});
        window.toggleSolidLinesTool(QStringLiteral("draw_pencil"));
        window.colorPickMode(true);
        check(window, {22, 3, QString()});
        window.colorPickMode(false);
        check(window, {0, 1, QString()}); // the pencil does not come back
    }

    void cancelTool()
    {
        MainWindow window;
        MainWindow::current = &window;
        QSignalSpy activated(&window, &MainWindow::buttonActivated);
        window.cancelTool();
        QCOMPARE(activated.count(), 0);
        window.toggleArrowsTool(QStringLiteral("shapes_arrow"));
        window.cancelTool();
        QCOMPARE(activated.count(), 1);
        QCOMPARE(activated.first().first().value<CommandBarButton *>(), nullptr);
        check(window, {0, 1, QString()});
    }
};

QTEST_MAIN(TestMainWindowTools)
#include "TestMainWindowTools.moc"
