// Writes a lesson for trying task boards by hand: one page with a board of
// the four default columns (1000 x 560 centred at (560, 330) of a 1280 x 720 board) holding
// `cards` cards in "To Do" (default 3, "Task 1" ...).
//
//     board_lesson <lesson.klp> [cards]
//
// Then `KelpaLumo <lesson.klp>`: "Add Task" sits at the top of "To Do",
// "Add Column" at the bottom of the last column, each column's handle at the
// right of its title; the scroll strip runs down the board's right edge.

#include "document/Document.h"
#include "document/Page.h"
#include "shapes/structured/Task.h"
#include "shapes/structured/TaskBoard.h"

#include <QApplication>
#include <QPixmap>
#include <QTextStream>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2 || argc > 3) {
        QTextStream(stderr) << "usage: board_lesson <lesson.klp> [cards]\n";
        return 2;
    }
    const int cards = argc == 3 ? QString::fromLocal8Bit(argv[2]).toInt() : 3;
    Document document;
    QPixmap background(1280, 720);
    background.fill(QColor(245, 245, 240));
    document.setBackgroundImage(background);
    document.setOriginalBoardSize(QSize(1280, 720));
    auto page = std::make_shared<Page>(&document);
    auto board = std::make_shared<TaskBoard>();
    board->setCenter(QPointF(560, 330));
    board->setFrameSize(QSizeF(1000, 560));
    for (int i = 0; i < cards; ++i) {
        auto task = std::make_shared<Task>();
        task->setTitle(QStringLiteral("Task %1").arg(i + 1));
        task->setDescription(QStringLiteral("<p>Step %1 of the term project.</p>").arg(i + 1));
        board->insertTask(0, -1, task);
    }
    page->addShape(board);
    document.replacePages({page}, 0);
    QString error;
    if (!document.save(QString::fromLocal8Bit(argv[1]), QPixmap(), &error)) {
        QTextStream(stderr) << error << "\n";
        return 1;
    }
    return 0;
}
