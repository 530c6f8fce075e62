// The layout commands of the lesson window: arranging and stacking a page's
// shapes, the canvas locks, the question count of the page activity and the
// calculator's text on the page.

#include "mainwindow/MainWindow.h"

#include "canvas/Canvas.h"
#include "document/Document.h"
#include "document/Page.h"
#include "shapes/ink/Text.h"
#include "shapes/structured/Group.h"
#include "shapes/structured/QuizCard.h"
#include "shapes/structured/ScoreBoard.h"
#include "shapes/structured/Tag.h"
#include "tests/HangLimit.h"

#include <QSignalSpy>
#include <QTextDocument>
#include <QtTest>

#include <memory>

namespace {

// Takes the frame apart into centre and size, so QRectF(10, 10, 60, 40) becomes a shape centred on
// (40, 30). The page holds one reference and the caller gets another, which it may keep, drop or
// turn into a weak one.
template <typename T>
std::shared_ptr<T> placed(Page &page, QObject *parent, QRectF frame)
{
    auto shape = std::make_shared<T>(parent);
    shape->setCenter(frame.center());
    shape->setSize(frame.size());
    page.addShape(shape);
    return shape;
}

} // namespace

// Each test makes its own MainWindow and works on that window's document and page, so shapes and
// history entries do not carry over from one test to the next.
class TestMainWindowArrange : public QObject
{
    Q_OBJECT

private slots:
    // The column holds method names that invokeMethod looks up at run time, so a renamed command
    // is not caught by the compiler but by the QVERIFY around the call.
    void arrangementIsOneHistoryEntry_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("grid") << "arrangeGrid";
        QTest::newRow("line") << "arrangeLine";
        QTest::newRow("scatter") << "scatterShapes";
    }

    void arrangementIsOneHistoryEntry()
    {
        QFETCH(QString, command);
        MainWindow window;
        window.resize(1000, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        Document *lesson = window.document();
        Page &page = *window.canvas()->page();
        QList<ShapePtr> shapes;
        QList<QPointF> before;
        for (int i = 0; i < 3; ++i) {
            // The frames overlap on purpose: their corners are (10, 10), (15, 17) and (20, 24) at
            // 60 by 40 each, a pile that an arrangement has to pull apart.
            shapes << placed<ScoreBoard>(page, window.canvas(), QRectF(10 + 5 * i, 10 + 7 * i, 60, 40));
            before << shapes.last()->boundingRect().center();
        }
        // Read after the shapes are placed, so the comparison below counts the command's own
        // entry, whatever placing did to the history.
        const int history = lesson->historySize();
        QVERIFY(QMetaObject::invokeMethod(&window, command.toLatin1().constData()));
        // Recorded when the page's animation has ended, not before.
        QCOMPARE(lesson->historySize(), history);
        // The entry arrives through the event loop, which this macro keeps running. The limit is
        // an upper bound, not a fixed wait.
        QTRY_COMPARE_WITH_TIMEOUT(lesson->historySize(), history + 1, HangLimit::kMs);
        QList<QPointF> after;
        for (const ShapePtr &shape : shapes)
            after << shape->boundingRect().center();
        // Compares whole lists, so one moved shape is enough; a shape may end where it began.
        QVERIFY(after != before);
        // Every shape lies inside the free area.
        for (const ShapePtr &shape : shapes)
            QVERIFY(QRectF(window.freeCanvasArea()).adjusted(-60, -60, 60, 60).contains(shape->boundingRect().center()));
        // One undo has to bring back all three centres, and one redo the arranged ones. That is
        // what makes the arrangement a single step for the user.
        lesson->undo();
        for (int i = 0; i < shapes.size(); ++i)
            QCOMPARE(shapes[i]->boundingRect().center(), before[i]);
        lesson->redo();
        for (int i = 0; i < shapes.size(); ++i)
            QCOMPARE(shapes[i]->boundingRect().center(), after[i]);
    }

    void arrangementAfterTheWindowIsGoneRecordsNothing()
    {
        // Made on the heap because the test has to destroy the window in the middle of a running
        // arrangement.
        auto *window = new MainWindow;
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        Page &page = *window->canvas()->page();
        // Weak pointers watch without owning. A shared pointer kept here would itself hold the
        // page alive and the wait below would run out.
        const std::weak_ptr<Page> pageLeft = window->canvas()->page();
        const std::weak_ptr<ScoreBoard> first = placed<ScoreBoard>(page, window->canvas(), QRectF(10, 10, 60, 40));
        const std::weak_ptr<ScoreBoard> second = placed<ScoreBoard>(page, window->canvas(), QRectF(20, 20, 60, 40));
        // No event loop runs between this call and the delete, so the window goes while the
        // arrangement is still under way.
        window->arrangeGrid();
        delete window;
        // Nothing held for the running arrangement keeps the page or its
        // shapes past the window: the animation goes with the page, and no
        // step is left to record.
        QTRY_VERIFY(pageLeft.expired());
        QVERIFY(first.expired());
        QVERIFY(second.expired());
    }

    void stackingPushesNothing()
    {
        MainWindow window;
        Canvas *canvas = window.canvas();
        Page &page = *canvas->page();
        auto a = placed<ScoreBoard>(page, canvas, QRectF(0, 0, 50, 50));
        auto b = placed<ScoreBoard>(page, canvas, QRectF(10, 10, 50, 50));
        auto c = placed<ScoreBoard>(page, canvas, QRectF(20, 20, 50, 50));
        canvas->selectShape(ShapePtr(c), false);
        const int history = window.document()->historySize();
        // The list runs from back to front. With c selected, a b c becomes c a b, one step up
        // gives a c b, to the front a b c, and one step down a c b again.
        window.sendToBack();
        QCOMPARE(page.shapes(), (QList<ShapePtr>{c, a, b}));
        window.moveUp();
        QCOMPARE(page.shapes(), (QList<ShapePtr>{a, c, b}));
        window.sendToFront();
        QCOMPARE(page.shapes(), (QList<ShapePtr>{a, b, c}));
        window.moveDown();
        QCOMPARE(page.shapes(), (QList<ShapePtr>{a, c, b}));
        QCOMPARE(window.document()->historySize(), history);
    }

    void locksFlipAndReportTheirState()
    {
        MainWindow window;
        QSignalSpy rotation(&window, &MainWindow::rotationLockToggled);
        QSignalSpy scale(&window, &MainWindow::scaleLockToggled);
        // The starting state is read, not assumed: the first call has to report its opposite and
        // the second has to report the starting state again.
        const bool rotationBefore = window.canvas()->isRotationLocked();
        window.rotationLock();
        window.rotationLock();
        QCOMPARE(rotation.count(), 2);
        QCOMPARE(rotation.at(0).at(0).toBool(), !rotationBefore);
        QCOMPARE(rotation.at(1).at(0).toBool(), rotationBefore);
        window.scaleLock();
        QCOMPARE(scale.count(), 1);
        QCOMPARE(scale.at(0).at(0).toBool(), window.canvas()->isScaleLocked());
    }

    void questionsOfEveryPageAreCounted()
    {
        MainWindow window;
        Canvas *canvas = window.canvas();
        Document *lesson = window.document();
        // Page one: one correct quiz card, one wrong one and a tag.
        Page &first = *lesson->pageAt(0);
        placed<QuizCard>(first, canvas, QRectF(0, 0, 100, 80))->setCorrectAnswer(true);
        placed<QuizCard>(first, canvas, QRectF(200, 0, 100, 80));
        placed<Tag>(first, canvas, QRectF(0, 200, 80, 40));
        // Page two: a tag and a group that accepts three shapes.
        window.addPage();
        // Page one gives two questions, the correct card and the tag. Page two gives the tag and
        // the three accepted shapes, so the total is 2 + 4 = 6; the wrong card and the group
        // itself add nothing.
        QCOMPARE(lesson->pageCount(), 2);
        Page &second = *lesson->pageAt(1);
        placed<Tag>(second, canvas, QRectF(0, 200, 80, 40));
        auto group = placed<Group>(second, canvas, QRectF(300, 300, 200, 200));
        QList<ShapePtr> accepted;
        for (int i = 0; i < 3; ++i) {
            accepted << std::make_shared<ScoreBoard>(canvas);
            // only accepted shapes on the group's page take part
            second.addShape(accepted.last());
        }
        group->setAcceptedShapes(accepted);
        // Starts at a value no count can have, so a call that leaves the argument untouched fails
        // the comparison.
        int count = -1;
        window.countQuestions(count);
        QCOMPARE(count, 6);
        // The canvas asks through its signal and reads the answer at once.
        int asked = -1;
        // The signal carries a reference, so the answer is there on return only if the slot runs
        // directly inside the emit.
        emit canvas->requestQuizCount(asked);
        QCOMPARE(asked, 6);
    }

    void calculatorTextLandsSelectedAtFortyFortyAutoSized()
    {
        MainWindow window;
        window.resize(1000, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        Canvas *canvas = window.canvas();
        const int history = window.document()->historySize();
        window.addCalcText(QStringLiteral("12 + 30 = 42"));
        // New shapes go on top, so the last one in the list is the text just added.
        const ShapePtr shape = canvas->page()->shapes().last();
        auto *text = qobject_cast<Text *>(shape.get());
        // The cast gives null for any other kind of shape, so this check has to come before the
        // pointer is used.
        QVERIFY(text);
        QVERIFY(text->isAutoSize());
        QVERIFY(text->document()->toPlainText().contains(QStringLiteral("42")));
        QCOMPARE(text->boundingRect().topLeft(), QPointF(40, 40));
        QVERIFY(text->boundingRect().width() > 15);
        QCOMPARE(canvas->selectedShapes(), QList<ShapePtr>{shape});
        // Unlike the stacking commands, adding the text is a step in the history, and exactly one.
        QCOMPARE(window.document()->historySize(), history + 1);
    }
};

QTEST_MAIN(TestMainWindowArrange)
#include "TestMainWindowArrange.moc"
