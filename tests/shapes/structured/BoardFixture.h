#pragma once

// A canvas with a task board on its page for the board's tests, and what
// they read of the board.

#include "tests/ProbeDialogServices.h"
#include "tests/canvas/PointerFixture.h"

#include "canvas/QuickWidget.h"
#include "shapes/structured/Task.h"
#include "shapes/structured/TaskBoard.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QQuickWidget>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

inline std::shared_ptr<Task> newCard(const QString &title, QObject *parent)
{
    auto card = std::make_shared<Task>(parent);
    card->setTitle(title);
    card->setSize(QSizeF(200, 120));
    return card;
}

inline QStringList titlesOf(const TaskBoard &board, int column)
{
    QStringList titles;
    for (const ShapePtr &shape : board.columns().at(column).tasks)
        titles << std::static_pointer_cast<Task>(shape)->title();
    return titles;
}

inline QStringList columnTitles(const TaskBoard &board)
{
    QStringList titles;
    for (const TaskBoard::Column &column : board.columns())
        titles << column.title;
    return titles;
}

/// A canvas with a page and a document, touch input on the test clock, and
/// (when asked) a QML scene in which the shapes make their items and which
/// shows their textures.
struct BoardFixture : PointerFixture
{
    explicit BoardFixture(bool scene = false)
    {
        canvas.setServices(&services);
        if (!scene)
            return;
        QFile file(dir.filePath(QStringLiteral("Scene.qml")));
        if (file.open(QIODevice::WriteOnly))
            file.write("import QtQuick 2.0\nItem { objectName: \"sceneRoot\"; width: 1000; height: 800 }\n");
        file.close();
        quick = std::make_unique<QuickWidget>(QUrl::fromLocalFile(file.fileName()));
        quick->resize(1000, 800);
        canvas.setQuickWidget(quick.get());
        canvas.setPage(nullptr);
        canvas.setPage(page);
    }

    /// A board of four columns 150 wide (frame 610 x 500 at (100, 100)),
    /// turned by `angle`, with `cards[i]` cards in column i ("c<i>.<k>").
    std::shared_ptr<TaskBoard> board(const QVector<int> &cards = {}, double angle = 0)
    {
        auto b = makeBoard(angle);
        page->addShape(b);
        fill(*b, cards);
        return b;
    }
    /// board(), brought onto the page through the canvas: one undo step.
    std::shared_ptr<TaskBoard> insertedBoard(const QVector<int> &cards)
    {
        auto b = makeBoard(0);
        fill(*b, cards);
        canvas.addShape(b);
        return b;
    }
    std::shared_ptr<TaskBoard> makeBoard(double angle)
    {
        auto b = std::make_shared<TaskBoard>(&canvas);
        b->setCenter(frame.center());
        b->setSize(frame.size());
        if (angle != 0)
            b->setAngle(angle);
        return b;
    }
    void fill(TaskBoard &b, const QVector<int> &cards)
    {
        for (int i = 0; i < cards.size(); ++i) {
            for (int k = 0; k < cards[i]; ++k)
                b.insertTask(i, -1, newCard(QStringLiteral("c%1.%2").arg(i).arg(k), &canvas));
        }
    }

    /// A board-local point of `b` on the page (turned with the board).
    static QPointF pagePoint(const TaskBoard &b, QPointF local)
    {
        const QRectF r = b.boundingRect();
        const QPointF c = r.center();
        return Tool::rotationTransform(b.angle(), c.x(), c.y()).map(r.topLeft() + local);
    }

    /// What the scene shows once the canvas's layers have caught up with the
    /// page (as before the next frame): page pixels.
    QImage shown()
    {
        // The scene renders only once its widget shows.
        quick->show();
        canvas.syncRestingLayers();
        return quick->grabFramebuffer();
    }
    /// The colour the scene shows in card `index`'s slot of `column`, near
    /// its foot, where a card paints no text: the card's grey when the card
    /// is drawn there, the column's white when not.
    QColor shownInSlot(const TaskBoard &b, int column, int index)
    {
        return inSlot(shown(), b, column, index);
    }
    /// The same in a picture of the scene taken before.
    static QColor inSlot(const QImage &shot, const TaskBoard &b, int column, int index)
    {
        const QRectF slot = b.cardSlotRect(column, index);
        const QPointF local = b.columnBodyRect(column).topLeft()
            + QPointF(slot.center().x(), slot.bottom() - 10 - b.scrollOffset());
        return shot.pixelColor(pagePoint(b, local).toPoint());
    }
    /// Whether the foot of slot `index` of `column` lies inside the column's body.
    static bool slotShows(const TaskBoard &b, int column, int index)
    {
        return b.cardSlotRect(column, index).bottom() - 10 - b.scrollOffset() < b.columnBodyRect(column).height();
    }
    /// The centre of card `row` of `column` on the page, where the board shows it.
    static QPointF cardPoint(const TaskBoard &b, int column, int row)
    {
        const QPointF local = b.columnBodyRect(column).topLeft() + b.cardSlotRect(column, row).center()
            - QPointF(0, b.scrollOffset());
        return pagePoint(b, local);
    }

    const QRectF frame{100, 100, 610, 500};
    ~BoardFixture() { canvas.setServices(nullptr); }

    QTemporaryDir dir;
    std::unique_ptr<QQuickWidget> quick;
    /// The task editor's modal runs: dialogs.modal.
    ProbeCanvasServices services;
    ProbeDialogServices &dialogs = services.dialogServices;
};
