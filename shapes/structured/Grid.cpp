// The table shape: its model and proxy, JSON, geometry, painting, column order,
// sorting, scrolling, and the commands it hands to the schedule and roster
// support of the folders above.

#include "shapes/structured/Grid.h"

#include "app/Edition.h"
#include "canvas/Canvas.h"
#include "canvas/MoveController.h"
#include "canvas/ScrollController.h"
#include "document/ArchiveContext.h"
#include "document/GestureCommand.h"
#include "document/RawJson.h"
#include "document/ShapeEditCommand.h"
#include "document/ShapeHost.h"
#include "document/ToolOwner.h"
#include "shapes/structured/GridRosterSupport.h"
#include "shapes/structured/GridScheduleSupport.h"
#include "shapes/structured/GridSortProxy.h"
#include "ui/IconSet.h"
#include "ui/MenuItem.h"
#include "ui/RadialMenu.h"
#include "ui/SvgPainting.h"

#include <QAbstractTableModel>
#include <QFontMetricsF>
#include <QJsonArray>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

namespace {

// A lesson package carries a ward schedule as JSON text: with thousands of
// patients, its QJsonObject tree would cost far more than the schedule.
const RawJson::Registration scheduleAsText(QStringLiteral("medicalSchedule"));

const Edition *&editionOverride()
{
    // The static is returned by reference so that setEdition() can write to it through this
    // function. Null means that the program's own edition applies, as features() decides at each
    // call, so a change takes effect at once.
    static const Edition *override = nullptr;
    return override;
}

const Edition &features()
{
    const Edition *e = editionOverride();
    return e ? *e : *edition;
}

QFont gridFont(int points)
{
    QFont font(QStringLiteral("Lato Semibold"));
    font.setPointSize(points);
    return font;
}

constexpr QPainter::RenderHints kGridHints = QPainter::Antialiasing | QPainter::TextAntialiasing
                                             | QPainter::SmoothPixmapTransform | QPainter::HighQualityAntialiasing;

const QColor kLineColor(QStringLiteral("#C9D3DF"));

IconRendererSlot &substituteGrayIcon()
{
    // Recoloured on first use and kept for the rest of the run, so that painting does not load the
    // icon again for each cell.
    static IconRendererSlot slot;
    if (!slot)
        loadRecoloredIcon(slot, iconResourcePath(QStringLiteral("sport_substitute")), QStringLiteral("gray"));
    return slot;
}

IconRendererSlot &reorderWhiteIcon()
{
    // This slot is shared with code outside this function, so it is filled here only when nobody
    // has done so before.
    if (!boardReorderWhiteIcon)
        loadRecoloredIcon(boardReorderWhiteIcon, iconResourcePath(QStringLiteral("board_reorder")),
                          QStringLiteral("white"));
    return boardReorderWhiteIcon;
}

} // namespace

Grid::Grid(QAbstractTableModel *model, QObject *parent)
    : FramedShape(parent)
{
    setModel(model);
}

Grid::Grid(const Grid &other)
    : FramedShape(other)
    , Scrollable()
    , m_schedules(other.m_schedules)
    , m_rosters(other.m_rosters)
{
    // The model is copied by whichever support recognises it, the roster's being asked first. A
    // model that neither recognises is not shared with the original: the copy then has no model
    // and shows an empty frame.
    QAbstractTableModel *model = nullptr;
    if (other.m_model) {
        GridRosterSupport *rosters = m_rosters;
        GridScheduleSupport *schedules = m_schedules;
        if (hasSport() && rosters && rosters->team(other.m_model) >= 0)
            model = rosters->copy(other.m_model);
        else if (schedules && schedules->isSchedule(other.m_model))
            model = schedules->copy(other.m_model);
    }
    // Values read from a lesson are carried along even when no model shows them, so that saving
    // the copy writes them back just as saving the original would.
    m_visitingTeam = other.m_visitingTeam;
    m_scheduleJson = other.m_scheduleJson;
    m_keptLayout = other.m_keptLayout;
    m_title = other.m_title;
    // The model goes in before the layout, because setModel() creates the proxy that applySort()
    // needs and fills the column order with a default one, which the original's order then
    // replaces.
    setModel(model);
    if (model) {
        // The copy shows the rows as the original does.
        m_columnOrder = other.m_columnOrder;
        syncColumnOrder();
        m_sortedColumn = other.m_sortedColumn;
        m_sortOrder = other.m_sortOrder;
        applySort();
    }
    // Taken over last: setModel() above recomputes the content height and may clamp the offset on
    // the way.
    m_scrollOffset = other.m_scrollOffset;
    m_contentHeight = other.m_contentHeight;
}

Grid::~Grid()
{
    if (m_proxy)
        m_proxy->deleteLater();
    if (m_model)
        m_model->deleteLater();
}

void Grid::setEdition(const Edition *e)
{
    editionOverride() = e;
}

bool Grid::hasHealth()
{
    return features().hasHealth();
}

bool Grid::hasSport()
{
    return features().hasSport();
}

void Grid::setModel(QAbstractTableModel *model)
{
    // A model given up stays the grid's child until the grid goes, but its
    // changes no longer reach the grid.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    if (!model)
        return;
    // The proxy sits between model and painting: cells are read through it in view order, while
    // the supports work on source rows. rowAt() translates from one to the other.
    m_proxy = new GridSortProxy(this);
    m_proxy->setSourceModel(model);
    model->setParent(this);
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        // After a reset the old column numbers may mean other columns, so the order starts again
        // as 0, 1, 2 and so on.
        m_columnOrder.clear();
        syncColumnOrder();
        update(true);
    });
    connect(model, &QAbstractItemModel::rowsInserted, this, [this] {
        // Rows change the content height, and with it the range in which the scroll offset is
        // valid. The explicit repaint is needed too, since updateContentHeight() returns early
        // when the height is the same.
        updateContentHeight();
        update(true);
    });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] {
        updateContentHeight();
        update(true);
    });
    connect(model, &QAbstractItemModel::columnsInserted, this, [this] {
        syncColumnOrder();
        update(true);
    });
    connect(model, &QAbstractItemModel::dataChanged, this, [this] { update(true); });
    updateContentHeight();
    syncColumnOrder();
}

QPointF Grid::unrotated(QPointF point) const
{
    // The result lies in the coordinates of the bounding rect before rotation, the same ones that
    // columnLeft(), columnBodyRect() and columnHandleRect() use. Hit tests can therefore compare
    // it with those directly, whatever the grid's angle.
    return mapToLocal(point) + boundingRect().topLeft();
}

void Grid::setTitle(const QString &title)
{
    m_title = title;
}

// --- Column order and sorting ------------------------------------------------------

void Grid::syncColumnOrder()
{
    if (!m_model)
        return;
    const int n = m_model->columnCount();
    // Only missing numbers at the end are added: an order of 2, 0, 1 with five columns becomes 2,
    // 0, 1, 3, 4. Entries are not taken out here, so when columns disappear the order has to be
    // cleared first, as the modelReset handler does.
    for (int p = m_columnOrder.size(); p < n; ++p)
        m_columnOrder.append(p);
}

void Grid::moveColumn(int from, int to)
{
    const int n = m_columnOrder.size();
    // "from" is a position in the shown order, while "to" is a gap between columns, so it may
    // equal n for the place behind the last one.
    if (from < 0 || from >= n || to < 0 || to > n)
        return;
    // Taking the column out shifts the gaps to its right by one. With order 0, 1, 2, 3, moving
    // from 0 to gap 3 calls move(0, 2) and gives 1, 2, 0, 3. Either gap beside the column itself
    // leaves the order as it is.
    m_columnOrder.move(from, from < to ? to - 1 : to);
    update(true);
}

void Grid::sortBy(int column)
{
    // The column is a model column, not a shown position, so the sorting survives a column move.
    // The same column again flips between 0 and 1, which match Qt's ascending and descending
    // order; another column starts ascending.
    if (column == m_sortedColumn) {
        m_sortOrder = m_sortOrder == 0 ? 1 : 0;
    } else {
        m_sortedColumn = column;
        m_sortOrder = 0;
    }
    if (m_proxy) {
        m_proxy->sort(m_sortedColumn, Qt::SortOrder(m_sortOrder));
        update(true);
    }
}

void Grid::applySort()
{
    // Used after loading and copying, where the stored column may be -1 or lie beyond the columns
    // shown. In both cases the proxy is left alone.
    if (m_proxy && m_sortedColumn >= 0 && m_sortedColumn < m_proxy->columnCount()) {
        m_proxy->sort(m_sortedColumn, Qt::SortOrder(m_sortOrder));
        update(true);
    }
}

void Grid::setLayout(const Layout &layout)
{
    m_columnOrder = layout.columnOrder;
    // A layout recorded when there were fewer columns gets the newer ones appended, so none is
    // hidden by going back to it.
    syncColumnOrder();
    m_sortedColumn = layout.sortedColumn;
    m_sortOrder = layout.sortOrder;
    // Unlike applySort() this passes -1 on as well: in a QSortFilterProxyModel that brings back
    // the source order, which is needed when the layout being restored was unsorted.
    if (m_proxy)
        m_proxy->sort(m_sortedColumn, Qt::SortOrder(m_sortOrder));
    update(true);
}

void Grid::keepLayout(const Layout &layout)
{
    m_columnOrder = layout.columnOrder;
    syncColumnOrder();
    m_sortedColumn = layout.sortedColumn;
    m_sortOrder = layout.sortOrder;
    // Sorting again by what the rows are sorted by already would read every
    // row's key again.
    if (m_proxy && (m_proxy->sortColumn() != m_sortedColumn || int(m_proxy->sortOrder()) != m_sortOrder))
        m_proxy->sort(m_sortedColumn, Qt::SortOrder(m_sortOrder));
    update(true);
}

void Grid::updateContentHeight()
{
    if (!m_model)
        return;
    const double content = double(m_model->rowCount()) * m_rowHeight;
    if (content == m_contentHeight)
        return;
    // Stored before the clamp, which has to work with the new height: with rows gone the old
    // offset could point past the end of the content.
    m_contentHeight = content;
    clampScrollOffset();
    update(true);
}

// --- Geometry ----------------------------------------------------------------------

double Grid::columnWidth(int k) const
{
    const double w = boundingRect().width();
    // The fixed widths are the roster's (shirt, name, number, bench mark);
    // every other table shares its width among the columns it shows.
    if (showsRoster()) {
        // The four shares add up to the full width: a roster 600 wide has columns of 100, 300, 100
        // and 100. They belong to the positions, counted from the left, not to model columns.
        switch (k) {
        case 0:
            return w / 6;
        case 1:
            return w / 2;
        case 2:
        case 3:
            return w / 6;
        default:
            return 100;
        }
    }
    // Besides having nothing to share the width among, this avoids a division by zero.
    if (!m_proxy || m_proxy->columnCount() == 0)
        return 100;
    return w / m_proxy->columnCount();
}

double Grid::columnLeft(int k) const
{
    double x = boundingRect().left();
    // With k equal to the number of columns the sum is the table's right edge, which the drop line
    // for the last gap uses.
    for (int i = 0; i < k; ++i)
        x += columnWidth(i);
    return x;
}

QRectF Grid::columnBodyRect(int k) const
{
    const QRectF b = boundingRect();
    return QRectF(columnLeft(k), b.top() + m_headerHeight, columnWidth(k), b.height() - m_headerHeight);
}

QRectF Grid::columnHandleRect(int k) const
{
    const QRectF b = boundingRect();
    const double right = columnLeft(k) + columnWidth(k);
    // The handle sits at the right end of the header, handleMargin away from the column's edge and
    // centred in height. paintGrid() draws the reorder icon here and sets the sort triangle to its
    // left, and interactionTool() starts a column drag from it.
    const QPointF centre(right - (handleMargin + handleSize / 2), b.top() + m_headerHeight / 2);
    return QRectF(centre.x() - handleSize / 2.0, centre.y() - handleSize / 2.0, handleSize, handleSize);
}

bool Grid::isInHeader(QPointF point) const
{
    const QPointF p = unrotated(point);
    const QRectF b = boundingRect();
    return b.contains(p) && p.y() < b.top() + m_headerHeight;
}

int Grid::columnAt(QPointF point) const
{
    if (!m_model)
        return -1;
    const int n = m_model->columnCount();
    if (n == 0)
        return -1;
    const QPointF p = unrotated(point);
    // Gives a shown position, which m_columnOrder turns into a model column. A point left of the
    // table has no column, while one past the right edge counts as the last column, so that a
    // column can be dragged beyond the end.
    if (p.x() < boundingRect().left())
        return -1;
    double x = boundingRect().left();
    for (int k = 0; k < n; ++k) {
        x += columnWidth(k);
        // The first column whose right edge lies beyond the point wins. With four columns of 150
        // starting at 0, x = 310 passes the edges 150 and 300 and stops at 450, position 2.
        if (p.x() < x)
            return k;
    }
    return n - 1;
}

int Grid::viewRowAt(QPointF point) const
{
    if (!m_model)
        return -1;
    const QPointF p = unrotated(point);
    const QRectF b = boundingRect();
    const double below = p.y() - (b.top() + m_headerHeight);
    if (below < 0)
        return -1;
    // The offset turns a distance on screen into one within the content: with rows 50 high, a
    // point 30 below the header and an offset of 120 give 150 / 50, row 3. The check above keeps
    // header points from counting as rows.
    const int l = int(below + m_scrollOffset) / m_rowHeight;
    if (l < 0 || l >= m_model->rowCount())
        return -1;
    return l;
}

int Grid::rowAt(QPointF point) const
{
    const int l = viewRowAt(point);
    if (l < 0)
        return -1;
    if (!m_proxy)
        return l;
    // Sorting moves rows in the view only, so a row meant for the model or its support has to be
    // mapped back. Each column of a view row maps to the same source row, hence column 0.
    return m_proxy->mapToSource(m_proxy->index(l, 0)).row();
}

int Grid::insertionColumnAt(QPointF point) const
{
    const int col = columnAt(point);
    if (col < 0)
        return 0;
    // The half of the column decides the gap. With columns of 150 starting at 0, x = 200 is left
    // of column 1's centre at 225 and gives gap 1, while x = 250 gives gap 2. Left of the table it
    // is gap 0.
    return unrotated(point).x() > columnBodyRect(col).center().x() ? col + 1 : col;
}

QList<QPointF> Grid::handlePoints(QRectF rect) const
{
    return {rect.topLeft(),
            rect.topRight(),
            rect.bottomRight(),
            rect.bottomLeft(),
            QPointF(rect.left(), rect.center().y()),
            QPointF(rect.right(), rect.center().y()),
            QPointF(rect.center().x(), rect.top()),
            QPointF(rect.center().x(), rect.bottom())};
}

// --- Scrollable --------------------------------------------------------------------

void Grid::setScrollOffset(double offset)
{
    if (offset == m_scrollOffset)
        return;
    m_scrollOffset = offset;
    update(true);
}

double Grid::viewportHeight() const
{
    return boundingRect().height();
}

double Grid::visibleHeight() const
{
    // The header does not scroll, so it is taken off here; paintGrid() counts the rows to draw by
    // this height.
    return frameSize().height() - m_headerHeight;
}

// --- Copies and JSON ---------------------------------------------------------------

ShapePtr Grid::clone(bool)
{
    return std::make_shared<Grid>(*this);
}

QString Grid::typeName() const
{
    return QStringLiteral("grid");
}

void Grid::save(QJsonObject &json, ArchiveContext *archive)
{
    FramedShape::save(json, archive);
    json.insert(QStringLiteral("title"), m_title);
    GridRosterSupport *rosters = m_rosters;
    GridScheduleSupport *schedules = m_schedules;
    const int team = rosters && m_model ? rosters->team(m_model) : -1;
    const bool schedule = schedules && m_model && schedules->isSchedule(m_model);
    // A live roster decides the flag by its team. Otherwise, unless the table is a schedule, the
    // flag that was read goes out unchanged, so a lesson opened where rosters are not available
    // does not lose it.
    if (hasSport() && team >= 0)
        json.insert(QStringLiteral("visitingTeam"), team == 1);
    else if (!schedule && m_visitingTeam)
        json.insert(QStringLiteral("visitingTeam"), *m_visitingTeam);
    // A schedule in the model is written from the model, as text when the archive collects raw
    // JSON and as an object otherwise. The last branch writes back the object that load() kept
    // when there was no schedule support.
    if (schedule && archive && archive->rawJson)
        json.insert(QStringLiteral("medicalSchedule"), archive->rawJson->hold(schedules->saveText(m_model, archive)));
    else if (schedule)
        json.insert(QStringLiteral("medicalSchedule"), schedules->save(m_model, archive));
    else if (m_scheduleJson)
        json.insert(QStringLiteral("medicalSchedule"), *m_scheduleJson);
    QJsonArray order;
    for (int column : m_columnOrder)
        order.append(column);
    json.insert(QStringLiteral("columnOrder"), order);
    json.insert(QStringLiteral("sortedColumn"), m_sortedColumn);
    json.insert(QStringLiteral("sortOrder"), m_sortOrder);
    // Comes after the regular entries on purpose: insert() replaces a value under the same key, so
    // the layout as read wins over the reduced one on screen.
    if (m_keptLayout && keepsStoredSchedule()) {
        for (auto it = m_keptLayout->constBegin(); it != m_keptLayout->constEnd(); ++it)
            json.insert(it.key(), it.value());
    }
}

bool Grid::keepsStoredSchedule() const
{
    GridScheduleSupport *schedules = m_schedules;
    return schedules && m_model && schedules->keepsStored(m_model);
}

QVector<int> Grid::validOrder(const QJsonValue &value, int columns)
{
    const QJsonArray array = value.toArray();
    // The array may be shorter than the number of columns, since syncColumnOrder() appends the
    // rest, but not longer.
    if (array.size() > columns)
        return {};
    QVector<int> order;
    QVector<bool> seen(array.size(), false);
    for (const QJsonValue &entry : array) {
        if (!entry.isDouble())
            return {};
        const double d = entry.toDouble();
        const int column = int(d);
        // Because each entry must be below the array's own size and new, a full pass proves that
        // the numbers 0 to size - 1 each occur once. 2, 0, 1 passes; 0, 2 fails as 2 is not below
        // the size 2; 1, 1 fails as a repeat, and 1.5 as no whole number. One bad entry rejects
        // the whole order, and the default order takes its place.
        if (d != column || column < 0 || column >= array.size() || seen[column])
            return {};
        seen[column] = true;
        order.append(column);
    }
    return order;
}

QVector<int> Grid::upgradedOrder(const QVector<int> &saved, const QVector<int> &columns, int count)
{
    // The saved columns in their order under today's numbers; a column the
    // earlier build did not have comes right after the one numbered before it
    // (so new fixed columns stand beside the old ones, not after the custom ones).
    QVector<int> order;
    for (int column : saved) {
        // "columns" is indexed by the earlier number and holds today's. Entries without a valid
        // number today are dropped, as are repeats.
        const int now = column < columns.size() ? columns[column] : -1;
        if (now >= 0 && now < count && !order.contains(now))
            order.append(now);
    }
    for (int column = 0; column < count; ++column) {
        if (order.contains(column))
            continue;
        // Going upwards, column - 1 has been placed by now, so only column 0 can end up in the
        // append. Example: saved 2, 0, 1 with the map 0, 1, 3 and a count of 4 first gives 3, 0,
        // 1; column 2 is missing and goes behind 1, giving 3, 0, 1, 2.
        const int before = order.indexOf(column - 1);
        if (before >= 0)
            order.insert(before + 1, column);
        else
            order.append(column);
    }
    return order;
}

void Grid::load(const QJsonObject &json, ArchiveContext *archive)
{
    // The order of steps matters here: the base shape first, then the model, then the column
    // order, which is checked against that model, and the sorting last, since it needs the proxy.
    FramedShape::load(json, archive);
    m_title = json.value(QStringLiteral("title")).toString();
    const QJsonValue team = json.value(QStringLiteral("visitingTeam"));
    m_visitingTeam = team.isBool() ? std::optional<bool>(team.toBool()) : std::nullopt;
    m_scheduleJson.reset();

    const QJsonValue schedule = json.value(QStringLiteral("medicalSchedule"));
    // From a lesson package the schedule's object may come as its text.
    const QByteArray scheduleText = archive && archive->rawJson ? archive->rawJson->textOf(schedule) : QByteArray();
    QVector<int> earlierColumns;
    if (!schedule.isUndefined()) {
        if (GridScheduleSupport *schedules = m_schedules) {
            setModel(scheduleText.isNull() ? schedules->load(schedule.toObject(), archive)
                                           : schedules->loadText(scheduleText, archive));
            // A list that is not empty maps the columns of an earlier build to today's. The saved
            // order's length is what the support has to tell such a build by.
            earlierColumns =
                schedules->columnsOfEarlierBuild(m_model, json.value(QStringLiteral("columnOrder")).toArray().size());
        } else if (!scheduleText.isNull()) {
            // Without schedule support nothing can show the schedule, so its object is kept for
            // save() to write back.
            m_scheduleJson = QJsonDocument::fromJson(scheduleText).object();
        } else if (schedule.isObject()) {
            m_scheduleJson = schedule.toObject();
        }
    }
    GridRosterSupport *rosters = m_rosters;
    // A roster is not stored with its rows: it is made again from the title and the team flag,
    // where a missing flag counts as false. A schedule entry in the lesson rules a roster out.
    if (hasSport() && rosters && !m_title.isEmpty() && schedule.isUndefined())
        setModel(rosters->make(m_title, team.toBool()));

    // A schedule kept as stored shows its fixed columns alone, while the
    // lesson's order and sorting may name its custom ones: they are kept as
    // read, and shown as far as the columns shown go.
    m_keptLayout.reset();
    if (keepsStoredSchedule()) {
        QJsonObject kept;
        for (const char *key : {"columnOrder", "sortedColumn", "sortOrder"}) {
            const QJsonValue value = json.value(QLatin1String(key));
            if (!value.isUndefined())
                kept.insert(QLatin1String(key), value);
        }
        m_keptLayout = kept;
    }

    // The order is checked against the model that now shows: a lesson's
    // order with a repeated or foreign column would show one column twice,
    // hide another or reach past the model.
    m_columnOrder = validOrder(json.value(QStringLiteral("columnOrder")),
                               earlierColumns.isEmpty() && m_model ? m_model->columnCount()
                                                                   : std::numeric_limits<int>::max());
    if (m_keptLayout) {
        m_columnOrder.clear();
        // Here unusable entries are skipped instead of rejecting the whole order. With three
        // columns shown, a stored 4, 1, 0, 1 leaves 1, 0, and syncColumnOrder() completes it to 1,
        // 0, 2.
        for (const QJsonValue &entry : json.value(QStringLiteral("columnOrder")).toArray()) {
            const int column = entry.toInt(-1);
            if (entry.isDouble() && column >= 0 && column < m_model->columnCount() && !m_columnOrder.contains(column))
                m_columnOrder.append(column);
        }
    }
    m_sortedColumn = json.value(QStringLiteral("sortedColumn")).toInt(0);
    if (!earlierColumns.isEmpty()) {
        m_columnOrder = upgradedOrder(m_columnOrder, earlierColumns, m_model ? m_model->columnCount() : 0);
        // The sorted column goes through the same map as the order; a number outside the map
        // leaves the table unsorted.
        m_sortedColumn = m_sortedColumn >= 0 && m_sortedColumn < earlierColumns.size() ? earlierColumns[m_sortedColumn] : -1;
    }
    syncColumnOrder();

    // Anything other than 1 counts as ascending, which keeps the later cast to Qt::SortOrder
    // within its two values.
    m_sortOrder = json.value(QStringLiteral("sortOrder")).toInt(0) == 1 ? 1 : 0;
    // With a kept layout the number stays even though no such column is shown; applySort() skips
    // it by its own range check.
    if (m_model && m_sortedColumn >= m_model->columnCount() && !m_keptLayout)
        m_sortedColumn = -1;
    applySort();
    updateContentHeight();
}

void Grid::resolveReferences(ShapePtr self, Page *page, ArchiveContext *archive)
{
    FramedShape::resolveReferences(self, page, archive);
    if (hasSport())
        markSubstitutes(page);
}

QStringList Grid::keptEntryNames() const
{
    GridScheduleSupport *schedules = m_schedules;
    if (schedules && m_model && schedules->isSchedule(m_model))
        return schedules->keptEntryNames(m_model);
    return {};
}

// --- Creation ----------------------------------------------------------------------

void Grid::finish(std::shared_ptr<Tool> self)
{
    QRectF r = boundingRect();
    // A tap leaves a rect with almost no size. Each side is judged by itself, so a drag of 300 by
    // 5 becomes 300 by 400.
    if (r.width() < 10)
        r.setWidth(600);
    if (r.height() < 10)
        r.setHeight(400);
    setBoundingRect(r);
    FramedShape::finish(self);
}

bool Grid::creatableByTap() const
{
    return true;
}

bool Grid::forceTextureAfterScale() const
{
    return true;
}

bool Grid::showsRoster() const
{
    // A team number of 0 or more is what marks a model as a roster. Callers use m_rosters without
    // a check of their own once this has returned true.
    return hasSport() && m_rosters && m_model && m_rosters->team(m_model) >= 0;
}

bool Grid::hasWardControls() const
{
    return hasHealth() && !showsRoster();
}

int Grid::controlButtonCount() const
{
    // The ward's three buttons (new record, connection, columns) take the indices 0 to 2 and the
    // base ones follow. paintDecorations() and tap() count on the same order, so a new button has
    // to be added in all three places.
    return FramedShape::controlButtonCount() + (hasWardControls() ? 3 : 0);
}

// --- Painting ----------------------------------------------------------------------

void Grid::paint(QPainter *painter)
{
    // While a quick item shows the grid this draws nothing, or the table would appear twice; an
    // export still needs the painted picture.
    if (existingQuickItem() && !isExporting())
        return;
    const QRectF b = boundingRect();
    if (b.width() < 5 || b.height() < 5)
        return;
    painter->save();
    if (angle() != 0)
        rotatePainter(painter, angle(), b.center().x(), b.center().y());
    paintGrid(painter);
    painter->restore();
}

void Grid::paintContent(QPainter *painter)
{
    paintGrid(painter);
    // Painted last so that it lies over the rows. paint() leaves it out, so the scroll bar does
    // not appear in an export.
    paintScrollBar(painter, boundingRect());
}

void Grid::paintGrid(QPainter *painter)
{
    const QRectF b = boundingRect();
    const double h = m_headerHeight;
    const int r = m_rowHeight;
    painter->save();
    painter->setRenderHints(kGridHints);

    QPainterPath rounded;
    rounded.addRoundedRect(b, 8, 8);
    painter->setPen(Qt::NoPen);
    painter->setBrush(Qt::white);
    painter->drawPath(rounded);
    painter->save();
    // The header is a plain rectangle; without the clip its square corners would stick out of the
    // rounded frame.
    painter->setClipPath(rounded, Qt::IntersectClip);
    painter->fillRect(QRectF(b.left(), b.top(), b.width(), h), QColor(QStringLiteral("#53657D")));
    painter->restore();

    painter->setBrush(Qt::NoBrush);
    painter->setPen(m_dropMismatch ? QColor(Qt::red) : kLineColor);
    painter->drawRoundedRect(b, 8, 8);

    // Without a model there are no columns or rows, and the table stays an empty frame with its
    // header bar. The painter has to be restored on this way out too.
    if (!m_proxy) {
        painter->restore();
        return;
    }
    syncColumnOrder();
    // Widths once per repaint, not per cell.
    const int columns = m_columnOrder.size();
    QVector<double> widths(columns);
    for (int k = 0; k < columns; ++k)
        widths[k] = columnWidth(k);

    // An untitled table shows a heading and a reorder handle for each column, a titled one just
    // its title across the whole header.
    if (m_title.isEmpty()) {
        for (int k = 0; k < columns; ++k)
            drawIcon(painter, reorderWhiteIcon(), columnHandleRect(k));
        painter->save();
        painter->setClipPath(rounded, Qt::IntersectClip);
        const QFont font = gridFont(9);
        painter->setFont(font);
        painter->setPen(Qt::white);
        const QFontMetricsF metrics(font);
        double x = b.left();
        for (int k = 0; k < columns; ++k) {
            const QRectF cell = QRectF(x, b.top(), widths[k], h).adjusted(8, 4, -8, -4);
            const QString heading =
                m_proxy->headerData(m_columnOrder[k], Qt::Horizontal, Qt::DisplayRole).toString();
            drawTextInRect(painter, metrics.elidedText(heading, Qt::ElideRight, cell.width()), cell,
                           Qt::AlignLeft | Qt::AlignVCenter, 0);
            x += widths[k];
        }
        painter->restore();
    } else {
        painter->setFont(gridFont(9));
        drawTextInRect(painter, m_title, QRectF(b.left(), b.top(), b.width(), h), Qt::AlignCenter, 0);
    }

    // The rows stay inside the body, also at offset 0: the last visible row
    // is usually cut by the frame's bottom edge.
    painter->save();
    QPainterPath body;
    body.addRect(QRectF(b.left(), b.top() + h, b.width(), b.height() - h));
    painter->setClipPath(rounded.intersected(body), Qt::IntersectClip);
    // Rows are placed by their position in the whole content and the painter is shifted instead,
    // so row l sits at l * r whatever the offset is.
    painter->translate(0, -m_scrollOffset);
    const int first = int(m_scrollOffset / r);
    // The extra row covers one that is cut at the top or the bottom. With rows 50 high, an offset
    // of 120 and 350 visible, rows 2 to 10 are drawn; the part on screen runs from 2.4 to 9.4.
    const int last = int(first + visibleHeight() / r + 1);
    const int rows = m_proxy->rowCount();
    const bool sport = hasSport();
    const QFont cellFont = gridFont(11);
    painter->setFont(cellFont);
    painter->setPen(QColor(QStringLiteral("#54657E")));
    double x = b.left();
    for (int k = 0; k < columns; ++k) {
        for (int l = first; l < rows && l <= last; ++l) {
            QRectF cell = QRectF(x, b.top() + h + l * r, widths[k], r).adjusted(4, 4, -4, -4);
            // l is a row in view order and k a shown position, so the column is looked up in the
            // order while the proxy maps the row.
            const QVariant v = m_proxy->data(m_proxy->index(l, m_columnOrder[k]), Qt::DisplayRole);
            const int type = v.userType();
            // The value's type picks the way a cell is drawn. An int stands for one of two icons
            // and any int but 0 and 1 leaves the cell blank, so a model that wants a number shown
            // has to return it as text.
            if (type == QMetaType::Int) {
                const int value = v.toInt();
                const QRectF square(cell.center().x() - 20, cell.center().y() - 20, 40, 40);
                if (value == 0)
                    drawIcon(painter, medicalFemaleIcon, square);
                else if (value == 1)
                    drawIcon(painter, medicalMaleIcon, square);
            } else if (type == QMetaType::QPixmap) {
                drawPixmapInRect(painter, v.value<QPixmap>(), cell, false);
            } else if (type == QMetaType::Bool) {
                if (!sport)
                    continue;
                // m_dropRow is in view order like l, so the two can be compared. A matching player
                // hovering over the row turns its dot into the substitute icon; on a mismatch the
                // dot stays.
                if (l != m_dropRow || m_dropMismatch) {
                    painter->save();
                    painter->setPen(Qt::NoPen);
                    painter->setBrush(v.toBool() ? QColor(Qt::red) : QColor(Qt::green));
                    painter->drawEllipse(cell.center(), 10, 10);
                    painter->restore();
                } else {
                    const int side = 2 * (r / 3);
                    const QRectF square(cell.center().x() - side / 2.0, cell.center().y() - side / 2.0, side, side);
                    drawIcon(painter, substituteGrayIcon(), square);
                }
            } else {
                // A date (the schedule's admission date) is drawn as the
                // locale writes it; an invalid one leaves the cell empty.
                const QString text =
                    type == QMetaType::QDate ? QLocale().toString(v.toDate(), QLocale::ShortFormat) : v.toString();
                const double needed = elidedTextHeight(text, cell, cellFont);
                // Text lower than the cell is centred: a cell 42 high with text of 20 gets an
                // inset of 11 above and below. Taller text keeps the full cell and is elided in
                // it.
                if (cell.height() > needed) {
                    const double inset = (cell.height() - needed) / 2;
                    cell.adjust(0, inset, 0, -inset);
                }
                drawElidedText(painter, text, cell, cellFont);
            }
        }
        x += widths[k];
    }
    painter->setPen(kLineColor);
    // Runs to the last visible row rather than the last existing one, so the empty part of a short
    // table is ruled as well.
    for (int m = first; m <= last; ++m) {
        const int y = int(b.top() + h + m * r);
        painter->drawLine(int(b.left()), y, int(b.right()), y);
    }
    painter->restore();
    painter->setPen(kLineColor);

    // A title spans all columns, so the dividing lines start below it; without one they also
    // separate the headings.
    const double top0 = m_title.isEmpty() ? b.top() : b.top() + h;
    if (columns > 0) {
        double lineX = b.left() + widths[0];
        for (int n = 1; n < columns; ++n) {
            painter->drawLine(int(lineX), int(top0), int(lineX), int(b.bottom()));
            lineX += widths[n];
        }
    }

    if (m_dropRow >= 0 && !m_dropMismatch) {
        painter->setPen(QPen(Qt::green, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter->setBrush(Qt::NoBrush);
        // The painter's shift has been undone by now, so the scroll offset is subtracted by hand.
        painter->drawRect(QRectF(b.left(), b.top() + h + m_dropRow * r - m_scrollOffset, b.width(), r));
    }

    if (m_sortedColumn >= 0) {
        // The triangle follows the sorted column to wherever it is shown, and a column missing
        // from the order gets none. It points down for order 0 and up for order 1.
        const int k = m_columnOrder.indexOf(m_sortedColumn);
        if (k >= 0) {
            const double s = handleSize / 2.0;
            const double mx = columnHandleRect(k).left() - (handleMargin + s);
            const double cy = b.top() + h / 2;
            QPolygonF triangle;
            if (m_sortOrder == 0)
                triangle << QPointF(mx, cy + s) << QPointF(mx - 2 * s / 3, cy - s) << QPointF(mx + 2 * s / 3, cy - s);
            else
                triangle << QPointF(mx, cy - s) << QPointF(mx - 2 * s / 3, cy + s) << QPointF(mx + 2 * s / 3, cy + s);
            painter->setPen(Qt::NoPen);
            painter->setBrush(Qt::white);
            painter->drawPolygon(triangle);
        }
    }
    painter->restore();
}

void Grid::paintDecorations(QPainter *painter)
{
    const QRectF b = boundingRect();
    if (b.width() < 5 || b.height() < 5)
        return;
    if (!hasWardControls()) {
        FramedShape::paintDecorations(painter);
        return;
    }
    painter->save();
    if (angle() != 0)
        rotatePainter(painter, angle(), b.center().x(), b.center().y());
    GridScheduleSupport *schedules = m_schedules;
    const bool schedule = schedules && m_model && schedules->isSchedule(m_model);
    // A table without a schedule has no connection to ask about and shows the gray icon.
    const GridScheduleSupport::Connection state =
        schedule ? schedules->connection(m_model) : GridScheduleSupport::NotListening;
    const QColor gray(QStringLiteral("gray"));
    const QRectF first = controlButtonRect();
    const double step = controlButtonStep();
    drawIcon(painter, gridAddRowIcon, first, gray);
    if (state == GridScheduleSupport::ClientConnected)
        drawIcon(painter, medicalConnectNeonGreenIcon, first.translated(step, 0), QColor(QStringLiteral("#39FF14")));
    else if (state == GridScheduleSupport::PortUnavailable)
        drawIcon(painter, medicalConnectRedIcon, first.translated(step, 0), QColor(QStringLiteral("#FF3B30")));
    else if (state == GridScheduleSupport::Listening)
        drawIcon(painter, medicalConnectAmberIcon, first.translated(step, 0), QColor(QStringLiteral("#F9A602")));
    else
        drawIcon(painter, medicalConnectIcon, first.translated(step, 0), gray);
    drawIcon(painter, gridAddColumnIcon, first.translated(2 * step, 0), gray);
    // The base buttons begin three steps along, behind the ward's own, which matches the indices
    // that controlButtonAt() is asked for in tap().
    paintControlButtons(painter, int(first.left() + 3 * step), int(first.top()));
    painter->restore();
}

void Grid::refreshControls()
{
    update(true);
    repaint();
}

void Grid::paintFeedback(QPainter *painter)
{
    // A gap is set while a column is being dragged, so there is nothing to draw at other times.
    if (m_columnDropIndex < 0)
        return;
    const QRectF b = boundingRect();
    painter->save();
    if (angle() != 0)
        rotatePainter(painter, angle(), b.center().x(), b.center().y());
    painter->setRenderHints(kGridHints);
    // The index is a gap, so it may equal the number of columns. For four columns in a width of
    // 600 starting at 0, gap 4 puts the line at x = 600, the right edge.
    const QRectF target = columnBodyRect(m_columnDropIndex);
    painter->setPen(QPen(Qt::red, 3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->drawLine(target.topLeft(), target.bottomLeft());
    if (m_draggedColumn >= 0) {
        QColor red(Qt::red);
        red.setAlpha(100);
        painter->fillRect(columnBodyRect(m_draggedColumn), red);
    }
    painter->restore();
}

// --- Taps, menus and drags ---------------------------------------------------------

bool Grid::tap(QPointF point, ShapePtr self)
{
    if (!hasHealth())
        return false;
    // A roster's buttons are the base ones alone.
    if (!hasWardControls())
        return FramedShape::tap(point, self);
    GridScheduleSupport *schedules = m_schedules;
    const bool schedule = schedules && m_model && schedules->isSchedule(m_model);
    const int b = controlButtonAt(point, controlButtonCount());
    if (b == 0 && schedule) {
        schedules->newRecord(*this);
        return true;
    }
    // The tap counts as handled even when there is no schedule to connect, so it does not reach
    // what lies behind the button.
    if (b == 1) {
        if (schedule)
            schedules->connectReceiver(*this);
        return true;
    }
    if (b == 2 && schedule) {
        schedules->editColumns(*this);
        return true;
    }
    if (b >= 0) {
        // The base buttons (link, full screen) follow the schedule's three.
        activateControlButton(b);
        return true;
    }
    if (isInHeader(point)) {
        // A schedule kept as stored keeps the order and sorting it was read with.
        if (keepsStoredSchedule())
            return true;
        syncColumnOrder();
        const int c = columnAt(point);
        // columnAt() gives a position and sortBy() wants a model column, hence the lookup. Going
        // through recordLayoutEdit() makes the sorting an undo step.
        if (c >= 0 && c < m_columnOrder.size())
            recordLayoutEdit([this, c] { sortBy(m_columnOrder[c]); });
        return true;
    }
    return false;
}

QWidget *Grid::holdMenu(QPointF point, QWidget *menuParent)
{
    // A roster's menu is the canvas's standard one.
    if (!hasWardControls())
        return nullptr;
    // A source row, since the supports address the model and not the sorted view. The header and
    // the space below the last row have no menu.
    const int row = rowAt(point);
    if (row < 0)
        return nullptr;
    QList<QWidget *> items;
    const QList<QPair<QSvgRenderer *, void (Grid::*)(int)>> actions{
        {medicalDoctorsIcon.get(), &Grid::assignPersonnel},
        {medicalEquipmentIcon.get(), &Grid::assignEquipment},
        {medicalNotesIcon.get(), &Grid::editRecord},
        {medicalCustomFieldsIcon.get(), &Grid::editFields}};
    // The menu may outlive the grid (the canvas closes it on its own time),
    // and rows come and go while it is open: its items act on the row's
    // patient wherever that row is then, or on nobody when it has left.
    const QPointer<Grid> guard(this);
    // Held weakly, so an open menu does not keep a removed record in memory. Without schedule
    // support it stays empty, and the items then return before they use it.
    const std::weak_ptr<const void> subject = m_schedules ? m_schedules->rowSubject(m_model, row)
                                                          : std::weak_ptr<const void>();
    for (const auto &action : actions) {
        auto method = action.second;
        auto *item = new MenuItem(
            action.first,
            [guard, method, subject] {
                Grid *grid = guard.data();
                GridScheduleSupport *schedules = grid ? grid->m_schedules : nullptr;
                if (!schedules || !grid->m_model)
                    return;
                const int now = schedules->rowOfSubject(grid->m_model, subject);
                if (now < 0)
                    schedules->subjectLeft(*grid);
                else
                    (grid->*method)(now);
            },
            nullptr);
        item->setFixedSize(60, 60);
        items << item;
    }
    return new RadialMenu(items, menuParent);
}

void Grid::assignPersonnel(int row)
{
    if (GridScheduleSupport *schedules = m_schedules)
        schedules->assignPersonnel(*this, row);
}

void Grid::assignEquipment(int row)
{
    if (GridScheduleSupport *schedules = m_schedules)
        schedules->assignEquipment(*this, row);
}

void Grid::editRecord(int row)
{
    if (GridScheduleSupport *schedules = m_schedules)
        schedules->editRecord(*this, row);
}

void Grid::editFields(int row)
{
    if (GridScheduleSupport *schedules = m_schedules)
        schedules->editFields(*this, row);
}

// --- Edits as undo steps -----------------------------------------------------------

namespace {

// A heading tap or a column move: the grid's layout before and after, the
// rows as they are.
class GridLayoutStep : public Command
{
public:
    GridLayoutStep(std::shared_ptr<Grid> grid, Grid::Layout before, Grid::Layout after)
        : m_grid(std::move(grid))
        , m_before(std::move(before))
        , m_after(std::move(after))
    {
    }
    void redo() override { apply(m_after); }
    void undo() override { apply(m_before); }

private:
    void apply(const Grid::Layout &layout)
    {
        // Whole layouts are stored rather than the change itself, so applying the same one twice
        // has no further effect. The host is told when there is one; the layout is set in any
        // case.
        m_grid->setLayout(layout);
        if (ShapeHost *host = m_grid->host()) {
            host->updateShape(m_grid);
            host->redraw();
        }
    }

    // Shared ownership lets the step be undone or redone even after the grid has left its page.
    std::shared_ptr<Grid> m_grid;
    Grid::Layout m_before;
    Grid::Layout m_after;
};

// An edit of the schedule by hand: what the schedule's support kept of it,
// and the layout before and after (a column removed resets the order).
class GridEditStep : public Command
{
public:
    GridEditStep(std::shared_ptr<Grid> grid, std::shared_ptr<GridScheduleSupport::EditStep> step,
                 Grid::Layout before, Grid::Layout after)
        : m_grid(std::move(grid))
        , m_step(std::move(step))
        , m_before(std::move(before))
        , m_after(std::move(after))
    {
    }
    void redo() override { apply(true); }
    void undo() override { apply(false); }

private:
    void apply(bool toEnd)
    {
        // The schedule first: a reset of its columns empties the order.
        if (m_step)
            m_step->apply(toEnd);
        m_grid->keepLayout(toEnd ? m_after : m_before);
        m_grid->updateContentHeight();
        if (ShapeHost *host = m_grid->host()) {
            host->updateShape(m_grid);
            host->updateSelectionBounds();
            host->redraw();
        }
    }

    std::shared_ptr<Grid> m_grid;
    std::shared_ptr<GridScheduleSupport::EditStep> m_step;
    Grid::Layout m_before;
    Grid::Layout m_after;
};

} // namespace

void Grid::recordEdit(const std::shared_ptr<GridScheduleSupport::EditStep> &step, const std::function<void()> &edit)
{
    // Has to be read before the edit runs, because the edit may change the order and the sorting
    // along with the rows.
    const Layout before = layout();
    edit();
    // The step is held by the history with the grid (which keeps what it changes).
    const auto self = std::dynamic_pointer_cast<Grid>(ShapeEditCommand::sharedOf(this));
    ShapeHost *host = this->host();
    // Without a shared owner or a host the edit stays in effect but cannot be undone, as there is
    // no history to put it into.
    if (!self || !host)
        return;
    // finish() reports whether the schedule really changed. With a null step the layout alone
    // decides, and when neither differs no empty undo step is left behind.
    const bool scheduleChanged = step && step->finish();
    const Layout after = layout();
    if (!scheduleChanged && after == before)
        return;
    host->pushCommand(std::make_shared<GridEditStep>(self, step, before, after));
}

void Grid::recordLayoutEdit(const std::function<void()> &edit)
{
    const Layout before = layout();
    edit();
    const Layout after = layout();
    ShapeHost *host = this->host();
    const auto self = std::dynamic_pointer_cast<Grid>(ShapeEditCommand::sharedOf(this));
    // moveColumn() may leave the order as it was, for instance when a column is dropped back
    // beside itself; that adds nothing to the history.
    if (after == before || !host || !self)
        return;
    host->pushCommand(std::make_shared<GridLayoutStep>(self, before, after));
}

std::shared_ptr<Tool> Grid::interactionTool(QPointF point, ShapePtr)
{
    // The handles come first, then the scroll strip, then a roster's rows; the first that matches
    // gets the gesture. A schedule kept as stored has a fixed layout, so its columns cannot be
    // dragged.
    if (hasWardControls() && m_model && !keepsStoredSchedule()) {
        const QPointF p = unrotated(point);
        const int n = m_model->columnCount();
        for (int i = 0; i < n; ++i) {
            if (!columnHandleRect(i).contains(p))
                continue;
            m_draggedColumn = i;
            auto mover = std::make_shared<MoveController>(this);
            // The grid is the context object of both connections, so they end with it and the
            // lambdas cannot run on a deleted grid.
            connect(mover.get(), &MoveController::positionChanged, this,
                    [this](QPointF pos) { m_columnDropIndex = insertionColumnAt(pos); });
            connect(mover.get(), &MoveController::done, this, [this] {
                // Without a movement the gap is still -1 and the press changes nothing. Both
                // markers are cleared afterwards in either case, which also takes the red feedback
                // away.
                if (m_columnDropIndex >= 0)
                    recordLayoutEdit([this] { moveColumn(m_draggedColumn, m_columnDropIndex); });
                m_draggedColumn = -1;
                m_columnDropIndex = -1;
                update(true);
            });
            return mover;
        }
    }
    const QPointF local = mapToLocal(point);
    const double w = boundingRect().width();
    // The strip reaches from 30 inside the right edge to 20 outside it, so 570 to 620 for a width
    // of 600. Both branches return, so a roster row is not picked up from within it.
    if (local.x() >= w - 30 && local.x() <= w + 20) {
        // Rows that fit have nothing to scroll.
        if (frameSize().height() >= m_contentHeight)
            return nullptr;
        return std::make_shared<ScrollController>(this, point, true, false);
    }
    if (showsRoster()) {
        const int row = rowAt(point);
        if (row >= 0)
            return m_rosters->substituteTool(*this, row);
    }
    return nullptr;
}

void Grid::setDrop(int row, bool mismatch)
{
    // The row is in view order, and -1 stands for none. paintGrid() reads both values: a matching
    // row gets a green outline, a mismatch turns the frame red.
    m_dropRow = row;
    m_dropMismatch = mismatch;
}

bool Grid::acceptsDrop(ShapePtr dragged)
{
    // Players go onto rosters only: a ward table takes none.
    return showsRoster() && m_rosters->playerTeam(dragged) >= 0;
}

void Grid::dragEnter(ShapePtr dragged)
{
    setDrop(-1, false);
    if (!dragged)
        return;
    // Home is where the drag began: the canvas's gesture recorded the shape
    // before its first step, long before it reached the table.
    m_dragHome = dragged->boundingRect();
    if (Canvas *canvas = ToolOwner::canvasOf(this)) {
        if (const std::shared_ptr<GestureCommand> gesture = canvas->gestureCommand())
            gesture->startRect(dragged, &m_dragHome);
    }
}

void Grid::dragMove(ShapePtr dragged)
{
    GridRosterSupport *rosters = m_rosters;
    const int team = rosters && m_model ? rosters->team(m_model) : -1;
    if (team < 0 || !dragged)
        return;
    // The hovered row is kept in view order: that is where it is drawn.
    setDrop(viewRowAt(dragged->boundingRect().center()), rosters->playerTeam(dragged) != team);
    update(true);
}

bool Grid::drop(ShapePtr dragged)
{
    // Cleared before anything else, so that no way out of the drop leaves a highlighted row
    // behind.
    setDrop(-1, false);
    GridRosterSupport *rosters = m_rosters;
    const int team = rosters && m_model ? rosters->team(m_model) : -1;
    if (!host() || team < 0 || !dragged || rosters->playerTeam(dragged) < 0) {
        update(true);
        return false;
    }
    // Here the source row is needed, unlike in dragMove(): the row is no longer drawn but handed
    // to the roster support, and with a sorted table the two numbers differ.
    const int row = rowAt(dragged->boundingRect().center());
    if (rosters->playerTeam(dragged) != team || row < 0) {
        // A player of the other team, or one let go outside the rows, is passed on with row -1 and
        // its home rect, and the drop is reported as not taken.
        rosters->dropPlayer(*this, dragged, -1, m_dragHome);
        update(true);
        return false;
    }
    rosters->dropPlayer(*this, dragged, row, m_dragHome);
    update(true);
    return true;
}

void Grid::dragLeave(ShapePtr)
{
    setDrop(-1, false);
    update(true);
}

void Grid::markSubstitutes(Page *page)
{
    GridRosterSupport *rosters = m_rosters;
    // Called for tables of all kinds once references are resolved, so anything that is not a
    // roster is passed over here.
    if (rosters && m_model && rosters->team(m_model) >= 0)
        rosters->markSubstitutes(*this, page);
}

void Grid::updateSubstitutes(bool syncPages, CommandPtr group)
{
    GridRosterSupport *rosters = m_rosters;
    // The group is handed over, not kept; for a table that is not a roster it goes unused.
    if (rosters && m_model && rosters->team(m_model) >= 0)
        rosters->updateSubstitutes(*this, syncPages, std::move(group));
}
