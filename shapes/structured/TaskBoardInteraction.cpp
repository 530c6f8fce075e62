// What the task board does with the user's gestures: taps on its buttons and
// cards, renaming, adding and deleting columns, cards dragged out and dropped
// in (with scrolling while a card hovers near an edge), column moves and the
// scroll strip; the board's edits as undo steps.

#include "shapes/structured/TaskBoard.h"

#include "canvas/Canvas.h"
#include "canvas/MoveController.h"
#include "canvas/ScrollController.h"
#include "document/GestureCommand.h"
#include "document/Page.h"
#include "document/ShapeEditCommand.h"
#include "document/ShapeHost.h"
#include "shapes/structured/Task.h"
#include "ui/Dialog.h"
#include "ui/EnterNameDialog.h"
#include "ui/MenuItem.h"
#include "ui/ModalDialogs.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QQuickItem>
#include <QSet>

#include <algorithm>
#include <any>
#include <cmath>

namespace {

QString boardText(const char *source)
{
    return QCoreApplication::translate("FramedShape", source);
}

// The program's name dialog, centred on the lesson window.
bool askWithNameDialog(const QString &message, QString &name)
{
    EnterNameDialog dialog;
    dialog.setMessage(message);
    dialog.setName(name);
    centerOnParent(&dialog, nullptr);
    if (ModalDialogs::exec(&dialog) != QDialog::Accepted)
        return false;
    name = dialog.name();
    return true;
}

TaskBoard::NameAsker &nameAsker()
{
    static TaskBoard::NameAsker asker;
    return asker;
}

bool askName(const QString &message, QString &name)
{
    return nameAsker() ? nameAsker()(message, name) : askWithNameDialog(message, name);
}

} // namespace

void TaskBoard::setNameAsker(NameAsker asker)
{
    nameAsker() = std::move(asker);
}

// --- Taps ------------------------------------------------------------------------

bool TaskBoard::tap(QPointF point, ShapePtr)
{
    const int button = controlButtonAt(point, controlButtonCount());
    if (button >= 0)
        activateControlButton(button);
    const QPointF local = mapToLocal(point);
    if (addTaskRect().contains(local)) {
        addTask();
        return true;
    }
    if (addColumnRect().contains(local)) {
        addColumn();
        return true;
    }
    // The editor keeps its labels for a new task, as on the card itself.
    if (auto card = std::dynamic_pointer_cast<Task>(childAt(point))) {
        card->edit(false);
        return true;
    }
    return button >= 0;
}

bool TaskBoard::pinnedTap(QPointF point, ShapePtr)
{
    const QPointF local = mapToLocal(point);
    if (addTaskRect().contains(local)) {
        addTask();
        return true;
    }
    if (addColumnRect().contains(local)) {
        addColumn();
        return true;
    }
    return false;
}

void TaskBoard::doubleTapped(QPointF point)
{
    if (mapToLocal(point).y() >= m_headerHeight)
        return;
    const int column = columnAt(point);
    QString name = m_columns[column].title;
    QPointer<TaskBoard> board(this);
    if (!askName(boardText("Enter column name"), name) || !board || column >= m_columns.size())
        return;
    // The user may also clear the title.
    recordEdit([this, column, &name] {
        m_columns[column].title = name;
        update(true);
    });
}

void TaskBoard::addTask()
{
    Canvas *c = canvas();
    if (!c)
        return;
    auto card = std::make_shared<Task>(c);
    card->setSize(QSizeF(200, 120));
    if (!card->edit(false))
        return;
    recordEdit([this, &card] { insertTask(0, -1, card); });
}

void TaskBoard::addColumn()
{
    QString name;
    QPointer<TaskBoard> board(this);
    if (!askName(boardText("Enter column name"), name) || !board)
        return;
    recordEdit([this, &name] {
        const double oldWidth = boundingRect().width() / m_columns.size();
        m_columns.append(makeColumn(name));
        resizeForColumns(oldWidth, 1);
        update(true);
    });
    // The frame is wider: its selection, and the off-screen popup when it
    // now passes the canvas's edge, follow.
    if (Canvas *c = canvas())
        c->refreshSelection();
}

void TaskBoard::resizeForColumns(double oldColumnWidth, int change)
{
    if (isFullScreen()) {
        updateQuickItem(false);
        return;
    }
    QRectF r = boundingRect();
    r.setWidth(r.width() + change * oldColumnWidth);
    setBoundingRect(r);
    geometryChanged();
}

// --- Hold menu and columns -------------------------------------------------------

void TaskBoard::addHoldMenuItems(QPointF point, QList<MenuItem *> &items)
{
    if (m_columns.size() < 2)
        return;
    QPointer<TaskBoard> board(this);
    items.prepend(new MenuItem(
        boardText("Delete column"),
        [board, point] {
            if (board)
                board->deleteColumn(board->columnAt(point));
        },
        nullptr));
}

void TaskBoard::deleteColumn(int column)
{
    // The last column stays: every rule of the board needs one.
    if (column < 0 || column >= m_columns.size() || m_columns.size() < 2)
        return;
    const QString title = m_columns[column].title;
    // The question runs an event loop: the board may be deleted, or its
    // columns changed, before the answer comes.
    QPointer<TaskBoard> board(this);
    const bool yes = ModalDialogs::question(
        boardText("Delete column"), boardText("Are you sure you want to delete column %1?").arg(title), canvas());
    if (!yes || !board)
        return;
    if (column >= m_columns.size() || m_columns.size() < 2 || m_columns[column].title != title)
        return;
    recordEdit([this, column] {
        const double oldWidth = boundingRect().width() / m_columns.size();
        const QVector<ShapePtr> cards = m_columns[column].tasks;
        m_columns[column].tasks.clear();
        removeColumnItem(m_columns[column]);
        m_columns.remove(column);
        // What remains first takes the cards.
        m_columns[0].tasks += cards;
        // The first column may be another one now: its cards move below the button.
        layoutColumn(0);
        updateContentHeight();
        resizeForColumns(oldWidth, -1);
        update(true);
    });
    if (Canvas *c = canvas())
        c->refreshSelection();
}

void TaskBoard::moveColumn(int from, int to)
{
    const int n = m_columns.size();
    if (from < 0 || from >= n || to < 0 || to > n)
        return;
    const int target = from < to ? to - 1 : to;
    if (target == from)
        return;
    recordEdit([this, from, target] {
        m_columns.move(from, target);
        update(true);
        updateQuickItem(false);
        updateContentHeight();
    });
}

// --- Drags that start on the board -----------------------------------------------

ShapePtr TaskBoard::takeChildAt(QPointF point, ShapePtr)
{
    Canvas *c = canvas();
    if (!c || !c->page())
        return nullptr;
    const int column = columnAt(point);
    const ShapePtr card = taskAt(column, unrotated(point));
    if (!card)
        return nullptr;
    joinGestureStep();
    m_columns[column].tasks.removeAll(card);
    card->moveCenterTo(point);
    card->updateQuickItem(true);
    c->page()->addShape(card);
    c->selectShape(card, true);
    layoutColumn(column);
    updateContentHeight();
    markModified();
    return card;
}

std::shared_ptr<Tool> TaskBoard::interactionTool(QPointF point, ShapePtr)
{
    const QPointF p = unrotated(point);
    for (int i = 0; i < m_columns.size(); ++i) {
        if (!columnHandleRect(i).contains(p))
            continue;
        m_draggedColumn = i;
        m_columnDropIndex = -1;
        auto mover = std::make_shared<MoveController>(this);
        connect(mover.get(), &MoveController::positionChanged, this,
                [this](QPointF pos) { m_columnDropIndex = insertionColumnAt(pos); });
        connect(mover.get(), &MoveController::done, this, [this] {
            if (m_columnDropIndex >= 0)
                moveColumn(m_draggedColumn, m_columnDropIndex);
            m_draggedColumn = -1;
            m_columnDropIndex = -1;
            repaint();
        });
        return mover;
    }
    // Only content that does not fit scrolls (where the bar shows).
    if (!overflows())
        return nullptr;
    const QPointF local = mapToLocal(point);
    const double w = boundingRect().width();
    if (local.x() >= w - 30 && local.x() <= w + 20 && local.y() >= 0 && local.y() <= boundingRect().height())
        return std::make_shared<ScrollController>(this, point, true, false);
    return nullptr;
}

// --- Dropping a card -------------------------------------------------------------

bool TaskBoard::acceptsDrop(ShapePtr dragged)
{
    return std::dynamic_pointer_cast<Task>(dragged) != nullptr;
}

void TaskBoard::dragEnter(ShapePtr dragged)
{
    if (!dragged)
        return;
    m_dropColumn = columnAt(dragged->boundingRect().center());
    m_autoScrollTimer.start(autoScrollInterval);
    m_hoveredCard = dragged;
}

void TaskBoard::dragMove(ShapePtr dragged)
{
    if (dragged)
        m_dropColumn = columnAt(dragged->boundingRect().center());
}

void TaskBoard::autoScroll()
{
    if (!m_hoveredCard)
        return;
    const QPointF centre = m_hoveredCard->boundingRect().center();
    const double y = mapToLocal(centre).y();
    const double top = std::abs(y);
    const double bottom = std::abs(y - boundingRect().height());
    if (top < autoScrollZone + m_headerHeight) {
        if (m_scrollOffset <= 0)
            return;
        setScrollOffset(std::max(0.0, m_scrollOffset - autoScrollStep));
    } else if (bottom < autoScrollZone) {
        const double end = contentHeight() - visibleHeight();
        if (m_scrollOffset >= end)
            return;
        setScrollOffset(std::min(m_scrollOffset + autoScrollStep, end));
    } else {
        return;
    }
    m_dropColumn = columnAt(centre);
    m_hoveredCard->repaint();
}

bool TaskBoard::drop(ShapePtr dragged)
{
    m_autoScrollTimer.stop();
    m_hoveredCard.reset();
    m_dropColumn = -1;
    Canvas *c = canvas();
    if (!c || !std::dynamic_pointer_cast<Task>(dragged))
        return false;
    const int column = columnAt(dragged->boundingRect().center());
    joinGestureStep();
    c->deselectShape(dragged);
    if (const PagePtr page = c->page())
        page->removeShape(dragged);
    c->detachQuickItem(dragged.get());
    const int index = m_dropIndex;
    m_dropIndex = -1;
    insertTask(column, index, dragged);
    markModified();
    return true;
}

void TaskBoard::dragLeave(ShapePtr)
{
    m_autoScrollTimer.stop();
    m_hoveredCard.reset();
    m_dropColumn = -1;
}

// --- Edits as undo steps ---------------------------------------------------------

QList<ShapePtr> TaskBoard::innerShapes() const
{
    QList<ShapePtr> cards;
    for (const Column &column : m_columns) {
        for (const ShapePtr &card : column.tasks)
            cards.append(card);
    }
    return cards + FramedShape::innerShapes();
}

int TaskBoard::innerPlace(const Shape *inner) const
{
    // A card's frame is its slot: column and row.
    for (int i = 0; i < m_columns.size(); ++i) {
        const QVector<ShapePtr> &cards = m_columns[i].tasks;
        for (int k = 0; k < cards.size(); ++k) {
            if (cards[k].get() == inner)
                return (i << 16) | (k + 1);
        }
    }
    return 0;
}

std::function<std::any()> TaskBoard::columnsCapture()
{
    // The step holds the board; the columns are recorded without their
    // items, which belong to the board as it is.
    TaskBoard *board = this;
    return [board]() -> std::any {
        QVector<Column> columns = board->m_columns;
        for (Column &column : columns)
            column.item = nullptr;
        return columns;
    };
}

std::function<void(const std::any &, const std::any &)> TaskBoard::columnsRestore()
{
    TaskBoard *board = this;
    return [board](const std::any &value, const std::any &otherValue) {
        const auto *content = std::any_cast<QVector<Column>>(&value);
        const auto *other = std::any_cast<QVector<Column>>(&otherValue);
        if (content && other)
            board->restoreColumns(*content, *other);
    };
}

void TaskBoard::recordEdit(const std::function<void()> &edit)
{
    const ShapePtr self = ShapeEditCommand::sharedOf(this);
    if (!self) {
        edit();
        markModified();
        return;
    }
    ShapeEditCommand::record(self, columnsCapture(), columnsRestore(), edit);
}

void TaskBoard::joinGestureStep()
{
    // Only a board of the page shown, during a gesture of its canvas.
    Canvas *c = canvas();
    const std::shared_ptr<GestureCommand> step = c ? c->gestureCommand() : nullptr;
    const ShapePtr self = step ? ShapeEditCommand::sharedOf(this) : nullptr;
    if (!self || !c->page() || !c->page()->holds(this))
        return;
    auto same = [](const std::any &a, const std::any &b) {
        const auto *one = std::any_cast<QVector<Column>>(&a);
        const auto *two = std::any_cast<QVector<Column>>(&b);
        if (!one || !two || one->size() != two->size())
            return false;
        for (int i = 0; i < one->size(); ++i) {
            const Column &x = one->at(i), &y = two->at(i);
            if (x.key != y.key || x.title != y.title || x.tasks != y.tasks)
                return false;
        }
        return true;
    };
    step->addHolder(self, columnsCapture(), columnsRestore(), same);
}

void TaskBoard::restoreColumns(const QVector<Column> &content, const QVector<Column> &other)
{
    // The column (by key) of every card.
    const auto columnsOf = [](const QVector<Column> &columns) {
        QHash<const Shape *, int> keys;
        for (const Column &column : columns) {
            for (const ShapePtr &card : column.tasks)
                keys.insert(card.get(), column.key);
        }
        return keys;
    };
    const QHash<const Shape *, int> onBoard = columnsOf(m_columns);
    const QHash<const Shape *, int> atOtherEnd = columnsOf(other);
    const QHash<const Shape *, int> recorded = columnsOf(content);
    ShapeHost *h = host();
    const PagePtr page = h ? h->page() : nullptr;
    // A card the other end had in one column that lies in another now, or
    // no longer on the board, went there without a step.
    const auto movedSince = [&](const Shape *card) {
        const auto there = atOtherEnd.constFind(card);
        const auto now = onBoard.constFind(card);
        return there != atOtherEnd.constEnd() && (now == onBoard.constEnd() || now.value() != there.value());
    };
    QVector<Column> columns;
    for (const Column &recordedColumn : content) {
        Column column = makeColumn(recordedColumn.title);
        column.key = recordedColumn.key;
        for (const ShapePtr &card : recordedColumn.tasks) {
            // A card taken out or moved since, or lying on the page now,
            // stays where it is.
            if (!movedSince(card.get()) && !(page && page->holds(card.get())))
                column.tasks.append(card);
        }
        columns.append(column);
    }
    if (columns.isEmpty())
        return;
    // Dropped in or moved to another column since: it stays in its column,
    // at its row (in the one of the same place, or the last one, when the
    // step takes its column away).
    for (int i = 0; i < m_columns.size(); ++i) {
        const Column &current = m_columns[i];
        int target = std::min(i, int(columns.size()) - 1);
        for (int c = 0; c < columns.size(); ++c) {
            if (columns[c].key == current.key)
                target = c;
        }
        for (int k = 0; k < current.tasks.size(); ++k) {
            const ShapePtr &card = current.tasks[k];
            const bool came = !atOtherEnd.contains(card.get()) && !recorded.contains(card.get());
            if (!came && !movedSince(card.get()))
                continue;
            QVector<ShapePtr> &tasks = columns[target].tasks;
            tasks.insert(std::min(k, int(tasks.size())), card);
        }
    }
    // The cards' items leave the old column items with them and join the
    // new ones as the columns are laid out.
    clearColumns();
    m_columns = columns;
    if (existingQuickItem()) {
        updateQuickItem(false);
    } else {
        for (int i = 0; i < m_columns.size(); ++i)
            layoutColumn(i);
    }
    updateContentHeight();
    update(true);
}
