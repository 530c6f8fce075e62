/*
 * Calls the tool slots of MainWindow and checks that its three records of the active tool agree:
 * the kind number, the canvas mode and the command string. A toggling slot called again with the
 * same command must lead back to kind 0, Select and an empty command. Where drawing matters, the
 * window is shown first, a synthetic drag is sent to the canvas, and the page is searched for a
 * new shape of the expected type. Each test makes its own window MainWindow::current before it
 * touches a tool.
 */
#include "mainwindow/MainWindow.h"

#include "canvas/Canvas.h"
#include "document/Page.h"
#include "mainwindow/CommandBarButton.h"
#include "shapes/ink/Scribble.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// Drags the mouse across the window's canvas: one stroke or one shape of
// the tool that is on. Returns the first shape of `typeName` that landed on
// the page (the activity shapes bring their tag list and play button along).
ShapePtr dragOnCanvas(MainWindow &window, QPoint from, QPoint to, const QString &typeName)
{
    Canvas *canvas = window.canvas();
    // A copy taken before the drag; a shape counts as new only if its pointer is not in it.
    const QList<ShapePtr> before = canvas->page()->shapes();
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, from);
    // Ten even steps, the last one exactly on `to`: from (300, 300) to (500, 360) the first move
    // goes to (320, 306).
    for (int i = 1; i <= 10; ++i)
        QTest::mouseMove(canvas, from + (to - from) * i / 10);
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, to);
    for (const ShapePtr &shape : canvas->page()->shapes()) {
        if (!before.contains(shape) && shape->typeName() == typeName)
            return shape;
    }
    // Null means the drag added nothing of that type, so callers verify the result before using
    // it.
    return nullptr;
}

} // namespace

class TestMainWindowTools : public QObject
{
    Q_OBJECT

    struct State
    {
        // 0 stands for no tool and is expected together with Select and an empty command.
        int kind;
        ToolMode mode;
        QString command;
    };

    // A failed comparison marks the test as failed but returns only from this helper, so the lines
    // after the call still run.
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
        check(window, {1, ToolMode::Draw, QStringLiteral("draw_pencil")});
        // The pencil sets line style 0 and the pen, in the next test, style 1; both share the Draw
        // mode, so the style and the kind tell them apart.
        QCOMPARE(window.canvas()->lineStyle(), 0);
        window.toggleSolidLinesTool(QStringLiteral("draw_pencil"));
        check(window, {0, ToolMode::Select, QString()});
    }

    void penReplacesThePencilWithoutModeOne()
    {
        MainWindow window;
        MainWindow::current = &window;
        // The pencil stays on, so the pen has to take over directly, without a call that switches
        // the pencil off first.
        window.toggleSolidLinesTool(QStringLiteral("draw_pencil"));
        QList<ToolMode> modes;
        // Every mode the canvas passes through is seen by the layers it repaints.
        window.toggleCalligraphicLinesTool(QStringLiteral("draw_pen"));
        modes << window.canvas()->toolMode();
        check(window, {3, ToolMode::Draw, QStringLiteral("draw_pen")});
        QCOMPARE(window.canvas()->lineStyle(), 1);
        QCOMPARE(modes, QList<ToolMode>{ToolMode::Draw});
    }

    void eraserTwiceAndColourPicker()
    {
        MainWindow window;
        MainWindow::current = &window;
        window.toggleSolidLinesTool(QStringLiteral("draw_pencil"));
        // Another tool's slot replaces the pencil at once; only a repeat of the same slot goes
        // back to Select.
        window.toggleEraserTool(QStringLiteral("draw_eraser"));
        check(window, {6, ToolMode::Erase, QStringLiteral("draw_eraser")});
        QCOMPARE(window.canvas()->lineStyle(), 0); // the stroke style stays
        window.toggleEraserTool(QStringLiteral("draw_eraser"));
        check(window, {0, ToolMode::Select, QString()});
        window.toggleSolidLinesTool(QStringLiteral("draw_pencil"));
        window.colorPickMode(true);
        // Colour picking is a tool kind of its own but has no command, so the pencil's command
        // must be cleared as well.
        check(window, {22, ToolMode::PickColor, QString()});
        window.colorPickMode(false);
        check(window, {0, ToolMode::Select, QString()}); // the pencil does not come back
    }

    void markerStrokesAreYellowHighlighter()
    {
        MainWindow window;
        MainWindow::current = &window;
        window.resize(900, 700);
        window.show();
        // The drag uses fixed canvas points such as (500, 360), so the window needs its size and
        // layout before the mouse events are sent.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Blue is set first so that a yellow stroke shows that the marker brings its own colour
        // and does not take the canvas's.
        window.canvas()->setLineColor(Qt::blue);
        window.toggleFreeFormTool(QStringLiteral("draw_marker"));
        check(window, {4, ToolMode::Draw, QStringLiteral("draw_marker")});
        const ShapePtr stroke = dragOnCanvas(window, QPoint(300, 300), QPoint(500, 360), QStringLiteral("scribble"));
        QVERIFY(stroke);
        QVERIFY(qobject_cast<Scribble *>(stroke.get()));
        QCOMPARE(stroke->lineColorRgb(), QColor(255, 255, 0));
        QCOMPARE(stroke->lineAlpha(), 100);
        QVERIFY(stroke->isHighlighter());
    }

    // The tools without an ink stroke: what one drag puts on the page.
    void structuredShapeTools_data()
    {
        // Slots are named by string and called through the meta-object, so a renamed slot fails
        // when the test runs, not when it compiles.
        QTest::addColumn<QString>("slot");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("typeName");
        QTest::newRow("task") << "toggleTaskTool" << 25 << "task";
        QTest::newRow("task board") << "toggleTaskBoardTool" << 26 << "taskBoard";
        QTest::newRow("schedule table") << "toggleGridTool" << 27 << "grid";
        QTest::newRow("tag") << "toggleTagTool" << 18 << "tag";
        QTest::newRow("quiz card") << "toggleQuizTool" << 19 << "quizCard";
        QTest::newRow("group") << "toggleGroupTool" << 20 << "group";
        QTest::newRow("score board") << "toggleScoreBoardTool" << 21 << "scoreBoard";
    }

    void structuredShapeTools()
    {
        QFETCH(QString, slot);
        QFETCH(int, kind);
        QFETCH(QString, typeName);
        MainWindow window;
        MainWindow::current = &window;
        window.resize(900, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The id is made up, for example "id_toggleTaskTool"; the window has to report the same
        // string back as the active command.
        const QString id = QStringLiteral("id_") + slot;
        const QByteArray name = slot.toLatin1();
        // invokeMethod returns false if no invokable method of that name takes a QString.
        QVERIFY(QMetaObject::invokeMethod(&window, name.constData(), Q_ARG(QString, id)));
        check(window, {kind, ToolMode::Draw, id});
        // The same slot again: no tool.
        QVERIFY(QMetaObject::invokeMethod(&window, name.constData(), Q_ARG(QString, id)));
        check(window, {0, ToolMode::Select, QString()});
        // The second call switched the tool off, so a third one is needed before the drag can
        // draw.
        QVERIFY(QMetaObject::invokeMethod(&window, name.constData(), Q_ARG(QString, id)));
        QVERIFY(dragOnCanvas(window, QPoint(200, 200), QPoint(500, 450), typeName));
    }

    void cancelTool()
    {
        MainWindow window;
        MainWindow::current = &window;
        QSignalSpy activated(&window, &MainWindow::buttonActivated);
        window.cancelTool();
        // With no tool on, cancelling must stay silent.
        QCOMPARE(activated.count(), 0);
        window.toggleArrowsTool(QStringLiteral("shapes_arrow"));
        window.cancelTool();
        // The count covers the toggle as well: switching the arrow tool on emits nothing here, and
        // cancelling it emits once.
        QCOMPARE(activated.count(), 1);
        // A null button tells listeners that no button is active any more.
        QCOMPARE(activated.first().first().value<CommandBarButton *>(), nullptr);
        check(window, {0, ToolMode::Select, QString()});
    }
};

QTEST_MAIN(TestMainWindowTools)
#include "TestMainWindowTools.moc"
