// Writes a lesson for trying task cards by hand: one page with a task card
// ("Homework", 300 x 200 centred at (400, 300)) and a picture (200 x 150
// centred at (900, 300)) to drop on it.
//
//     task_lesson <lesson.klp>
//
// Then `KelpaLumo <lesson.klp>`: the card's edit button sits above its
// top-left corner; dragging the picture onto the card attaches it.

#include "document/Document.h"
#include "document/Page.h"
#include "document/ShapeFactory.h"
#include "shapes/structured/Task.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QTextStream>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        QTextStream(stderr) << "usage: task_lesson <lesson.klp>\n";
        return 2;
    }
    QPixmap picture(400, 300);
    picture.fill(QColor(0x2E, 0xA3, 0xC7));
    {
        QPainter painter(&picture);
        painter.setBrush(QColor(0xF2, 0xB1, 0x34));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRect(120, 70, 160, 160));
    }
    Document document;
    QPixmap board(1280, 720);
    board.fill(QColor(245, 245, 240));
    document.setBackgroundImage(board);
    document.setOriginalBoardSize(QSize(1280, 720));
    auto page = std::make_shared<Page>(&document);
    auto task = std::make_shared<Task>();
    task->setTitle(QStringLiteral("Homework"));
    task->setDescription(QStringLiteral("<p>Read chapter three and answer the questions on page 42.</p>"));
    task->setCenter(QPointF(400, 300));
    task->setFrameSize(QSizeF(300, 200));
    page->addShape(task);
    auto image = ShapeFactory::createPictureShape(picture, nullptr);
    if (image) {
        image->setCenter(QPointF(900, 300));
        image->setFrameSize(QSizeF(200, 150));
        page->addShape(image);
    }
    document.replacePages({page}, 0);
    QString error;
    if (!document.save(QString::fromLocal8Bit(argv[1]), QPixmap(), &error)) {
        QTextStream(stderr) << error << "\n";
        return 1;
    }
    return 0;
}
