// The task board's edits as undo steps: each edit of the board (a column
// renamed, a task added, a column added, deleted or moved) and of a card on
// it is one step after the step before, with the board's items laid out
// again; what changes nothing is no step; and cards that move on and off
// the board outside its steps stay where they went.
//
// Prompts are answered through their seams, as in TestTaskBoard.

#include "tests/JsonDifference.h"
#include "tests/shapes/structured/BoardFixture.h"

#include "document/Document.h"
#include "document/Page.h"
#include "instruments/GroupConfig.h"
#include "shapes/structured/Task.h"
#include "shapes/structured/TaskBoard.h"
#include "shapes/structured/TaskDialog.h"
#include "ui/IconSet.h"
#include "ui/ModalDialogs.h"
#include "ui/TouchTimestamp.h"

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
        f.dialogs.modal = [](QDialog *dialog) {
            qobject_cast<TaskDialog *>(dialog)->summaryBox->setText(QStringLiteral("edited"));
            return int(QDialog::Accepted);
        };
        TaskBoard::setNameAsker([](const QString &, QString &name) {
            name = QStringLiteral("Later");
            return true;
        });
        ModalDialogs::setRunner([](QDialog *) { return int(QDialog::Accepted); });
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
};

QTEST_MAIN(TestTaskBoardUndo)
#include "TestTaskBoardUndo.moc"
