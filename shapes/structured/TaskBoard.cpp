// The task board: its columns, geometry, JSON, painting and the layout of its
// items. What it does with taps, drags and drops is in TaskBoardInteraction.cpp.

#include "shapes/structured/TaskBoard.h"

#include "canvas/Canvas.h"
#include "document/ShapeFactory.h"
#include "shapes/structured/Task.h"
#include "ui/IconSet.h"
#include "ui/SvgPainting.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QQuickItem>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

// Strings are looked up in the translation context "FramedShape", not "TaskBoard", so a new label
// needs its translation entered there.
QString text(const char *source)
{
    return QCoreApplication::translate("FramedShape", source);
}

// The titles of a new board, translated once per run.
const QStringList &defaultTitles()
{
    static const QStringList titles{text("To Do"), text("In Progress"), text("Verify"), text("Done")};
    return titles;
}

QFont boardFont()
{
    QFont font(QStringLiteral("Lato Semibold"));
    font.setPointSize(14);
    return font;
}

constexpr QPainter::RenderHints kBoardHints =
    QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform;

} // namespace

// The container has no parent item until initQuickItem() hangs it into the board's item, so
// columns can be filled while the board has no item yet. Even an empty board gets a content height
// of 125, one slot, since the first column also holds the "Add Task" button.
TaskBoard::TaskBoard(QObject *parent)
    : FramedShape(parent)
    , m_container(new QQuickItem)
{
    for (const QString &title : defaultTitles())
        m_columns.append(makeColumn(title));
    connect(&m_autoScrollTimer, &QTimer::timeout, this, &TaskBoard::autoScroll);
    updateContentHeight();
    ensureAdorner(false);
}

// Columns are made anew instead of copied, because a copied Column would share its item pointer
// with the other board. Keys start again at 1, and the scroll offset and the drag state keep their
// initial values.
TaskBoard::TaskBoard(const TaskBoard &other)
    : FramedShape(other)
    , Scrollable()
    , m_container(new QQuickItem)
{
    for (const Column &column : other.m_columns)
        m_columns.append(makeColumn(column.title));
    connect(&m_autoScrollTimer, &QTimer::timeout, this, &TaskBoard::autoScroll);
    updateContentHeight();
    ensureAdorner(false);
}

TaskBoard::~TaskBoard()
{
    // The column items are the container's children; the cards' items are
    // their cards' own and only leave the tree with them.
    delete m_container;
}

// Makes a column with its item but does not add it to m_columns; the caller does that.
TaskBoard::Column TaskBoard::makeColumn(const QString &title)
{
    Column column;
    column.title = title;
    // Counts up and never goes back within a board, so a removed column's key is not given out
    // again; 0 stays free for a Column that was not made here.
    column.key = ++m_lastColumnKey;
    column.item = new QQuickItem;
    // Two different parents: the QObject parent owns the item and deletes it along with the
    // container, the parent item places it in the scene.
    column.item->setParent(m_container);
    column.item->setParentItem(m_container);
    return column;
}

void TaskBoard::removeColumnItem(Column &column)
{
    // The pointer is cleared at the end, so a second call for the same column does nothing.
    if (!column.item)
        return;
    // Cards' items still in it leave the tree with it (and stay their cards').
    column.item->setParentItem(nullptr);
    delete column.item;
    column.item = nullptr;
}

// Leaves the board with no column at all, which the hit tests cannot cope with; the caller has to
// append one before anything else uses the board.
void TaskBoard::clearColumns()
{
    for (Column &column : m_columns)
        removeColumnItem(column);
    m_columns.clear();
}

bool TaskBoard::insertTask(int column, int index, ShapePtr card)
{
    // The cast also turns away a null card, as it gives null for null.
    if (column < 0 || column >= m_columns.size() || !std::dynamic_pointer_cast<Task>(card))
        return false;
    QVector<ShapePtr> &tasks = m_columns[column].tasks;
    // With three cards, -1 and 7 both become 3, the end; 3 itself is a valid index.
    if (index < 0 || index > tasks.size())
        index = tasks.size();
    tasks.insert(index, card);
    layoutColumn(column);
    updateContentHeight();
    return true;
}

// A board that is on no canvas has nothing to mark.
void TaskBoard::markModified()
{
    if (Canvas *c = canvas())
        c->setModified(true);
}

// --- Geometry --------------------------------------------------------------------

double TaskBoard::columnWidth() const
{
    // A board 600 wide with four columns gives (600 - 10) / 4 = 147.5. The floor of 1 keeps the
    // division valid while the column list is empty.
    return (boundingRect().width() - 2 * margin) / std::max(1, int(m_columns.size()));
}

// On a 600 x 400 board with four columns, column 0 spans x 10 to 147.5 and column 1 starts at
// 157.5, so neighbours are 10 apart. Both run from y 55, below the header, to 395.
QRectF TaskBoard::columnRect(int column) const
{
    const double cw = columnWidth();
    const QRectF b = boundingRect();
    return QRectF(2 * margin + column * cw, m_headerHeight, cw - 2 * margin, b.height() - margin - m_headerHeight);
}

// Same sides as columnRect(), but 5 shorter at the top and at the bottom: y 60 to 390 on a board
// 400 high.
QRectF TaskBoard::columnBodyRect(int column) const
{
    const double cw = columnWidth();
    const QRectF b = boundingRect();
    return QRectF(2 * margin + column * cw, m_headerHeight + margin, cw - 2 * margin,
                  b.height() - m_headerHeight - 3 * margin);
}

// Slots repeat every 125 (card plus margin). Card 0 lies at y 130 in the first column and at y 5
// in the others. The width leaves a margin on both sides of the body: 127.5 in a body of 137.5.
QRectF TaskBoard::cardSlotRect(int column, int index) const
{
    const int slot = column == 0 ? index + 1 : index;
    return QRectF(margin, margin + slot * (cardHeight + margin), columnWidth() - 4 * margin, cardHeight);
}

// Covers slot 0 of the first column, the one cardSlotRect() leaves free, as it lies when nothing
// is scrolled: body corner (10, 60) plus the margin gives (15, 65). The scroll offset does not
// enter, so the button stays put while the cards move.
QRectF TaskBoard::addTaskRect() const
{
    return QRectF(3 * margin, m_headerHeight + 2 * margin, columnWidth() - 4 * margin, cardHeight);
}

// Sits at the foot of the last column: on a board 400 high it covers y 355 to 385, just inside the
// body's end at 390.
QRectF TaskBoard::addColumnRect() const
{
    const double cw = columnWidth();
    const QRectF b = boundingRect();
    return QRectF(2 * margin + (m_columns.size() - 1) * cw + margin, b.height() - margin - 40, cw - 4 * margin, 30);
}

// Unlike the rectangles above, this one already includes the board's position, so callers must not
// translate it again. With a header of 55 the square's side is 25.
QRectF TaskBoard::columnHandleRect(int column) const
{
    const QRectF b = boundingRect();
    const double side = m_headerHeight - 6 * margin;
    const double right = b.left() + columnRect(column).right() - 3 * margin;
    return QRectF(right - side, b.top() + 3 * margin, side, side);
}

// Rectangles here are kept unrotated, so a point is turned back instead of turning each rectangle
// forward.
QPointF TaskBoard::unrotated(QPointF point) const
{
    if (angle() == 0)
        return point;
    const QPointF c = boundingRect().center();
    return rotationTransform(-angle(), c.x(), c.y()).map(point);
}

// --- Hit tests -------------------------------------------------------------------

int TaskBoard::columnAt(QPointF point)
{
    // Takes the raw page point and turns it back itself; a point that was already unrotated would
    // be turned twice.
    const QPointF p = unrotated(point);
    const QRectF b = boundingRect();
    const int n = m_columns.size();
    // Beside the board: the first or the last column (clamped before the
    // conversion, which a point far off would overflow).
    const double x = std::clamp((p.x() - b.left()) / (b.width() / n), 0.0, double(n - 1));
    // A board without width can make x NaN, which passes through the clamp and has no valid
    // conversion to int.
    const int column = std::isfinite(x) ? int(x) : 0;
    // The header is not subtracted, which makes the row change at the middle of a card. With the
    // default header, card 0 of the second column covers y 65 to 185, so its centre is at 125,
    // exactly where the row goes from 0 to 1. A point above the centre inserts before the card,
    // one below inserts after it.
    const double rows = (p.y() + m_scrollOffset - b.top()) / (cardHeight + margin);
    const int cards = m_columns[column].tasks.size();
    // The limits are wider than the valid range, so that the first column can still give up a row
    // for its button before the final clamp to 0 .. cards.
    double row = std::isfinite(rows) ? std::floor(std::clamp(rows, -1.0, cards + 2.0)) : 0;
    if (column == 0)
        row -= 1;
    // Every hit test that goes through here overwrites the index, including childAt() and
    // insertionColumnAt(); read it before asking the next one.
    m_dropIndex = int(std::clamp(row, 0.0, double(cards)));
    return column;
}

// The point must have been turned back already. Gaps between cards and the space below them give
// null.
ShapePtr TaskBoard::taskAt(int column, QPointF unrotatedPoint) const
{
    if (column < 0 || column >= m_columns.size())
        return nullptr;
    // Into the column item's coordinates, where the cards' slots are.
    const QRectF b = boundingRect();
    // For example, on an unscrolled 600 x 400 board, the local point (200, 100) in column 1
    // becomes (200 - 157.5, 100 - 60) = (42.5, 40), which is inside slot 0.
    QPointF q = unrotatedPoint - b.topLeft();
    q.ry() += m_scrollOffset;
    q -= columnBodyRect(column).topLeft();
    // Tests the cards' own rectangles, which match the slots only after layoutColumn() has run.
    for (const ShapePtr &card : m_columns[column].tasks) {
        if (card && card->boundingRect().contains(q))
            return card;
    }
    return nullptr;
}

// The half of the column decides: column 0 has its centre at 78.75 on a board 600 wide, so a point
// at 100 gives 1 and one at 50 gives 0. Right of the last column's centre the result is n, the
// end.
int TaskBoard::insertionColumnAt(QPointF point)
{
    const int column = columnAt(point);
    const double centre = boundingRect().left() + columnRect(column).center().x();
    return unrotated(point).x() > centre ? column + 1 : column;
}

// The two calls want different points: columnAt() unrotates by itself, taskAt() expects it done.
ShapePtr TaskBoard::childAt(QPointF point)
{
    return taskAt(columnAt(point), unrotated(point));
}

// --- Layout ----------------------------------------------------------------------

void TaskBoard::updateQuickItem(bool withRotation)
{
    FramedShape::updateQuickItem(withRotation);
    QQuickItem *item = existingQuickItem();
    if (!item)
        return;
    const QRectF b = boundingRect();
    // The container starts below the header, so positions inside it leave out the header height.
    m_container->setPosition(QPointF(0, m_headerHeight));
    m_container->setSize(QSizeF(b.width(), b.height() - m_headerHeight));
    for (int i = 0; i < m_columns.size(); ++i) {
        const QRectF body = columnBodyRect(i);
        QQuickItem *column = m_columns[i].item;
        // Within the container, the margin alone puts the item where columnBodyRect() has the
        // body; the offset then lifts it. setScrollOffset() uses the same formula, and the two
        // must agree.
        column->setPosition(QPointF(body.left(), margin - m_scrollOffset));
        column->setSize(body.size());
        layoutColumn(i);
    }
}

void TaskBoard::initQuickItem()
{
    FramedShape::initQuickItem();
    QQuickItem *item = existingQuickItem();
    if (!item)
        return;
    m_container->setParentItem(item);
    // Cuts off cards that scroll up behind the header or down past the board's end.
    m_container->setClip(true);
    for (Column &column : m_columns)
        column.item->setParentItem(m_container);
}

// Works with or without an item: the rectangles are set in both cases, so hit tests and exports do
// not depend on the scene.
void TaskBoard::layoutColumn(int column)
{
    if (column < 0 || column >= m_columns.size())
        return;
    const Column &c = m_columns[column];
    const bool shown = existingQuickItem() != nullptr;
    for (int k = 0; k < c.tasks.size(); ++k) {
        const ShapePtr &card = c.tasks[k];
        if (!card)
            continue;
        // The card turns with the board's item; an angle of its own would tilt it in its slot.
        if (card->angle() != 0)
            card->setAngle(0);
        const QRectF slot = cardSlotRect(column, k);
        // Kept from before the change, since the size comparison at the end needs it.
        const QRectF old = card->boundingRect();
        if (old != slot)
            card->setBoundingRect(slot);
        // A card makes its item once the board shows through one (sized
        // first, so that its first picture has the slot's size).
        const bool made = !card->hasQuickItem() && shown;
        QQuickItem *item = card->hasQuickItem() || shown ? card->quickItem() : nullptr;
        if (item && item->parentItem() != c.item)
            item->setParentItem(c.item);
        // Moving a card moves its item; only a new size needs a new picture.
        if (!made && old.size() != slot.size())
            card->update(true);
    }
}

// With four cards in the first column and three in the second, the tallest is 4 + 1 = 5 slots, so
// the content is 625 high.
void TaskBoard::updateContentHeight()
{
    int tallest = 0;
    for (int i = 0; i < m_columns.size(); ++i)
        tallest = std::max(tallest, int(m_columns[i].tasks.size()) + (i == 0 ? 1 : 0));
    const double content = tallest * (cardHeight + margin);
    if (content == m_contentHeight)
        return;
    // Stored before the clamp, so that the offset is limited by the new height and not the old
    // one.
    m_contentHeight = content;
    clampScrollOffset();
    update(true);
}

// --- Scrollable ------------------------------------------------------------------

void TaskBoard::setScrollOffset(double offset)
{
    // The offset is taken as given, without a range check. Scrolling only shifts the column items;
    // the cards keep their pictures, and the redraw is for the scroll bar in the board's own
    // texture.
    if (offset == m_scrollOffset)
        return;
    m_scrollOffset = offset;
    for (Column &column : m_columns)
        column.item->setY(margin - offset);
    update(true);
}

double TaskBoard::viewportHeight() const
{
    return boundingRect().height();
}

double TaskBoard::visibleHeight() const
{
    return frameSize().height() - m_headerHeight;
}

// --- Copies and JSON -------------------------------------------------------------

ShapePtr TaskBoard::clone(bool deep)
{
    // The copy constructor brings the frame and the titles, in the same order, so column i here
    // matches column i there. A shallow clone ends at that, with no cards.
    auto copy = std::make_shared<TaskBoard>(*this);
    if (deep) {
        for (int i = 0; i < m_columns.size(); ++i) {
            for (const ShapePtr &card : m_columns[i].tasks) {
                // Cards are cloned, so no card belongs to two boards. They go straight into the
                // list without a layout; the height is worked out once, after the last one.
                if (card)
                    copy->m_columns[i].tasks.append(card->clone(true));
            }
        }
        copy->updateContentHeight();
    }
    return copy;
}

QString TaskBoard::typeName() const
{
    // Must equal the name in the registration at the end of this file, under which the factory
    // makes a board.
    return QStringLiteral("taskBoard");
}

void TaskBoard::save(QJsonObject &json, ArchiveContext *archive)
{
    FramedShape::save(json, archive);
    QJsonArray columns;
    for (const Column &column : m_columns) {
        QJsonArray tasks;
        for (const ShapePtr &card : column.tasks) {
            QJsonObject entry;
            card->save(entry, archive);
            tasks.append(entry);
        }
        QJsonObject entry;
        entry.insert(QStringLiteral("title"), column.title);
        entry.insert(QStringLiteral("tasks"), tasks);
        columns.append(entry);
    }
    json.insert(QStringLiteral("columns"), columns);
}

void TaskBoard::load(const QJsonObject &json, ArchiveContext *archive)
{
    FramedShape::load(json, archive);
    clearColumns();
    // An offset from the previous content would shift the new columns, which may be shorter.
    m_scrollOffset = 0;
    for (const QJsonValue &value : json.value(QStringLiteral("columns")).toArray()) {
        const QJsonObject entry = value.toObject();
        // Keys go on from the old ones: a new board with keys 1 to 4 that loads three columns
        // gives them 5 to 7, so a key from before the load matches none of them.
        Column column = makeColumn(entry.value(QStringLiteral("title")).toString());
        for (const QJsonValue &taskValue : entry.value(QStringLiteral("tasks")).toArray()) {
            const QJsonObject task = taskValue.toObject();
            const QString type = task.value(QStringLiteral("type")).toString();
            // Only cards belong in a column: a crafted lesson could put any
            // shape (even another board) there.
            if (type != QLatin1String("task")) {
                qWarning("TaskBoard: skipped a column entry of type \"%s\"", qPrintable(type));
                continue;
            }
            ShapePtr card = createShapeOfType(type);
            if (!std::dynamic_pointer_cast<Task>(card)) {
                qWarning("TaskBoard: no task card could be made for a column entry");
                continue;
            }
            if (parent())
                card->setParent(parent());
            card->load(task, archive);
            // The column is filled as a local value and joins m_columns only when complete.
            column.tasks.append(card);
        }
        m_columns.append(column);
    }
    // Every geometry rule divides by the column count.
    if (m_columns.isEmpty())
        m_columns.append(makeColumn(defaultTitles().first()));
    // This returns early when the new height happens to equal the old one, so the two calls after
    // it refresh the item and the picture in any case.
    updateContentHeight();
    updateQuickItem(true);
    update(true);
}

// --- Creation --------------------------------------------------------------------

void TaskBoard::finish(std::shared_ptr<Tool> self)
{
    // A tap leaves a frame of almost no size, which becomes 600 x 400. Each side is judged alone:
    // a drag of 300 x 4 gives 300 x 400.
    QRectF r = boundingRect();
    if (r.width() < 10)
        r.setWidth(600);
    if (r.height() < 10)
        r.setHeight(400);
    // The base class finishes the shape with its final frame, so this has to come first.
    setBoundingRect(r);
    FramedShape::finish(self);
    if (Canvas *c = canvas())
        emit c->requestResetTool();
}

bool TaskBoard::creatableByTap() const
{
    // finish() supplies the size that a tap cannot give.
    return true;
}

bool TaskBoard::forceTextureAfterScale() const
{
    return true;
}

bool TaskBoard::scalesUniformlyInFullScreen() const
{
    // Width and height may change separately: columns share out the width, while the card height
    // is fixed.
    return false;
}

bool TaskBoard::usesLightFullScreenIcon() const
{
    return true;
}

bool TaskBoard::needsOwnItem() const
{
    return true;
}

QList<QPointF> TaskBoard::handlePoints(QRectF rect) const
{
    // Corners clockwise from the top left (0 to 3), then the middles of the left, right, top and
    // bottom sides (4 to 7).
    return {rect.topLeft(),
            rect.topRight(),
            rect.bottomRight(),
            rect.bottomLeft(),
            QPointF(rect.left(), rect.center().y()),
            QPointF(rect.right(), rect.center().y()),
            QPointF(rect.center().x(), rect.top()),
            QPointF(rect.center().x(), rect.bottom())};
}

// --- Painting --------------------------------------------------------------------

void TaskBoard::paint(QPainter *painter)
{
    // On screen the item shows the board, and painting it here as well would draw it twice. An
    // export paints even when an item exists.
    if (existingQuickItem() && !isExporting())
        return;
    const QRectF b = boundingRect();
    if (b.width() < 5 || b.height() < 5)
        return;
    painter->save();
    // Applies to the cards too, since paintCards() works in the same unrotated page coordinates.
    if (angle() != 0)
        rotatePainter(painter, angle(), b.center().x(), b.center().y());
    paintBoard(painter);
    // Exports and thumbnails have no item tree: the cards are drawn here.
    if (isExporting())
        paintCards(painter);
    painter->restore();
}

// Rebuilds by hand what the item tree does on screen: one clip and one shift per column, then each
// card in its slot.
void TaskBoard::paintCards(QPainter *painter)
{
    const QRectF b = boundingRect();
    for (int i = 0; i < m_columns.size(); ++i) {
        const QRectF body = columnBodyRect(i).translated(b.topLeft());
        painter->save();
        // Intersecting keeps a clip that the caller may have set, for example around a page.
        painter->setClipRect(body, Qt::IntersectClip);
        // The column item's origin: its body, moved by the offset.
        painter->translate(body.left(), body.top() - m_scrollOffset);
        for (int k = 0; k < m_columns[i].tasks.size(); ++k) {
            auto card = std::dynamic_pointer_cast<Task>(m_columns[i].tasks[k]);
            if (!card)
                continue;
            painter->save();
            const QRectF slot = cardSlotRect(i, k);
            // A card paints at its own rectangle. The shift is zero once it is laid out, and
            // brings it to its slot when it is not, as in a fresh deep clone.
            painter->translate(slot.topLeft() - card->boundingRect().topLeft());
            card->paintCard(painter);
            painter->restore();
        }
        painter->restore();
    }
}

// Applies no rotation of its own; paint() turns the painter before calling it.
void TaskBoard::paintBoard(QPainter *painter)
{
    const QRectF b = boundingRect();
    const double cw = columnWidth();
    const double h = m_headerHeight;
    painter->save();
    painter->setRenderHints(kBoardHints);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(Qt::darkGray));
    painter->drawRoundedRect(b, 8, 8);
    painter->setFont(boardFont());
    for (int i = 0; i < m_columns.size(); ++i) {
        painter->setPen(Qt::white);
        // After the inset the title starts at the same x as the column's white body.
        const QRectF title = QRectF(b.left() + margin + i * cw, b.top(), cw, h)
                                 .adjusted(margin, margin, -margin, -margin);
        drawTextInRect(painter, m_columns[i].title, title, Qt::AlignLeft | Qt::AlignVCenter, 0);
        painter->setPen(Qt::NoPen);
        painter->setBrush(Qt::white);
        // This is columnBodyRect() in page coordinates. The card items are placed by that
        // function, so a change to one has to be made in the other.
        painter->drawRoundedRect(QRectF(b.left() + 2 * margin + i * cw, b.top() + h + margin, cw - 2 * margin,
                                        b.height() - h - 3 * margin),
                                 8, 8);
    }
    painter->restore();
}

// Leaves out the cards, which have their own items on top of this picture.
void TaskBoard::paintContent(QPainter *painter)
{
    paintBoard(painter);
    paintScrollBar(painter, boundingRect());
}

void TaskBoard::paintDecorations(QPainter *painter)
{
    const QRectF b = boundingRect();
    if (b.width() < 5 || b.height() < 5)
        return;
    painter->save();
    if (angle() != 0)
        rotatePainter(painter, angle(), b.center().x(), b.center().y());
    const QRectF button = controlButtonRect();
    paintControlButtons(painter, int(button.left()), int(button.top()));
    painter->restore();
}

void TaskBoard::paintAdorner(QPainter *painter)
{
    FramedShape::paintAdorner(painter);
    // Only the two buttons need it, being board-local; columnHandleRect() adds the board's
    // position itself.
    const QPointF origin = boundingRect().topLeft();
    painter->save();
    painter->setRenderHints(kBoardHints);
    painter->setFont(boardFont());
    const QList<QPair<QRectF, QString>> buttons{{addTaskRect().translated(origin), text("Add Task")},
                                               {addColumnRect().translated(origin), text("Add Column")}};
    for (const auto &button : buttons) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(QStringLiteral("#00A7C9")));
        painter->drawRoundedRect(button.first, 8, 8);
        painter->setPen(Qt::white);
        drawTextInRect(painter, button.second, button.first, Qt::AlignCenter, 0);
    }
    for (int i = 0; i < m_columns.size(); ++i)
        drawIcon(painter, boardReorderWhiteIcon, columnHandleRect(i));
    painter->restore();
}

void TaskBoard::paintFeedback(QPainter *painter)
{
    // An index of -1 means that no such drag is going on. The drop index alone draws nothing, as
    // plain hit tests set it too.
    if (m_dropColumn < 0 && m_columnDropIndex < 0)
        return;
    const QRectF b = boundingRect();
    const double cw = columnWidth();
    const double h = m_headerHeight;
    painter->save();
    if (angle() != 0)
        rotatePainter(painter, angle(), b.center().x(), b.center().y());
    painter->setRenderHints(kBoardHints);
    painter->setBrush(Qt::NoBrush);
    if (m_dropColumn >= 0 && m_dropColumn < m_columns.size()) {
        const QRectF body = QRectF(b.left() + margin + m_dropColumn * cw, b.top() + h, cw, b.height() - margin - h)
                                .adjusted(margin, margin, -margin, -margin);
        painter->setPen(QPen(Qt::green, 3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter->drawRect(body);
        if (m_dropIndex >= 0) {
            // Skips the button's slot in the first column, as cardSlotRect() does.
            const int slot = m_dropIndex + (m_dropColumn == 0 ? 1 : 0);
            // Insertion index 1 in the second column of a board at the page's top gives 60 + 125 =
            // 185. The line is drawn half a margin lower, in the gap between card 0, which ends at
            // 185, and card 1, which starts at 190.
            const double y = body.top() + slot * (cardHeight + margin) - m_scrollOffset;
            // A gap that has scrolled up behind the header gets no line.
            if (y >= body.top()) {
                painter->setPen(QPen(Qt::red, 3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
                painter->drawLine(int(body.left() + margin), int(y + margin / 2), int(body.right() - margin),
                                  int(y + margin / 2));
            }
        }
    }
    if (m_columnDropIndex >= 0) {
        // The index may be n, one past the last column; the formula still holds and puts the line
        // at the board's right edge.
        const QRectF target = columnRect(m_columnDropIndex).translated(b.topLeft());
        // Half a margin left of the target: for index 1 on a board 600 wide this is 155, between
        // column 0, which ends at 147.5, and column 1, which starts at 157.5.
        const double x = target.left() - margin / 2;
        painter->setPen(QPen(Qt::red, 3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter->drawLine(int(x), int(target.top()), int(x), int(target.bottom()));
        if (m_draggedColumn >= 0 && m_draggedColumn < m_columns.size()) {
            QColor red(Qt::red);
            // Partly transparent, so the column being moved stays readable under the tint.
            red.setAlpha(100);
            painter->fillRect(columnRect(m_draggedColumn).translated(b.topLeft()), red);
        }
    }
    painter->restore();
}

namespace {
// Nothing refers to this object; constructing it at program start is what makes the type known to
// the factory.
[[maybe_unused]] const ShapeFactory::Registration taskBoardRegistration(QStringLiteral("taskBoard"), [](QObject *p) -> ShapePtr {
    return std::make_shared<TaskBoard>(p);
});
} // namespace
