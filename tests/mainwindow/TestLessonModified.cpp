// Whether a lesson counts as modified follows its history's saved mark: the
// close prompt and the window title ask only about real changes.

#include "canvas/Canvas.h"
#include "document/BackgroundCommand.h"
#include "document/Container.h"
#include "document/Document.h"
#include "document/Page.h"
#include "mainwindow/MainWindow.h"
#include "tests/mainwindow/LessonWindowFixture.h"

#include <QtTest>

#include <QTemporaryDir>

namespace {

// Draws or erases along a straight line in ten equal moves. For a line of (200, 60) each move adds
// (20, 6), and the tenth lands on the end point, so the release comes where the pointer already
// is.
void drag(Canvas *canvas, QPoint from, QPoint to)
{
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, from);
    for (int i = 1; i <= 10; ++i)
        QTest::mouseMove(canvas, from + (to - from) * i / 10);
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, to);
}

// Press and release at one spot with no move between, so the canvas sees a tap and not a drag.
void tap(Canvas *canvas, QPoint at)
{
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, at);
}

} // namespace

// Drives a lesson window by short scripts of steps and compares the modified state with the
// expected one, then checks that the close prompt follows that state. One test works on a bare
// Document, since it needs more steps than the history keeps.
class TestLessonModified : public QObject
{
    Q_OBJECT

private slots:
    // Finishes deletions left pending by the row before, so that its window is gone when the next
    // one is made.
    void init() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    void followsTheSavedMark_data();
    void followsTheSavedMark();
    void savedMarkSurvivesATrimmedHistory();
    void closePrompt_data();
    void closePrompt();

private:
    QTemporaryDir m_dir;
};

// Each row is a script of words separated by spaces, which the test carries out in order, and the
// modified state expected at its end. A new word needs a branch in followsTheSavedMark(), where an
// unknown one is passed over silently.
void TestLessonModified::followsTheSavedMark_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("modified");
    auto row = [](const char *name, const QString &steps, bool modified) {
        // Splitting an empty string would otherwise give one empty step; with SkipEmptyParts the
        // row for a new lesson has none.
        QTest::newRow(name) << steps.split(QLatin1Char(' '), Qt::SkipEmptyParts) << modified;
    };
    row("a new lesson", QString(), false);
    row("a stroke", QStringLiteral("stroke"), true);
    row("a stroke undone", QStringLiteral("stroke undo"), false);
    row("three strokes undone", QStringLiteral("stroke stroke stroke undo undo undo"), false);
    row("a stroke undone and redone", QStringLiteral("stroke undo redo"), true);
    row("saved", QStringLiteral("stroke save"), false);
    row("drawn, saved, drawn and undone", QStringLiteral("stroke save stroke undo"), false);
    row("a colour picker press", QStringLiteral("picker"), false);
    row("an eraser press on nothing", QStringLiteral("eraser"), false);
    row("a tap on nothing", QStringLiteral("tap"), false);
    row("a page background", QStringLiteral("background"), true);
    // The save is at history position 2; two undos lead to 0 and two redos back to 2, the saved
    // state.
    row("undone past the save and redone to it", QStringLiteral("stroke stroke save undo undo redo redo"), false);
    row("undone past the save", QStringLiteral("stroke stroke save undo undo"), true);
    // The save is at position 1. Undoing it and drawing anew replaces the step that led there, so
    // no undo or redo can reach the saved state again.
    row("undone to before the save, then a new stroke",
        QStringLiteral("stroke save undo stroke undo"), true);
    // A stroke that joins the one before joins its step: the step the
    // lesson was saved at then holds more than the file.
    row("saved, then a stroke joined the last one", QStringLiteral("stroke save join"), true);
    row("saved with a group of strokes, then a stroke joined the group", QStringLiteral("stroke join save join"), true);
    row("saved, a stroke joined the last one, undone and redone", QStringLiteral("stroke save join undo redo"), true);
    row("a stroke joined the one before, undone", QStringLiteral("stroke join undo"), false);
    // A tap on a shape raises it: the saved order is no longer the page's.
    row("saved, then a tap raised a shape", QStringLiteral("stroke stroke save raise"), true);
    row("opened, then a tap raised a shape", QStringLiteral("stroke stroke save clear raise"), true);
    row("saved, then a tap on the top shape", QStringLiteral("stroke stroke save top"), false);
    // "outside" sets the flag on the canvas without a history step, so no undo could clear it; the
    // next row shows that a save does.
    row("an instrument opened", QStringLiteral("outside"), true);
    row("an instrument opened, then saved", QStringLiteral("outside save"), false);
}

// Carries out the row's steps on a shown window. Some steps check themselves as well, so that a
// stroke that joined by accident, or did not join when it should, fails there and not as a
// puzzling result at the end.
void TestLessonModified::followsTheSavedMark()
{
    QFETCH(QStringList, steps);
    QFETCH(bool, modified);
    Answers answers;
    MainWindow window;
    MainWindow::current = &window;
    window.resize(1200, 800);
    window.showWindow(false);
    Canvas *canvas = window.canvas();
    Document *lesson = window.document();
    QVERIFY(!lesson->isModified());
    const QString path = m_dir.filePath(QStringLiteral("modified.klp"));
    int strokes = 0;
    // The start of the latest separate stroke, from which "join" places its own; "drawn" keeps the
    // starts of all of them for the steps that tap a stroke.
    QPoint last;
    QList<QPoint> drawn;
    for (const QString &step : steps) {
        if (step == QLatin1String("join")) {
            // Just below the last stroke, at once: it joins that one's step.
            window.toggleSolidLinesTool(QStringLiteral("draw_pencil"));
            // A joined stroke must not add a step: the position stays the same, while the page's
            // last shape turns into a Container.
            const int before = lesson->historyPosition();
            drag(canvas, last + QPoint(0, 30), last + QPoint(200, 90));
            QCOMPARE(lesson->historyPosition(), before);
            QVERIFY(std::dynamic_pointer_cast<Container>(canvas->page()->shapes().last()));
            window.toggleSolidLinesTool(QStringLiteral("draw_pencil"));
        } else if (step == QLatin1String("stroke")) {
            window.toggleSolidLinesTool(QStringLiteral("draw_pencil"));
            // Far apart, so that no stroke joins the one before it.
            const int before = lesson->historyPosition();
            // Lays the strokes out in rows of three: the first starts at (100, 100), the second at
            // (450, 100), the third at (800, 100) and the fourth at (100, 400).
            const QPoint from(100 + 350 * (strokes % 3), 100 + 300 * (strokes / 3));
            drag(canvas, from, from + QPoint(200, 60));
            last = from;
            drawn << from;
            ++strokes;
            QCOMPARE(lesson->historyPosition(), before + 1);
            window.toggleSolidLinesTool(QStringLiteral("draw_pencil")); // back to selecting
        } else if (step == QLatin1String("undo")) {
            lesson->undo();
        } else if (step == QLatin1String("redo")) {
            lesson->redo();
        } else if (step == QLatin1String("save")) {
            QVERIFY(window.saveNow(path, QSize(), {}, {}));
        } else if (step == QLatin1String("picker")) {
            canvas->setToolMode(ToolMode::PickColor);
            tap(canvas, QPoint(200, 200));
            canvas->setToolMode(ToolMode::Select);
        } else if (step == QLatin1String("eraser")) {
            canvas->setToolMode(ToolMode::Erase);
            drag(canvas, QPoint(100, 600), QPoint(300, 650));
            canvas->setToolMode(ToolMode::Select);
        } else if (step == QLatin1String("tap")) {
            tap(canvas, QPoint(900, 500));
        } else if (step == QLatin1String("background")) {
            // The command is made before the background changes and finished after it, and is
            // pushed onto the history last.
            auto command = std::make_shared<BackgroundCommand>(canvas->page(), lesson);
            canvas->page()->setBackground(Qt::darkGreen);
            command->finish();
            lesson->push(command);
        } else if (step == QLatin1String("raise") || step == QLatin1String("top")) {
            // A tap on the first stroke raises it over the second; one on
            // the second, on top already, leaves the order.
            const int which = step == QLatin1String("raise") ? 0 : 1;
            // The shape is fetched before the tap, as its index changes once it is raised. Both
            // steps need two strokes on the page.
            const ShapePtr tapped = canvas->page()->shapes().at(which);
            // A stroke runs from its start to (200, 60) further on, so this offset hits its
            // middle.
            tap(canvas, drawn.at(which) + QPoint(100, 30));
            QTRY_VERIFY(canvas->page()->shapes().last() == tapped);
        } else if (step == QLatin1String("clear")) {
            // As a lesson just opened: saved, with no history.
            lesson->clearHistory();
            lesson->markSaved();
        } else if (step == QLatin1String("outside")) {
            canvas->setModified(true);
        }
    }
    // The document, the canvas and the window title must agree, whichever of them a step went
    // through.
    QCOMPARE(lesson->isModified(), modified);
    QCOMPARE(canvas->isModified(), modified);
    QCOMPARE(window.isWindowModified(), modified);
    QVERIFY(answers.messages.isEmpty());
}

// Works on the saved mark at the edges of a limited history: first where the saved state has been
// trimmed away, then where it lies among the steps still kept.
void TestLessonModified::savedMarkSurvivesATrimmedHistory()
{
    // Saved at the start, then more steps than the history keeps: undoing
    // all that is kept does not reach the saved lesson.
    Document lesson;
    lesson.markSaved();
    const PagePtr page = lesson.pageAt(0);
    // The loop includes its upper bound, so it pushes one step more than the history keeps, and
    // the oldest step drops out.
    for (int i = 0; i <= Document::maxHistory(); ++i) {
        auto command = std::make_shared<BackgroundCommand>(page, &lesson);
        page->setBackground(QColor(i % 256, 0, 0));
        command->finish();
        lesson.push(command);
    }
    // Stops at the oldest state still kept, which is one step after the saved one.
    while (lesson.canUndo())
        lesson.undo();
    QVERIFY(lesson.isModified());
    // Saved in the middle: the mark is found again after the trim.
    lesson.redo();
    lesson.markSaved();
    // Attached after markSaved(), so it counts just two changes: the redo leaves the saved state
    // and the undo returns to it.
    QSignalSpy changes(&lesson, &Document::modifiedChanged);
    lesson.redo();
    lesson.undo();
    QVERIFY(!lesson.isModified());
    QCOMPARE(changes.size(), 2);
}

// The choices are 0 for Save, 1 for Discard and 2 for Cancel. closeLesson() returns 0 when it
// saves, 1 when it closes without saving and 2 when the close is cancelled. The unmodified row
// carries the choice Cancel, so a question asked by mistake would also change its result.
void TestLessonModified::closePrompt_data()
{
    QTest::addColumn<bool>("modified");
    QTest::addColumn<int>("choice");
    QTest::addColumn<int>("questions");
    QTest::addColumn<int>("result");
    QTest::newRow("unmodified: no question") << false << 2 << 0 << 1;
    QTest::newRow("modified, Discard") << true << 1 << 1 << 1;
    QTest::newRow("modified, Cancel") << true << 2 << 1 << 2;
    QTest::newRow("modified, Save") << true << 0 << 1 << 0;
}

void TestLessonModified::closePrompt()
{
    QFETCH(bool, modified);
    QFETCH(int, choice);
    QFETCH(int, questions);
    QFETCH(int, result);
    Answers answers;
    answers.choice = choice;
    answers.path = m_dir.filePath(QStringLiteral("closed.klp"));
    // The file has to be absent at the start, since its appearance is what proves the save.
    QFile::remove(answers.path);
    QPointer<MainWindow> window = new MainWindow;
    MainWindow::current = window;
    window->resize(1200, 800);
    window->showWindow(false);
    window->toggleSolidLinesTool(QStringLiteral("draw_pencil"));
    drag(window->canvas(), QPoint(300, 300), QPoint(600, 380));
    // Undoing the one stroke brings the lesson back to its saved mark, so the unmodified row also
    // has a history behind it.
    if (!modified)
        window->document()->undo();
    QCOMPARE(window->closeLesson(false), result);
    QCOMPARE(answers.questions, questions);
    if (result == 2) {
        QVERIFY(window);
        QVERIFY(window->document()->isModified());
        // After a cancelled close the window still belongs to the test, which must delete it.
        delete window.data();
    } else if (result == 0) {
        // closeLesson() returns before the file is written, so the test waits for it to appear.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(answers.path), 30000);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QTEST_MAIN(TestLessonModified)
#include "TestLessonModified.moc"
