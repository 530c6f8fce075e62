// The tool the command bar shows active is the tool the canvas uses, also
// after a save and an undo.

#include "canvas/Canvas.h"
#include "document/Document.h"
#include "mainwindow/CommandBar.h"
#include "mainwindow/CommandBarButton.h"
#include "mainwindow/LessonWindowServices.h"
#include "mainwindow/MainWindow.h"
#include "shapes/ink/Scribble.h"
#include "ui/IconSet.h"

#include <QTemporaryDir>
#include <QtTest>

class TestToolHighlight : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initIcons(); }
    void eraserStaysWithItsButton_data();
    void eraserStaysWithItsButton();
};

void TestToolHighlight::eraserStaysWithItsButton_data()
{
    QTest::addColumn<QString>("step");
    QTest::newRow("save") << QStringLiteral("save");
    QTest::newRow("undo") << QStringLiteral("undo");
    QTest::newRow("undo button") << QStringLiteral("undo button");
}

void TestToolHighlight::eraserStaysWithItsButton()
{
    QFETCH(QString, step);
    QTemporaryDir dir;
    LessonWindowServices &services = LessonWindowServices::instance();
    services.useSplash = [] { return false; };
    services.choosePath = [&dir](int, const QString &, const QString &, const QStringList &) {
        return LessonWindowServices::ChosenPath(dir.filePath(QStringLiteral("lesson.klp")), nullptr);
    };
    MainWindow window;
    window.resize(1280, 800);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    MainWindow::current = &window;
    auto stroke = std::make_shared<Scribble>(window.canvas());
    stroke->addPoint(QPointF(100, 100), 1);
    stroke->addPoint(QPointF(200, 150), 1);
    window.canvas()->addShape(stroke);

    window.toggleEraserTool(QStringLiteral("draw_eraser"));
    QCOMPARE(window.activeCommand(), QStringLiteral("draw_eraser"));
    QCOMPARE(window.canvas()->toolMode(), ToolMode::Erase);

    if (step == QLatin1String("save"))
        window.homeSaveDirect();
    else if (step == QLatin1String("undo"))
        window.editUndo();
    else
        emit window.commandBar()->undoButton()->clicked();
    QCoreApplication::processEvents();
    const bool erasing = window.canvas()->toolMode() == ToolMode::Erase;
    QCOMPARE(window.activeCommand() == QLatin1String("draw_eraser"), erasing);

    // The button turns it off again, and both agree.
    window.toggleEraserTool(QStringLiteral("draw_eraser"));
    QCOMPARE(window.activeCommand() == QLatin1String("draw_eraser"), window.canvas()->toolMode() == ToolMode::Erase);
    services.reset();
}

QTEST_MAIN(TestToolHighlight)
#include "TestToolHighlight.moc"
