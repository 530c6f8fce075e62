#pragma once

#include "canvas/Scrollable.h"
#include "document/FramedShape.h"

#include <QString>
#include <QTimer>
#include <QVector>

#include <any>
#include <functional>

class QQuickItem;

/// A kanban board on a page: a dark rounded panel with named columns side by
/// side, each a stack of task cards (Task) top to bottom. A new board has the
/// columns "To Do", "In Progress", "Verify" and "Done".
///
/// The cards are not shapes of the page: the board owns them in its columns.
/// In the QML scene they show through their own items, children of their
/// column's item, which sits in a clipping container below the header band,
/// so they move, turn and scroll with the board. The board's own texture
/// holds the panel, the titles, the column bodies and the scroll bar; its
/// adorner the "Add Task" and "Add Column" buttons and the column handles.
///
/// A drag on a card takes it out onto the page (takeChildAt); a card dragged
/// over the board and released joins the column under its centre, at the gap
/// nearest to it, while hovering near the top or bottom edge scrolls the
/// columns. A drag on a column's handle moves the column; a drag in the strip
/// along the right edge scrolls.
///
/// Renaming a column, adding a task, adding, deleting and moving a column
/// are each one undo step of the board (its columns and frame), and so is an
/// edit of a card on it (the card's own step). A card dragged off the board,
/// dropped onto it or moved from one column or row to another is part of the
/// step of the canvas's gesture that moved it (with its move on the page):
/// undo gives the card back where it lay. A card moved in or out otherwise
/// (through the board's own calls, outside a gesture) is no step, and the
/// board's steps leave such a card where it went.
///
/// Geometry: "board-local" points are unrotated, relative to the top-left of
/// the bounding rectangle (see Shape::mapToLocal); all lengths are canvas
/// pixels. The board always has at least one column. GUI thread only.
class TaskBoard : public FramedShape, public Scrollable
{
    Q_OBJECT

public:
    /// One column: its heading, its cards (top to bottom) and the item that
    /// holds the cards' items (owned by the board's container item); `key`
    /// tells the column apart through the board's undo steps (not saved).
    struct Column {
        QString title;
        QVector<ShapePtr> tasks;
        QQuickItem *item = nullptr;
        int key = 0;
    };

    static constexpr double margin = 5;
    static constexpr double cardHeight = 120;
    static constexpr double defaultHeaderHeight = 55;
    static constexpr int autoScrollInterval = 120; // ms
    static constexpr int autoScrollStep = 10;
    static constexpr int autoScrollZone = 35;

    explicit TaskBoard(QObject *parent = nullptr);
    /// The same frame and column titles, with no cards.
    TaskBoard(const TaskBoard &other);
    ~TaskBoard() override;

    const QVector<Column> &columns() const { return m_columns; }
    int columnCount() const { return m_columns.size(); }
    /// Puts `card` into `column` at `index` (appended when out of range) and
    /// lays the column out; the content length follows. False for a column
    /// that does not exist or a shape that is no task card.
    bool insertTask(int column, int index, ShapePtr card);

    // --- Geometry (board-local unless said otherwise) ----------------------
    /// Width of one column's share: (W - 2 margin) / n.
    double columnWidth() const;
    QRectF columnRect(int column) const;
    /// The white body of a column, where its item lies.
    QRectF columnBodyRect(int column) const;
    /// Slot of card `index` of `column` in the column item's coordinates (the
    /// first column's cards start one slot lower, below "Add Task").
    QRectF cardSlotRect(int column, int index) const;
    QRectF addTaskRect() const;
    QRectF addColumnRect() const;
    /// The handle of a column, in page coordinates of the unrotated board.
    QRectF columnHandleRect(int column) const;

    // --- Hit tests (page points) ------------------------------------------
    /// The column under `point` (the first or last beside the board) and, as
    /// a side effect, the insertion index there (dropIndex()).
    int columnAt(QPointF point);
    /// The card of `column` under the unrotated page point, or null.
    ShapePtr taskAt(int column, QPointF unrotatedPoint) const;
    /// The insertion index of a column moved to `point`: 0 .. n.
    int insertionColumnAt(QPointF point);

    /// Lays the cards of a column out at their slots (their items become the
    /// column item's children; a card re-renders only when its size changed).
    void layoutColumn(int column);
    /// Recomputes the content length from the tallest column; clamps the
    /// offset when it shrank past it.
    void updateContentHeight();
    /// Paints the panel, the titles and the column bodies (page coordinates).
    void paintBoard(QPainter *painter);

    // --- Interaction ------------------------------------------------------
    /// Asks for a new card in the task editor; accepted, it ends the first column.
    void addTask();
    /// Asks for a name and appends a column (the frame grows by one column
    /// unless full screen).
    void addColumn();
    /// Asks first; the column's cards go to the end of the first column left
    /// (the second when the first goes). The last column stays.
    void deleteColumn(int column);
    /// Moves a column to the insertion index `to` (0 .. n).
    void moveColumn(int from, int to);
    /// One tick of the auto-scroll timer while a card hovers.
    void autoScroll();

    int dropColumn() const { return m_dropColumn; }
    int dropIndex() const { return m_dropIndex; }
    int columnDropIndex() const { return m_columnDropIndex; }
    int draggedColumn() const { return m_draggedColumn; }
    ShapePtr hoveredCard() const { return m_hoveredCard; }
    bool isAutoScrolling() const { return m_autoScrollTimer.isActive(); }
    QQuickItem *containerItem() const { return m_container; }

    /// Asks for a column name: `name` holds the old one and takes the typed
    /// one; true when accepted. Without one installed the EnterNameDialog
    /// runs (through ModalDialogs); tests install their own answers.
    using NameAsker = std::function<bool(const QString &message, QString &name)>;
    static void setNameAsker(NameAsker asker);

    // --- Shape ------------------------------------------------------------
    ShapePtr clone(bool deep) override;
    QString typeName() const override;
    void save(QJsonObject &json, ArchiveContext *archive) override;
    void load(const QJsonObject &json, ArchiveContext *archive) override;
    void finish(std::shared_ptr<Tool> self) override;
    void paint(QPainter *painter) override;
    void paintContent(QPainter *painter) override;
    void paintDecorations(QPainter *painter) override;
    void paintAdorner(QPainter *painter) override;
    void paintFeedback(QPainter *painter) override;
    bool tap(QPointF point, ShapePtr self) override;
    bool pinnedTap(QPointF point, ShapePtr self) override;
    void doubleTapped(QPointF point) override;
    void addHoldMenuItems(QPointF point, QList<MenuItem *> &items) override;
    ShapePtr takeChildAt(QPointF point, ShapePtr self) override;
    ShapePtr childAt(QPointF point) override;
    /// The cards, column by column, top to bottom (then the shapes of the
    /// capture stack).
    QList<ShapePtr> innerShapes() const override;
    /// A card's column and row.
    int innerPlace(const Shape *inner) const override;
    /// A press on a column handle moves the column; one on the strip along
    /// the right edge (30 inside to 20 outside) of overflowing content scrolls.
    std::shared_ptr<Tool> interactionTool(QPointF point, ShapePtr self) override;
    bool acceptsDrop(ShapePtr dragged) override;
    void dragEnter(ShapePtr dragged) override;
    void dragMove(ShapePtr dragged) override;
    bool drop(ShapePtr dragged) override;
    void dragLeave(ShapePtr dragged) override;
    QList<QPointF> handlePoints(QRectF rect) const override;
    void updateQuickItem(bool withRotation) override;
    void initQuickItem() override;
    bool creatableByTap() const override;
    bool forceTextureAfterScale() const override;
    bool scalesUniformlyInFullScreen() const override;
    bool usesLightFullScreenIcon() const override;
    /// The cards show inside the board's item, so the board always has one.
    bool needsOwnItem() const override;
    /// A locked board still gives out its cards.
    bool takesChildrenWhenLocked() const override { return true; }

    // --- Scrollable -------------------------------------------------------
    double scrollOffset() const override { return m_scrollOffset; }
    void setScrollOffset(double offset) override;
    double contentHeight() const override { return m_contentHeight; }
    double viewportHeight() const override;
    double visibleHeight() const override;
    double headerHeight() const override { return m_headerHeight; }
    QPointF mapToContent(QPointF point) const override { return mapToLocal(point); }

private:
    Column makeColumn(const QString &title);
    void clearColumns();
    void removeColumnItem(Column &column);
    void markModified();
    /// Runs `edit` as one undo step of the columns and the frame when the
    /// board lies on the page its canvas shows; elsewhere the edit only marks
    /// the lesson modified.
    void recordEdit(const std::function<void()> &edit);
    /// What the board's steps record of it, and how they put it back.
    std::function<std::any()> columnsCapture();
    std::function<void(const std::any &, const std::any &)> columnsRestore();
    /// A card is about to leave the board for the page or join it from
    /// there, during a gesture of the canvas on the board's page: the
    /// columns join the gesture's step, which gives them back with the page.
    void joinGestureStep();
    /// Puts back the columns an undo step recorded (`content`; `other` is
    /// the step's other end). Cards that came, went or changed columns
    /// meanwhile outside the board's steps stay where they are.
    void restoreColumns(const QVector<Column> &content, const QVector<Column> &other);
    /// The page point turned back by the board's angle about its centre.
    QPointF unrotated(QPointF point) const;
    /// Paints the cards into their bodies (for exports and thumbnails).
    void paintCards(QPainter *painter);
    /// The frame after a column was added (+1) or removed (-1): wider or
    /// narrower by one old column width, or relaid in full screen.
    void resizeForColumns(double oldColumnWidth, int change);

    int m_dropColumn = -1;
    int m_dropIndex = -1;
    int m_columnDropIndex = -1;
    int m_draggedColumn = -1;
    QVector<Column> m_columns;
    int m_lastColumnKey = 0;
    QQuickItem *m_container = nullptr;
    double m_scrollOffset = 0;
    double m_contentHeight = 0;
    double m_headerHeight = defaultHeaderHeight;
    QTimer m_autoScrollTimer;
    ShapePtr m_hoveredCard;
};
