// The task board's edits as undo steps: each edit of the board (a column
// renamed, a task added, a column added, deleted or moved) and of a card on
// it is one step after the step before, with the board's items laid out
// again; what changes nothing is no step; and cards that move on and off
// the board outside its steps stay where they went: through every undo and
// redo of the steps before (a card's own coming, its moves, its edit, and
// the steps that lay out the page again) a card lies once, where it went, in
// its slot, drawn there, and the saved page holds it once. The same for a
// shape dropped onto a card.
//
// Prompts are answered through their seams, as in TestTaskBoard.

#include "tests/JsonDifference.h"
#include "tests/shapes/structured/BoardFixture.h"

#include "document/Container.h"
#include "document/Document.h"
#include "document/Page.h"
#include "shapes/ink/Scribble.h"
#include "shapes/ink/Text.h"
#include "instruments/GroupConfig.h"
#include "shapes/structured/Task.h"
#include "shapes/structured/TaskBoard.h"
#include "shapes/structured/TaskDialog.h"
#include "ui/IconSet.h"
#include "ui/ModalDialogs.h"
#include "ui/TouchTimestamp.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QQuickItem>
#include <QtTest>

namespace {

/// Every card on the board, column by column.
QList<ShapePtr> cardsOn(const TaskBoard &board)
{
    QList<ShapePtr> cards;
    for (const TaskBoard::Column &column : board.columns())
        cards += column.tasks.toList();
    return cards;
}

QJsonObject savedForm(TaskBoard &board)
{
    QJsonObject json;
    board.save(json, nullptr);
    return json;
}

/// Empty when every card lies in its column's item at its slot and the
/// column items hold nothing else; else the first card or column that does not.
QString misplacedCards(const TaskBoard &board)
{
    for (int i = 0; i < board.columnCount(); ++i) {
        const TaskBoard::Column &column = board.columns().at(i);
        if (column.item->parentItem() != board.containerItem())
            return QStringLiteral("column %1 is out of the board's item").arg(i);
        if (column.item->childItems().size() != column.tasks.size())
            return QStringLiteral("column %1's item holds %2 items for %3 cards")
                .arg(i).arg(column.item->childItems().size()).arg(column.tasks.size());
        for (int k = 0; k < column.tasks.size(); ++k) {
            const ShapePtr &card = column.tasks.at(k);
            if (!card->hasQuickItem() || card->quickItem()->parentItem() != column.item
                || card->boundingRect() != board.cardSlotRect(i, k))
                return QStringLiteral("card %1 of column %2").arg(k).arg(i);
        }
    }
    return {};
}

/// How many objects of `type` a saved form holds, at any depth.
int countOfType(const QJsonValue &value, const QString &type)
{
    int count = 0;
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        count += object.value(QStringLiteral("type")).toString() == type;
        for (const QJsonValue &inner : object)
            count += countOfType(inner, type);
    } else if (value.isArray()) {
        for (const QJsonValue &inner : value.toArray())
            count += countOfType(inner, type);
    }
    return count;
}

/// How many shapes of `type` the saved page holds (on it and inside its shapes).
int savedCount(Page &page, const QString &type)
{
    QJsonObject json;
    page.save(json, nullptr);
    return countOfType(json, type);
}

/// Empty when every selected shape lies on the page itself.
QString selectedOffThePage(BoardFixture &f)
{
    for (const ShapePtr &shape : f.canvas.selectedShapes()) {
        if (!f.page->shapes().contains(shape))
            return QStringLiteral("a %1 not on the page is selected").arg(shape->typeName());
    }
    return {};
}

/// A loose card for the page, where no board lies.
std::shared_ptr<Task> looseCard(BoardFixture &f, const QString &title = QStringLiteral("loose"))
{
    auto card = newCard(title, &f.canvas);
    card->moveCenterTo(QPointF(850, 690));
    return card;
}

/// A short stroke on the page, away from the board and the cards.
ShapePtr strokeAt(BoardFixture &f, QPointF from)
{
    auto stroke = std::make_shared<Scribble>(&f.canvas);
    for (int i = 0; i < 10; ++i)
        stroke->addPoint(from + QPointF(4 * i, 0), 6);
    stroke->finish(stroke);
    stroke->setLineWidth(6);
    return stroke;
}

/// Every prompt answered: the task editor accepted with `summary`, a name
/// asked for answered "Later", a question with yes.
void answerEveryPrompt(BoardFixture &f, const QString &summary)
{
    f.dialogs.modal = [summary](QDialog *dialog) {
        qobject_cast<TaskDialog *>(dialog)->summaryBox->setText(summary);
        return int(QDialog::Accepted);
    };
    TaskBoard::setNameAsker([](const QString &, QString &name) {
        name = QStringLiteral("Later");
        return true;
    });
    ModalDialogs::setRunner([](QDialog *) { return int(QDialog::Accepted); });
}

/// Runs `walk` ("undo", "redo", "as it is") on the document, calling `check` with a
/// description after each move, until a check fails.
template <typename Check>
void walkHistory(Document &document, const QStringList &walk, Check check)
{
    for (int i = 0; i < walk.size() && !QTest::currentTestFailed(); ++i) {
        if (walk.at(i) == QLatin1String("undo"))
            document.undo();
        else if (walk.at(i) == QLatin1String("redo"))
            document.redo();
        check(QStringLiteral("after %1 (%2 of %3)").arg(walk.at(i)).arg(i + 1).arg(walk.size()));
    }
}

QJsonObject pageForm(Page &page)
{
    QJsonObject json;
    page.save(json, nullptr);
    return json;
}

/// The saved page at each history position a test passed on its way
/// forward, and the walk back and forth that must find it there again.
struct Journey
{
    explicit Journey(BoardFixture &fixture)
        : f(fixture)
    {
    }
    void note() { forms[f.document.historyPosition()] = pageForm(*f.page); }
    /// Undoes down to position `down`, then redoes all: after each move the
    /// page is the one noted at its position (where one was) and `check`
    /// holds.
    template <typename Check>
    void walk(int down, Check check)
    {
        const int top = f.document.historyPosition();
        QStringList moves;
        for (int i = top; i > down; --i)
            moves << QStringLiteral("undo");
        for (int i = down; i < top; ++i)
            moves << QStringLiteral("redo");
        walkHistory(f.document, moves, [&](const QString &when) {
            const int at = f.document.historyPosition();
            if (forms.contains(at)) {
                const QString d = JsonDifference::firstDifference(forms.value(at), pageForm(*f.page));
                QVERIFY2(d.isEmpty(), qPrintable(QStringLiteral("%1, at position %2 the page is not the one it was on "
                                                                "the way forward: %3").arg(when).arg(at).arg(d)));
            }
            check(when);
        });
    }

    BoardFixture &f;
    QMap<int, QJsonObject> forms;
};

/// What holds at every position of the history: each card lies once at most
/// (on the page or on one of the boards); the cards of the boards on the page
/// lie in their slots and show there, and the slot after a column's last card
/// shows the column's white; only shapes on the page are selected.
void cardsHold(BoardFixture &f, const QList<std::shared_ptr<TaskBoard>> &boards, const QList<ShapePtr> &cards,
               const QString &when)
{
    for (const ShapePtr &card : cards) {
        int times = f.page->shapes().count(card);
        for (const auto &board : boards)
            times += cardsOn(*board).count(card);
        QVERIFY2(times <= 1, qPrintable(QStringLiteral("%1 a card lies %2 times").arg(when).arg(times)));
    }
    const QImage shot = f.shown();
    for (const auto &board : boards) {
        if (!f.page->shapes().contains(board))
            continue;
        const QString misplaced = misplacedCards(*board);
        QVERIFY2(misplaced.isEmpty(), qPrintable(when + QStringLiteral(" misplaced: ") + misplaced));
        for (int i = 0; i < board->columnCount(); ++i) {
            const int n = board->columns().at(i).tasks.size();
            for (int k = 0; k <= n && BoardFixture::slotShows(*board, i, k); ++k) {
                const QColor expected = k < n ? QColor(Qt::darkGray) : QColor(Qt::white);
                QVERIFY2(BoardFixture::inSlot(shot, *board, i, k) == expected,
                         qPrintable(QStringLiteral("%1 slot %2 of column %3 does not show %4")
                                        .arg(when)
                                        .arg(k)
                                        .arg(i)
                                        .arg(k < n ? QStringLiteral("its card") : QStringLiteral("the column's white"))));
            }
        }
    }
    const QString selected = selectedOffThePage(f);
    QVERIFY2(selected.isEmpty(), qPrintable(when + QStringLiteral(": ") + selected));
}

} // namespace

class TestTaskBoardUndo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initIcons();
        ensureGroupsLoaded();
    }
    void cleanup()
    {
        TaskBoard::setNameAsker(nullptr);
        ModalDialogs::setRunner(nullptr);
        lastTouchTimestamp = 0;
    }

    // Each edit of the board, and of a card on it, is one undo step after the
    // board's insertion: undo gives the board back as before with its items
    // laid out, a further undo takes the board off the page, and two redos
    // give the edit back.
    void everyEditIsOneUndoStep_data()
    {
        QTest::addColumn<QString>("edit");
        for (const char *edit : {"card edited", "column renamed", "task added", "column added", "column deleted",
                                 "column moved"})
            QTest::newRow(edit) << QString::fromLatin1(edit);
    }
    void everyEditIsOneUndoStep()
    {
        QFETCH(QString, edit);
        BoardFixture f(true);
        auto b = f.insertedBoard({2, 1, 1});
        QCOMPARE(f.document.historyPosition(), 1);
        answerEveryPrompt(f, QStringLiteral("edited"));
        const QJsonObject before = savedForm(*b);
        const QRectF frameBefore = b->boundingRect();

        if (edit == QLatin1String("card edited")) {
            QVERIFY(b->tap(BoardFixture::pagePoint(*b, QPointF(200, 100)), b));
            QCOMPARE(titlesOf(*b, 1), QStringList({"edited"}));
        } else if (edit == QLatin1String("column renamed")) {
            b->doubleTapped(BoardFixture::pagePoint(*b, QPointF(200, 30)));
        } else if (edit == QLatin1String("task added")) {
            QVERIFY(b->tap(BoardFixture::pagePoint(*b, QPointF(50, 100)), b));
        } else if (edit == QLatin1String("column added")) {
            b->addColumn();
        } else if (edit == QLatin1String("column deleted")) {
            b->deleteColumn(0);
        } else {
            const QPointF handle = BoardFixture::pagePoint(*b, b->columnHandleRect(0).center() - QPointF(100, 100));
            std::shared_ptr<Tool> tool = b->interactionTool(handle, b);
            QVERIFY(tool);
            tool->addPoint(BoardFixture::pagePoint(*b, QPointF(400, 200)), 0);
            tool->finish(tool);
        }
        const QJsonObject after = savedForm(*b);
        QVERIFY2(after != before, "the edit changed nothing");
        QCOMPARE(f.document.historySize(), 2);
        QCOMPARE(f.document.historyPosition(), 2);

        f.document.undo();
        QVERIFY(f.page->shapes().contains(b));
        QCOMPARE(JsonDifference::firstDifference(before, savedForm(*b)), QString());
        QCOMPARE(b->boundingRect(), frameBefore);
        QCOMPARE(misplacedCards(*b), QString());
        // The step before is the board's insertion.
        f.document.undo();
        QVERIFY(!f.page->shapes().contains(b));
        QVERIFY(!f.document.canUndo());
        f.document.redo();
        QVERIFY(f.page->shapes().contains(b));
        QCOMPARE(JsonDifference::firstDifference(before, savedForm(*b)), QString());
        f.document.redo();
        QCOMPARE(JsonDifference::firstDifference(after, savedForm(*b)), QString());
        QCOMPARE(misplacedCards(*b), QString());
        QVERIFY(!f.document.canRedo());
    }

    // A prompt answered with what was there, or cancelled, is no step.
    void anEditThatChangesNothingIsNoStep()
    {
        BoardFixture f;
        auto b = f.insertedBoard({1});
        f.dialogs.modal = [](QDialog *) { return int(QDialog::Rejected); };
        TaskBoard::setNameAsker([](const QString &, QString &) { return true; });
        b->doubleTapped(BoardFixture::pagePoint(*b, QPointF(200, 30)));
        QVERIFY(b->tap(BoardFixture::pagePoint(*b, QPointF(40, 200)), b));
        QVERIFY(b->tap(BoardFixture::pagePoint(*b, QPointF(50, 100)), b));
        b->moveColumn(1, 2);
        ModalDialogs::setRunner([](QDialog *) { return int(QDialog::Rejected); });
        b->deleteColumn(1);
        QCOMPARE(f.document.historySize(), 1);
    }

    // Cards move on and off the board outside its steps: undoing and redoing
    // a step leaves a card where it went, and no card is ever both on the
    // page and on the board.
    void aCardThatCameOrWentOutlivesTheSteps_data()
    {
        QTest::addColumn<QString>("move");
        QTest::newRow("dropped in after a rename") << "dropped in";
        QTest::newRow("taken out after it was added") << "taken out";
    }
    void aCardThatCameOrWentOutlivesTheSteps()
    {
        QFETCH(QString, move);
        BoardFixture f(true);
        auto b = f.insertedBoard({1});
        ShapePtr card;
        if (move == QLatin1String("dropped in")) {
            TaskBoard::setNameAsker([](const QString &, QString &name) {
                name = QStringLiteral("Doing");
                return true;
            });
            b->doubleTapped(BoardFixture::pagePoint(*b, QPointF(200, 30)));
            card = newCard(QStringLiteral("new"), &f.canvas);
            f.page->addShape(card);
            card->moveCenterTo(BoardFixture::pagePoint(*b, QPointF(400, 200)));
            QVERIFY(b->drop(card));
        } else {
            f.dialogs.modal = [](QDialog *dialog) {
                qobject_cast<TaskDialog *>(dialog)->summaryBox->setText(QStringLiteral("new"));
                return int(QDialog::Accepted);
            };
            QVERIFY(b->tap(BoardFixture::pagePoint(*b, QPointF(50, 100)), b));
            card = b->columns().at(0).tasks.last();
            QCOMPARE(b->takeChildAt(BoardFixture::pagePoint(*b, QPointF(40, 330)), b), card);
        }
        QCOMPARE(f.document.historySize(), 2);
        const bool onBoard = cardsOn(*b).contains(card);
        QCOMPARE(onBoard, move == QLatin1String("dropped in"));
        const auto where = [&] {
            QVERIFY(cardsOn(*b).count(card) + f.page->shapes().count(card) == 1);
            QCOMPARE(cardsOn(*b).contains(card), onBoard);
            QCOMPARE(misplacedCards(*b), QString());
        };
        f.document.undo();
        where();
        QCOMPARE(columnTitles(*b).at(1), QStringLiteral("In Progress"));
        QCOMPARE(titlesOf(*b, 0), QStringList({"c0.0"}));
        f.document.redo();
        where();
        if (move == QLatin1String("dropped in"))
            QCOMPARE(columnTitles(*b).at(1), QStringLiteral("Doing"));
    }

    // A card that came with a step, or that a step moved or left on the page,
    // then dropped onto a board by touch: the drop is one step of its own (a
    // new infinite clone's is part of the clone's step), shown at once in its
    // column; undo all the way and redo all the way give the page at each
    // position as it was on the way forward (the card back on the page where
    // the drag began, then as its origin had it), the card lying once at
    // most, drawn where it lies, and only shapes on the page selected.
    void aCardDroppedOntoABoardIsOneStep_data()
    {
        QTest::addColumn<QString>("origin");
        // The card's own coming.
        QTest::newRow("duplicated") << "duplicated";
        QTest::newRow("pasted") << "pasted";
        QTest::newRow("an infinite clone") << "infinite clone";
        QTest::newRow("its deletion undone") << "deletion undone";
        // A move of the loose card.
        QTest::newRow("moved on the page") << "moved";
        // Steps that lay out the page's shapes again.
        QTest::newRow("a stroke erased") << "erased";
        QTest::newRow("another shape pinned") << "pinned";
        QTest::newRow("ungrouped from a group") << "ungrouped";
    }
    void aCardDroppedOntoABoardIsOneStep()
    {
        QFETCH(QString, origin);
        BoardFixture f(true);
        auto b = f.insertedBoard({1, 1});
        Journey journey(f);
        ShapePtr card;
        QPointF from;
        if (origin == QLatin1String("duplicated")) {
            auto source = looseCard(f, QStringLiteral("source"));
            f.page->addShape(source);
            journey.note();
            f.canvas.toggleShapeSelection(source);
            f.canvas.duplicateShape(source);
            card = f.page->shapes().last();
        } else if (origin == QLatin1String("pasted")) {
            auto source = looseCard(f, QStringLiteral("source"));
            f.page->addShape(source);
            journey.note();
            f.canvas.copyShape(source);
            f.canvas.paste();
            card = f.page->shapes().last();
        } else if (origin == QLatin1String("infinite clone")) {
            // The drag below makes the clone and drops it.
            auto source = looseCard(f, QStringLiteral("source"));
            source->setInfiniteClone(true);
            f.page->addShape(source);
            journey.note();
            from = source->boundingRect().center();
        } else if (origin == QLatin1String("deletion undone")) {
            journey.note();
            card = looseCard(f);
            f.canvas.addShape(card);
            f.canvas.deleteShape(card);
            f.canvas.finishPendingDeletes();
            f.document.undo();
        } else if (origin == QLatin1String("moved")) {
            card = looseCard(f);
            f.page->addShape(card);
            journey.note();
            f.drag(card->boundingRect().center(), card->boundingRect().center() + QPointF(-40, -20));
            f.clock.advance(1000);
        } else if (origin == QLatin1String("erased")) {
            card = looseCard(f);
            f.page->addShape(card);
            f.page->addShape(strokeAt(f, QPointF(800, 40)));
            journey.note();
            f.canvas.setToolMode(ToolMode::Erase);
            f.drag(QPointF(818, 20), QPointF(818, 60), 4);
            f.canvas.setToolMode(ToolMode::Select);
            f.clock.advance(1000);
        } else if (origin == QLatin1String("pinned")) {
            card = looseCard(f);
            f.page->addShape(card);
            const ShapePtr box = f.box(QRectF(760, 20, 60, 40));
            journey.note();
            f.canvas.pinShape(box);
        } else if (origin == QLatin1String("ungrouped")) {
            card = looseCard(f);
            auto group = std::make_shared<Container>(&f.canvas);
            group->addChild(card, true);
            group->addChild(std::make_shared<RecordingShape>(QRectF(760, 20, 60, 40), &f.canvas), true);
            group->fitToChildren();
            f.page->addShape(group);
            journey.note();
            f.canvas.deselectAll();
            f.canvas.toggleShapeSelection(group);
            f.canvas.ungroupShapes();
            f.canvas.deselectAll();
            QVERIFY(f.page->shapes().contains(card));
        }
        if (card)
            from = card->boundingRect().center();
        const int steps = f.document.historyPosition();
        QVERIFY2(steps >= 2 || !card, "the origin made no step");
        journey.note();
        // Dragged by touch into the board's last column.
        f.drag(from, BoardFixture::pagePoint(*b, QPointF(530, 150)), 12);
        f.clock.advance(1000);
        QCOMPARE(b->columns().at(3).tasks.size(), 1);
        if (!card)
            card = b->columns().at(3).tasks.first();
        QVERIFY(!f.page->shapes().contains(card));
        QCOMPARE(f.document.historyPosition(), steps + 1);
        // The card shows in its column at once, not only when the board is
        // laid out again.
        QCOMPARE(f.shownInSlot(*b, 3, 0), QColor(Qt::darkGray));
        journey.note();
        journey.walk(1, [&](const QString &when) { cardsHold(f, {b}, {card}, when); });
    }

    // A card taken off a board onto the page after a step that lays out the
    // page's shapes again: the drag off is one step with its move on the page;
    // undone, the card is back in its slot (drawn there, not selected), and
    // the steps undone and redone around it give the page as it was at each
    // position, the card on the page once, where it was put, at the end.
    void aCardTakenOffABoardIsOneStepWithItsMove_data()
    {
        QTest::addColumn<QString>("step");
        QTest::newRow("a stroke erased") << "erased";
        QTest::newRow("another shape pinned") << "pinned";
        QTest::newRow("two shapes grouped") << "grouped";
    }
    void aCardTakenOffABoardIsOneStepWithItsMove()
    {
        QFETCH(QString, step);
        BoardFixture f(true);
        auto b = f.insertedBoard({1, 1});
        Journey journey(f);
        const ShapePtr card = b->columns().at(1).tasks.first();
        if (step == QLatin1String("erased")) {
            f.page->addShape(strokeAt(f, QPointF(800, 40)));
            journey.note();
            f.canvas.setToolMode(ToolMode::Erase);
            f.drag(QPointF(818, 20), QPointF(818, 60), 4);
            f.canvas.setToolMode(ToolMode::Select);
        } else if (step == QLatin1String("pinned")) {
            const ShapePtr box = f.box(QRectF(760, 20, 60, 40));
            journey.note();
            f.canvas.pinShape(box);
        } else {
            const ShapePtr one = f.box(QRectF(760, 20, 60, 40)), two = f.box(QRectF(840, 20, 60, 40));
            journey.note();
            f.canvas.deselectAll();
            f.canvas.toggleShapeSelection(one);
            f.canvas.toggleShapeSelection(two);
            f.canvas.groupShapes();
            f.canvas.deselectAll();
        }
        f.clock.advance(1000);
        QCOMPARE(f.document.historyPosition(), 2);
        journey.note();
        // Out of the second column onto the page.
        f.drag(BoardFixture::cardPoint(*b, 1, 0), QPointF(850, 690), 12);
        f.clock.advance(1000);
        QVERIFY(f.page->shapes().contains(card));
        QVERIFY(!cardsOn(*b).contains(card));
        QCOMPARE(f.document.historyPosition(), 3);
        const QRectF where = card->boundingRect();
        journey.note();
        f.document.undo();
        QCOMPARE(b->columns().at(1).tasks, QVector<ShapePtr>{card});
        f.document.redo();
        journey.walk(1, [&](const QString &when) { cardsHold(f, {b}, {card}, when); });
        QCOMPARE(card->boundingRect(), where);
    }

    // A card edited on the board, then dragged into another column (one
    // step): undo gives it back to its column and slot with its details, the
    // next undo its old details there, and redo the way forward again.
    void aCardEditedThenDraggedToAnotherColumn()
    {
        BoardFixture f(true);
        auto b = f.insertedBoard({2, 1, 0, 0});
        Journey journey(f);
        journey.note();
        f.dialogs.modal = [](QDialog *dialog) {
            qobject_cast<TaskDialog *>(dialog)->summaryBox->setText(QStringLiteral("edited"));
            return int(QDialog::Accepted);
        };
        // The second card of the first column (below the button and the first card).
        const ShapePtr card = b->columns().at(0).tasks.at(1);
        QVERIFY(b->tap(BoardFixture::cardPoint(*b, 0, 1), b));
        QCOMPARE(titlesOf(*b, 0), QStringList({"c0.0", "edited"}));
        QCOMPARE(f.document.historyPosition(), 2);
        journey.note();
        f.clock.advance(1000);
        // Dragged by touch into the last column.
        f.drag(BoardFixture::cardPoint(*b, 0, 1), BoardFixture::pagePoint(*b, QPointF(530, 120)), 12);
        f.clock.advance(1000);
        QCOMPARE(titlesOf(*b, 3), QStringList({"edited"}));
        QCOMPARE(f.document.historyPosition(), 3);
        journey.note();
        f.document.undo();
        QCOMPARE(titlesOf(*b, 0), QStringList({"c0.0", "edited"}));
        f.document.undo();
        QCOMPARE(titlesOf(*b, 0), QStringList({"c0.0", "c0.1"}));
        f.document.redo();
        f.document.redo();
        journey.walk(1, [&](const QString &when) { cardsHold(f, {b}, {card}, when); });
    }

    // A board step, then a card dragged into another column (one step):
    // undo gives the card back to the column and row it came from, the next
    // undo the board before its step, and redo each again.
    void aCardDraggedToAnotherColumnAfterABoardStep_data()
    {
        QTest::addColumn<QString>("step");
        for (const char *step : {"column renamed", "task added", "column added", "column deleted", "column moved"})
            QTest::newRow(step) << QString::fromLatin1(step);
    }
    void aCardDraggedToAnotherColumnAfterABoardStep()
    {
        QFETCH(QString, step);
        BoardFixture f(true);
        auto b = f.insertedBoard({2, 1, 0, 0});
        Journey journey(f);
        journey.note();
        answerEveryPrompt(f, QStringLiteral("added"));
        // The card of the second column; the step below may move it.
        const ShapePtr card = b->columns().at(1).tasks.first();
        if (step == QLatin1String("column renamed")) {
            b->doubleTapped(BoardFixture::pagePoint(*b, QPointF(200, 30)));
        } else if (step == QLatin1String("task added")) {
            QVERIFY(b->tap(BoardFixture::pagePoint(*b, QPointF(50, 100)), b));
        } else if (step == QLatin1String("column added")) {
            b->addColumn();
        } else if (step == QLatin1String("column deleted")) {
            // Its card goes to the first column.
            b->deleteColumn(1);
        } else {
            b->moveColumn(3, 0);
        }
        QCOMPARE(f.document.historyPosition(), 2);
        journey.note();
        f.clock.advance(1000);
        int column = -1, row = -1;
        for (int i = 0; i < b->columnCount(); ++i) {
            if (b->columns().at(i).tasks.contains(card)) {
                column = i;
                row = b->columns().at(i).tasks.indexOf(card);
            }
        }
        QVERIFY(column >= 0);
        // Dragged by touch into the column "Verify".
        const int target = columnTitles(*b).indexOf(QStringLiteral("Verify"));
        f.drag(BoardFixture::cardPoint(*b, column, row),
               BoardFixture::pagePoint(*b, QPointF((target + 0.5) * b->columnWidth(), 150)), 12);
        f.clock.advance(1000);
        QCOMPARE(b->columns().at(target).tasks, QVector<ShapePtr>{card});
        QCOMPARE(f.document.historyPosition(), 3);
        journey.note();
        f.document.undo();
        QCOMPARE(b->columns().at(column).tasks.indexOf(card), row);
        f.document.redo();
        journey.walk(1, [&](const QString &when) { cardsHold(f, {b}, cardsOn(*b), when); });
    }

    // The teacher's gestures with cards, each one step: undo all gives back
    // the board the lesson began with, card for card in its column, nothing
    // on the page; redo all gives the last one; every position between is the
    // page as it was on the way forward, each card once at most, drawn where
    // it lies, only shapes on the page selected.
    void undoAllGivesBackTheFirstBoard_data()
    {
        QTest::addColumn<QStringList>("gestures");
        // To Do: c0.0, c0.1 | In Progress: c1.0 | Verify: c2.0. c0.1 dragged
        // onto the page, duplicated and the copy dropped into In Progress,
        // copied, pasted and the paste dropped into Verify; c0.0 moved from
        // To Do to In Progress; c1.0 edited.
        QTest::newRow("the teacher's sequence")
            << QStringList{"out 0 1", "duplicate", "in 1", "copy", "paste", "in 2", "move 0 0 1 150", "edit 1 0"};
        QTest::newRow("a card dragged off and deleted") << QStringList{"out 0 1", "delete"};
        QTest::newRow("a card moved down its column") << QStringList{"move 0 0 0 330"};
        QTest::newRow("a card moved onto another board") << QStringList{"other 1 0", "out 0 0", "other page"};
    }
    void undoAllGivesBackTheFirstBoard()
    {
        QFETCH(QStringList, gestures);
        BoardFixture f(true);
        Journey journey(f);
        journey.note();
        auto b = f.insertedBoard({2, 1, 1});
        QList<std::shared_ptr<TaskBoard>> boards{b};
        if (gestures.join(QLatin1Char(' ')).contains(QLatin1String("other"))) {
            // A narrow second board right of the first.
            auto second = std::make_shared<TaskBoard>(&f.canvas);
            second->setBoundingRect(QRectF(720, 100, 270, 500));
            f.canvas.addShape(second);
            boards << second;
        }
        answerEveryPrompt(f, QStringLiteral("edited"));
        journey.note();
        const int first = f.document.historyPosition();
        const QJsonObject firstBoard = pageForm(*f.page);
        QList<ShapePtr> cards = cardsOn(*b);
        // The loose card the gestures act on: the last task card on the page.
        const auto loose = [&]() -> ShapePtr {
            for (auto it = f.page->shapes().crbegin(); it != f.page->shapes().crend(); ++it) {
                if (std::dynamic_pointer_cast<Task>(*it))
                    return *it;
            }
            return nullptr;
        };
        for (const QString &gesture : gestures) {
            const QStringList word = gesture.split(QLatin1Char(' '));
            const int before = f.document.historyPosition();
            f.clock.advance(1000);
            if (word.at(0) == QLatin1String("out")) {
                f.drag(BoardFixture::cardPoint(*b, word.at(1).toInt(), word.at(2).toInt()), QPointF(850, 690), 12);
            } else if (word.at(0) == QLatin1String("duplicate")) {
                f.canvas.duplicateShape(loose());
            } else if (word.at(0) == QLatin1String("copy")) {
                f.canvas.copyShape(loose());
                continue;
            } else if (word.at(0) == QLatin1String("paste")) {
                f.canvas.paste();
            } else if (word.at(0) == QLatin1String("in")) {
                const QPointF to((word.at(1).toInt() + 0.5) * b->columnWidth(), 150);
                f.drag(loose()->boundingRect().center(), BoardFixture::pagePoint(*b, to), 12);
            } else if (word.at(0) == QLatin1String("move")) {
                const QPointF to((word.at(3).toInt() + 0.5) * b->columnWidth(), word.at(4).toDouble());
                f.drag(BoardFixture::cardPoint(*b, word.at(1).toInt(), word.at(2).toInt()),
                       BoardFixture::pagePoint(*b, to), 12);
            } else if (word.at(0) == QLatin1String("edit")) {
                // A tap selects the board, the next opens the card's editor.
                const QPointF at = BoardFixture::cardPoint(*b, word.at(1).toInt(), word.at(2).toInt());
                f.tap(at);
                f.clock.advance(1000);
                f.tap(at);
            } else if (word.at(0) == QLatin1String("delete")) {
                f.canvas.deleteShape(loose());
                f.canvas.finishPendingDeletes();
            } else if (word.at(0) == QLatin1String("other")) {
                const auto &second = boards.at(1);
                const QPointF from = word.at(1) == QLatin1String("page") ? loose()->boundingRect().center()
                                                                       : BoardFixture::cardPoint(*b, word.at(1).toInt(), word.at(2).toInt());
                f.drag(from, BoardFixture::pagePoint(*second, QPointF(100, 150)), 12);
            }
            f.clock.advance(1000);
            QVERIFY2(f.document.historyPosition() == before + 1,
                     qPrintable(QStringLiteral("%1 made %2 steps").arg(gesture).arg(f.document.historyPosition() - before)));
            journey.note();
            for (const auto &board : boards) {
                for (const ShapePtr &card : cardsOn(*board)) {
                    if (!cards.contains(card))
                        cards << card;
                }
            }
            for (const ShapePtr &shape : f.page->shapes()) {
                if (std::dynamic_pointer_cast<Task>(shape) && !cards.contains(shape))
                    cards << shape;
            }
        }
        const QJsonObject last = pageForm(*f.page);
        journey.walk(0, [&](const QString &when) { cardsHold(f, boards, cards, when); });
        while (f.document.historyPosition() > first)
            f.document.undo();
        QCOMPARE(JsonDifference::firstDifference(firstBoard, pageForm(*f.page)), QString());
        for (const ShapePtr &card : cards)
            QVERIFY(cardsOn(*b).contains(card) || !f.page->shapes().contains(card));
        while (f.document.canRedo())
            f.document.redo();
        QCOMPARE(JsonDifference::firstDifference(last, pageForm(*f.page)), QString());
    }

    // After an undo or a redo of a gesture with a card the page shows as it
    // did at that point on the way forward: a card back in its column shows
    // no selection handles, a card back on the page shows its own.
    void eachPositionShowsAsItDid_data()
    {
        QTest::addColumn<QString>("gesture");
        QTest::newRow("a card taken off the board") << "out";
        QTest::newRow("a card moved to another column") << "across";
        QTest::newRow("a loose card dropped onto the board") << "in";
    }
    void eachPositionShowsAsItDid()
    {
        QFETCH(QString, gesture);
        BoardFixture f(true);
        auto b = f.insertedBoard({2, 1});
        f.canvas.deselectAll();
        if (gesture == QLatin1String("in")) {
            // Selected, as the undo of its move gives it back.
            auto loose = looseCard(f);
            f.canvas.addShape(loose);
            f.canvas.selectShape(loose, false);
        }
        f.clock.advance(1000);
        QMap<int, QImage> shots;
        shots[f.document.historyPosition()] = f.shown();
        if (gesture == QLatin1String("out"))
            f.drag(BoardFixture::cardPoint(*b, 1, 0), QPointF(850, 690), 12);
        else if (gesture == QLatin1String("across"))
            f.drag(BoardFixture::cardPoint(*b, 0, 1), BoardFixture::pagePoint(*b, QPointF(225, 300)), 12);
        else
            f.drag(QPointF(850, 690), BoardFixture::pagePoint(*b, QPointF(225, 150)), 12);
        f.clock.advance(1000);
        QCOMPARE(f.document.historyPosition(), shots.firstKey() + 1);
        shots[f.document.historyPosition()] = f.shown();
        walkHistory(f.document, {"undo", "redo", "undo"}, [&](const QString &when) {
            const QImage shot = f.shown();
            const QImage &expected = shots.value(f.document.historyPosition());
            int differ = 0;
            QPoint first;
            for (int y = 0; y < shot.height(); ++y) {
                for (int x = 0; x < shot.width(); ++x) {
                    if (shot.pixel(x, y) != expected.pixel(x, y) && differ++ == 0)
                        first = QPoint(x, y);
                }
            }
            QVERIFY2(differ == 0, qPrintable(QStringLiteral("%1 %2 pixels differ from the way forward, first at (%3, %4)")
                                                 .arg(when).arg(differ).arg(first.x()).arg(first.y())));
            const QString selected = selectedOffThePage(f);
            QVERIFY2(selected.isEmpty(), qPrintable(when + QStringLiteral(": ") + selected));
        });
    }

    // Editing a card of a board (a tap selects the board, the next opens the
    // card's editor) leaves a loose card lying over the board above it, on
    // screen too, and so do the edit's undo and redo.
    void aCardEditKeepsTheStacking()
    {
        BoardFixture f(true);
        auto b = f.insertedBoard({2, 1});
        auto loose = looseCard(f);
        loose->moveCenterTo(BoardFixture::pagePoint(*b, QPointF(450, 300)));
        f.canvas.addShape(loose);
        f.canvas.deselectAll();
        answerEveryPrompt(f, QStringLiteral("edited"));
        const QPointF at = BoardFixture::cardPoint(*b, 1, 0);
        f.clock.advance(1000);
        f.tap(at);
        f.clock.advance(1000);
        f.tap(at);
        f.clock.advance(1000);
        QCOMPARE(std::static_pointer_cast<Task>(b->columns().at(1).tasks.first())->title(), QStringLiteral("edited"));
        walkHistory(f.document, {"as it is", "undo", "redo"}, [&](const QString &when) {
            const QList<ShapePtr> &shapes = f.page->shapes();
            QVERIFY2(shapes.indexOf(loose) > shapes.indexOf(b),
                     qPrintable(when + QStringLiteral(" the board lies over the loose card")));
            const QPoint over = BoardFixture::pagePoint(*b, QPointF(400, 340)).toPoint();
            QVERIFY2(f.shown().pixelColor(over) == QColor(Qt::darkGray),
                     qPrintable(when + QStringLiteral(" the board shows over the loose card")));
        });
    }

    // A card taken out of its column and put back where it was, in one
    // gesture, is no step.
    void aCardPutBackInItsPlaceIsNoStep()
    {
        BoardFixture f(true);
        auto b = f.insertedBoard({2, 1});
        const QJsonObject before = pageForm(*f.page);
        const QPointF from = BoardFixture::cardPoint(*b, 0, 1);
        f.press(1, from);
        for (int i = 1; i <= 12; ++i) {
            f.clock.advance(16);
            f.move(1, from + QPointF(i <= 6 ? 40 * i : 40 * (12 - i), 0));
        }
        f.release(1, from);
        QCOMPARE(titlesOf(*b, 0), QStringList({"c0.0", "c0.1"}));
        QCOMPARE(f.document.historyPosition(), 1);
        QCOMPARE(JsonDifference::firstDifference(before, pageForm(*f.page)), QString());
    }

    // A shape that came with a step, then dropped onto a loose card as an
    // attachment (no step): undo and redo leave it attached, once.
    void aShapeDroppedOntoACardAfterItsStep_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<QStringList>("walk");
        QTest::newRow("pasted") << "pasted" << QStringList{"undo", "redo", "undo", "redo"};
        QTest::newRow("its deletion undone") << "deletion undone" << QStringList{"redo", "undo", "redo", "undo"};
    }
    void aShapeDroppedOntoACardAfterItsStep()
    {
        QFETCH(QString, origin);
        QFETCH(QStringList, walk);
        BoardFixture f(true);
        auto holder = looseCard(f);
        holder->moveCenterTo(QPointF(500, 400));
        f.canvas.addShape(holder);
        auto text = std::make_shared<Text>(&f.canvas);
        text->setHtml(QStringLiteral("<p>attached</p>"));
        text->setFrameSize(QSizeF(120, 60));
        text->setCenter(QPointF(850, 120));
        ShapePtr shape = text;
        if (origin == QLatin1String("pasted")) {
            f.canvas.copyShape(text);
            f.canvas.paste();
            shape = f.page->shapes().last();
        } else {
            f.canvas.addShape(text);
            f.canvas.deleteShape(text);
            f.canvas.finishPendingDeletes();
            f.document.undo();
        }
        QVERIFY(f.page->shapes().contains(shape));
        const int steps = f.document.historyPosition();
        f.drag(shape->boundingRect().center(), QPointF(500, 400), 12);
        f.clock.advance(1000);
        QCOMPARE(holder->captureEntries().size(), 1);
        QCOMPARE(holder->captureEntries().first().image, shape);
        QVERIFY(!f.page->shapes().contains(shape));
        QCOMPARE(f.document.historyPosition(), steps);
        walkHistory(f.document, walk, [&](const QString &when) {
            QVERIFY2(f.page->shapes().contains(holder), qPrintable(when + QStringLiteral(" the card left")));
            QVERIFY2(!f.page->shapes().contains(shape) && holder->captureEntries().size() == 1,
                     qPrintable(when + QStringLiteral(" the shape is not attached once")));
            const QString selected = selectedOffThePage(f);
            QVERIFY2(selected.isEmpty(), qPrintable(when + QStringLiteral(": ") + selected));
            const int saved = savedCount(*f.page, QStringLiteral("text"));
            QVERIFY2(saved == 1, qPrintable(QStringLiteral("%1 the page saves %2 texts").arg(when).arg(saved)));
        });
    }
};

QTEST_MAIN(TestTaskBoardUndo)
#include "TestTaskBoardUndo.moc"
