#pragma once

#include "canvas/Scrollable.h"
#include "document/FramedShape.h"
#include "shapes/structured/GridScheduleSupport.h"

#include <QJsonObject>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>

class Edition;
class GridRosterSupport;
class QAbstractTableModel;
class QSortFilterProxyModel;

/// The table shape: a white rounded panel with a dark header band and rows
/// below it, showing a table model through a sorting proxy. Its models are
/// the ward schedule (one row per patient record) and a sports team roster
/// (one row per player); both live in folders above this one and are reached
/// through the GridScheduleSupport and GridRosterSupport that whoever makes
/// the grid sets on it (the lesson's maker of "grid" shapes sets both; a copy
/// keeps its original's).
///
/// The rows are painted into the shape's texture, only those that can be
/// visible at the current offset. A tap on a heading sorts by that column, a
/// drag on a heading's handle moves the column, a drag in the strip along
/// the right edge scrolls. The schedule's buttons and row menu need the
/// medical feature set, the roster drags and marks the sports feature set;
/// without them a grid read from a lesson still shows and saves unchanged.
///
/// Geometry: page coordinates of the unrotated grid unless said otherwise;
/// one set of column positions serves painting, hit tests, handles and the
/// column-move marks. View rows are rows in sorted order, model rows those of
/// the model. GUI thread only.
class Grid : public FramedShape, public Scrollable
{
    Q_OBJECT

public:
    static constexpr double defaultHeaderHeight = 55;
    static constexpr int defaultRowHeight = 75;
    static constexpr int handleMargin = 5;
    static constexpr int handleSize = 16;

    /// `model` becomes the grid's (a Qt child); may be null.
    Grid(QAbstractTableModel *model, QObject *parent = nullptr);
    /// A copy with the title, offset, column order and sorting; a roster or a
    /// schedule (records and custom columns, no listener) is copied too.
    Grid(const Grid &other);
    ~Grid() override;

    /// The ward schedule's and the rosters' side of the grid (not owned; they
    /// live for the run); null: the grid has no such model. Set them before
    /// load() or setModel().
    void setScheduleSupport(GridScheduleSupport *support) { m_schedules = support; }
    GridScheduleSupport *scheduleSupport() const { return m_schedules; }
    void setRosterSupport(GridRosterSupport *support) { m_rosters = support; }
    GridRosterSupport *rosterSupport() const { return m_rosters; }

    /// Takes `model` (null: nothing changes) with a new sorting proxy; the
    /// previous model and proxy stay children of the grid until it goes.
    void setModel(QAbstractTableModel *model);
    QAbstractTableModel *tableModel() const { return m_model; }
    QSortFilterProxyModel *proxy() const { return m_proxy; }

    QString title() const { return m_title; }
    void setTitle(const QString &title);

    const QVector<int> &columnOrder() const { return m_columnOrder; }
    int sortedColumn() const { return m_sortedColumn; }
    int sortOrder() const { return m_sortOrder; }
    int rowHeight() const { return m_rowHeight; }
    int dropRow() const { return m_dropRow; }
    bool dropMismatch() const { return m_dropMismatch; }
    int columnDropIndex() const { return m_columnDropIndex; }
    int draggedColumn() const { return m_draggedColumn; }

    // --- Column order and sorting ---------------------------------------
    /// Extends the order to the model's columns (new positions show the new
    /// columns in model order); never shrinks it.
    void syncColumnOrder();
    /// Moves visual position `from` to the insertion position `to` (0 .. n).
    void moveColumn(int from, int to);
    /// Sorts by model column `column`: the sorted column flips its order,
    /// another sorts ascending.
    void sortBy(int column);
    void updateContentHeight();
    /// What a heading tap or a column move changes: the columns' order and
    /// the sorting, apart from the rows and records.
    struct Layout {
        QVector<int> columnOrder;
        int sortedColumn = -1;
        int sortOrder = 0;
        bool operator==(const Layout &other) const
        {
            return columnOrder == other.columnOrder && sortedColumn == other.sortedColumn
                && sortOrder == other.sortOrder;
        }
    };
    Layout layout() const { return {m_columnOrder, m_sortedColumn, m_sortOrder}; }
    /// Shows the rows in `layout` (sorted again, or in model order when it
    /// sorts by no column).
    void setLayout(const Layout &layout);
    /// The same, sorting only when the sorting differs from what the rows
    /// show (an edit's undo, whose rows come and go in their sorted places).
    void keepLayout(const Layout &layout);

    // --- Geometry and hit tests (page points) ----------------------------
    /// Painted width of visual position k: under the sports feature set the
    /// fixed fractions W/6, W/2, W/6, W/6 and 100 beyond; otherwise equal
    /// shares of the width (100 without columns).
    double columnWidth(int k) const;
    /// Left edge of visual position k (page x).
    double columnLeft(int k) const;
    QRectF columnBodyRect(int k) const;
    QRectF columnHandleRect(int k) const;
    bool isInHeader(QPointF point) const;
    /// Visual position under `point` (the last one right of the grid, a
    /// negative one left of it); -1 without a model.
    int columnAt(QPointF point) const;
    /// View row under `point` below the header band, -1 when none.
    int viewRowAt(QPointF point) const;
    /// Model row under `point`, through the sorting proxy; -1 when none.
    int rowAt(QPointF point) const;
    int insertionColumnAt(QPointF point) const;

    /// Paints panel, header, visible rows, lines and sort mark.
    void paintGrid(QPainter *painter);

    // --- Schedule and roster commands -------------------------------------
    void assignPersonnel(int row);
    void assignEquipment(int row);
    void editRecord(int row);
    void editFields(int row);
    /// Marks which of a roster's players stand on `page`'s field.
    void markSubstitutes(Page *page);
    /// Marks against the canvas's current page; with syncPages the page's
    /// players go to its synchronised pages as part of `group`.
    void updateSubstitutes(bool syncPages, CommandPtr group);
    /// Repaints with a new texture (model changes).
    void refresh() { update(true); }
    /// Runs an edit of the table's schedule (rows, records, custom columns)
    /// as one undo step on the history of the grid's canvas: `step`, made
    /// by the schedule's support right before, keeps what the edit changes
    /// of the schedule; the columns' order and sorting are taken right
    /// before `edit` and right after it. No step when neither changed.
    void recordEdit(const std::shared_ptr<GridScheduleSupport::EditStep> &step, const std::function<void()> &edit);
    /// Repaints the control buttons too, which the canvas paints over the
    /// texture (the listener's state on the connection button).
    void refreshControls();

    /// The edition whose feature switches the grids follow; null gives the
    /// process-wide one back (tests switch features on with their own).
    static void setEdition(const Edition *edition);
    static bool hasHealth();
    static bool hasSport();

    // --- Shape ----------------------------------------------------------
    ShapePtr clone(bool deep) override;
    QString typeName() const override;
    void save(QJsonObject &json, ArchiveContext *archive) override;
    void load(const QJsonObject &json, ArchiveContext *archive) override;
    void resolveReferences(ShapePtr self, Page *page, ArchiveContext *archive) override;
    QStringList keptEntryNames() const override;
    void finish(std::shared_ptr<Tool> self) override;
    void paint(QPainter *painter) override;
    void paintContent(QPainter *painter) override;
    void paintDecorations(QPainter *painter) override;
    void paintFeedback(QPainter *painter) override;
    bool tap(QPointF point, ShapePtr self) override;
    QWidget *holdMenu(QPointF point, QWidget *menuParent) override;
    std::shared_ptr<Tool> interactionTool(QPointF point, ShapePtr self) override;
    bool acceptsDrop(ShapePtr dragged) override;
    void dragEnter(ShapePtr dragged) override;
    void dragMove(ShapePtr dragged) override;
    bool drop(ShapePtr dragged) override;
    void dragLeave(ShapePtr dragged) override;
    QList<QPointF> handlePoints(QRectF rect) const override;
    int controlButtonCount() const override;
    /// From one control button to the next: button size plus margin.
    double controlButtonStep() const { return controlButtonSize() + controlButtonMargin(); }
    bool creatableByTap() const override;
    bool forceTextureAfterScale() const override;

    // --- Scrollable -----------------------------------------------------
    double scrollOffset() const override { return m_scrollOffset; }
    void setScrollOffset(double offset) override;
    double contentHeight() const override { return m_contentHeight; }
    double viewportHeight() const override;
    double visibleHeight() const override;
    double headerHeight() const override { return m_headerHeight; }
    QPointF mapToContent(QPointF point) const override { return mapToLocal(point); }

private:
    /// A lesson's "columnOrder" when it is a permutation of 0 .. n-1 with n
    /// no more than `columns`; empty otherwise.
    static QVector<int> validOrder(const QJsonValue &value, int columns);
    /// `saved` (an order of an earlier build's columns) in today's `count`
    /// columns, `columns` giving today's number of each saved one.
    static QVector<int> upgradedOrder(const QVector<int> &saved, const QVector<int> &columns, int count);
    /// The page point turned back by the grid's angle about its centre.
    QPointF unrotated(QPointF point) const;
    /// Whether the grid shows a team roster (under the sports feature set).
    bool showsRoster() const;
    /// Whether the ward schedule's controls are the grid's: its three
    /// buttons, heading taps, column handles and row menu. They need the
    /// medical feature set, and a roster has none of them (its own are the
    /// player drags and drops).
    bool hasWardControls() const;
    void applySort();
    /// Runs `edit`, which changes the layout alone, as one undo step of the
    /// layout: nothing of the model is copied, however many rows it has.
    void recordLayoutEdit(const std::function<void()> &edit);
    void setDrop(int row, bool mismatch);

    QString m_title;
    QVector<int> m_columnOrder;
    int m_columnDropIndex = -1;
    int m_draggedColumn = -1;
    int m_dropRow = -1;
    bool m_dropMismatch = false;
    /// Where a dragged player was when it came over the grid.
    QRectF m_dragHome;
    int m_sortedColumn = -1;
    int m_sortOrder = 0;
    GridScheduleSupport *m_schedules = nullptr;
    GridRosterSupport *m_rosters = nullptr;
    QAbstractTableModel *m_model = nullptr;
    QSortFilterProxyModel *m_proxy = nullptr;
    double m_scrollOffset = 0;
    double m_contentHeight = 0;
    double m_headerHeight = defaultHeaderHeight;
    int m_rowHeight = defaultRowHeight;
    /// "visitingTeam" as read, written back while the grid shows no roster
    /// (an edition without sports builds none).
    std::optional<bool> m_visitingTeam;
    /// "medicalSchedule" as read while no schedule support is installed.
    std::optional<QJsonObject> m_scheduleJson;
    /// "columnOrder", "sortedColumn" and "sortOrder" as read, written back
    /// while the schedule is one kept as stored (GridScheduleSupport::
    /// keepsStored): they name columns it does not show.
    std::optional<QJsonObject> m_keptLayout;
    /// Whether the model is a schedule kept as stored.
    bool keepsStoredSchedule() const;
};
