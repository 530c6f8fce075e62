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
/// description after each move.
template <typename Check>
void walkHistory(Document &document, const QStringList &walk, Check check)
{
    for (int i = 0; i < walk.size(); ++i) {
        if (walk.at(i) == QLatin1String("undo"))
            document.undo();
        else if (walk.at(i) == QLatin1String("redo"))
            document.redo();
        check(QStringLiteral("after %1 (%2 of %3)").arg(walk.at(i)).arg(i + 1).arg(walk.size()));
    }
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
    // then dropped onto a board by touch (no step): no undo or redo of the
    // steps before takes it off the board, puts it on the page as well, puts
    // page coordinates on it in its column or selects it.
    void aCardDroppedOntoABoardAfterAStep_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<QStringList>("walk");
        const QStringList undoFirst{"undo", "redo", "undo", "redo"};
        // The card's own coming.
        QTest::newRow("duplicated") << "duplicated" << undoFirst;
        QTest::newRow("pasted") << "pasted" << undoFirst;
        QTest::newRow("an infinite clone") << "infinite clone" << undoFirst;
        // Undone, the deletion is the step after: redo first.
        QTest::newRow("its deletion undone") << "deletion undone" << QStringList{"redo", "undo", "redo", "undo"};
        // A move of the loose card.
        QTest::newRow("moved on the page") << "moved" << undoFirst;
        // Steps that lay out the page's shapes again.
        QTest::newRow("a stroke erased") << "erased" << undoFirst;
        QTest::newRow("another shape pinned") << "pinned" << undoFirst;
        QTest::newRow("ungrouped from a group") << "ungrouped" << undoFirst;
    }
    void aCardDroppedOntoABoardAfterAStep()
    {
        QFETCH(QString, origin);
        QFETCH(QStringList, walk);
        BoardFixture f(true);
        auto b = f.insertedBoard({1, 1});
        ShapePtr card;
        QPointF from;
        if (origin == QLatin1String("duplicated")) {
            auto source = looseCard(f, QStringLiteral("source"));
            f.page->addShape(source);
            f.canvas.toggleShapeSelection(source);
            f.canvas.duplicateShape(source);
            card = f.page->shapes().last();
        } else if (origin == QLatin1String("pasted")) {
            auto source = looseCard(f, QStringLiteral("source"));
            f.page->addShape(source);
            f.canvas.copyShape(source);
            f.canvas.paste();
            card = f.page->shapes().last();
        } else if (origin == QLatin1String("infinite clone")) {
            // The drag below makes the clone and drops it.
            auto source = looseCard(f, QStringLiteral("source"));
            source->setInfiniteClone(true);
            f.page->addShape(source);
            from = source->boundingRect().center();
        } else if (origin == QLatin1String("deletion undone")) {
            card = looseCard(f);
            f.canvas.addShape(card);
            f.canvas.deleteShape(card);
            f.canvas.finishPendingDeletes();
            f.document.undo();
        } else if (origin == QLatin1String("moved")) {
            card = looseCard(f);
            f.page->addShape(card);
            f.drag(card->boundingRect().center(), card->boundingRect().center() + QPointF(-40, -20));
            f.clock.advance(1000);
        } else if (origin == QLatin1String("erased")) {
            card = looseCard(f);
            f.page->addShape(card);
            f.page->addShape(strokeAt(f, QPointF(800, 40)));
            f.canvas.setToolMode(ToolMode::Erase);
            f.drag(QPointF(818, 20), QPointF(818, 60), 4);
            f.canvas.setToolMode(ToolMode::Select);
            f.clock.advance(1000);
        } else if (origin == QLatin1String("pinned")) {
            card = looseCard(f);
            f.page->addShape(card);
            f.canvas.pinShape(f.box(QRectF(760, 20, 60, 40)));
        } else if (origin == QLatin1String("ungrouped")) {
            card = looseCard(f);
            auto group = std::make_shared<Container>(&f.canvas);
            group->addChild(card, true);
            group->addChild(std::make_shared<RecordingShape>(QRectF(760, 20, 60, 40), &f.canvas), true);
            group->fitToChildren();
            f.page->addShape(group);
            f.canvas.deselectAll();
            f.canvas.toggleShapeSelection(group);
            f.canvas.ungroupShapes();
            f.canvas.deselectAll();
            QVERIFY(f.page->shapes().contains(card));
        }
        if (card)
            from = card->boundingRect().center();
        // The clone is made by the drag, with its step.
        const int steps = f.document.historyPosition() + (card ? 0 : 1);
        QVERIFY2(steps >= 2, "the origin made no step");
        // Dragged by touch into the board's last column.
        f.drag(from, BoardFixture::pagePoint(*b, QPointF(530, 150)), 12);
        f.clock.advance(1000);
        QCOMPARE(b->columns().at(3).tasks.size(), 1);
        if (!card)
            card = b->columns().at(3).tasks.first();
        QVERIFY(!f.page->shapes().contains(card));
        // The drop is no step.
        QCOMPARE(f.document.historyPosition(), steps);
        // The card shows in its column at once, not only when the board is
        // laid out again.
        QCOMPARE(f.shownInSlot(*b, 3, 0), QColor(Qt::darkGray));
        const int tasks = savedCount(*f.page, QStringLiteral("task"));
        walkHistory(f.document, walk, [&](const QString &when) {
            const int times = cardsOn(*b).count(card) + f.page->shapes().count(card);
            QVERIFY2(times == 1, qPrintable(QStringLiteral("%1 the card lies %2 times").arg(when).arg(times)));
            QVERIFY2(cardsOn(*b).contains(card), qPrintable(when + QStringLiteral(" the card left the board")));
            QVERIFY2(card->hasQuickItem() && card->quickItem()->parentItem() == b->columns().at(3).item,
                     qPrintable(when + QStringLiteral(" the card's item left its column")));
            const QString misplaced = misplacedCards(*b);
            QVERIFY2(misplaced.isEmpty(), qPrintable(when + QStringLiteral(" misplaced: ") + misplaced));
            QVERIFY2(f.shownInSlot(*b, 3, 0) == QColor(Qt::darkGray),
                     qPrintable(when + QStringLiteral(" the card is not drawn in its column")));
            const QString selected = selectedOffThePage(f);
            QVERIFY2(selected.isEmpty(), qPrintable(when + QStringLiteral(": ") + selected));
            const int saved = savedCount(*f.page, QStringLiteral("task"));
            QVERIFY2(saved == tasks, qPrintable(QStringLiteral("%1 the page saves %2 cards, not %3").arg(when).arg(saved).arg(tasks)));
        });
    }

    // A card taken off a board onto the page (no step; its move on the page
    // is one) after a step that lays out the page's shapes again: undoing and
    // redoing that step leaves the card on the page, once, where it was put.
    void aCardTakenOffABoardAfterAStep_data()
    {
        QTest::addColumn<QString>("step");
        QTest::newRow("a stroke erased") << "erased";
        QTest::newRow("another shape pinned") << "pinned";
        QTest::newRow("two shapes grouped") << "grouped";
    }
    void aCardTakenOffABoardAfterAStep()
    {
        QFETCH(QString, step);
        BoardFixture f(true);
        auto b = f.insertedBoard({1, 1});
        const ShapePtr card = b->columns().at(1).tasks.first();
        if (step == QLatin1String("erased")) {
            f.page->addShape(strokeAt(f, QPointF(800, 40)));
            f.canvas.setToolMode(ToolMode::Erase);
            f.drag(QPointF(818, 20), QPointF(818, 60), 4);
            f.canvas.setToolMode(ToolMode::Select);
        } else if (step == QLatin1String("pinned")) {
            f.canvas.pinShape(f.box(QRectF(760, 20, 60, 40)));
        } else {
            const ShapePtr one = f.box(QRectF(760, 20, 60, 40)), two = f.box(QRectF(840, 20, 60, 40));
            f.canvas.deselectAll();
            f.canvas.toggleShapeSelection(one);
            f.canvas.toggleShapeSelection(two);
            f.canvas.groupShapes();
            f.canvas.deselectAll();
        }
        f.clock.advance(1000);
        QCOMPARE(f.document.historyPosition(), 2);
        // Out of the second column onto the page.
        f.drag(BoardFixture::pagePoint(*b, QPointF(235, 120)), QPointF(850, 690), 12);
        f.clock.advance(1000);
        QVERIFY(f.page->shapes().contains(card));
        QVERIFY(!cardsOn(*b).contains(card));
        QCOMPARE(f.document.historyPosition(), 3);
        const QRectF where = card->boundingRect();
        const int tasks = savedCount(*f.page, QStringLiteral("task"));
        walkHistory(f.document, {"undo", "undo", "redo", "undo", "redo", "redo"}, [&](const QString &when) {
            QVERIFY2(f.page->shapes().count(card) == 1 && !cardsOn(*b).contains(card),
                     qPrintable(when + QStringLiteral(" the card is not on the page once")));
            QVERIFY2(misplacedCards(*b).isEmpty(), qPrintable(when + QStringLiteral(" ") + misplacedCards(*b)));
            const int saved = savedCount(*f.page, QStringLiteral("task"));
            QVERIFY2(saved == tasks, qPrintable(QStringLiteral("%1 the page saves %2 cards, not %3").arg(when).arg(saved).arg(tasks)));
        });
        QCOMPARE(card->boundingRect(), where);
    }

    // A card edited on the board, then dragged into another column (no
    // step): undoing and redoing the edit gives back its details and leaves
    // the card in its new column, in its slot there.
    void aCardEditedOnABoardKeepsTheColumnItWasDraggedTo()
    {
        BoardFixture f(true);
        auto b = f.insertedBoard({2, 1, 0, 0});
        f.dialogs.modal = [](QDialog *dialog) {
            qobject_cast<TaskDialog *>(dialog)->summaryBox->setText(QStringLiteral("edited"));
            return int(QDialog::Accepted);
        };
        // The second card of the first column (below the button and the first card).
        const ShapePtr card = b->columns().at(0).tasks.at(1);
        QVERIFY(b->tap(BoardFixture::pagePoint(*b, QPointF(75, 330)), b));
        QCOMPARE(titlesOf(*b, 0), QStringList({"c0.0", "edited"}));
        QCOMPARE(f.document.historyPosition(), 2);
        f.clock.advance(1000);
        // Dragged by touch into the last column.
        f.drag(BoardFixture::pagePoint(*b, QPointF(75, 330)), BoardFixture::pagePoint(*b, QPointF(530, 120)), 12);
        f.clock.advance(1000);
        QCOMPARE(titlesOf(*b, 3), QStringList({"edited"}));
        QCOMPARE(f.document.historyPosition(), 2);
        walkHistory(f.document, {"undo", "redo", "undo"}, [&](const QString &when) {
            QVERIFY2(b->columns().at(3).tasks == QVector<ShapePtr>{card} && !f.page->shapes().contains(card),
                     qPrintable(when + QStringLiteral(" the card left its new column")));
            const QString misplaced = misplacedCards(*b);
            QVERIFY2(misplaced.isEmpty(), qPrintable(when + QStringLiteral(" misplaced: ") + misplaced));
        });
        QCOMPARE(titlesOf(*b, 3), QStringList({"c0.1"}));
        f.document.redo();
        QCOMPARE(titlesOf(*b, 3), QStringList({"edited"}));
    }

    // A board step, then a card dragged into another column (no step):
    // undoing and redoing the step gives back what it changed and leaves the
    // card in the column it was dragged to, in its slot there.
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
        answerEveryPrompt(f, QStringLiteral("added"));
        // The card of the second column; the step below may move it.
        const ShapePtr card = b->columns().at(1).tasks.first();
        const QStringList titlesBefore = columnTitles(*b);
        const int tasksBefore = savedCount(*f.page, QStringLiteral("task"));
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
        const QStringList titlesAfter = columnTitles(*b);
        QCOMPARE(f.document.historyPosition(), 2);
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
        const double width = b->columnWidth();
        const QPointF slot = b->cardSlotRect(column, row).center();
        const QPointF from = BoardFixture::pagePoint(*b, QPointF(column * width + slot.x(), b->headerHeight() + slot.y()));
        f.drag(from, BoardFixture::pagePoint(*b, QPointF((target + 0.5) * width, 150)), 12);
        f.clock.advance(1000);
        QCOMPARE(b->columns().at(target).tasks, QVector<ShapePtr>{card});
        QCOMPARE(f.document.historyPosition(), 2);
        const int tasks = savedCount(*f.page, QStringLiteral("task"));
        bool undone = false;
        walkHistory(f.document, {"undo", "redo", "undo", "redo"}, [&](const QString &when) {
            undone = !undone;
            QVERIFY2(columnTitles(*b) == (undone ? titlesBefore : titlesAfter),
                     qPrintable(when + QStringLiteral(" the columns are ") + columnTitles(*b).join(QLatin1Char(','))));
            const int verify = columnTitles(*b).indexOf(QStringLiteral("Verify"));
            QVERIFY2(cardsOn(*b).count(card) == 1 && b->columns().at(verify).tasks.contains(card)
                         && !f.page->shapes().contains(card),
                     qPrintable(when + QStringLiteral(" the card left the column it was dragged to")));
            const QString misplaced = misplacedCards(*b);
            QVERIFY2(misplaced.isEmpty(), qPrintable(when + QStringLiteral(" misplaced: ") + misplaced));
            const int saved = savedCount(*f.page, QStringLiteral("task"));
            const int expected = undone ? tasksBefore : tasks;
            QVERIFY2(saved == expected,
                     qPrintable(QStringLiteral("%1 the page saves %2 cards, not %3").arg(when).arg(saved).arg(expected)));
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
