// The table shape over a stub table model, the ward schedule and team
// rosters: column order, sorting, content length, JSON and lesson packages
// (also in the built edition, which offers neither feature set), copies,
// painting of the visible rows only, hit tests through the sorting proxy,
// and the schedule's buttons, heading taps and row menu with the medical
// feature set on.

#include "tests/HangLimit.h"
#include "tests/canvas/PointerFixture.h"
#include "sports/SportGridSupport.h"
#include "tests/PeerCheck.h"
#include "tests/TestFolders.h"

#include "app/EducationEdition.h"
#include "canvas/MoveController.h"
#include "canvas/ScrollController.h"
#include "document/Document.h"
#include "document/Page.h"
#include "document/ShapeFactory.h"
#include "instruments/GroupConfig.h"
#include "instruments/GroupList.h"
#include "medical/EquipmentDialog.h"
#include "medical/MedicalGridSupport.h"
#include "medical/MedicalGroups.h"
#include "medical/MedicalSchedule.h"
#include "shapes/structured/Grid.h"
#include "sports/GameSettings.h"
#include "sports/SportPlayer.h"
#include "sports/SportSubstitutePlayers.h"
#include "sports/SportTeamRoster.h"
#include "sports/SportsField.h"
#include "ui/IconSet.h"
#include "ui/MenuItem.h"
#include "ui/RadialMenu.h"

#include <QImage>
#include <QJsonArray>
#include <QListView>
#include <QListWidget>
#include <QMouseEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPaintEvent>
#include <QPainter>
#include <QProcess>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

namespace {

/// The test edition: both feature sets of the table on.
class HealthSportEdition : public EducationEdition
{
public:
    // Both answers are read from the fields at the moment of the call, so a test may flip `sport`
    // or `health` after Grid::setEdition(&e) and the grid follows without being told.
    // sportColumnGeometry relies on this: columnWidth(1) goes from 300 to 150 once `sport` is
    // false.
    bool hasSport() const override { return sport; }
    bool hasHealth() const override { return health; }
    // Tests set these before or after installing the edition. The edition object itself is a local
    // of the test, declared ahead of the fixture, so it is destroyed after the grids that may
    // still ask it something.
    bool sport = true;
    bool health = true;
};

/// A table of texts that records which rows were asked for data.
class StubTable : public QAbstractTableModel
{
public:
    // Fills the cells with their own coordinates, so a test can tell from a text which cell it is
    // looking at: row 1, column 2 holds "r1c2". The column count is kept apart from the cells, so
    // a table of no rows still has columns.
    StubTable(int rows, int columns)
    {
        for (int r = 0; r < rows; ++r) {
            QVector<QVariant> row;
            for (int c = 0; c < columns; ++c)
                row << QStringLiteral("r%1c%2").arg(r).arg(c);
            cells << row;
        }
        columnTotal = columns;
    }
    // A valid parent means a child of a cell. A flat table has none, so the answer there is 0,
    // here and in columnCount().
    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : cells.size();
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : columnTotal;
    }
    // Texts are given for the display role only. The guards come before the row is recorded, so
    // `asked` holds just the rows whose text was really read. A column that addColumn() made has
    // no cell behind it, and value() then gives an invalid QVariant instead of reading past the
    // row's end.
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || index.row() >= cells.size() || index.column() >= columnTotal)
            return QVariant();
        asked.insert(index.row());
        return cells[index.row()].value(index.column());
    }
    // Announces one column at the old count, for instance index 3 when there were three. The rows
    // in `cells` are not widened, so the new column reads as empty. The count must change between
    // the begin and end calls, because listeners ask for it when the end signal arrives.
    void addColumn()
    {
        beginInsertColumns(QModelIndex(), columnTotal, columnTotal);
        ++columnTotal;
        endInsertColumns();
    }
    // Takes rows off the end: with six rows and a count of 2 it announces rows 4 to 5. The count
    // has to lie between 1 and the number of rows, since 0 would announce a range that ends before
    // it starts.
    void removeLastRows(int count)
    {
        beginRemoveRows(QModelIndex(), cells.size() - count, cells.size() - 1);
        cells.resize(cells.size() - count);
        endRemoveRows();
    }
    // Changes no data. It only sends the reset signals, which is enough to make a listening grid
    // drop the order the user gave its columns.
    void reset()
    {
        beginResetModel();
        endResetModel();
    }

    QVector<QVector<QVariant>> cells;
    int columnTotal = 0;
    // Mutable because data() is const. The rows pile up over the table's life, so a test that
    // wants the rows of a single painting clears the set just before it.
    mutable QSet<int> asked;
};

// An entry that is no whole number turns into 0 rather than being dropped, so the result has as
// many entries as the array.
QVector<int> ints(const QJsonArray &array)
{
    QVector<int> values;
    for (const QJsonValue &v : array)
        values << v.toInt();
    return values;
}

/// A schedule of patients named "p0", "p1" ... with sexes 0, 1, 0 ...
MedicalSchedule *schedule(int patients)
{
    // The schedule is made without a parent. The tests pass it to gridOn(), and the grid becomes
    // the parent of its model and so deletes it.
    auto *s = new MedicalSchedule;
    for (int i = 0; i < patients; ++i) {
        auto record = std::make_shared<MedicalRecord>();
        // Ids and names count up together, so with up to ten patients the order by name equals the
        // order of insertion and a descending sort is its exact reverse. The tests read the
        // expected rows off that: of three patients, view row 0 is then "p2".
        record->patientId = QStringLiteral("id%1").arg(i);
        record->patientName = QStringLiteral("p%1").arg(i);
        record->patientSex = i % 2;
        s->addRecord(record);
    }
    return s;
}

// Paints through paintGrid() without a canvas between, so a pixel's position in the image is its
// position on the page and tests can look up colours by page coordinates. The image has to reach
// past the grid's frame: rosters end at x = 1140 and y = 900, hence the 1200 by 1000 some tests
// pass. What the grid leaves unpainted stays black.
QImage paintedImage(Grid &grid, QSize size = QSize(800, 600))
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    grid.paintGrid(&painter);
    return image;
}

/// A grid of `frame` with `model` on the fixture's canvas and page.
std::shared_ptr<Grid> gridOn(PointerFixture &f, QAbstractTableModel *model, QRectF frame = QRectF(100, 100, 600, 300))
{
    // Gives the grid both supports whatever the edition, so which features answer depends on the
    // edition alone. The content height is computed once model and frame are set, and the page
    // gets the shape last, fully set up. In the default frame a table of three columns has columns
    // 200 wide, a header of 55 and rows of 75.
    auto grid = std::make_shared<Grid>(model, &f.canvas);
    grid->setScheduleSupport(MedicalGridSupport::shared());
    grid->setRosterSupport(SportGridSupport::shared());
    grid->setBoundingRect(frame);
    grid->updateContentHeight();
    f.page->addShape(grid);
    return grid;
}

/// Has the connection prompt answer "Start" on any free port.
void startOnAnyFreePort()
{
    // Port 0 leaves the choice to the system, so tests do not collide with a port in use. The
    // number is known only once the listener is bound; tests that need it wait until
    // listeningPort() is no longer 0. The prompt stays installed until cleanup() clears it.
    MedicalGridSupport::Prompts prompts;
    prompts.connection = [](MedicalSchedule *, int &port, bool &stop) {
        port = 0;
        stop = false;
        return true;
    };
    MedicalGridSupport::setPrompts(prompts);
}

QJsonObject saved(Grid &grid)
{
    // Starts from an empty object, so a contains() check on the result speaks of this save and of
    // nothing older.
    QJsonObject json;
    grid.save(json, nullptr);
    return json;
}

std::shared_ptr<Grid> loaded(const QJsonObject &json, QObject *parent = nullptr)
{
    // Builds the grid through the shape factory by its type name and, unlike gridOn(), sets no
    // support, frame or page. Whatever a loaded table can do comes from the factory and load().
    // The result is null if the factory gives no Grid. Without a parent argument the grid stands
    // apart from any canvas.
    auto grid = std::dynamic_pointer_cast<Grid>(createShapeOfType(QStringLiteral("grid")));
    if (grid) {
        grid->setParent(parent);
        grid->load(json, nullptr);
    }
    return grid;
}

/// The point at the centre of view row `row`, column position `k`.
QPointF cellCentre(const Grid &grid, int k, int row)
{
    // Counts rows as painted, not as stored in the model, and takes the scroll offset off. For
    // three columns in the default frame, position 0 and row 0 give x = 100 + 200 / 2 = 200 and y
    // = 100 + 55 + 37.5 = 192.5. A row past the last one is allowed and gives a point below the
    // rows. The grid's angle is not considered, so a turned grid needs the point rotated as well.
    const QRectF b = grid.boundingRect();
    return QPointF(grid.columnLeft(k) + grid.columnWidth(k) / 2,
                   b.top() + grid.headerHeight() + row * grid.rowHeight() + grid.rowHeight() / 2.0
                       - grid.scrollOffset());
}


/// The grid's decorations (its control buttons) painted on white.
QImage paintedDecorations(Grid &grid)
{
    // The ground is white because ringColour() counts white among its candidates: where no button
    // is painted, the reading is "white".
    QImage image(1200, 1000, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    grid.paintDecorations(&painter);
    return image;
}

/// The ring of control button `index` in `image` (drawn at the grid's
/// place): the nearest of the ring colours and white (antialiased), read
/// at the ring's left edge on the button's middle line.
QColor ringColour(const QImage &image, const Grid &grid, int index)
{
    // Buttons lie in a row, one step apart, so the first one's rectangle is moved by index steps.
    // One pixel in from the left edge, at half height, the sample falls on the ring and not on the
    // icon inside it.
    const QRectF r = grid.controlButtonRect().translated(index * grid.controlButtonStep(), 0);
    const QColor px = image.pixelColor(int(r.left()) + 1, int(r.center().y()));
    QColor nearest;
    int best = INT_MAX;
    for (const char *name : {"gray", "#F9A602", "#39FF14", "#FF3B30", "white"}) {
        const QColor c(QString::fromLatin1(name));
        // The distance is the sum of the three channel differences. A blended pixel of (250, 170,
        // 10) is 1 + 4 + 8 = 13 away from #F9A602 and much further from the others, so it reads as
        // amber. On a tie the earlier name stays.
        const int d = std::abs(c.red() - px.red()) + std::abs(c.green() - px.green()) + std::abs(c.blue() - px.blue());
        if (d < best) {
            best = d;
            nearest = c;
        }
    }
    return nearest;
}

/// Collects the region of every paint event of the widget it filters.
struct PaintRegionSpy : QObject
{
    explicit PaintRegionSpy(QRegion *r) : region(r) {}
    bool eventFilter(QObject *, QEvent *e) override
    {
        // Regions are added up until the test empties the region itself, so several partial
        // repaints together can cover a button.
        if (e->type() == QEvent::Paint)
            *region += static_cast<QPaintEvent *>(e)->region();
        // False lets the event go on to the widget. True would swallow the paint and the widget
        // would show nothing new.
        return false;
    }
    // Not owned. The region has to live as long as the filter is installed.
    QRegion *region;
};

/// A page with a sports field whose home team is "Lions" and guests
/// "Bears", and roster grids beside it.
struct RosterScene
{
    RosterScene()
    {
        // The team names matter more than the field's look: a roster finds its side by comparing
        // its title with them, so "Lions" and "Bears" here must match the titles the tests give
        // their rosters. The field is only 10 by 10, clear of the places where tests put players
        // and rosters.
        GameSettings settings;
        settings.sport = 8;
        settings.homeTeamName = QStringLiteral("Lions");
        settings.guestTeamName = QStringLiteral("Bears");
        field = std::make_shared<SportsField>(settings, &f.canvas);
        field->setBoundingRect(QRectF(0, 0, 10, 10));
        f.page->addShape(field);
    }
    /// A player standing for default member `index` (number index + 1).
    std::shared_ptr<SportPlayer> player(bool guest, int index, QPointF at)
    {
        // `at` becomes the centre of a 40 by 40 square. The null id together with a number stands
        // for a default member, and numbers start at 1 while roster rows start at 0: index 4 is
        // number 5 and belongs to row 4.
        auto p = std::make_shared<SportPlayer>(&f.canvas);
        p->setTeam(guest ? 1 : 0);
        p->setMember(QUuid(), index + 1);
        p->setBoundingRect(QRectF(at - QPointF(20, 20), QSizeF(40, 40)));
        f.page->addShape(p);
        players << p;
        return p;
    }
    std::shared_ptr<Grid> roster(bool guest, const QString &title)
    {
        // The frame holds 900 - 55 = 845 of content, while twenty default rows need 20 x 75 =
        // 1500, so such a roster overflows and about eleven rows are in view. Tests that paint or
        // drop therefore use low row numbers. The title decides which team of the field the roster
        // stands for.
        auto grid = gridOn(f, new SportTeamRoster(guest), QRectF(600, 0, 540, 900));
        grid->setTitle(title);
        return grid;
    }

    // Declared first and so destroyed last: the field, the players and the grids are built on this
    // fixture's canvas and page.
    PointerFixture f;
    std::shared_ptr<SportsField> field;
    QList<ShapePtr> players;
};

} // namespace

// Each test builds its own fixture and grids. What outlives a test is static: the edition and the
// prompts, which cleanup() resets, and the group and doctor lists, whose added entries stay for
// the tests that follow. Tests that add to these lists therefore use fresh ids and titles of their
// own.
class TestGrid : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test. The icons have to exist before a test compares a menu
    // item's icon or paints a cell that shows one, and the groups are loaded before
    // rosterFromTitle adds its own.
    void initTestCase()
    {
        initIcons();
        ensureGroupsLoaded();
    }
    // Qt runs this after every test, also when a QVERIFY left it early. That matters because the
    // edition is a local of the test and the prompts capture locals by reference: left installed,
    // both would point at objects that are gone when the next test starts.
    void cleanup()
    {
        Grid::setEdition(nullptr);
        MedicalGridSupport::setPrompts({});
    }

    // --- Order, sorting, content ------------------------------------------
    void tapMakesDefaultFrameWithoutModel()
    {
        PointerFixture f;
        auto grid = std::dynamic_pointer_cast<Grid>(createShapeOfType(QStringLiteral("grid")));
        QVERIFY(grid);
        QVERIFY(grid->creatableByTap());
        QVERIFY(grid->forceTextureAfterScale());
        grid->setParent(&f.canvas);
        // A frame of 2 by 3 is what a tap leaves behind, as opposed to one drawn by dragging.
        // finish() replaces so small a frame with the default 600 by 400. It takes the shape's own
        // shared pointer as its argument.
        grid->setBoundingRect(QRectF(50, 60, 2, 3));
        grid->finish(grid);
        QCOMPARE(grid->boundingRect().size(), QSizeF(600, 400));
        QVERIFY(!grid->tableModel());
        QVERIFY(!grid->proxy());
        // Without a model the panel paints and the hit tests find nothing.
        paintedImage(*grid);
        // With no model there are no columns or rows to find, and -1 is the answer for both. The
        // first point lies in the header band and the second below it.
        QCOMPARE(grid->columnAt(QPointF(100, 70)), -1);
        QCOMPARE(grid->rowAt(QPointF(100, 300)), -1);
    }

    void columnOrderFollowsModel()
    {
        PointerFixture f;
        auto *table = new StubTable(2, 3);
        auto grid = gridOn(f, table);
        QCOMPARE(grid->columnOrder(), (QVector<int>{0, 1, 2}));
        // The grid takes its model over as a child, so the test does not delete the table.
        QCOMPARE(table->parent(), grid.get());

        // The second number is a gap in the order as it stands before the move, not the final
        // position. In {0, 1, 2} gap 3 lies behind the last column, which makes {1, 2, 0}; moving
        // position 2 to gap 0 then restores the old order.
        grid->moveColumn(0, 3);
        QCOMPARE(grid->columnOrder(), (QVector<int>{1, 2, 0}));
        grid->moveColumn(2, 0);
        QCOMPARE(grid->columnOrder(), (QVector<int>{0, 1, 2}));
        grid->moveColumn(1, 0);
        QCOMPARE(grid->columnOrder(), (QVector<int>{1, 0, 2}));
        // Out-of-range moves change nothing.
        grid->moveColumn(5, 0);
        // Position 0 exists, but gap 9 does not: with three columns the gaps run from 0 to 3. The
        // whole move is dropped rather than clipped to the end.
        grid->moveColumn(0, 9);
        QCOMPARE(grid->columnOrder(), (QVector<int>{1, 0, 2}));

        // New columns come at the end, in model order; the user's order stays.
        table->addColumn();
        // Added twice, so the new columns 3 and 4 also show that they keep their order among
        // themselves.
        table->addColumn();
        QCOMPARE(grid->columnOrder(), (QVector<int>{1, 0, 2, 3, 4}));

        // A reset forgets the user's order.
        table->reset();
        QCOMPARE(grid->columnOrder(), (QVector<int>{0, 1, 2, 3, 4}));
    }

    void loadedColumnOrder_data()
    {
        QTest::addColumn<QJsonArray>("order");
        QTest::addColumn<QVector<int>>("expected");
        // The order of the model, which is the answer whenever the stored list cannot be used as a
        // whole. A list counts as usable if its n entries are the numbers 0 to n - 1 in some
        // order; columns it does not name are then put behind it. A single bad entry drops the
        // entire list, so {0, 2} is not read as "0, then 2, then the rest".
        const QVector<int> all{0, 1, 2, 3, 4, 5, 6, 7};
        QTest::newRow("permutation") << QJsonArray{2, 0, 1, 3, 4, 5, 6, 7} << QVector<int>{2, 0, 1, 3, 4, 5, 6, 7};
        QTest::newRow("shorter permutation, extended") << QJsonArray{1, 0} << QVector<int>{1, 0, 2, 3, 4, 5, 6, 7};
        QTest::newRow("empty") << QJsonArray{} << all;
        QTest::newRow("duplicate") << QJsonArray{0, 0, 1, 2} << all;
        QTest::newRow("out of range") << QJsonArray{0, 1, 2, 9} << all;
        QTest::newRow("gap") << QJsonArray{0, 2} << all;
        QTest::newRow("negative") << QJsonArray{-1, 0, 1, 2} << all;
        QTest::newRow("too long") << QJsonArray{0, 1, 2, 3, 4, 5, 6, 7, 8} << all;
        QTest::newRow("no numbers") << QJsonArray{"0", "1"} << all;
        QTest::newRow("fraction") << QJsonArray{0.5, 1} << all;
        // An earlier build's four columns (id, name, sex, the custom one): the
        // room / bed column takes the id's place, today's other fixed columns
        // come after the sex and the custom column keeps its heading.
        QTest::newRow("earlier build, moved") << QJsonArray{2, 0, 1, 3} << QVector<int>{2, 3, 4, 5, 6, 0, 1, 7};
        // With the columns unmoved the same translation ends in the model's order. Old 0, 1 and 2
        // keep their numbers, new 3 to 6 follow old 2, and old 3 becomes 7. In the moved case
        // above, {2, 0, 1, 3} thus turns into 2 with 3 to 6 behind it, then 0 and 1, then 7.
        QTest::newRow("earlier build, as made") << QJsonArray{0, 1, 2, 3} << all;
    }
    void loadedColumnOrder()
    {
        QFETCH(QJsonArray, order);
        QFETCH(QVector<int>, expected);
        // A schedule with one custom column (stored as older lessons did) has
        // eight columns.
        QJsonObject scheduleJson{{"records", QJsonArray{}},
                                 {"customColumns", QJsonArray{QJsonObject{{"name", "Room"}, {"category", ""}}}}};
        // No sorted column is given here, which leaves the rows sorted by the first one; that has
        // no bearing on the order of the columns.
        QJsonObject json{{"type", "grid"}, {"x", 300}, {"y", 300}, {"width", 600}, {"height", 300},
                         {"medicalSchedule", scheduleJson}, {"columnOrder", order}};
        auto grid = loaded(json);
        QVERIFY(grid && grid->tableModel());
        // Seven fixed columns and the one custom column. The expected orders in the data rows are
        // written for exactly this count.
        QCOMPARE(grid->tableModel()->columnCount(), 8);
        QCOMPARE(grid->columnOrder(), expected);
        // Every column shows once, whatever the lesson said.
        QSet<int> shown(grid->columnOrder().begin(), grid->columnOrder().end());
        // A set drops duplicates, so a size of 8 means that no column is shown twice and none is
        // left out.
        QCOMPARE(shown.size(), 8);
    }

    void earlierBuildsSortedColumnKeepsItsHeading()
    {
        QJsonObject scheduleJson{{"records", QJsonArray{}},
                                 {"customColumns", QJsonArray{QJsonObject{{"name", "Ward"}, {"category", ""}}}}};
        QJsonObject json{{"type", "grid"}, {"x", 300}, {"y", 300}, {"width", 600}, {"height", 300},
                         {"medicalSchedule", scheduleJson}, {"columnOrder", QJsonArray{0, 1, 2, 3}},
                         {"sortedColumn", 3}};
        auto grid = loaded(json);
        QVERIFY(grid && grid->tableModel());
        // The sorted column goes through the same translation as the order: old column 3, the
        // custom one, is 7 today. Without it the rows would be sorted by a different column than
        // the heading the user had chosen.
        QCOMPARE(grid->sortedColumn(), 7);
        QCOMPARE(grid->tableModel()->headerData(7, Qt::Horizontal).toString(), QStringLiteral("Ward"));
        // Saved today (with "type"), the numbers are read as they are.
        QJsonObject again = saved(*grid);
        // The saved order now names all eight columns. Loading it again has to leave the numbers
        // alone; translating a second time would shift columns that are already right.
        QCOMPARE(again.value("columnOrder").toArray().size(), 8);
        auto back = loaded(again);
        QCOMPARE(back->columnOrder(), grid->columnOrder());
        QCOMPARE(back->sortedColumn(), 7);
    }

    void sorting()
    {
        PointerFixture f;
        auto *table = new StubTable(3, 2);
        // Written straight into the cells before the grid sees the table, so no change signal is
        // needed. With b, c, a in column 1, ascending order starts with row 2 and descending order
        // with row 1, neither of which is the first row of the model.
        table->cells[0][1] = QStringLiteral("b");
        table->cells[1][1] = QStringLiteral("c");
        table->cells[2][1] = QStringLiteral("a");
        auto grid = gridOn(f, table);
        QCOMPARE(grid->sortedColumn(), -1);

        grid->sortBy(1);
        QCOMPARE(grid->sortedColumn(), 1);
        // 0 is ascending and 1 descending, the values of Qt::SortOrder, and they are stored in the
        // lesson as these numbers.
        QCOMPARE(grid->sortOrder(), 0);
        // The proxy sorts rows only. Its column numbers are those of the model, whatever order the
        // columns are shown in.
        QCOMPARE(grid->proxy()->index(0, 1).data().toString(), QStringLiteral("a"));
        // The sorted column flips.
        grid->sortBy(1);
        QCOMPARE(grid->sortOrder(), 1);
        QCOMPARE(grid->proxy()->index(0, 1).data().toString(), QStringLiteral("c"));
        // Another column sorts ascending.
        grid->sortBy(0);
        QCOMPARE(grid->sortedColumn(), 0);
        QCOMPARE(grid->sortOrder(), 0);
        QCOMPARE(grid->proxy()->index(0, 0).data().toString(), QStringLiteral("r0c0"));
    }

    void loadedSorting()
    {
        QJsonObject base{{"type", "grid"}, {"x", 300}, {"y", 300}, {"width", 600}, {"height", 300},
                         {"medicalSchedule", QJsonObject{{"records", QJsonArray{
                                                              QJsonObject{{"roomNumber", "2"}, {"bedNumber", "1"}, {"name", "x"}},
                                                              QJsonObject{{"roomNumber", "1"}, {"bedNumber", "1"}, {"name", "y"}}}}}}};
        // Missing: sorted by the first column, ascending.
        auto grid = loaded(base);
        // The records are stored with room 2 ahead of room 1, so a first row of "1 / 1" proves
        // that the sort really ran and not just that the column number was set.
        QCOMPARE(grid->sortedColumn(), 0);
        QCOMPARE(grid->proxy()->index(0, 0).data().toString(), QStringLiteral("1 / 1"));
        // -1 leaves the rows in model order.
        base.insert("sortedColumn", -1);
        grid = loaded(base);
        QCOMPARE(grid->sortedColumn(), -1);
        QCOMPARE(grid->proxy()->index(0, 0).data().toString(), QStringLiteral("2 / 1"));
        // Descending by the name.
        base.insert("sortedColumn", 1);
        base.insert("sortOrder", 1);
        grid = loaded(base);
        // "y" is the second record's name and comes first only in descending order. The same JSON
        // object is used throughout, each insert() replacing the value of the step before.
        QCOMPARE(grid->proxy()->index(0, 1).data().toString(), QStringLiteral("y"));
    }

    void aModelGivenUpNoLongerReachesTheGrid()
    {
        PointerFixture f;
        auto *first = new StubTable(2, 3);
        auto grid = gridOn(f, first);
        auto *second = new StubTable(4, 3);
        // The grid now listens to the second table. The column move that follows gives it an order
        // that a stray signal would visibly destroy.
        grid->setModel(second);
        QCOMPARE(grid->tableModel(), second);
        grid->moveColumn(0, 3);
        const QVector<int> order{1, 2, 0};
        QCOMPARE(grid->columnOrder(), order);
        const double height = grid->contentHeight();

        // The old model stays the grid's child, but its changes are not the grid's.
        QCOMPARE(first->parent(), grid.get());
        // Each call would leave a different trace if the grid still listened: the reset would
        // forget the order {1, 2, 0}, the new column would be appended to it, and the removed rows
        // would shorten the content.
        first->reset();
        first->addColumn();
        first->removeLastRows(2);
        QCOMPARE(grid->columnOrder(), order);
        QCOMPARE(grid->contentHeight(), height);

        // The new model still is.
        second->reset();
        QCOMPARE(grid->columnOrder(), (QVector<int>{0, 1, 2}));
    }

    void contentLength()
    {
        PointerFixture f;
        auto *table = new StubTable(3, 2);
        auto grid = gridOn(f, table, QRectF(100, 100, 600, 300));
        // Three rows of 75. The frame leaves 300 - 55 = 245 below the header, so nothing overflows
        // and the scroll strip offers no tool.
        QCOMPARE(grid->contentHeight(), 225.0);
        QVERIFY(!grid->overflows());
        // Ten units in from the right edge at x = 700, which lies in the strip where an
        // overflowing table is scrolled.
        const QPointF strip(690, 300);
        QVERIFY(!grid->interactionTool(strip, grid));

        auto *six = new StubTable(6, 2);
        auto tall = gridOn(f, six, QRectF(100, 100, 600, 300));
        QCOMPARE(tall->contentHeight(), 450.0);
        QVERIFY(tall->overflows());
        // The furthest offset puts the last row at the bottom edge: 450 of content less the 245
        // visible below the header is 205.
        QCOMPARE(tall->maximumScrollOffset(), 205.0);
        QVERIFY(std::dynamic_pointer_cast<ScrollController>(tall->interactionTool(strip, tall)));
        // Not in the strip: no tool.
        QVERIFY(!tall->interactionTool(QPointF(300, 300), tall));

        // Rows removed: the offset comes back to the new end.
        tall->setScrollOffset(205);
        // Four rows remain, 300 high, so the furthest offset is now 300 - 245 = 55. Kept at 205,
        // the view would show empty space below the last row.
        six->removeLastRows(2);
        QCOMPARE(tall->contentHeight(), 300.0);
        QCOMPARE(tall->scrollOffset(), 55.0);
    }

    void titleReplacesHeadings()
    {
        PointerFixture f;
        const QRectF frame(100, 100, 600, 300);
        auto plain = gridOn(f, new StubTable(2, 3), frame);
        auto titled = gridOn(f, new StubTable(2, 3), frame);
        titled->setTitle(QStringLiteral("T"));
        // The first vertical line, in the header band: drawn from the top
        // without a title, only from below the band with one.
        const QPoint inBand(300, 105);
        const QPoint belowBand(300, 200);
        const QImage a = paintedImage(*plain);
        const QImage b = paintedImage(*titled);
        const QColor header(QStringLiteral("#53657D"));
        QVERIFY(a.pixelColor(inBand) != header);
        QCOMPARE(b.pixelColor(inBand), header);
        QCOMPARE(a.pixelColor(belowBand), b.pixelColor(belowBand));
        // The two pictures agreeing below the band would also hold if neither had a line there; a
        // colour other than white shows that the line is painted.
        QVERIFY(b.pixelColor(belowBand) != QColor(Qt::white));
    }

    // --- Files ----------------------------------------------------------------
    void scheduleRoundTrip()
    {
        PointerFixture f;
        MedicalSchedule *s = schedule(3);
        // The custom column gets number 7, behind the seven fixed ones. Its values are kept per
        // record under the column's name, which is why the value for record 1 is stored with the
        // key "Room".
        s->setCustomColumns({{QStringLiteral("Room"), 3}}, false);
        s->recordAt(1)->customFieldValues.insert(QStringLiteral("Room"), QStringLiteral("101"));
        auto grid = gridOn(f, s);
        grid->sortBy(1);
        // Sorting by the sorted column a second time turns it to descending, so the file has to
        // carry a sort order other than the default.
        grid->sortBy(1);
        grid->moveColumn(3, 0);

        Document original;
        // The grid also goes onto a page of a second document, which is saved as a lesson package
        // and read back into a third. The comparison thus covers the package and not just the JSON
        // of the grid.
        auto page = std::make_shared<Page>(&original);
        page->addShape(grid);
        original.replacePages({page}, 0);
        QTemporaryDir dir;
        QString error;
        QVERIFY2(original.save(dir.filePath("ward.klp"), QPixmap(), &error), qPrintable(error));
        Document copy;
        QVERIFY2(copy.load(dir.filePath("ward.klp"), &error), qPrintable(error));
        auto back = std::dynamic_pointer_cast<Grid>(copy.pageAt(0)->shapes().first());
        QVERIFY(back);
        auto *loadedSchedule = qobject_cast<MedicalSchedule *>(back->tableModel());
        QVERIFY(loadedSchedule);
        QCOMPARE(loadedSchedule->rowCount(), 3);
        QCOMPARE(loadedSchedule->customColumnNames(), QStringList{"Room"});
        QCOMPARE(loadedSchedule->recordAt(1)->customFieldValues.value("Room"), QStringLiteral("101"));
        // Patient 2 was made with sex 2 % 2 = 0. Since 0 could also come from a value that was not
        // stored, the other checks carry the weight here.
        QCOMPARE(loadedSchedule->recordAt(2)->patientSex, 0);
        QCOMPARE(back->columnOrder(), grid->columnOrder());
        QCOMPARE(back->sortedColumn(), 1);
        QCOMPARE(back->sortOrder(), 1);
        QCOMPARE(back->proxy()->index(0, 1).data().toString(), QStringLiteral("p2"));
        // The team key belongs to rosters. A schedule that wrote it could be taken for one on the
        // next load.
        QVERIFY(!saved(*back).contains("visitingTeam"));
    }

    void scheduleInBothEditions_data()
    {
        QTest::addColumn<bool>("features");
        QTest::newRow("built edition") << false;
        QTest::newRow("health and sport") << true;
    }
    void scheduleInBothEditions()
    {
        QFETCH(bool, features);
        HealthSportEdition e;
        // One flag sets both feature sets, so the first data row answers like an edition that has
        // neither.
        e.health = e.sport = features;
        Grid::setEdition(&e);
        PointerFixture f;
        auto grid = gridOn(f, schedule(2));
        grid->setTitle(QStringLiteral("Ward 3"));
        const QJsonObject json = saved(*grid);
        QVERIFY(!json.contains("visitingTeam"));
        QCOMPARE(json.value("medicalSchedule").toObject().value("records").toArray().size(), 2);
        // A titled schedule stays a schedule: no roster is built from its title.
        auto back = loaded(json);
        QVERIFY(qobject_cast<MedicalSchedule *>(back->tableModel()));
        QCOMPARE(back->tableModel()->rowCount(), 2);
        // Compares the whole schedule object, so a field that is lost or changed between saving,
        // loading and saving again fails the test even if the row count is right.
        QCOMPARE(saved(*back).value("medicalSchedule"), json.value("medicalSchedule"));
    }

    void badScheduleGivesEmptySchedule()
    {
        QJsonObject json{{"type", "grid"}, {"x", 300}, {"y", 300}, {"width", 600}, {"height", 300},
                         {"medicalSchedule", QJsonObject{{"records", "nonsense"}, {"extra", 1}}}};
        auto grid = loaded(json);
        auto *s = qobject_cast<MedicalSchedule *>(grid->tableModel());
        // The schedule is made even though its records are a string instead of an array. The table
        // stays a ward table with no rows rather than turning into a grid without a model.
        QVERIFY(s);
        QCOMPARE(s->rowCount(), 0);
        // Unknown keys and entries that are no records are skipped.
        json.insert("medicalSchedule", QJsonObject{{"records", QJsonArray{1, QJsonObject{{"name", "kept"}}}},
                                                   {"unknown", true}});
        grid = loaded(json);
        // The number 1 in the array is no object and is passed over, while the object beside it is
        // read. One bad entry does not cost the others.
        QCOMPARE(grid->tableModel()->rowCount(), 1);
        QCOMPARE(grid->tableModel()->index(0, 1).data().toString(), QStringLiteral("kept"));
    }

    void rosterInBuiltEditionKeepsTeam()
    {
        // A roster grid of a sports edition, read and written by the built one.
        QJsonObject json{{"type", "grid"}, {"x", 300}, {"y", 300}, {"width", 270}, {"height", 600},
                         {"title", "Guests"}, {"visitingTeam", true}, {"columnOrder", QJsonArray{0, 1, 2, 3}},
                         {"sortedColumn", 0}, {"sortOrder", 0}};
        auto grid = loaded(json);
        // Without the sports feature set no roster is made, so there is no model to ask for the
        // team, title or columns. The grid has to hold on to the values it read, or saving the
        // lesson in this edition would strip them.
        QVERIFY(!grid->tableModel());
        const QJsonObject again = saved(*grid);
        QCOMPARE(again.value("title").toString(), QStringLiteral("Guests"));
        // Compared as a JSON value and not through toBool(), so a key that is absent fails as
        // well.
        QCOMPARE(again.value("visitingTeam"), QJsonValue(true));
        QCOMPARE(ints(again.value("columnOrder").toArray()), (QVector<int>{0, 1, 2, 3}));
        // Its copy keeps them too.
        auto copy = std::static_pointer_cast<Grid>(grid->clone(true));
        QCOMPARE(saved(*copy).value("visitingTeam"), QJsonValue(true));
        QCOMPARE(copy->title(), QStringLiteral("Guests"));
    }

    void rosterFromTitle()
    {
        HealthSportEdition e;
        Grid::setEdition(&e);
        GroupMember anna = GroupMember::fromName(QStringLiteral("Anna"));
        anna.id = QUuid::createUuid();
        anna.number = 7;
        // The group's title is what the grid's title is looked up by. With one member in the group
        // the roster has one row.
        groupList().addGroup(QStringLiteral("Test Lions"), {anna});
        QJsonObject json{{"type", "grid"}, {"x", 300}, {"y", 300}, {"width", 270}, {"height", 600},
                         {"title", "Test Lions"}, {"visitingTeam", true}};
        auto grid = loaded(json);
        auto *roster = qobject_cast<SportTeamRoster *>(grid->tableModel());
        QVERIFY(roster);
        QCOMPARE(roster->rowCount(), 1);
        QCOMPARE(roster->member(0).name, QStringLiteral("Anna"));
        QVERIFY(roster->isVisitingTeam());
        QCOMPARE(saved(*grid).value("visitingTeam"), QJsonValue(true));

        json.insert("title", "No Such Team");
        json.insert("visitingTeam", false);
        grid = loaded(json);
        roster = qobject_cast<SportTeamRoster *>(grid->tableModel());
        QVERIFY(roster);
        // No group bears this title, so the roster is filled with its twenty default members
        // instead of staying empty.
        QCOMPARE(roster->rowCount(), 20);
        QVERIFY(!roster->isVisitingTeam());
        // The home side is written as an explicit false. A load can then tell a home roster from a
        // grid that is no roster.
        QCOMPARE(saved(*grid).value("visitingTeam"), QJsonValue(false));
    }

    void copyOfScheduleKeepsRows()
    {
        PointerFixture f;
        MedicalSchedule *s = schedule(4);
        auto grid = gridOn(f, s);
        grid->setTitle(QStringLiteral("Ward"));
        grid->sortBy(1);
        grid->sortBy(1);
        auto copy = std::static_pointer_cast<Grid>(grid->clone(false));
        auto *copied = qobject_cast<MedicalSchedule *>(copy->tableModel());
        QVERIFY(copied);
        QVERIFY(copied != s);
        QCOMPARE(copied->rowCount(), 4);
        // The copy takes the rows and not the network side; a second listener on the same port
        // could not be bound anyway.
        QVERIFY(!copied->isListening());
        QCOMPARE(copy->title(), QStringLiteral("Ward"));
        QCOMPARE(copy->proxy()->index(0, 1).data().toString(), QStringLiteral("p3"));
        // The copy outlives the original without reaching into it.
        f.page->removeShape(grid);
        grid.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Read from the model and not through the proxy, so this is the third patient in insertion
        // order although the copy shows its rows in descending order.
        QCOMPARE(copy->tableModel()->index(2, 1).data().toString(), QStringLiteral("p2"));
        paintedImage(*copy);
    }

    // --- Painting and hit tests ------------------------------------------------
    void paintsVisibleRowsOnly()
    {
        PointerFixture f;
        auto *table = new StubTable(40, 2);
        auto grid = gridOn(f, table, QRectF(0, 0, 600, 355));
        // An offset of 770 lies 20 into row 10. The frame leaves 355 - 55 = 300 below the header,
        // which is four rows of 75.
        grid->setScrollOffset(10 * 75 + 20);
        // Setting up the grid may have read cells already. Cleared here, the set holds what the
        // painting alone asks for.
        table->asked.clear();
        paintedImage(*grid);
        // first = 10, last = int(10 + 300 / 75 + 1) = 15
        QSet<int> expected;
        for (int r = 10; r <= 15; ++r)
            expected.insert(r);
        // Compared for equality, so the test fails for a row too many as well as for one that is
        // not painted. Row 15 belongs to the expected set as the margin for a partly scrolled
        // first row.
        QCOMPARE(table->asked, expected);
    }

    void rowAtThroughProxy()
    {
        PointerFixture f;
        auto grid = gridOn(f, schedule(3));
        const QRectF b = grid->boundingRect();
        QCOMPARE(grid->rowAt(cellCentre(*grid, 0, 0)), 0);
        grid->sortBy(1);
        grid->sortBy(1);
        // Descending by name: view row 0 is the last patient.
        QCOMPARE(grid->viewRowAt(cellCentre(*grid, 0, 0)), 0);
        // viewRowAt() gives the row as painted and rowAt() the row of the model behind it. Callers
        // that look up a record need the second: with three patients in descending order, view row
        // 0 is model row 2.
        QCOMPARE(grid->rowAt(cellCentre(*grid, 0, 0)), 2);
        QCOMPARE(grid->rowAt(cellCentre(*grid, 0, 2)), 0);
        // Header and below the last row: none.
        QCOMPARE(grid->rowAt(QPointF(b.left() + 10, b.top() + 10)), -1);
        QCOMPARE(grid->rowAt(cellCentre(*grid, 0, 3)), -1);
        // Turned by 90 degrees, the hit tests turn with the grid.
        const QPointF before = cellCentre(*grid, 1, 1);
        // Tools receive points on the page, so the grid has to turn them back before looking for a
        // cell. The point is rotated around the frame's centre like the grid. Row 1 is the middle
        // one of three, the same in the view and in the model.
        grid->setAngle(90);
        const QPointF c = grid->boundingRect().center();
        const QPointF turned = Tool::rotationTransform(90, c.x(), c.y()).map(before);
        QCOMPARE(grid->rowAt(turned), 1);
        QCOMPARE(grid->columnAt(turned), 1);
    }

    void sportColumnGeometry()
    {
        HealthSportEdition e;
        Grid::setEdition(&e);
        PointerFixture f;
        auto grid = gridOn(f, new SportTeamRoster(false), QRectF(0, 0, 600, 400));
        // On a roster the name column is 300 wide and the others 100. In the 600 of this frame
        // that fits a roster's four columns exactly: 100 + 300 + 100 + 100.
        QCOMPARE(grid->columnWidth(0), 100.0);
        QCOMPARE(grid->columnWidth(1), 300.0);
        QCOMPARE(grid->columnWidth(2), 100.0);
        QCOMPARE(grid->columnWidth(3), 100.0);
        QCOMPARE(grid->columnWidth(4), 100.0);
        // Heading hits, handles and bodies use the painted widths.
        const double y = 20;
        QCOMPARE(grid->columnAt(QPointF(99, y)), 0);
        QCOMPARE(grid->columnAt(QPointF(101, y)), 1);
        QCOMPARE(grid->columnAt(QPointF(399, y)), 1);
        QCOMPARE(grid->columnAt(QPointF(401, y)), 2);
        // The last column starts at 500 and the frame ends at 600. A point further right still
        // counts as the last column.
        QCOMPARE(grid->columnAt(QPointF(650, y)), 3);
        // A handle is 16 wide and ends 5 before the column's right edge, so its centre lies 5 + 8
        // = 13 to the left of it.
        QCOMPARE(grid->columnHandleRect(1).center().x(), 400.0 - 13);
        QCOMPARE(grid->columnBodyRect(1), QRectF(100, 55, 300, 345));
        // The middle of the column decides. Column 1 runs from 100 to 400, so 260 lies past its
        // middle at 250 and means the gap behind it, 2, while 240 means the gap before it, 1.
        QCOMPARE(grid->insertionColumnAt(QPointF(260, 100)), 2);
        QCOMPARE(grid->insertionColumnAt(QPointF(240, 100)), 1);
        // Without sport: equal shares.
        e.sport = false;
        // The frame's 600 shared among four columns. The edition is still installed; only its
        // answer has changed.
        QCOMPARE(grid->columnWidth(1), 150.0);
        QCOMPARE(grid->columnAt(QPointF(151, y)), 1);
    }

    // The ward schedule shares the table's width among all its columns, the
    // seven fixed and the custom ones, whichever feature sets are on: the
    // roster's fixed widths are the roster's alone.
    void scheduleColumnsInEveryEdition_data()
    {
        QTest::addColumn<bool>("sport");
        QTest::newRow("health") << false;
        QTest::newRow("health and sport") << true;
    }
    void scheduleColumnsInEveryEdition()
    {
        QFETCH(bool, sport);
        HealthSportEdition e;
        e.sport = sport;
        Grid::setEdition(&e);
        PointerFixture f;
        MedicalSchedule *ward = schedule(2);
        ward->setCustomColumns({{QStringLiteral("Diet"), 0}, {QStringLiteral("Allergies"), 0}}, false);
        auto grid = gridOn(f, ward, QRectF(0, 0, 900, 400));
        // Seven fixed and two custom columns. In a frame 900 wide each gets 100, a round number
        // that makes the roster's width of 300 stand out at once if it were used here.
        QCOMPARE(ward->columnCount(), 9);
        for (int k = 0; k < 9; ++k) {
            QCOMPARE(grid->columnWidth(k), 100.0);
            QCOMPARE(grid->columnLeft(k), 100.0 * k);
            QCOMPARE(grid->columnAt(QPointF(100 * k + 50, 20)), k);
        }
        // The last column ends exactly at the frame's right edge, so the shares leave no strip
        // uncovered.
        QCOMPARE(grid->columnLeft(8) + grid->columnWidth(8), 900.0);
    }

    // The column handles on the schedule's heading band and the mark on the
    // roster row under a dragged player are painted.
    void handlesAndHoverMarkArePainted()
    {
        HealthSportEdition e;
        Grid::setEdition(&e);
        // Counts the pixels in an area that pass a test. QRect's bottom() and right() are the last
        // row and column inside, hence the <= in both loops. The area has to lie within the image.
        auto count = [](const QImage &image, const QRect &area, auto test) {
            int n = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    n += test(image.pixelColor(x, y)) ? 1 : 0;
            return n;
        };
        {
            PointerFixture f;
            auto grid = gridOn(f, schedule(2), QRectF(0, 0, 700, 400));
            const QImage image = paintedImage(*grid);
            // Antialiasing blends the handle's edges into the band, so light pixels are counted
            // with a tolerance instead of looking for pure white at one spot.
            const int white = count(image, grid->columnHandleRect(0).toAlignedRect(), [](const QColor &c) {
                return c.red() > 220 && c.green() > 220 && c.blue() > 220;
            });
            QVERIFY2(white > 10, qPrintable(QString::number(white)));
        }
        RosterScene scene;
        auto lions = scene.roster(false, QStringLiteral("Lions"));
        auto player = scene.player(false, 0, QPointF(300, 300));
        lions->markSubstitutes(scene.f.page.get());
        // The order is that of a real drag: the table is told of the player first, then the player
        // moves, then dragMove() works out the row from where the player is now. The painting that
        // follows shows the state dragMove() left behind.
        lions->dragEnter(player);
        const QPointF row4 = cellCentre(*lions, 1, 4);
        player->moveCenterTo(row4.x(), row4.y());
        lions->dragMove(player);
        QCOMPARE(lions->dropRow(), 4);
        const QImage image = paintedImage(*lions, QSize(1200, 1000));
        // The mark is looked for in the third column, in a square of 50 around the cell's centre.
        // Any gray near (128, 128, 128) counts, and more than 100 such pixels are asked for so
        // that text edges alone do not pass.
        const QPointF mark = cellCentre(*lions, 2, 4);
        const QRect square = QRectF(mark - QPointF(25, 25), QSizeF(50, 50)).toAlignedRect();
        const int gray = count(image, square, [](const QColor &c) {
            return qAbs(c.red() - 128) < 20 && qAbs(c.green() - 128) < 20 && qAbs(c.blue() - 128) < 20;
        });
        QVERIFY2(gray > 100, qPrintable(QString::number(gray)));
    }

    void sortMarkDirection()
    {
        PointerFixture f;
        auto grid = gridOn(f, new StubTable(2, 3), QRectF(0, 0, 600, 300));
        grid->sortBy(0);
        // Column 0 is 200 wide: the handle's left is 200 - 5 - 16 = 179, the
        // mark's apex x 179 - 13 = 166, centre y 27.5, half size 8.
        const QPoint upper(166, 22);
        const QPoint lower(166, 33);
        QImage image = paintedImage(*grid);
        // Ascending: apex down, so the wide part is at the top.
        QCOMPARE(image.pixelColor(upper), QColor(Qt::white));
        QVERIFY(image.pixelColor(lower) != QColor(Qt::white));
        // Sorting by the same column again reverses the order, and with it the triangle. The two
        // sample points then swap their colours.
        grid->sortBy(0);
        image = paintedImage(*grid);
        QVERIFY(image.pixelColor(upper) != QColor(Qt::white));
        QCOMPARE(image.pixelColor(lower), QColor(Qt::white));
    }

    void sexCellsShowIcons()
    {
        PointerFixture f;
        MedicalSchedule *s = schedule(3);
        // -1 is neither of the two values that have an icon, so this cell is the control: the same
        // count has to find nothing there.
        s->recordAt(2)->patientSex = -1;
        auto grid = gridOn(f, s, QRectF(0, 0, 600, 300));
        // Leaves the rows in the order of the model, so that view row and patient number agree in
        // the lookups below.
        grid->sortBy(-1);
        const QImage image = paintedImage(*grid);
        // Counts the clearly coloured pixels in a square of 31 around the cell's centre. The
        // saturation limit leaves out gray and black, so text or lines in the cell do not count as
        // an icon.
        auto coloured = [&](int row) {
            const QPointF c = cellCentre(*grid, 2, row);
            int count = 0;
            for (int dx = -15; dx <= 15; ++dx) {
                for (int dy = -15; dy <= 15; ++dy) {
                    const QColor px = image.pixelColor(int(c.x()) + dx, int(c.y()) + dy);
                    if (px != QColor(Qt::white) && px.saturation() > 40)
                        ++count;
                }
            }
            return count;
        };
        QVERIFY(coloured(0) > 20);
        QVERIFY(coloured(1) > 20);
        QCOMPARE(coloured(2), 0);
        // The two icons differ.
        const QPointF female = cellCentre(*grid, 2, 0);
        const QPointF male = cellCentre(*grid, 2, 1);
        QImage a = image.copy(QRect(int(female.x()) - 20, int(female.y()) - 20, 40, 40));
        QImage b = image.copy(QRect(int(male.x()) - 20, int(male.y()) - 20, 40, 40));
        QVERIFY(a != b);
    }

    // --- Schedule controls --------------------------------------------------------
    void withoutHealthNothingReacts()
    {
        PointerFixture f;
        auto grid = gridOn(f, schedule(2));
        // The buttons a table has in any edition. The schedule's own come on top, so the test
        // holds even if the base number changes.
        const int base = grid->controlButtonCount();
        // The point is in the header band, where a tap would sort with the health feature set on.
        // Returning false leaves the tap to others, and the sorting stays untouched.
        QVERIFY(!grid->tap(QPointF(150, 110), grid));
        QCOMPARE(grid->sortedColumn(), -1);
        QVERIFY(!grid->holdMenu(cellCentre(*grid, 0, 0), &f.canvas));
        QVERIFY(!std::dynamic_pointer_cast<MoveController>(grid->interactionTool(grid->columnHandleRect(0).center(), grid)));

        HealthSportEdition e;
        Grid::setEdition(&e);
        QCOMPARE(grid->controlButtonCount(), base + 3);
    }

    void headingTapSorts()
    {
        HealthSportEdition e;
        e.sport = false;
        Grid::setEdition(&e);
        PointerFixture f;
        auto grid = gridOn(f, new StubTable(3, 3), QRectF(100, 100, 600, 300));
        grid->moveColumn(1, 0); // visual order: 1, 0, 2
        QVERIFY(grid->tap(QPointF(150, 120), grid));
        // The tap is on the first column shown, which is column 1 of the model after the move.
        // sortedColumn() keeps the model's number, so the sorting stays with its heading when
        // columns are moved.
        QCOMPARE(grid->sortedColumn(), 1);
        QCOMPARE(grid->sortOrder(), 0);
        QVERIFY(grid->tap(QPointF(150, 120), grid));
        QCOMPARE(grid->sortOrder(), 1);
        // Columns are 200 wide from x = 100, so 350 falls on the second one shown, column 0 of the
        // model. A new column starts ascending even though the last one stood at descending.
        QVERIFY(grid->tap(QPointF(350, 120), grid));
        QCOMPARE(grid->sortedColumn(), 0);
        QCOMPARE(grid->sortOrder(), 0);
        // Below the header a tap is not the grid's.
        QVERIFY(!grid->tap(QPointF(350, 250), grid));
    }

    void columnMoveByHandle()
    {
        HealthSportEdition e;
        e.sport = false;
        Grid::setEdition(&e);
        PointerFixture f;
        auto grid = gridOn(f, new StubTable(2, 3), QRectF(100, 100, 600, 300));
        // Columns 200 wide: the handle of position 0 sits near x = 287.
        auto tool = grid->interactionTool(grid->columnHandleRect(0).center(), grid);
        auto mover = std::dynamic_pointer_cast<MoveController>(tool);
        QVERIFY(mover);
        // The column counts as dragged from the moment the tool is handed out, before any
        // movement.
        QCOMPARE(grid->draggedColumn(), 0);
        // Ended before any position: the order stays.
        emit mover->done();
        QCOMPARE(grid->columnOrder(), (QVector<int>{0, 1, 2}));
        QCOMPARE(grid->draggedColumn(), -1);

        // Each drag needs a tool of its own; the one above has ended. Its signals are emitted by
        // hand in place of a pointer.
        mover = std::dynamic_pointer_cast<MoveController>(grid->interactionTool(grid->columnHandleRect(0).center(), grid));
        // Over the right half of the last column: after it.
        emit mover->positionChanged(QPointF(650, 250));
        // The last column spans 500 to 700 with its middle at 600. At x = 650 the gap behind it is
        // meant, which is 3.
        QCOMPARE(grid->columnDropIndex(), 3);
        emit mover->done();
        QCOMPARE(grid->columnOrder(), (QVector<int>{1, 2, 0}));
        QCOMPARE(grid->columnDropIndex(), -1);
        // Released over its own place: nothing changes.
        mover = std::dynamic_pointer_cast<MoveController>(grid->interactionTool(grid->columnHandleRect(1).center(), grid));
        // Position 1 spans 300 to 500, and 350 is in its left half, so the gap is 1, just before
        // the column itself. Moving it there leaves the order as it is.
        emit mover->positionChanged(QPointF(350, 250));
        emit mover->done();
        QCOMPARE(grid->columnOrder(), (QVector<int>{1, 2, 0}));
    }

    void newRecordButton()
    {
        HealthSportEdition e;
        Grid::setEdition(&e);
        PointerFixture f;
        MedicalSchedule *s = schedule(0);
        auto grid = gridOn(f, s, QRectF(100, 100, 600, 300));
        MedicalGridSupport::Prompts prompts;
        bool accept = false;
        // The prompt fills the record in both runs and only its answer differs. The first tap thus
        // shows that a declined record is not added even when it already has a name. The canvas is
        // compared too, because the dialog needs the right one as its parent.
        prompts.newRecord = [&](MedicalSchedule &, const MedicalRecordPtr &record, Canvas *canvas,
                                MedicalGridSupport::RecordWrite &) {
            record->patientName = QStringLiteral("New Patient");
            return canvas == &f.canvas && accept;
        };
        MedicalGridSupport::setPrompts(prompts);
        const QPointF button = grid->controlButtonRect().center();
        QVERIFY(grid->tap(button, grid));
        // The tap was the grid's and is reported as handled although the prompt was declined; only
        // the row is not made.
        QCOMPARE(s->rowCount(), 0);
        accept = true;
        QVERIFY(grid->tap(button, grid));
        QCOMPARE(s->rowCount(), 1);
        const QString id = s->recordAt(0)->patientId;
        // QUuid reads an id with or without braces, so the next check alone would accept both.
        // This one pins down the form without them.
        QVERIFY(!id.startsWith('{'));
        QVERIFY(!QUuid::fromString(id).isNull());
        QCOMPARE(s->recordAt(0)->patientName, QStringLiteral("New Patient"));
        QCOMPARE(grid->contentHeight(), 75.0);
    }

    // Every change a received message makes to a ward table marks the
    // lesson modified, as an edit does, though not as an undo step; a
    // message that changes nothing leaves it saved. The ward before: the
    // patient P1 in room 101, bed 2, and an anonymous bed row 101/1.
    void wardMessagesModifyTheLesson_data()
    {
        // Each row is one message: the event, the patient's id and name, the room, and whether the
        // lesson counts as modified afterwards. An empty id makes the message anonymous, so it can
        // reach a row only through its bed.
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("room");
        QTest::addColumn<bool>("modified");
        QTest::newRow("admission") << "A01" << "P2" << "Bo Roe" << "102" << true;
        QTest::newRow("transfer") << "A02" << "P1" << "" << "103" << true;
        QTest::newRow("discharge") << "A03" << "P1" << "" << "" << true;
        QTest::newRow("update") << "A08" << "P1" << "Ann Hall" << "" << true;
        QTest::newRow("registration without a row") << "A04" << "P3" << "Cy Dunn" << "" << true;
        QTest::newRow("anonymous admission to a bed") << "A01" << "" << "Dee Fox" << "104" << true;
        QTest::newRow("anonymous update of a bed") << "A08" << "" << "Anon Renamed" << "101" << true;
        // Neither an id nor an occupied bed matches, so there is nothing to take away. This row
        // and the next guard against marking the lesson modified merely because a message came in.
        QTest::newRow("discharge naming no bed") << "A03" << "" << "" << "999" << false;
        QTest::newRow("admission naming no patient") << "A01" << "" << "" << "" << false;
    }

    void wardMessagesModifyTheLesson()
    {
        QFETCH(QString, event);
        QFETCH(QString, id);
        QFETCH(QString, name);
        QFETCH(QString, room);
        QFETCH(bool, modified);
        HealthSportEdition e;
        Grid::setEdition(&e);
        PointerFixture f;
        MedicalSchedule *s = schedule(0);
        auto grid = gridOn(f, s);
        startOnAnyFreePort();
        // The second button, one step to the right of the first, asks for the connection and
        // starts the listener. The messages themselves are handed to receive() directly, without a
        // sender or a network in between.
        QVERIFY(grid->tap(grid->controlButtonRect().center() + QPointF(grid->controlButtonStep(), 0), grid));
        QVERIFY(s->isListening());
        const auto message = [](const QString &event, const QString &id, const QString &name, const QString &room,
                                const QString &bed) {
            auto record = std::make_shared<MedicalRecord>(QDate());
            record->triggerEvent = event;
            record->patientId = id;
            record->patientName = name;
            record->roomNumber = room;
            record->bedNumber = bed;
            return record;
        };
        s->receive(message(QStringLiteral("A01"), QStringLiteral("P1"), QStringLiteral("Ann Lee"),
                           QStringLiteral("101"), QStringLiteral("2")));
        s->receive(message(QStringLiteral("A01"), QString(), QStringLiteral("Anon"), QStringLiteral("101"),
                           QStringLiteral("1")));
        // The two admissions above have already modified the lesson. Marking it saved puts the
        // flag back, so what is read later is the work of the one message under test.
        QVERIFY(f.document.isModified());
        f.document.markSaved();

        // A message with a room also names bed 1. For room 101 that is the anonymous row 101/1,
        // which the anonymous update is meant to hit; without a room no bed is given either.
        s->receive(message(event, id, name, room, room.isEmpty() ? QString() : QStringLiteral("1")));
        QCOMPARE(f.document.isModified(), modified);
        QCOMPARE(f.document.historySize(), 0);
        s->stopListening();
    }

    // A table holding a schedule kept as the lesson file held it (too large
    // to show) takes no edit: its buttons tell the teacher why and change
    // nothing, and the HL7 listener does not start on it.
    void keptScheduleTakesNoEdit()
    {
        HealthSportEdition e;
        Grid::setEdition(&e);
        PointerFixture f;
        auto *s = new MedicalSchedule;
        QByteArray rows;
        // One entry more than a ward holds, since k runs up to and including maxRows. The rows all
        // refer to a single patient, so the text stays small while the row count goes over the
        // limit.
        for (int k = 0; k <= MedicalSchedule::maxRows; ++k)
            rows += k > 0 ? ",\"P\"" : "\"P\"";
        const QByteArray kept = R"({"patients":[{"patientId":"P","record":{}}],"records":[)" + rows + "]}";
        // False means the rows were not taken over. The text is kept all the same, which the next
        // line and the comparison at the end rely on.
        QVERIFY(!s->loadText(kept));
        QVERIFY(s->holdsKeptSchedule());
        auto grid = gridOn(f, s);
        QStringList told;
        int asked = 0;
        MedicalGridSupport::Prompts prompts;
        prompts.tell = [&](const QString &title, const QString &text) { told << title + QStringLiteral(": ") + text; };
        prompts.newRecord = [&](MedicalSchedule &, const MedicalRecordPtr &, Canvas *, MedicalGridSupport::RecordWrite &) {
            // The prompts count their calls and would accept. If a button got as far as asking,
            // the edit would go through, so an unchanged schedule can only come from the grid
            // refusing beforehand.
            return ++asked > 0;
        };
        prompts.columns = [&](QVector<MedicalSchedule::CustomColumn> &columns, bool &) {
            columns.append({QStringLiteral("New"), 0});
            return ++asked > 0;
        };
        prompts.connection = [&](MedicalSchedule *, int &port, bool &stop) {
            port = 0;
            stop = false;
            return ++asked > 0;
        };
        MedicalGridSupport::setPrompts(prompts);
        // Taps the three buttons in turn: new record, connection, custom columns. Each tap counts
        // as handled, and each leaves one message in `told`, in this order, so told.at(1) is the
        // connection's.
        for (int button = 0; button < 3; ++button)
            QVERIFY(grid->tap(grid->controlButtonRect().center() + QPointF(button * grid->controlButtonStep(), 0), grid));
        QCOMPARE(asked, 0);
        QCOMPARE(told.size(), 3);
        for (const QString &line : qAsConst(told))
            QVERIFY2(line.startsWith(QStringLiteral("Ward schedule kept as stored: This ward schedule holds more than "
                                                    "a ward schedule can")),
                     qPrintable(line));
        QVERIFY(told.at(1).endsWith(QStringLiteral("The HL7 listener does not start on it.")));
        QVERIFY(!s->isListening());
        QCOMPARE(s->rowCount(), 0);
        QCOMPARE(s->columnCount(), MedicalSchedule::fixedColumnCount);
        QCOMPARE(f.document.historySize(), 0);
        QVERIFY(!f.document.isModified());
        // The text is given back byte for byte. Written anew from the rows shown, it would lose
        // everything the table could not take in.
        QCOMPARE(s->saveText(), kept);
    }

    // A schedule beyond what a ward holds is kept as stored and shows its
    // seven fixed columns alone, while the lesson's order and sorting name
    // its custom column: the table keeps them as read (shown as far as its
    // columns go), writes them back so, in a copy too, and neither a heading
    // tap nor a column handle changes them.
    void keptScheduleKeepsItsOrderAndSorting()
    {
        HealthSportEdition e;
        e.sport = false;
        Grid::setEdition(&e);
        QJsonArray records;
        // Again one entry over the limit, this time through the lesson's JSON, so that the grid's
        // own order and sorting are read together with a schedule that is only kept.
        for (int k = 0; k <= MedicalSchedule::maxRows; ++k)
            records.append(QStringLiteral("P"));
        const QJsonObject scheduleJson{
            {"customColumns", QJsonArray{QJsonObject{{"name", "Visit"}, {"type", 3}}}},
            {"patients", QJsonArray{QJsonObject{{"patientId", "P"}, {"record", QJsonObject{{"patientName", "Ann Lee"}}}}}},
            {"records", records}};
        // 7 is the custom column, which the table does not show. For display it is left out,
        // giving {1, 0, 2, 3, 4, 5, 6}, while the list as read is what has to be written back.
        const QJsonArray order{7, 1, 0, 2, 3, 4, 5, 6};
        const QJsonObject json{{"type", "grid"}, {"x", 300}, {"y", 300}, {"width", 700}, {"height", 300},
                               {"medicalSchedule", scheduleJson}, {"columnOrder", order}, {"sortedColumn", 7},
                               {"sortOrder", 1}};
        PointerFixture f;
        auto grid = loaded(json, &f.canvas);
        QVERIFY(grid && grid->tableModel());
        auto *schedule = qobject_cast<MedicalSchedule *>(grid->tableModel());
        QVERIFY(schedule && schedule->holdsKeptSchedule());
        QCOMPARE(schedule->columnCount(), MedicalSchedule::fixedColumnCount);
        QCOMPARE(grid->columnOrder(), (QVector<int>{1, 0, 2, 3, 4, 5, 6}));
        // Beyond the columns shown, which are 0 to 6. The number is held for saving and not
        // replaced with a column that exists.
        QCOMPARE(grid->sortedColumn(), 7);
        QCOMPARE(grid->sortOrder(), 1);

        f.page->addShape(grid);
        const QRectF b = grid->boundingRect();
        // The tap is handled, so it does not fall through to something else, but it sorts nothing;
        // the values saved below would show it otherwise.
        QVERIFY(grid->tap(QPointF(grid->columnLeft(1) + 10, b.top() + 10), grid));
        QVERIFY(!std::dynamic_pointer_cast<MoveController>(grid->interactionTool(grid->columnHandleRect(0).center(), grid)));
        QCOMPARE(f.document.historySize(), 0);

        for (const QJsonObject &again : {saved(*grid), saved(*std::static_pointer_cast<Grid>(grid->clone(true)))}) {
            QCOMPARE(again.value("columnOrder").toArray(), order);
            QCOMPARE(again.value("sortedColumn").toInt(), 7);
            QCOMPARE(again.value("sortOrder").toInt(), 1);
        }
    }

    void connectionIcon()
    {
        HealthSportEdition e;
        Grid::setEdition(&e);
        PointerFixture f;
        MedicalSchedule *s = schedule(0);
        auto grid = gridOn(f, s, QRectF(100, 100, 600, 300));
        // A support object apart from the shared one the grid uses. It is asked about the schedule
        // it is given, so the answer comes from the schedule's state.
        MedicalGridSupport support;
        QCOMPARE(support.connection(s), GridScheduleSupport::NotListening);
        bool stop = false;
        MedicalGridSupport::Prompts prompts;
        prompts.connection = [&](MedicalSchedule *, int &port, bool &stopIt) {
            port = 0;
            // `stop` is captured by reference, so the same prompt first starts the listener and,
            // once the variable is set, stops it.
            stopIt = stop;
            return true;
        };
        MedicalGridSupport::setPrompts(prompts);
        const double step = grid->controlButtonStep();
        const QPointF button = grid->controlButtonRect().center() + QPointF(step, 0);

        auto iconColour = [&]() { return ringColour(paintedDecorations(*grid), *grid, 1); };
        QCOMPARE(iconColour(), QColor(QStringLiteral("gray")));
        QVERIFY(grid->tap(button, grid));
        QVERIFY(s->isListening());
        // Binding may finish after the tap has returned, so the port is awaited. Only with a port
        // is the ring expected to be amber, for listening without a sender.
        QTRY_VERIFY(s->listeningPort() != 0);
        QCOMPARE(iconColour(), QColor(QStringLiteral("#F9A602")));
        stop = true;
        QVERIFY(grid->tap(button, grid));
        QVERIFY(!s->isListening());
        QCOMPARE(iconColour(), QColor(QStringLiteral("gray")));
    }

    // A second table on a port that another one holds: red while it
    // cannot bind; amber once the other lets the port go.
    void connectionIconShowsAPortThatCannotBeBound()
    {
        HealthSportEdition e;
        Grid::setEdition(&e);
        PointerFixture f;
        MedicalSchedule *held = schedule(0);
        auto holder = gridOn(f, held, QRectF(100, 100, 600, 300));
        MedicalSchedule *s = schedule(0);
        auto grid = gridOn(f, s, QRectF(100, 500, 600, 300));
        int port = 0;
        MedicalGridSupport::Prompts prompts;
        // Both tables use this prompt. `port` is 0 for the first, which gets a free one, and is
        // then set to the number the first one holds, so the second table runs into it on purpose.
        prompts.connection = [&](MedicalSchedule *, int &chosen, bool &stop) {
            chosen = port;
            stop = false;
            return true;
        };
        MedicalGridSupport::setPrompts(prompts);
        const QPointF second(grid->controlButtonStep(), 0);
        QVERIFY(holder->tap(holder->controlButtonRect().center() + second, holder));
        QTRY_VERIFY_WITH_TIMEOUT(held->listeningPort() != 0, HangLimit::kMs);
        port = held->listeningPort();
        QVERIFY(grid->tap(grid->controlButtonRect().center() + second, grid));
        const QColor red(QStringLiteral("#FF3B30"));
        const QColor amber(QStringLiteral("#F9A602"));
        // Failure to bind shows after a while, hence the waiting. The holder's ring is checked as
        // well, because the trouble of one table must not colour the button of the other.
        QTRY_COMPARE_WITH_TIMEOUT(ringColour(paintedDecorations(*grid), *grid, 1), red, HangLimit::kMs);
        QCOMPARE(ringColour(paintedDecorations(*holder), *holder, 1), amber);
        held->stopListening();
        // Nobody taps again here. Once the port is free the second schedule has to bind it by
        // itself, and to the same number, as the check after this one asks.
        QTRY_COMPARE_WITH_TIMEOUT(ringColour(paintedDecorations(*grid), *grid, 1), amber, HangLimit::kMs);
        QCOMPARE(s->listeningPort(), port);
        s->stopListening();
    }

    // The canvas paints the control buttons over the table: it repaints the
    // connection button when a sender connects (green) and when it goes
    // (amber), with nothing else happening meanwhile. python3-hl7's MLLP
    // client holds the connection open.
    void connectionButtonRepaintsWhenASenderComesAndGoes()
    {
        KL_REQUIRE_PEER(PeerCheck::programExists(QStringLiteral("/usr/bin/mllp_send")),
                        "python3-hl7 is not installed (scripts/install-deps.sh)");
        HealthSportEdition e;
        Grid::setEdition(&e);
        PointerFixture f;
        MedicalSchedule *s = schedule(0);
        auto grid = gridOn(f, s, QRectF(100, 100, 600, 300));
        startOnAnyFreePort();
        // The control buttons belong to a selected shape's decorations, so without the selection
        // the canvas would paint no button to watch.
        f.canvas.selectShape(grid, false);
        f.canvas.show();
        // Hidden windows get no paint events. Waiting for the exposure keeps the test from looking
        // for repaints that cannot come yet.
        QVERIFY(QTest::qWaitForWindowExposed(&f.canvas));
        QVERIFY(grid->tap(grid->controlButtonRect().center() + QPointF(grid->controlButtonStep(), 0), grid));
        QTRY_VERIFY_WITH_TIMEOUT(s->listeningPort() != 0, HangLimit::kMs);
        const QColor amber(QStringLiteral("#F9A602"));
        // Waits until the button shows the listening state before the spy goes in, so that the
        // paint for this change is not mistaken for the one a sender causes.
        QTRY_COMPARE(ringColour(f.canvas.grab().toImage(), *grid, 1), amber);

        const QRect button = grid->controlButtonRect().translated(grid->controlButtonStep(), 0).toAlignedRect();
        QRegion repainted;
        PaintRegionSpy spy(&repainted);
        f.canvas.installEventFilter(&spy);
        QProcess sender;
        sender.start(PeerCheck::python3(), {TestFolders::source(QStringLiteral("../../hl7/mllp_hold.py")),
                                            QString::number(s->listeningPort())});
        QVERIFY(sender.waitForStarted(HangLimit::kMs));
        QTRY_VERIFY_WITH_TIMEOUT(s->isClientConnected(), HangLimit::kMs);
        // Asked before the canvas is grabbed, because grab() paints the widget itself and would
        // put the button's area into the region without the canvas having done anything on its
        // own.
        QTRY_VERIFY_WITH_TIMEOUT(repainted.contains(button), HangLimit::kMs);
        QCOMPARE(ringColour(f.canvas.grab().toImage(), *grid, 1), QColor(QStringLiteral("#39FF14")));

        // Emptied after the grab above for the same reason: the region must hold only what is
        // repainted once the sender goes.
        repainted = QRegion();
        // The end of its input is the sender's cue to close the connection and leave; the exit
        // code then tells whether it went in order.
        sender.closeWriteChannel();
        QTRY_VERIFY_WITH_TIMEOUT(sender.state() == QProcess::NotRunning, HangLimit::kMs);
        QCOMPARE(sender.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!s->isClientConnected(), HangLimit::kMs);
        QTRY_VERIFY_WITH_TIMEOUT(repainted.contains(button), HangLimit::kMs);
        QCOMPARE(ringColour(f.canvas.grab().toImage(), *grid, 1), amber);
        // Taken off while the spy and its region still exist, so later paints do not reach them.
        f.canvas.removeEventFilter(&spy);
        s->stopListening();
    }

    void customColumnsButton()
    {
        HealthSportEdition e;
        Grid::setEdition(&e);
        PointerFixture f;
        MedicalSchedule *s = schedule(2);
        s->setCustomColumns({{QStringLiteral("Room"), 0}, {QStringLiteral("Diet"), 0}}, false);
        auto grid = gridOn(f, s, QRectF(100, 100, 600, 300));
        // "Diet" is column 8, the second custom one behind the seven fixed columns. Moved to the
        // front, it gives an order that a rebuild would visibly lose.
        grid->moveColumn(8, 0);
        QCOMPARE(grid->columnOrder(), (QVector<int>{8, 0, 1, 2, 3, 4, 5, 6, 7}));
        QVector<MedicalSchedule::CustomColumn> next;
        bool removed = false;
        MedicalGridSupport::Prompts prompts;
        // The prompt hands back the full new list of columns and says whether one was removed.
        // That flag makes the difference between the two taps below.
        prompts.columns = [&](QVector<MedicalSchedule::CustomColumn> &columns, bool &wasRemoved) {
            columns = next;
            wasRemoved = removed;
            return true;
        };
        MedicalGridSupport::setPrompts(prompts);
        const double step = grid->controlButtonStep();
        const QPointF button = grid->controlButtonRect().center() + QPointF(2 * step, 0);
        // Adding keeps the user's order.
        next = {{QStringLiteral("Room"), 0}, {QStringLiteral("Diet"), 0}, {QStringLiteral("Bed"), 0}};
        QVERIFY(grid->tap(button, grid));
        // "Bed" becomes column 9 and is put behind the user's order, as with any column a model
        // gains.
        QCOMPARE(grid->columnOrder(), (QVector<int>{8, 0, 1, 2, 3, 4, 5, 6, 7, 9}));
        // Removing resets the model and with it the order.
        next = {{QStringLiteral("Bed"), 0}};
        removed = true;
        QVERIFY(grid->tap(button, grid));
        QCOMPARE(s->customColumnNames(), QStringList{"Bed"});
        // Seven fixed columns and the one that is left. The old numbers would no longer name the
        // same columns, so the order starts afresh.
        QCOMPARE(grid->columnOrder(), (QVector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    }

    void holdMenuOverRows()
    {
        HealthSportEdition e;
        Grid::setEdition(&e);
        PointerFixture f;
        auto grid = gridOn(f, schedule(2), QRectF(100, 100, 600, 300));
        // The header band has no record, nor has the space under the last row, tried next: with
        // two patients, row 2 is one too many. The menu is null in both cases.
        QVERIFY(!grid->holdMenu(QPointF(150, 110), &f.canvas));
        QVERIFY(!grid->holdMenu(cellCentre(*grid, 0, 2), &f.canvas));
        // The test owns the menu and deletes it. It is declared after the fixture, so it goes
        // before the canvas that was passed in with it.
        std::unique_ptr<QWidget> menu(grid->holdMenu(cellCentre(*grid, 0, 1), &f.canvas));
        auto *radial = qobject_cast<RadialMenu *>(menu.get());
        QVERIFY(radial);
        const QList<MenuItem *> items = radial->findChildren<MenuItem *>();
        QCOMPARE(items.size(), 4);
        QList<QSvgRenderer *> icons;
        for (MenuItem *item : items)
            icons << item->icon();
        QVERIFY(icons.contains(medicalDoctorsIcon.get()));
        QVERIFY(icons.contains(medicalEquipmentIcon.get()));
        QVERIFY(icons.contains(medicalNotesIcon.get()));
        QVERIFY(icons.contains(medicalCustomFieldsIcon.get()));
    }

    // The row menu acts on the patient it was opened on, wherever that row is
    // when an item is chosen, or on nobody once the patient has left (and
    // says so). The ward: Ann, Bo and Cy admitted in that order, beds 1-3 of
    // room 12 (Cy's bed by an admission without patient id); the menu opens
    // on a row, then a message arrives, then an item is chosen.
    void rowMenuActsOnItsPatient_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("held");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("changed");
        // `held` is the patient whose row the menu is opened on, and `changed` the one who must
        // have received the entry, or nothing when the menu has to refuse. The four items are run
        // through the same two cases because each takes its own path to the record.
        for (const char *item : {"doctor", "equipment", "record", "fields"}) {
            const QString name = QString::fromLatin1(item);
            QTest::newRow(qPrintable(name + ", the row above discharged")) << name << "Bo" << "A03 Ann" << "Bo";
            QTest::newRow(qPrintable(name + ", its patient discharged")) << name << "Bo" << "A03 Bo" << "";
        }
        // Cy has no patient id, so only the record itself tells who was meant. The new admission
        // takes the same bed, and going by room and bed would give the entry to the wrong person.
        QTest::newRow("doctor, its bed given to a new record") << "doctor" << "Cy" << "A01 bed 3" << "";
        QTest::newRow("doctor, its patient discharged and admitted again") << "doctor" << "Bo" << "A03 Bo, A01 Bo"
                                                                         << "Bo";
    }

    void rowMenuActsOnItsPatient()
    {
        QFETCH(QString, item);
        QFETCH(QString, held);
        QFETCH(QString, message);
        QFETCH(QString, changed);
        HealthSportEdition e;
        Grid::setEdition(&e);
        PointerFixture f;
        auto *s = new MedicalSchedule;
        // Without a custom column the "fields" item would have nothing to write its value into.
        s->setCustomColumns({{QStringLiteral("Diet"), 0}}, true);
        const auto send = [s](const char *event, const QString &name, const QString &bed, bool withId) {
            auto record = std::make_shared<MedicalRecord>();
            record->triggerEvent = QString::fromLatin1(event);
            record->patientId = withId ? QStringLiteral("id-") + name : QString();
            record->patientName = name;
            record->roomNumber = QStringLiteral("12");
            record->bedNumber = bed;
            // An empty answer means the message was accepted. Inside a lambda a failing QCOMPARE
            // leaves only the lambda; the failure is recorded and the test runs on.
            QCOMPARE(s->receive(record), QString());
        };
        send("A01", QStringLiteral("Ann"), QStringLiteral("1"), true);
        send("A01", QStringLiteral("Bo"), QStringLiteral("2"), true);
        send("A01", QStringLiteral("Cy"), QStringLiteral("3"), false);
        auto grid = gridOn(f, s, QRectF(100, 100, 600, 300));
        const int row = held == QLatin1String("Bo") ? 1 : 2;
        // Confirms that the point about to be held is over the intended patient, so a wrong row is
        // not taken for a fault of the menu.
        QCOMPARE(s->recordAt(grid->rowAt(cellCentre(*grid, 0, row)))->patientName, held);
        std::unique_ptr<QWidget> menu(grid->holdMenu(cellCentre(*grid, 0, row), &f.canvas));
        QVERIFY(qobject_cast<RadialMenu *>(menu.get()));

        if (message.contains(QLatin1String("A03 Ann")))
            send("A03", QStringLiteral("Ann"), QStringLiteral("1"), true);
        if (message.contains(QLatin1String("A03 Bo")))
            send("A03", QStringLiteral("Bo"), QStringLiteral("2"), true);
        if (message.contains(QLatin1String("A01 bed 3")))
            send("A01", QStringLiteral("Dee"), QStringLiteral("3"), false);
        // Comes after the discharges, since the last data row needs Bo to leave before coming
        // back. The match is case-sensitive, so "A01 bed 3" does not set this off.
        if (message.contains(QLatin1String("A01 Bo")))
            send("A01", QStringLiteral("Bo"), QStringLiteral("2"), true);

        QStringList told;
        const QUuid pump = QUuid::createUuid();
        GroupMember doctor = GroupMember::fromName(QStringLiteral("Dr Moss"));
        doctor.id = QUuid::createUuid();
        MedicalGroups::doctors().append(doctor);
        MedicalGridSupport::Prompts prompts;
        prompts.tell = [&](const QString &title, const QString &) { told << title; };
        prompts.personnel = [&](GroupMember &member) {
            member = doctor;
            return true;
        };
        prompts.equipment = [&](QUuid &id) {
            id = pump;
            return true;
        };
        // The prompt writes nothing itself but hands out a function that does, for the grid to run
        // once it has found the record still in the ward. The record is captured as a shared
        // pointer and stays alive until then.
        prompts.editRecord = [](MedicalSchedule &, const MedicalRecordPtr &record, Canvas *,
                                MedicalGridSupport::RecordWrite &write) {
            write = [record] { record->notesPlain = QStringLiteral("turn every 2 h"); };
            return true;
        };
        // This prompt, in contrast, changes the record it is given on the spot, through the
        // reference.
        prompts.fields = [](MedicalSchedule &, MedicalRecord &record, QVector<MedicalSchedule::CustomColumn> &, bool &) {
            record.customFieldValues.insert(QStringLiteral("Diet"), QStringLiteral("soft"));
            return true;
        };
        MedicalGridSupport::setPrompts(prompts);
        // The items of the menu are told apart by their icons, the same shared renderers the menu
        // was built from, so comparing pointers is enough.
        QSvgRenderer *icon = item == QLatin1String("doctor")      ? medicalDoctorsIcon.get()
                             : item == QLatin1String("equipment") ? medicalEquipmentIcon.get()
                             : item == QLatin1String("record")    ? medicalNotesIcon.get()
                                                                  : medicalCustomFieldsIcon.get();
        MenuItem *chosen = nullptr;
        for (MenuItem *candidate : menu->findChildren<MenuItem *>()) {
            if (candidate->icon() == icon)
                chosen = candidate;
        }
        QVERIFY(chosen);
        // A release of the left button inside the item is what chooses it. Sent straight to the
        // item, it needs no visible menu and no pointer on the screen.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(30, 30), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(chosen, &release);

        // Every record the schedule holds or held, and what the item gave it.
        QStringList got;
        QList<MedicalRecordPtr> records;
        for (int row = 0; row < s->rowCount(); ++row)
            records << s->recordAt(row);
        // Discharged patients have left the rows but can still be found by id, and an entry given
        // to them by mistake has to show up too. The contains() test keeps a patient who is still
        // in the ward from being listed twice, which would turn "Bo" into "Bo Bo".
        for (const QString &name : {QStringLiteral("Ann"), QStringLiteral("Bo")}) {
            if (!records.contains(s->patient(QStringLiteral("id-") + name)))
                records << s->patient(QStringLiteral("id-") + name);
        }
        for (const MedicalRecordPtr &record : qAsConst(records)) {
            if (!record->doctors.isEmpty() || !record->equipment.isEmpty() || !record->notesPlain.isEmpty()
                || !record->customFieldValues.isEmpty())
                got << record->patientName;
        }
        QCOMPARE(got.join(QLatin1Char(' ')), changed);
        // A refused item tells the teacher once; one that works says nothing.
        QCOMPARE(told, changed.isEmpty() ? QStringList{QStringLiteral("Patient left the ward schedule")} : QStringList());
        // The item's edit is one undo step. The messages received before it add none, so the count
        // is 1 or 0.
        QCOMPARE(f.document.historySize(), changed.isEmpty() ? 0 : 1);
    }

    void personnelGoesToItsList()
    {
        HealthSportEdition e;
        Grid::setEdition(&e);
        PointerFixture f;
        MedicalSchedule *s = schedule(1);
        auto grid = gridOn(f, s, QRectF(100, 100, 600, 300));
        GroupMember doctor = GroupMember::fromName(QStringLiteral("Dr Who"));
        doctor.id = QUuid::createUuid();
        MedicalGroups::doctors().append(doctor);
        GroupMember nurse = GroupMember::fromName(QStringLiteral("Nurse"));
        nurse.id = QUuid::createUuid();
        GroupMember picked;
        MedicalGridSupport::Prompts prompts;
        prompts.personnel = [&](GroupMember &member) {
            member = picked;
            return true;
        };
        MedicalGridSupport::setPrompts(prompts);
        picked = doctor;
        grid->assignPersonnel(0);
        // Choosing the same person again must not list them twice; the comparison at the end
        // expects one id.
        grid->assignPersonnel(0);
        picked = nurse;
        // The nurse is not in the list of doctors, and membership there decides: whoever is not
        // found in it goes to the assistants.
        grid->assignPersonnel(0);
        picked = GroupMember::fromName(QStringLiteral("No id"));
        // Someone without an id could not be found again from the record, so the choice is dropped
        // and both lists stay as they are.
        grid->assignPersonnel(0);
        const MedicalRecordPtr record = s->recordAt(0);
        QCOMPARE(record->doctors, QList<QUuid>{doctor.id});
        QCOMPARE(record->assistants, QList<QUuid>{nurse.id});
        // No record at that row: nothing is asked.
        picked = doctor;
        // The schedule has a single row, so row 5 has no record to assign anyone to, and the call
        // has to return quietly.
        grid->assignPersonnel(5);
    }

    void equipmentOnce()
    {
        HealthSportEdition e;
        Grid::setEdition(&e);
        PointerFixture f;
        MedicalSchedule *s = schedule(1);
        auto grid = gridOn(f, s, QRectF(100, 100, 600, 300));
        // The picker in assign mode shows the first group's items.
        EquipmentGroup group;
        group.groupName = QStringLiteral("Monitors");
        EquipmentItem a;
        a.id = QUuid::createUuid();
        a.name = QStringLiteral("ECG");
        EquipmentItem b;
        b.id = QUuid::createUuid();
        b.name = QStringLiteral("Pump");
        group.equipment = {a, b};
        EquipmentDialog dialog;
        dialog.setGroups({group});
        dialog.setAssignMode();
        QCOMPARE(dialog.equipmentView->model()->rowCount(), 2);
        // Nothing is chosen yet, and the dialog answers with an item that has no id. Callers can
        // tell from that that there is nothing to assign.
        QVERIFY(!dialog.selectedEquipment().hasId());
        dialog.equipmentView->setCurrentIndex(dialog.equipmentView->model()->index(1, 0));
        QCOMPARE(dialog.selectedEquipment().id, b.id);

        QUuid picked = b.id;
        MedicalGridSupport::Prompts prompts;
        prompts.equipment = [&](QUuid &id) {
            id = picked;
            return true;
        };
        MedicalGridSupport::setPrompts(prompts);
        // Assigned twice on purpose: the record keeps one entry. The null id tried afterwards
        // stands for no choice and adds nothing.
        grid->assignEquipment(0);
        grid->assignEquipment(0);
        picked = QUuid();
        grid->assignEquipment(0);
        QCOMPARE(s->recordAt(0)->equipment, QList<QUuid>{b.id});
    }

    // --- Rosters (sports feature set on) -------------------------------------------
    // With both feature sets a roster has only its own controls (player
    // drops, the base buttons, the canvas's menu), a ward table only its own
    // (its three buttons, heading taps, column handles, the record menu).
    void eachTableKeepsItsOwnControls_data()
    {
        QTest::addColumn<bool>("roster");
        QTest::newRow("team roster") << true;
        QTest::newRow("ward table") << false;
    }
    void eachTableKeepsItsOwnControls()
    {
        QFETCH(bool, roster);
        HealthSportEdition e;
        Grid::setEdition(&e);
        RosterScene scene;
        const ShapePtr player = scene.player(false, 0, QPointF(300, 300));
        std::shared_ptr<Grid> grid = roster ? gridOn(scene.f, new SportTeamRoster(false), QRectF(700, 100, 400, 600))
                                            : gridOn(scene.f, schedule(2), QRectF(100, 400, 600, 300));
        if (roster)
            grid->setTitle(QStringLiteral("Lions"));
        // An edition without either feature set gives the number of buttons any table has. The
        // edition under test is put back right after, before anything else is asked.
        HealthSportEdition neither;
        neither.health = neither.sport = false;
        Grid::setEdition(&neither);
        const int base = grid->controlButtonCount();
        Grid::setEdition(&e);

        QCOMPARE(grid->controlButtonCount(), roster ? base : base + 3);
        const QImage decorations = paintedDecorations(*grid);
        // On a roster no schedule button is painted, so the white ground shows through where the
        // first two would be. On a ward table both rings are gray: the first is a plain button and
        // the second is not listening.
        QCOMPARE(ringColour(decorations, *grid, 0), QColor(roster ? QStringLiteral("white") : QStringLiteral("gray")));
        QCOMPARE(ringColour(decorations, *grid, 1), QColor(roster ? QStringLiteral("white") : QStringLiteral("gray")));
        // The first button's place does nothing on a roster.
        MedicalGridSupport::Prompts prompts;
        int asked = 0;
        prompts.newRecord = [&](MedicalSchedule &, const MedicalRecordPtr &, Canvas *, MedicalGridSupport::RecordWrite &) {
            ++asked;
            return false;
        };
        MedicalGridSupport::setPrompts(prompts);
        // The tap's answer matters as much as the prompt: on a roster it is false, so the tap
        // remains free for whatever else lies at that place.
        QCOMPARE(grid->tap(grid->controlButtonRect().center(), grid), !roster);
        QCOMPARE(asked, roster ? 0 : 1);

        std::unique_ptr<QWidget> menu(grid->holdMenu(cellCentre(*grid, 1, 1), &scene.f.canvas));
        QCOMPARE(qobject_cast<RadialMenu *>(menu.get()) != nullptr, !roster);
        const QPointF heading(grid->columnLeft(1) + 10, grid->boundingRect().top() + 20);
        // The result is not looked at here; whether the tap sorted shows in the sorted column,
        // which stays negative on a roster.
        grid->tap(heading, grid);
        QCOMPARE(grid->sortedColumn() >= 0, !roster);
        const bool moves = std::dynamic_pointer_cast<MoveController>(
                               grid->interactionTool(grid->columnHandleRect(0).center(), grid))
            != nullptr;
        QCOMPARE(moves, !roster);
        QCOMPARE(grid->acceptsDrop(player), roster);
    }


    void substituteMarks()
    {
        HealthSportEdition e;
        Grid::setEdition(&e);
        RosterScene scene;
        // Players 1 and 2 of the home team stand on the field.
        scene.player(false, 0, QPointF(300, 300));
        scene.player(false, 1, QPointF(350, 300));
        // A guest with number 3. The home roster's row 2 is also number 3 and must still count as
        // on the bench, so the team has to be compared along with the number.
        scene.player(true, 2, QPointF(400, 300));
        auto home = scene.roster(false, QStringLiteral("Lions"));
        home->markSubstitutes(scene.f.page.get());
        auto *roster = qobject_cast<SportTeamRoster *>(home->tableModel());
        QVERIFY(!roster->isSubstitute(0));
        QVERIFY(!roster->isSubstitute(1));
        QVERIFY(roster->isSubstitute(2));
        // Painted: green for the players on the field, red for the others.
        const QImage image = paintedImage(*home, QSize(1200, 1000));
        // The mark is a filled shape in the third column, so the pixel at the cell's centre has
        // its pure colour and can be compared exactly.
        auto mark = [&](int row) { return image.pixelColor(cellCentre(*home, 2, row).toPoint()); };
        QCOMPARE(mark(0), QColor(Qt::green));
        QCOMPARE(mark(2), QColor(Qt::red));
        // A roster titled like no team of the field: everyone on the bench.
        auto other = scene.roster(false, QStringLiteral("Tigers"));
        other->markSubstitutes(scene.f.page.get());
        auto *otherRoster = qobject_cast<SportTeamRoster *>(other->tableModel());
        for (int row = 0; row < otherRoster->rowCount(); ++row)
            QVERIFY(otherRoster->isSubstitute(row));
        // Without the sports feature set a loaded roster grid builds nothing.
        e.sport = false;
        // The edition is asked at each drop, so switching the feature off also shuts out a roster
        // that already exists.
        QVERIFY(!home->acceptsDrop(scene.players.first()));
    }

    void playerOfOtherTeamGoesBack()
    {
        HealthSportEdition e;
        Grid::setEdition(&e);
        RosterScene scene;
        auto guests = scene.roster(true, QStringLiteral("Bears"));
        auto homePlayer = scene.player(false, 0, QPointF(300, 300));
        const QRectF home = homePlayer->boundingRect();
        QVERIFY(guests->acceptsDrop(homePlayer));
        guests->dragEnter(homePlayer);
        // The player is moved first and then reported, because dragMove() goes by the player's
        // position at that moment.
        homePlayer->moveCenterTo(cellCentre(*guests, 1, 1).x(), cellCentre(*guests, 1, 1).y());
        guests->dragMove(homePlayer);
        QVERIFY(guests->dropMismatch());
        // The outline turns red.
        const QImage image = paintedImage(*guests, QSize(1200, 1000));
        const QRectF b = guests->boundingRect();
        // A pixel on the frame's left edge, halfway down. The outline blends with what is beside
        // it, so the test asks for a clearly red tone instead of one exact colour.
        const QColor edge = image.pixelColor(int(b.left()), int(b.center().y()));
        QVERIFY2(edge.red() > 200 && edge.green() < 160 && edge.blue() < 160,
                 qPrintable(edge.name()));
        // A refused drop returns false, puts the player back where it stood when the drag entered,
        // and clears the marks, so no red outline or highlighted row is left behind.
        QVERIFY(!guests->drop(homePlayer));
        QCOMPARE(homePlayer->boundingRect(), home);
        QVERIFY(!guests->dropMismatch());
        QCOMPARE(guests->dropRow(), -1);
    }

    void dropSwapsOrSubstitutes()
    {
        HealthSportEdition e;
        Grid::setEdition(&e);
        RosterScene scene;
        auto lions = scene.roster(false, QStringLiteral("Lions"));
        auto first = scene.player(false, 0, QPointF(300, 300));
        auto second = scene.player(false, 1, QPointF(500, 300));
        lions->markSubstitutes(scene.f.page.get());
        auto *roster = qobject_cast<SportTeamRoster *>(lions->tableModel());
        const QRectF firstHome = first->boundingRect();
        const QRectF secondHome = second->boundingRect();

        // First dropped on the row of the member second plays: they swap.
        lions->dragEnter(first);
        // Row 1 belongs to number 2, whom the second player stands for. Because that member is on
        // the field, the drop exchanges places and no number changes.
        first->moveCenterTo(cellCentre(*lions, 1, 1).x(), cellCentre(*lions, 1, 1).y());
        lions->dragMove(first);
        QCOMPARE(lions->dropRow(), 1);
        QVERIFY(lions->drop(first));
        // The first player ends at the other's place and not on the table, and the other goes to
        // where the first one stood before the drag.
        QCOMPARE(first->boundingRect(), secondHome);
        QCOMPARE(second->boundingRect(), firstHome);
        QVERIFY(scene.f.document.canUndo());
        scene.f.document.undo();
        QCOMPARE(second->boundingRect(), secondHome);
        // One undo took the whole exchange back, so both moves were a single step.
        QVERIFY(!scene.f.document.canUndo());

        // Dropped on a bench row: it becomes that member, back at its place.
        first->setBoundingRect(firstHome);
        lions->dragEnter(first);
        first->moveCenterTo(cellCentre(*lions, 1, 4).x(), cellCentre(*lions, 1, 4).y());
        QVERIFY(lions->drop(first));
        // Row 4 is a bench member, number 5. The player takes over that number and returns to its
        // place on the field.
        QCOMPARE(first->number(), 5);
        QCOMPARE(first->boundingRect(), firstHome);
        // The marks follow the change without another call to markSubstitutes(): number 5 is
        // playing now, and number 1, whom nobody stands for any more, is on the bench.
        QVERIFY(!roster->isSubstitute(4));
        QVERIFY(roster->isSubstitute(0));
        scene.f.document.undo();
        QCOMPARE(first->number(), 1);
    }

    // A player dragged with the finger onto a roster goes back to where the
    // drag began, not to where it first touched the table; undone, too.
    void droppedPlayerGoesBackWhereTheDragBegan_data()
    {
        // `number` is what the dragged player bears afterwards, and `swaps` tells whether the two
        // players have exchanged places. Only a bench row of the player's own team changes the
        // number, from 1 to 5 for row 4.
        QTest::addColumn<bool>("guestRoster");
        QTest::addColumn<int>("row"); // -1: the heading band
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("swaps");
        QTest::newRow("onto the row of a member on the field") << false << 1 << 1 << true;
        QTest::newRow("onto a bench row") << false << 4 << 5 << false;
        QTest::newRow("onto the other team's roster") << true << 4 << 1 << false;
        QTest::newRow("onto the heading band") << false << -1 << 1 << false;
    }
    void droppedPlayerGoesBackWhereTheDragBegan()
    {
        QFETCH(bool, guestRoster);
        QFETCH(int, row);
        QFETCH(int, number);
        QFETCH(bool, swaps);
        HealthSportEdition e;
        Grid::setEdition(&e);
        RosterScene scene;
        auto roster = guestRoster ? scene.roster(true, QStringLiteral("Bears")) : scene.roster(false, QStringLiteral("Lions"));
        auto first = scene.player(false, 0, QPointF(300, 300));
        auto second = scene.player(false, 1, QPointF(300, 500));
        roster->markSubstitutes(scene.f.page.get());
        const QRectF firstHome = first->boundingRect();
        const QRectF secondHome = second->boundingRect();

        // The heading band is 55 high and the roster starts at y = 0, so y = 25 is inside the
        // band, above the name column.
        const QPointF to = row >= 0 ? cellCentre(*roster, 1, row) : QPointF(cellCentre(*roster, 1, 0).x(), 25);
        // A whole pointer drag through the fixture, where the other tests call dragEnter(),
        // dragMove() and drop() themselves. On the way the player has already left its place when
        // it reaches the table, which is how a wrong starting point would be noticed.
        scene.f.drag(firstHome.center(), to, 20);
        QCOMPARE(first->boundingRect(), swaps ? secondHome : firstHome);
        QCOMPARE(second->boundingRect(), swaps ? firstHome : secondHome);
        QCOMPARE(first->number(), number);
        // Something to undo is required when places or the number changed. In the other cases a
        // step may or may not exist, and undoing it has to end in the same state.
        QVERIFY(scene.f.document.canUndo() || (!swaps && number == 1));
        if (scene.f.document.canUndo())
            scene.f.document.undo();
        QCOMPARE(first->boundingRect(), firstHome);
        QCOMPARE(second->boundingRect(), secondHome);
        QCOMPARE(first->number(), 1);
        QCOMPARE(second->number(), 2);
    }

    void rowDragSubstitutes()
    {
        HealthSportEdition e;
        Grid::setEdition(&e);
        RosterScene scene;
        auto lions = scene.roster(false, QStringLiteral("Lions"));
        // A frame taller than the 20 rows: the drag starts also when they fit.
        lions->setBoundingRect(QRectF(600, 0, 540, 1600));
        // 1600 less the header leaves 1545, and twenty rows need 1500, so there is nothing to
        // scroll.
        QVERIFY(!lions->overflows());
        auto onField = scene.player(false, 0, QPointF(300, 300));
        auto guest = scene.player(true, 1, QPointF(300, 500));
        lions->markSubstitutes(scene.f.page.get());
        auto *roster = qobject_cast<SportTeamRoster *>(lions->tableModel());
        // A drag that starts on a row carries that row's member out to the field: row 6 is number
        // 7.
        auto tool = std::dynamic_pointer_cast<SportSubstitutePlayers>(
            lions->interactionTool(cellCentre(*lions, 1, 6), lions));
        QVERIFY(tool);
        // Over a guest: refused.
        tool->addPoint(QPointF(300, 500), 1);
        tool->finish(tool);
        QCOMPARE(guest->number(), 2);
        // Over the home player: it becomes member 7, and the marks follow.
        tool->addPoint(QPointF(300, 300), 1);
        tool->finish(tool);
        QCOMPARE(onField->number(), 7);
        QVERIFY(!roster->isSubstitute(6));
        // Number 1 has no player on the field any more, since the only one has become number 7.
        QVERIFY(roster->isSubstitute(0));
        scene.f.document.undo();
        QCOMPARE(onField->number(), 1);
        // Not over a row: no drag.
        QVERIFY(!lions->interactionTool(QPointF(700, 20), lions));
    }

    // --- The HL7 peer ----------------------------------------------------------------
    void receivesFromRealSender()
    {
        KL_REQUIRE_PEER(PeerCheck::programExists(QStringLiteral("/usr/bin/mllp_send")),
                        "python3-hl7's mllp_send is not installed (scripts/install-deps.sh)");
        HealthSportEdition e;
        Grid::setEdition(&e);
        PointerFixture f;
        MedicalSchedule *s = schedule(0);
        auto grid = gridOn(f, s, QRectF(100, 100, 600, 300));
        startOnAnyFreePort();
        const double step = grid->controlButtonStep();
        QVERIFY(grid->tap(grid->controlButtonRect().center() + QPointF(step, 0), grid));
        QTRY_VERIFY(s->listeningPort() != 0);
        MedicalGridSupport support;

        QFile sample(TestFolders::source(QStringLiteral("../../hl7/data/adt_a01.hl7")));
        QVERIFY(sample.open(QIODevice::ReadOnly));
        QByteArray text = sample.readAll();
        // Line ends after the last segment are removed, so the message is followed directly by the
        // end marker written below.
        while (text.endsWith('\r') || text.endsWith('\n'))
            text.chop(1);
        QTemporaryDir dir;
        QFile stream(dir.filePath(QStringLiteral("one.mllp")));
        QVERIFY(stream.open(QIODevice::WriteOnly));
        // The framing of MLLP: a vertical tab opens the message, and a file separator with a
        // carriage return closes it.
        stream.write(QByteArray("\x0b") + text + QByteArray("\x1c\r"));
        stream.close();

        // The icon as the grid repaints on each client change.
        QList<QColor> rings;
        QObject context;
        // The ring is painted and read inside the handler because the sender stays connected only
        // briefly; looking afterwards would find amber alone. `context` is declared after `rings`
        // and so destroyed before it, which ends the connection while the list still exists.
        connect(s, &MedicalSchedule::hl7ClientChanged, &context, [&] {
            QImage image(800, 600, QImage::Format_ARGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            grid->paintDecorations(&painter);
            // Painting has to be finished before the pixel is read from the image.
            painter.end();
            const QRectF ring = grid->controlButtonRect().translated(grid->controlButtonStep(), 0);
            rings << image.pixelColor(int(ring.left()) + 1, int(ring.center().y()));
        });
        QProcess sender;
        sender.start(QStringLiteral("/usr/bin/mllp_send"),
                     {QStringLiteral("-p"), QString::number(s->listeningPort()), QStringLiteral("-f"),
                      stream.fileName(), QStringLiteral("127.0.0.1")});
        QVERIFY(sender.waitForStarted(HangLimit::kMs));
        // The row is awaited first, because it proves that the message came through the socket and
        // was parsed. Waiting also runs the event loop that the listener needs to receive
        // anything.
        QTRY_COMPARE_WITH_TIMEOUT(s->rowCount(), 1, 30000);
        // (it may have ended while the row was awaited)
        QVERIFY(sender.state() == QProcess::NotRunning || sender.waitForFinished(30000));
        QCOMPARE(sender.exitCode(), 0);
        // Exactly two changes: the sender coming and the sender going. The second may arrive after
        // the process has ended, so it is awaited too.
        QTRY_COMPARE(rings.size(), 2);
        // Green while the sender was connected, amber (listening) after.
        QVERIFY2(rings[0].green() > 200 && rings[0].red() < 120 && rings[0].blue() < 120, qPrintable(rings[0].name()));
        // Ranges are used because these are raw pixels of an antialiased ring, not passed through
        // ringColour().
        QVERIFY2(rings[1].red() > 200 && rings[1].green() > 120 && rings[1].blue() < 80, qPrintable(rings[1].name()));
        // Id and sex are those of the sample message, so they show that the fields were read and
        // not just that some row was made.
        QCOMPARE(s->recordAt(0)->patientId, QStringLiteral("100234"));
        QCOMPARE(s->recordAt(0)->patientSex, 1);
        QCOMPARE(grid->tableModel()->rowCount(), 1);
        s->stopListening();
    }
};

// Supplies main() with the application object that the widgets and images need. The moc output is
// included below it because the test class, with its Q_OBJECT, is declared in this source and not
// in a header.
QTEST_MAIN(TestGrid)
#include "TestGrid.moc"
