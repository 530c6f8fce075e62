// The task board's prompts run for real, each once: the delete question, the
// task editor of a new card and the column name dialog (on the X server:
// the modal dialogs take the activation as they do in the program).

#include "tests/WhenShown.h"
#include "tests/shapes/structured/BoardFixture.h"

#include "instruments/GroupConfig.h"
#include "shapes/structured/Task.h"
#include "shapes/structured/TaskBoard.h"
#include "shapes/structured/TaskDialog.h"
#include "ui/EnterNameDialog.h"
#include "ui/IconSet.h"
#include "ui/MessageBox.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

using TestDialogs::whenShown;

} // namespace

class TestTaskBoardPrompts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initIcons();
        ensureGroupsLoaded();
    }

    void realPrompts()
    {
        PointerFixture f;
        f.canvas.show();
        auto board = std::make_shared<TaskBoard>(&f.canvas);
        board->setCenter(QPointF(405, 350));
        board->setSize(QSizeF(610, 500));
        f.page->addShape(board);

        // A new card through the real editor.
        whenShown("TaskDialog", [](QDialog *dialog) {
            auto *editor = static_cast<TaskDialog *>(dialog);
            editor->summaryBox->setText(QStringLiteral("Essay"));
            editor->okBtn->click();
        });
        board->addTask();
        QCOMPARE(board->columns().first().tasks.size(), 1);
        QCOMPARE(std::static_pointer_cast<Task>(board->columns().first().tasks.first())->title(),
                 QStringLiteral("Essay"));

        // A column named through the prompt.
        whenShown("EnterNameDialog", [](QDialog *dialog) {
            auto *prompt = static_cast<EnterNameDialog *>(dialog);
            QCOMPARE(prompt->name(), QString());
            QTest::keyClicks(prompt->nameBox(), QStringLiteral("Archive"));
            QTest::keyClick(prompt->nameBox(), Qt::Key_Return);
        });
        board->addColumn();
        QCOMPARE(columnTitles(*board).last(), QStringLiteral("Archive"));

        // The delete question, answered "Yes".
        whenShown("MessageBox", [](QDialog *dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Delete column"));
            auto *yes = dialog->findChild<QPushButton *>(QStringLiteral("okBtn"));
            QCOMPARE(yes->text(), QStringLiteral("Yes"));
            yes->click();
        });
        board->deleteColumn(0);
        QCOMPARE(columnTitles(*board), QStringList({"In Progress", "Verify", "Done", "Archive"}));
        QCOMPARE(std::static_pointer_cast<Task>(board->columns().first().tasks.first())->title(),
                 QStringLiteral("Essay"));
    }
};

QTEST_MAIN(TestTaskBoardPrompts)
#include "TestTaskBoardPrompts.moc"
