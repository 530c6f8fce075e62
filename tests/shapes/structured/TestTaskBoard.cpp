// The task board: the scroll rules it shares with every scrolling shape, its
// geometry and hit tests (upright and turned), its JSON and copies, the
// layout of its items in the QML scene, taps and prompts, and cards and
// columns dragged in, out and across.
//
// Prompts are answered through their seams: the board's name asker, the
// canvas's modal runner (the delete question) and the canvas's dialog
// services (the task editor's runs).

#include "tests/shapes/structured/BoardFixture.h"

#include "canvas/MoveController.h"
#include "canvas/ScrollController.h"
#include "canvas/Scrollable.h"
#include "document/Document.h"
#include "document/Page.h"
#include "instruments/GroupConfig.h"
#include "shapes/structured/Task.h"
#include "shapes/structured/TaskBoard.h"
#include "shapes/structured/TaskDialog.h"
#include "ui/IconSet.h"
#include "ui/MenuItem.h"
#include "ui/MessageBox.h"
#include "ui/ModalDialogs.h"
#include "ui/TouchTimestamp.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPainter>
#include <QPointer>
#include <QQuickItem>
#include <QtTest>

#include <cmath>

namespace {

/// The least Scrollable: fixed extents, counting every stored offset and
/// every repaint, with the shared clamping and scroll bar rules.
class StubScrollable : public Scrollable
{
public:
    // The accessors hand out plain public fields, so a test can set any extent, even an impossible
    // one, without passing through a rule of the base class.
    double scrollOffset() const override { return offset; }
    void setScrollOffset(double value) override
    {
        // The early return keeps repaints a count of real changes. The tests read 0 repaints as
        // proof that nothing touched the offset, so storing an equal value must not count.
        if (value == offset)
            return;
        offset = value;
        ++repaints;
    }
    double contentHeight() const override { return content; }
    double viewportHeight() const override { return viewport; }
    // The header takes its share of the viewport: with the defaults 300 - 50 = 250 stay visible,
    // and content of 600 gives a largest offset of 600 - 250 = 350.
    double visibleHeight() const override { return viewport - header; }
    double headerHeight() const override { return header; }
    QPointF mapToContent(QPointF point) const override { return point; }

    /// The content length changes as an implementer changes it.
    void setContent(double value)
    {
        content = value;
        // Clamping comes after the new length is stored, because the largest offset depends on it.
        // Assigning content directly skips this step.
        clampScrollOffset();
    }

    double offset = 0;
    double content = 600;
    double viewport = 300;
    double header = 50;
    int repaints = 0;
};

/// A ScrollController needs a shape: a plain frame with the stub's extents.
class ScrollingFrame : public RecordingShape, public StubScrollable
{
public:
    using RecordingShape::RecordingShape;
    // Overrides the identity mapping of the stub, so that the points a ScrollController receives
    // are converted through the shape's own mapToLocal().
    QPointF mapToContent(QPointF point) const override { return mapToLocal(point); }
};

/// Taps a menu item the way a mouse click ends.
void fire(MenuItem *item)
{
    // A release alone is sent, with no press before it. sendEvent() delivers synchronously, so
    // whatever the item triggers, a modal runner included, has finished when fire() returns.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(item, &release);
}

} // namespace

// Each slot builds its own fixture and board, so the tests share no shapes. What they do share is
// static: the name asker, the modal runner and the last touch timestamp, which cleanup() resets
// after every test function and every data row. Slots ending in _data fill the table that the slot
// of the same name reads with QFETCH. Most expected numbers derive from one board of 610 x 500
// whose corner lies at (100, 100) on the page.
class TestTaskBoard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initIcons();
        ensureGroupsLoaded();
    }
    void cleanup()
    {
        // Both hooks are static and outlive a test, while the lambdas installed in them often
        // capture locals by reference. Left in place, they would refer to variables of a finished
        // test.
        TaskBoard::setNameAsker(nullptr);
        ModalDialogs::setRunner(nullptr);
        // The test clocks restart: a touch of one test is no echo in the next.
        lastTouchTimestamp = 0;
    }

    // --- Scrollable ----------------------------------------------------------
    void scrollableRules()
    {
        // The stub starts with 600 of content and 250 visible, so offsets from 0 to 350 are valid.
        StubScrollable s;
        // The same offset again moves and repaints nothing.
        s.setScrollOffset(40);
        s.setScrollOffset(40);
        QCOMPARE(s.repaints, 1);

        // Shrinking while still overflowing puts a larger offset at the end.
        s.setScrollOffset(300);
        // The end moves to 400 - 250 = 150, so the stored 300 is pulled back to 150.
        s.setContent(400);
        QCOMPARE(s.offset, 400.0 - 250);
        // A smaller offset stays.
        s.setScrollOffset(100);
        // The end is now 380 - 250 = 130. The offset of 100 lies before it and must not be dragged
        // along.
        s.setContent(380);
        QCOMPARE(s.offset, 100.0);
        // Shrinking below the visible height: back to 0.
        s.setContent(200);
        // Here 200 - 250 is negative. The offset has to stop at 0 instead of following the end to
        // -50.
        QCOMPARE(s.offset, 0.0);
        QVERIFY(!s.overflows());
    }

    void scrollBarPaintingAndThumb()
    {
        StubScrollable s;
        const QRectF bounds(0, 0, 200, 300);
        const QRectF track = s.scrollTrackRect(bounds);
        // The track is a strip 14 wide at the right edge (200 - 14 = 186). It starts below the
        // header at 50 and takes the remaining 250 of the height.
        QCOMPARE(track, QRectF(186, 50, 14, 250));
        // The thumb is as long as the visible share and, at the largest
        // offset, touches the track's end (regression: it stopped short).
        s.setScrollOffset(s.maximumScrollOffset());
        const QRectF thumb = s.scrollThumbRect(track);
        // Track length times visible share: 250 * 250 / 600 is about 104.2. At offset 0 the thumb
        // therefore covers y 50 to about 154, which the pixel checks below rely on.
        QCOMPARE(thumb.height(), 250.0 * 250 / 600);
        QCOMPARE(thumb.bottom(), track.bottom());
        s.setScrollOffset(0);
        QCOMPARE(s.scrollThumbRect(track).top(), track.top());

        // The lambda holds the stub by reference and paints onto a fresh transparent image at
        // every call, so it shows the current content length, and an alpha of 0 means that nothing
        // was drawn.
        auto painted = [&s, bounds] {
            QImage image(bounds.size().toSize(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            s.paintScrollBar(&painter, bounds);
            painter.end();
            return image;
        };
        // x 193 is the middle of the strip. At offset 0, y 60 falls on the thumb and y 280 on the
        // bare track below it.
        QCOMPARE(painted().pixelColor(193, 60), QColor("#4CFF00"));
        QCOMPARE(painted().pixelColor(193, 280), QColor("#808080"));
        // Content that fits paints no bar.
        s.setContent(250);
        QCOMPARE(painted().pixelColor(193, 60).alpha(), 0);
    }

    // Drives a real ScrollController with extents that leave nothing to scroll by. Any stored
    // change of the offset would show up as a repaint.
    void scrollToolInertWithoutOverflowOrTrack()
    {
        PointerFixture f;
        ScrollingFrame shape(QRectF(0, 0, 200, 300), &f.canvas);
        // Content that fits: the strip's tool changes nothing.
        shape.content = 200;
        // The content of 200 is shorter than the visible 250, so a move of 100 down the strip must
        // leave the offset at 0.
        ScrollController fits(&shape, QPointF(190, 100), true, false);
        fits.addPoint(QPointF(190, 200), 0);
        QCOMPARE(shape.repaints, 0);
        // A track of 0 or less (frame no taller than the header).
        shape.content = 600;
        // Content of 600 still overflows here, so the overflow test alone would not stop the tool.
        // The track length is 300 - 300 = 0, which cannot serve as a divisor when a finger move is
        // turned into an offset.
        shape.header = 300;
        ScrollController noTrack(&shape, QPointF(190, 100), true, false);
        noTrack.addPoint(QPointF(190, 200), 0);
        // The header grows while the tool is already in use and the track length becomes -20. A
        // negative length must be as inert as zero.
        shape.header = 320;
        noTrack.addPoint(QPointF(190, 250), 0);
        QCOMPARE(shape.repaints, 0);
    }

    // --- Geometry and hit tests ----------------------------------------------
    void geometry()
    {
        BoardFixture f;
        auto b = f.board({1, 1});
        // The board is 610 wide: (610 - 10) / 4 = 150 per column. This pitch includes the gap of
        // 10, so a column itself is 140 wide and column i starts at 10 + 150 * i.
        QCOMPARE(b->columnWidth(), 150.0);
        QCOMPARE(b->columnRect(0), QRectF(10, 55, 140, 440));
        QCOMPARE(b->columnRect(1), QRectF(160, 55, 140, 440));
        // The body is inset by 5 at the top and bottom of the column rect: 55 + 5 = 60 and 440 -
        // 10 = 430.
        QCOMPARE(b->columnBodyRect(1), QRectF(160, 60, 140, 430));
        // The first column's cards start below "Add Task".
        QCOMPARE(b->cardSlotRect(0, 0), QRectF(5, 130, 130, 120));
        // Slots are relative to their column's item, not to the board. They follow each other
        // every 125 (120 of card and 5 of gap), so the third starts at 5 + 2 * 125 = 255. In
        // column 0 the button takes the first place and shifts every card down by one step.
        QCOMPARE(b->cardSlotRect(1, 0), QRectF(5, 5, 130, 120));
        QCOMPARE(b->cardSlotRect(1, 2), QRectF(5, 255, 130, 120));
        // This rect is relative to the board: column 0 starts at x 10 and its body at y 60, and
        // the margin of 5 gives (15, 65). It is the place a first card has in the other columns.
        QCOMPARE(b->addTaskRect(), QRectF(15, 65, 130, 120));
        QCOMPARE(b->addColumnRect(), QRectF(465, 455, 130, 30));
        // Handles come in page coordinates of the upright board, unlike the column rects. With the
        // corner at (100, 100) the first one lies at (110, 15) on the board. Code that needs a
        // board-local point has to subtract the corner.
        QCOMPARE(b->columnHandleRect(0), QRectF(210, 115, 25, 25));
        QCOMPARE(b->columnHandleRect(3), QRectF(660, 115, 25, 25));
        QCOMPARE(b->scrollTrackRect(b->boundingRect()), QRectF(696, 155, 14, 445));
        QCOMPARE(b->headerHeight(), 55.0);
        // 500 - 55 = 445. Content longer than this overflows, a limit that the scroll tests
        // further down depend on.
        QCOMPARE(b->visibleHeight(), 445.0);
        QCOMPARE(b->viewportHeight(), 500.0);
    }

    // Expected values are the same for both angles, since each point is given on the board and
    // turned onto the page by the test. The board holds one card in column 0 and two in column 1.
    void hitTests_data()
    {
        QTest::addColumn<double>("angle");
        QTest::addColumn<QPointF>("local"); // board-local point
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("insertion");
        QTest::addColumn<QString>("card");
        for (double angle : {0.0, 30.0}) {
            const QByteArray turn = angle == 0 ? "upright" : "turned";
            // A reference is returned so that the values streamed after the call land in the row
            // QtTest keeps. The composed name may be temporary because newRow() copies it.
            auto row = [turn](const char *name) -> QTestData & { return QTest::newRow(QByteArray(turn + ", " + name).constData()); };
            // Points beside the board count for the nearest column. The card in column 0 covers y
            // 190 to 310 on the board, and 300 lies below its middle at 250, so the index is 1.
            row("left of the first column") << angle << QPointF(-60, 300) << 0 << 1 << 0 << QString();
            // Past the right edge the last column, 3, is hit, but the insertion position is 4,
            // behind it. Column indices run to 3, insertion positions to 4.
            row("right of the last column") << angle << QPointF(680, 100) << 3 << 0 << 4 << QString();
            // Index and insertion follow different middles. The first card of column 1 covers y 65
            // to 185, so 70 is above its middle at 125 and gives index 0. For the insertion, (200
            // - 10) / 150 is about 1.27 and rounds to 1.
            row("upper part of the first card") << angle << QPointF(200, 70) << 1 << 0 << 1 << "c1.0";
            row("lower half of the first card") << angle << QPointF(200, 160) << 1 << 1 << 1 << "c1.0";
            // Here (280 - 10) / 150 = 1.8 rounds to 2: the right half of column 1 inserts behind
            // it, though the point still belongs to column 1 for a card.
            row("lower half of the second card") << angle << QPointF(280, 290) << 1 << 2 << 2 << "c1.1";
            row("first column below the button") << angle << QPointF(40, 200) << 0 << 0 << 0 << "c0.0";
            row("first column, lower half") << angle << QPointF(40, 280) << 0 << 1 << 0 << "c0.0";
            row("the button is no card") << angle << QPointF(40, 100) << 0 << 0 << 0 << QString();
            // Below both cards the index equals their count, 2, which means appending.
            row("below the last card") << angle << QPointF(200, 450) << 1 << 2 << 1 << QString();
        }
    }
    void hitTests()
    {
        QFETCH(double, angle);
        QFETCH(QPointF, local);
        QFETCH(int, column);
        QFETCH(int, index);
        QFETCH(int, insertion);
        QFETCH(QString, card);
        BoardFixture f(true);
        auto b = f.board({1, 2}, angle);
        const QPointF p = BoardFixture::pagePoint(*b, local);
        // The order matters: dropIndex() takes no point and reports the index found by the
        // columnAt() call before it.
        QCOMPARE(b->columnAt(p), column);
        QCOMPARE(b->dropIndex(), index);
        QCOMPARE(b->insertionColumnAt(p), insertion);
        // Casting a null result gives null again, so a point without a card compares as an empty
        // title instead of failing here.
        auto hit = std::dynamic_pointer_cast<Task>(b->childAt(p));
        QCOMPARE(hit ? hit->title() : QString(), card);
        // The handles and the scroll strip turn with the board.
        QCOMPARE(b->mapToLocal(BoardFixture::pagePoint(*b, QPointF(122, 27))), QPointF(122, 27));
    }

    // --- JSON and copies -----------------------------------------------------
    void newBoardAndCopies()
    {
        BoardFixture f;
        auto b = f.board({2, 0, 1});
        QCOMPARE(columnTitles(*b), QStringList({"To Do", "In Progress", "Verify", "Done"}));
        QCOMPARE(b->typeName(), QStringLiteral("taskBoard"));
        QVERIFY(b->creatableByTap());
        QVERIFY(b->forceTextureAfterScale());
        QVERIFY(!b->scalesUniformlyInFullScreen());
        QVERIFY(b->usesLightFullScreenIcon());

        // A shallow copy keeps the columns and their titles but takes no cards along.
        auto shallow = std::dynamic_pointer_cast<TaskBoard>(b->clone(false));
        QCOMPARE(columnTitles(*shallow), columnTitles(*b));
        for (const TaskBoard::Column &column : shallow->columns())
            QVERIFY(column.tasks.isEmpty());

        auto deep = std::dynamic_pointer_cast<TaskBoard>(b->clone(true));
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(titlesOf(*deep, i), titlesOf(*b, i));
            // Equal titles are not enough. The pointers must differ, or original and copy would
            // share a card and a change to one board would show in the other.
            for (int k = 0; k < b->columns().at(i).tasks.size(); ++k)
                QVERIFY(deep->columns().at(i).tasks.at(k) != b->columns().at(i).tasks.at(k));
        }
        // The copy has to work out its own content length from the cards it received: two cards
        // and the button in column 0 make 3 * 125 = 375.
        QCOMPARE(deep->contentHeight(), b->contentHeight());
    }

    // Width and height are judged separately. A tap of 1 x 1 gets the default 600 x 400, while the
    // flat drag keeps its width of 300 and has just its height of 8 replaced by 400.
    void creationSizes_data()
    {
        QTest::addColumn<QSizeF>("drawn");
        QTest::addColumn<QSizeF>("made");
        QTest::newRow("tap") << QSizeF(1, 1) << QSizeF(600, 400);
        QTest::newRow("flat drag") << QSizeF(300, 8) << QSizeF(300, 400);
        QTest::newRow("drag") << QSizeF(500, 300) << QSizeF(500, 300);
    }
    void creationSizes()
    {
        QFETCH(QSizeF, drawn);
        QFETCH(QSizeF, made);
        PointerFixture f;
        // The spy has to exist before finish(), since it records only signals emitted after it was
        // connected.
        QSignalSpy resets(&f.canvas, &Canvas::requestResetTool);
        auto b = std::make_shared<TaskBoard>(&f.canvas);
        b->setBoundingRect(QRectF(QPointF(50, 60), drawn));
        b->finish(b);
        QCOMPARE(b->boundingRect(), QRectF(QPointF(50, 60), made));
        QCOMPARE(resets.count(), 1);
    }

    // Saves a lesson to a real file and loads it into a second document, so that the board passes
    // through the same JSON and file code as a user's lesson.
    void lessonRoundTrip()
    {
        BoardFixture f;
        auto b = f.board({2, 0, 0, 1});
        b->setScrollOffset(20);
        Document original;
        auto page = std::make_shared<Page>(&original);
        page->addShape(b);
        original.replacePages({page}, 0);
        QTemporaryDir dir;
        QString error;
        QVERIFY2(original.save(dir.filePath("board.klp"), QPixmap(), &error), qPrintable(error));

        Document copy;
        QVERIFY2(copy.load(dir.filePath("board.klp"), &error), qPrintable(error));
        // The cast yields null unless loading recreated the right type from the stored type name.
        auto loaded = std::dynamic_pointer_cast<TaskBoard>(copy.pageAt(0)->shapes().first());
        QVERIFY(loaded);
        QCOMPARE(columnTitles(*loaded), columnTitles(*b));
        for (int i = 0; i < 4; ++i)
            QCOMPARE(titlesOf(*loaded, i), titlesOf(*b, i));
        QCOMPARE(loaded->boundingRect(), b->boundingRect());
        QCOMPARE(loaded->scrollOffset(), 0.0);
        // The length is not left at an initial value after loading: two cards and the button in
        // the first column need three slots of 125.
        QCOMPARE(loaded->contentHeight(), 3 * 125.0);
    }

    void badColumnsAndEntries()
    {
        BoardFixture f;
        QJsonObject json;
        // A complete saved board serves as the base, so that the cases below differ from valid
        // JSON in nothing but "columns".
        f.board()->save(json, nullptr);

        // An empty array still gives one column.
        json.insert("columns", QJsonArray());
        TaskBoard empty(&f.canvas);
        empty.load(json, nullptr);
        QCOMPARE(columnTitles(empty), QStringList({"To Do"}));
        QCOMPARE(empty.columnAt(QPointF(300, 300)), 0);
        // The column width is divided by the number of columns, so a board left with none would
        // get an infinite width. The single fallback column keeps the divisor at 1.
        QVERIFY(std::isfinite(empty.columnWidth()));

        // Only cards join a column: pictures, boards and unknown types are
        // skipped with a log line.
        QJsonObject card;
        newCard("kept", nullptr)->save(card, nullptr);
        QJsonObject nested;
        f.board({1})->save(nested, nullptr);
        // The valid card stands between rejected entries. It survives only if loading carries on
        // after a bad entry instead of giving up on the column.
        const QJsonArray tasks{QJsonObject({{"type", "image"}, {"x", 10}}), nested, card,
                               QJsonObject({{"type", "noSuchShape"}})};
        json.insert("columns", QJsonArray({QJsonObject({{"title", "Mixed"}, {"tasks", tasks}})}));
        // The messages must be announced before load() runs. QtTest also fails the test if an
        // announced message does not arrive, so each skipped entry is proven to be logged.
        QTest::ignoreMessage(QtWarningMsg, "TaskBoard: skipped a column entry of type \"image\"");
        QTest::ignoreMessage(QtWarningMsg, "TaskBoard: skipped a column entry of type \"taskBoard\"");
        QTest::ignoreMessage(QtWarningMsg, "TaskBoard: skipped a column entry of type \"noSuchShape\"");
        TaskBoard mixed(&f.canvas);
        mixed.load(json, nullptr);
        QCOMPARE(columnTitles(mixed), QStringList({"Mixed"}));
        QCOMPARE(titlesOf(mixed, 0), QStringList({"kept"}));
    }

    // --- Layout --------------------------------------------------------------
    void cardsLieInTheirColumnItems()
    {
        BoardFixture f(true);
        auto b = f.board({1, 3});
        QVERIFY(b->hasQuickItem());
        // The items nest as board, container, column, card. The container starts below the header
        // at y 55 and the columns at y 5 inside it, which adds up to the body's top at 60.
        // Scrolling moves the column items and leaves the container where it is.
        QCOMPARE(b->containerItem()->parentItem(), b->quickItem());
        QCOMPARE(b->containerItem()->position(), QPointF(0, 55));
        for (int i = 0; i < 2; ++i) {
            const TaskBoard::Column &column = b->columns().at(i);
            QCOMPARE(column.item->parentItem(), b->containerItem());
            QCOMPARE(column.item->position(), QPointF(10 + 150 * i, 5));
            for (int k = 0; k < column.tasks.size(); ++k) {
                const ShapePtr &card = column.tasks.at(k);
                QVERIFY(card->hasQuickItem());
                QCOMPARE(card->quickItem()->parentItem(), column.item);
                // A card on a board keeps its bounding rect relative to its column item, so the
                // rect equals the slot and the item's position, whatever the board's place on the
                // page.
                QCOMPARE(card->boundingRect(), b->cardSlotRect(i, k));
                QCOMPARE(card->quickItem()->position(), b->cardSlotRect(i, k).topLeft());
            }
        }

        // Scrolling moves every column item.
        QCOMPARE(b->contentHeight(), 3 * 125.0);
        b->setSize(QSizeF(610, 300)); // visible 245: overflowing by 130
        b->setScrollOffset(100);
        for (const TaskBoard::Column &column : b->columns())
            QCOMPARE(column.item->y(), 5.0 - 100);
        // Losing cards clamps the offset and moves the items back.
        QVERIFY(b->takeChildAt(BoardFixture::pagePoint(*b, QPointF(200, 100)), b));
        // With the offset at 100 the point hits the second card of column 1. Afterwards columns 0
        // and 1 both need two slots, 250 in all, so the end is 250 - 245 = 5 and the column items
        // lie at 5 - 5 = 0.
        QCOMPARE(b->contentHeight(), 2 * 125.0);
        QCOMPARE(b->scrollOffset(), 5.0);
        for (const TaskBoard::Column &column : b->columns())
            QCOMPARE(column.item->y(), 0.0);
    }

    void aDraggedBoardRendersNoCard()
    {
        BoardFixture f(true);
        auto b = f.board({2, 2});
        const ShapePtr card = b->columns().at(1).tasks.first();
        // Asking for the texture renders it once. If the drag below marked it invalid, each card
        // would have to be rendered again while the board moves.
        card->texture();
        QVERIFY(card->isTextureValid());
        // The press lands in the header beside the handle of column 1, which spans x 360 to 385 on
        // the page. On the handle it would move the column instead of the board.
        f.drag(QPointF(400, 120), QPointF(520, 260), 12);
        QVERIFY(b->boundingRect().left() > 200);
        QVERIFY(card->isTextureValid());
        // The rect is relative to the column item, so moving the board by (120, 140) must not
        // change it.
        QCOMPARE(card->boundingRect(), b->cardSlotRect(1, 0));
    }

    void exportsShowTheCards()
    {
        BoardFixture f;
        // Only the second column holds a card, so the same spot in the second and third column
        // shows the difference between a card and an empty body.
        auto b = f.board({0, 1});
        b->setScrollOffset(0);
        QImage image(1000, 800, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        b->paintForExport(&painter);
        painter.end();
        // The card of the second column over its white body; the third column's body empty.
        QCOMPARE(image.pixelColor(100 + 160 + 60, 100 + 60 + 90), QColor(Qt::darkGray));
        QCOMPARE(image.pixelColor(100 + 310 + 60, 100 + 60 + 90), QColor(Qt::white));
        // The panel between the columns.
        QCOMPARE(image.pixelColor(100 + 155, 100 + 300), QColor(Qt::darkGray));
    }

    // --- Taps and prompts ----------------------------------------------------
    void addTaskThroughTheEditor()
    {
        BoardFixture f;
        auto b = f.board({1});
        bool accept = true;
        QStringList labels;
        // Stands for the user in the editor: it types a title, then accepts or cancels. The title
        // is typed in both cases, so the second run shows that a cancelled editor's text is
        // dropped.
        f.dialogs.modal = [&](QDialog *dialog) {
            auto *editor = qobject_cast<TaskDialog *>(dialog);
            labels << editor->okBtn->text();
            editor->summaryBox->setText(QStringLiteral("new"));
            return int(accept ? QDialog::Accepted : QDialog::Rejected);
        };
        const QPointF button = BoardFixture::pagePoint(*b, QPointF(50, 100));
        QVERIFY(b->tap(button, b));
        QCOMPARE(titlesOf(*b, 0), QStringList({"c0.0", "new"}));
        // The new card counts at once: the button and two cards make three slots.
        QCOMPARE(b->contentHeight(), 3 * 125.0);
        accept = false;
        QVERIFY(b->tap(button, b));
        QCOMPARE(titlesOf(*b, 0), QStringList({"c0.0", "new"}));
        // A tap on a card opens its editor with the labels of a new task.
        labels.clear();
        QVERIFY(b->tap(BoardFixture::pagePoint(*b, QPointF(40, 200)), b));
        // Exactly one editor ran, and its button reads "OK". It is still answered with a
        // rejection, as accept was left false above.
        QCOMPARE(labels, QStringList({"OK"}));
        // Elsewhere nothing is handled.
        QVERIFY(!b->tap(BoardFixture::pagePoint(*b, QPointF(300, 400)), b));
    }

    void pinnedBoardAnswersOnlyItsButtons()
    {
        BoardFixture f;
        auto b = f.board({1});
        b->setPinned(true);
        int editors = 0;
        f.dialogs.modal = [&editors](QDialog *) {
            ++editors;
            return int(QDialog::Rejected);
        };
        QStringList asked;
        TaskBoard::setNameAsker([&asked](const QString &message, QString &) {
            asked << message;
            return false;
        });
        // Pinned, a card does not react: the tap is reported as unhandled and no editor opens,
        // although the same point opens one on a board that is not pinned.
        QVERIFY(!b->pinnedTap(BoardFixture::pagePoint(*b, QPointF(40, 200)), b));
        QCOMPARE(editors, 0);
        QVERIFY(b->pinnedTap(BoardFixture::pagePoint(*b, QPointF(50, 100)), b));
        QCOMPARE(editors, 1);
        // The point lies inside the "Add column" button, x 465 to 595 and y 455 to 485 on the
        // board. The asker refuses, so being asked is all that happens.
        QVERIFY(b->pinnedTap(BoardFixture::pagePoint(*b, QPointF(500, 470)), b));
        QCOMPARE(asked, QStringList({"Enter column name"}));
    }

    void addColumn_data()
    {
        QTest::addColumn<bool>("fullScreen");
        QTest::newRow("windowed") << false;
        QTest::newRow("full screen") << true;
    }
    void addColumn()
    {
        QFETCH(bool, fullScreen);
        BoardFixture f;
        auto b = f.board();
        if (fullScreen)
            b->enterFullScreen(f.page);
        f.canvas.selectShape(b, false);
        // Taken after the switch to full screen, so that the comparison below is made against the
        // size in the current mode.
        const QRectF before = b->boundingRect();
        // The marker differs from the empty name expected later. Without it, an asker that was not
        // called at all would look like one that was offered an empty name.
        QString offered = QStringLiteral("unset");
        // The name goes in and out through the same reference: it arrives holding the suggestion
        // and leaves holding the answer. It has to be read before it is overwritten.
        TaskBoard::setNameAsker([&offered](const QString &, QString &name) {
            offered = name;
            name = QStringLiteral("Later");
            return true;
        });
        b->addColumn();
        QCOMPARE(offered, QString());
        QCOMPARE(columnTitles(*b).last(), QStringLiteral("Later"));
        if (fullScreen) {
            QCOMPARE(b->boundingRect(), before);
            // In full screen the frame is fixed, so the five columns share the old width and get
            // narrower.
            QCOMPARE(b->columnWidth(), (before.width() - 10) / 5);
        } else {
            // In a window the board widens by a quarter of its width, 610 / 4 = 152.5, to 762.5.
            // The columns hardly change: (762.5 - 10) / 5 = 150.5 instead of 150.
            QCOMPARE(b->boundingRect(), before.adjusted(0, 0, 610.0 / 4, 0));
        }
        // The selection (and the popup of a frame past the canvas's edge) follows.
        QCOMPARE(f.canvas.selectionBounds(), b->outerRect());
        // A rejected name adds nothing.
        TaskBoard::setNameAsker([](const QString &, QString &) { return false; });
        b->addColumn();
        // Still the four original columns and "Later".
        QCOMPARE(b->columnCount(), 5);
    }

    void renameByDoubleTap_data()
    {
        QTest::addColumn<QPointF>("local");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("offered");
        QTest::newRow("second title") << QPointF(200, 30) << "Doing" << QStringList({"To Do", "Doing", "Verify", "Done"})
                                      << "In Progress";
        // An empty answer that was confirmed is a valid title. It must not be taken for a
        // cancelled prompt.
        QTest::newRow("to empty") << QPointF(40, 20) << "" << QStringList({"", "In Progress", "Verify", "Done"})
                                  << "To Do";
        // y 80 is below the header, which ends at 55, so nobody is asked and the typed "X" goes
        // unused. The empty "offered" value marks this case for the test.
        QTest::newRow("below the header") << QPointF(200, 80) << "X"
                                          << QStringList({"To Do", "In Progress", "Verify", "Done"}) << "";
    }
    void renameByDoubleTap()
    {
        QFETCH(QPointF, local);
        QFETCH(QString, typed);
        QFETCH(QStringList, titles);
        QFETCH(QString, offered);
        BoardFixture f;
        auto b = f.board({}, 30);
        QString seen;
        QString message;
        TaskBoard::setNameAsker([&](const QString &asked, QString &name) {
            message = asked;
            seen = name;
            name = typed;
            return true;
        });
        b->doubleTapped(BoardFixture::pagePoint(*b, local));
        QCOMPARE(message, offered.isEmpty() ? QString() : QStringLiteral("Enter column name"));
        QCOMPARE(seen, offered);
        QCOMPARE(columnTitles(*b), titles);
    }

    void deleteColumn_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("fullScreen");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QStringList>("first");
        // When the first column goes, its cards move to the one that becomes first and are placed
        // behind that column's own: c1.0, then c0.0 and c0.1.
        QTest::newRow("the first") << 0 << false << QStringList({"In Progress", "Verify", "Done"})
                                   << QStringList({"c1.0", "c0.0", "c0.1"});
        // Cards of any other column are appended to the first one, so deleting a column loses no
        // card.
        QTest::newRow("another") << 2 << false << QStringList({"To Do", "In Progress", "Done"})
                                 << QStringList({"c0.0", "c0.1", "c2.0"});
        QTest::newRow("full screen") << 1 << true << QStringList({"To Do", "Verify", "Done"})
                                     << QStringList({"c0.0", "c0.1", "c1.0"});
    }
    void deleteColumn()
    {
        QFETCH(int, column);
        QFETCH(bool, fullScreen);
        QFETCH(QStringList, titles);
        QFETCH(QStringList, first);
        BoardFixture f(true);
        auto b = f.board({2, 1, 1});
        if (fullScreen)
            b->enterFullScreen(f.page);
        const QRectF before = b->boundingRect();
        QStringList asked;
        bool yes = false;
        ModalDialogs::setRunner([&](QDialog *dialog) {
            auto *box = qobject_cast<MessageBox *>(dialog);
            if (box)
                asked << box->windowTitle() << box->findChild<QLabel *>(QStringLiteral("messageLbl"))->text();
            return int(yes ? QDialog::Accepted : QDialog::Rejected);
        });
        // The hold menu offers it first, for the column under the hold.
        QList<MenuItem *> items;
        // An item that is already in the list shows that the board puts its own in front instead
        // of appending it.
        items << new MenuItem(QStringLiteral("Pin to location"), [] {}, nullptr);
        const QPointF hold = BoardFixture::pagePoint(*b, b->columnRect(column).center());
        b->addHoldMenuItems(hold, items);
        QCOMPARE(items.size(), 2);
        fire(items.first());
        // One question adds two strings, its title and its text. The list is filled already
        // because the runner answers inside fire().
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked.first(), QStringLiteral("Delete column"));
        QCOMPARE(asked.last(), QStringLiteral("Are you sure you want to delete column %1?")
                                   .arg(QStringList({"To Do", "In Progress", "Verify"}).at(column)));
        QCOMPARE(columnTitles(*b).size(), 4); // "No" changes nothing
        yes = true;
        // The same item is used a second time. Its column is still the right one, since the
        // refused question left the columns as they were.
        fire(items.first());
        // The items were created without a parent, so the test has to delete them.
        qDeleteAll(items);
        QCOMPARE(columnTitles(*b), titles);
        QCOMPARE(titlesOf(*b, 0), first);
        // The moved cards lie in the first column's item, below the button.
        for (int k = 0; k < first.size(); ++k) {
            // The cards changed owner, so their items must have been moved to the new column's
            // item too, with rects that follow from the new slots.
            const ShapePtr &card = b->columns().at(0).tasks.at(k);
            QCOMPARE(card->quickItem()->parentItem(), b->columns().at(0).item);
            QCOMPARE(card->boundingRect(), b->cardSlotRect(0, k));
        }
        // Full screen keeps the frame and widens the remaining columns. In a window the board
        // gives up a quarter of its width, 152.5, which mirrors adding a column.
        if (fullScreen)
            QCOMPARE(b->boundingRect(), before);
        else
            QCOMPARE(b->boundingRect(), before.adjusted(0, 0, -610.0 / 4, 0));
    }

    void theLastColumnStays()
    {
        BoardFixture f;
        auto b = f.board();
        ModalDialogs::setRunner([](QDialog *) { return int(QDialog::Accepted); });
        // The answer is always yes, so what stops the deletion is the board itself. Three calls
        // remove "To Do", "In Progress" and "Verify"; the last two find a single column and must
        // do nothing.
        for (int i = 0; i < 5; ++i)
            b->deleteColumn(0);
        QCOMPARE(columnTitles(*b), QStringList({"Done"}));
        QList<MenuItem *> items;
        b->addHoldMenuItems(QPointF(300, 300), items);
        // With one column left the deletion is not even offered.
        QVERIFY(items.isEmpty());
    }

    // Covers the three actions that wait for an answer. After the wait the board may be destroyed,
    // so code following the question must check this before it touches a member.
    void aBoardGoneDuringTheQuestionIsLeftAlone_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("delete column") << "delete";
        QTest::newRow("add column") << "add";
        QTest::newRow("rename column") << "rename";
    }
    void aBoardGoneDuringTheQuestionIsLeftAlone()
    {
        QFETCH(QString, action);
        BoardFixture f;
        auto b = f.board({1, 1});
        // A QPointer does not keep the board alive and turns null when the object is destroyed, so
        // it can be asked later whether the board is gone.
        QPointer<TaskBoard> guard(b.get());
        // While the question is open the board leaves the lesson (a peer's
        // change, the lesson closed): its last holder lets it go.
        const auto dropBoard = [&] {
            // Both references have to go, the page's and the test's own. With one of them left,
            // the board would survive the question and the test would prove nothing.
            f.page->removeShape(b);
            b.reset();
        };
        ModalDialogs::setRunner([&](QDialog *) {
            dropBoard();
            // The answer is yes, so the deletion would really go on if the board did not notice
            // that it no longer exists.
            return int(QDialog::Accepted);
        });
        TaskBoard::setNameAsker([&](const QString &, QString &name) {
            dropBoard();
            name = QStringLiteral("Late");
            return true;
        });
        if (action == QLatin1String("delete")) {
            QList<MenuItem *> items;
            b->addHoldMenuItems(BoardFixture::pagePoint(*b, b->columnRect(1).center()), items);
            QCOMPARE(items.size(), 1);
            fire(items.first());
            qDeleteAll(items);
        } else if (action == QLatin1String("add")) {
            // The board is destroyed while this call is still running, as the asker resets b from
            // inside it.
            b->addColumn();
        } else {
            b->doubleTapped(BoardFixture::pagePoint(*b, QPointF(200, 30)));
        }
        // Null here confirms that the board was destroyed and that no holder is left once the
        // action has ended.
        QVERIFY(!guard);
    }

    // --- Drags ---------------------------------------------------------------
    void aCardTakenOutAndDroppedBack()
    {
        BoardFixture f(true);
        auto b = f.board({0, 3});
        auto card = std::static_pointer_cast<Task>(b->columns().at(1).tasks.first());
        // The description checks below show that the card leaves the board as the same object with
        // its contents.
        card->setDescription(QStringLiteral("<p>read</p>"));
        const QPointF at = BoardFixture::pagePoint(*b, QPointF(220, 100));
        const ShapePtr taken = b->takeChildAt(at, b);
        QCOMPARE(taken, ShapePtr(card));
        QCOMPARE(card->title(), QStringLiteral("c1.0"));
        QCOMPARE(card->descriptionText(), QStringLiteral("read"));
        // The card leaves its slot with its centre under the pointer, and its rect is in page
        // coordinates from now on.
        QCOMPARE(card->boundingRect().center(), at);
        QVERIFY(f.page->shapes().contains(taken));
        QCOMPARE(f.canvas.selectedShapes(), QList<ShapePtr>({taken}));
        QVERIFY(card->isInScene());
        QCOMPARE(titlesOf(*b, 1), QStringList({"c1.1", "c1.2"}));
        // The remaining cards close the gap: c1.1 moves up into the first slot.
        QCOMPARE(b->columns().at(1).tasks.first()->boundingRect(), b->cardSlotRect(1, 0));

        // Over the lower half of the second card: it becomes the third.
        QVERIFY(b->acceptsDrop(taken));
        // Two cards are left. The second covers y 190 to 310 on the board, so 280 is below its
        // middle at 250 and gives index 2, the end of the column.
        card->moveCenterTo(BoardFixture::pagePoint(*b, QPointF(240, 280)));
        b->dragEnter(taken);
        QCOMPARE(b->dropColumn(), 1);
        QVERIFY(b->isAutoScrolling());
        QVERIFY(b->drop(taken));
        QCOMPARE(titlesOf(*b, 1), QStringList({"c1.1", "c1.2", "c1.0"}));
        QVERIFY(!f.page->shapes().contains(taken));
        QVERIFY(f.canvas.selectedShapes().isEmpty());
        QCOMPARE(card->quickItem()->parentItem(), b->columns().at(1).item);
        // Back on the board, the rect is relative to the column item again, as it was before the
        // card was taken out.
        QCOMPARE(card->boundingRect(), b->cardSlotRect(1, 2));
        // -1 means no target. A drop has to clear the column, the index, the hovered card and the
        // scrolling, or the board would still show a drag that is over.
        QCOMPARE(b->dropColumn(), -1);
        QCOMPARE(b->dropIndex(), -1);
        QVERIFY(!b->isAutoScrolling());
        QVERIFY(!b->hoveredCard());
    }

    void dropsBesideTheBoard_data()
    {
        QTest::addColumn<QPointF>("local");
        QTest::addColumn<int>("column");
        QTest::newRow("left") << QPointF(-40, 300) << 0;
        QTest::newRow("right") << QPointF(650, 300) << 3;
    }
    void dropsBesideTheBoard()
    {
        QFETCH(QPointF, local);
        QFETCH(int, column);
        BoardFixture f;
        auto b = f.board({1, 0, 0, 1}, 30);
        auto card = newCard(QStringLiteral("new"), &f.canvas);
        f.page->addShape(card);
        card->moveCenterTo(BoardFixture::pagePoint(*b, local));
        // No dragEnter() comes first, so drop() has to find column and index from the card's own
        // position. Points outside the board fall to its nearest column.
        QVERIFY(b->drop(card));
        QCOMPARE(titlesOf(*b, column).last(), QStringLiteral("new"));
        // Nothing but cards is taken.
        auto other = std::make_shared<RecordingShape>(QRectF(0, 0, 50, 50), &f.canvas);
        QVERIFY(!b->acceptsDrop(other));
        QVERIFY(!b->drop(other));
    }

    void aCardDraggedByTouchIntoAnotherColumn()
    {
        BoardFixture f(true);
        auto b = f.board({1, 1});
        // Out of the second column onto the page, then into the last column.
        f.drag(QPointF(350, 220), QPointF(350, 700), 10);
        // The press at (350, 220) is (250, 120) on the board, inside the only card of column 1.
        // The drag ends at y 700, below the board's lower edge at 600.
        QCOMPARE(titlesOf(*b, 1), QStringList());
        QCOMPARE(f.page->shapes().size(), 2);
        const ShapePtr card = f.page->shapes().last();
        QCOMPARE(std::static_pointer_cast<Task>(card)->title(), QStringLiteral("c1.0"));
        QVERIFY(card->boundingRect().contains(QPointF(350, 700)));
        // The end point is (540, 150) on the board, within column 3, which spans x 460 to 600.
        f.drag(QPointF(350, 700), QPointF(640, 250), 10);
        QCOMPARE(titlesOf(*b, 3), QStringList({"c1.0"}));
        QCOMPARE(f.page->shapes().size(), 1);
        // Drawn there, as is a card that has only ever lain on the page.
        QCOMPARE(f.shownInSlot(*b, 3, 0), QColor(Qt::darkGray));
        auto loose = newCard(QStringLiteral("loose"), &f.canvas);
        loose->moveCenterTo(QPointF(850, 690));
        f.page->addShape(loose);
        // The slot is still empty and shows the white body, so the dark colour checked after the
        // drop can come only from the card.
        QCOMPARE(f.shownInSlot(*b, 3, 1), QColor(Qt::white));
        f.clock.advance(1000);
        // The end point is (540, 300) on the board, below the card already in the column, so the
        // new one becomes the second.
        f.drag(QPointF(850, 690), QPointF(640, 400), 10);
        QCOMPARE(titlesOf(*b, 3), QStringList({"c1.0", "loose"}));
        QCOMPARE(f.shownInSlot(*b, 3, 1), QColor(Qt::darkGray));
    }

    void moveColumnByItsHandle_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<QPointF>("to"); // board-local
        QTest::addColumn<QStringList>("titles");
        const QStringList same{"To Do", "In Progress", "Verify", "Done"};
        // The target is an insertion position: (340 - 10) / 150 = 2.2 rounds to 2, in front of
        // "Verify". The column's own removal then shifts everything behind it to the left, so "To
        // Do" ends up at index 1.
        QTest::newRow("onto a left half") << 0 << QPointF(340, 200) << QStringList({"In Progress", "To Do", "Verify", "Done"});
        QTest::newRow("onto a right half") << 0 << QPointF(400, 200) << QStringList({"In Progress", "Verify", "To Do", "Done"});
        QTest::newRow("leftwards") << 3 << QPointF(30, 200) << QStringList({"Done", "To Do", "In Progress", "Verify"});
        QTest::newRow("onto its own place") << 1 << QPointF(200, 200) << same;
        // (260 - 10) / 150 is about 1.67 and rounds to 2, the gap directly behind column 1.
        // Putting it there leaves the order as it was.
        QTest::newRow("onto its own right half") << 1 << QPointF(260, 200) << same;
        // A null point marks the row in which the tool finishes without having received a point,
        // so (0, 0) cannot be used as a real target in this table.
        QTest::newRow("no position reported") << 1 << QPointF() << same;
    }
    void moveColumnByItsHandle()
    {
        QFETCH(int, from);
        QFETCH(QPointF, to);
        QFETCH(QStringList, titles);
        BoardFixture f;
        auto b = f.board({}, 30);
        // The handle rect is in upright page coordinates. Taking off the corner (100, 100) makes
        // it board-local, and pagePoint() then turns it with the board.
        const QPointF handle = BoardFixture::pagePoint(*b, b->columnHandleRect(from).center() - QPointF(100, 100));
        std::shared_ptr<Tool> tool = b->interactionTool(handle, b);
        QVERIFY(qobject_cast<MoveController *>(tool.get()));
        // The column is marked as dragged as soon as the tool is created, before any movement.
        QCOMPARE(b->draggedColumn(), from);
        if (!to.isNull())
            tool->addPoint(BoardFixture::pagePoint(*b, to), 0);
        tool->finish(tool);
        QCOMPARE(columnTitles(*b), titles);
        QCOMPARE(b->draggedColumn(), -1);
        QCOMPARE(b->columnDropIndex(), -1);
    }

    void scrollStripOnlyWhenTheContentOverflows()
    {
        BoardFixture f;
        auto b = f.board({0, 3});
        // x 600 lies in the scroll strip, which spans 596 to 610 on the board.
        const QPointF strip = BoardFixture::pagePoint(*b, QPointF(600, 300));
        QVERIFY(!b->interactionTool(strip, b)); // 375 fits into 445
        // A fourth card makes the column 4 * 125 = 500 long, more than the visible 445, and the
        // same strip now yields a tool.
        b->insertTask(1, -1, newCard("more", &f.canvas));
        QVERIFY(b->overflows());
        QVERIFY(b->interactionTool(strip, b));
        QVERIFY(!b->interactionTool(BoardFixture::pagePoint(*b, QPointF(300, 300)), b));
    }

    void autoScrollWhileACardHovers_data()
    {
        QTest::addColumn<double>("y"); // board-local centre of the card
        QTest::addColumn<double>("start");
        QTest::addColumn<QVector<double>>("offsets"); // after each of three ticks
        // Each tick moves by 10 towards the near edge: 25, 15, 5, and then 0 rather than -5.
        QTest::newRow("near the top") << 80.0 << 25.0 << QVector<double>({15, 5, 0});
        QTest::newRow("near the top, at 0") << 89.0 << 0.0 << QVector<double>({0, 0, 0});
        // The end is 625 - 445 = 180. The third tick would reach 190 and is held at the end.
        QTest::newRow("near the bottom") << 470.0 << 160.0 << QVector<double>({170, 180, 180});
        QTest::newRow("in between") << 300.0 << 100.0 << QVector<double>({100, 100, 100});
    }
    void autoScrollWhileACardHovers()
    {
        QFETCH(double, y);
        QFETCH(double, start);
        QFETCH(QVector<double>, offsets);
        BoardFixture f;
        auto b = f.board({0, 5}); // content 625, visible 445: end 180
        b->setScrollOffset(start);
        auto card = newCard("hover", &f.canvas);
        card->moveCenterTo(BoardFixture::pagePoint(*b, QPointF(200, y)));
        b->dragEnter(card);
        QVector<double> seen;
        for (int i = 0; i < 3; ++i) {
            // Ticks are called directly. The loop does not return to the event loop, so no timer
            // can add one of its own and the count stays at three.
            b->autoScroll();
            seen << b->scrollOffset();
        }
        QCOMPARE(seen, offsets);
        b->dragLeave(card);
        QVERIFY(!b->isAutoScrolling());
        QCOMPARE(b->dropColumn(), -1);
    }
};

// Generates main(), which creates the application object before running the slots. Since the
// Q_OBJECT class is defined in a .cpp, the moc output has to be included below it for the class to
// link.
QTEST_MAIN(TestTaskBoard)
#include "TestTaskBoard.moc"
