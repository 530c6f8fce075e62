/*
 * Exercises a document that is at once a Qt list model of pages and an undo history. Most history
 * checks run a small integer-setting command or real shape and page commands through execute,
 * push, undo and redo, then compare the resulting value, page order or shape order. The model
 * checks drive the row functions directly, in the order a list view's drag would call them. Each
 * test builds its own document, so no state passes from one to the next. Snapshots and PDF export
 * are checked against live pages and rendered pixels.
 */
#include "document/AddPageCommand.h"
#include "document/AddShapeCommand.h"
#include "document/Document.h"
#include "document/Page.h"
#include "document/PageOperations.h"
#include "document/RemovePageCommand.h"
#include "document/Shape.h"
#include "shapes/media/Image.h"
#include "tests/HangLimit.h"
#include "tests/PeerCheck.h"

#include <QtTest>

#include <QAbstractItemModelTester>
#include <QProcess>
#include <QTemporaryDir>

namespace {

/// Counts its runs; redo and undo flip one shared value.
class FlipCommand : public Command
{
public:
    explicit FlipCommand(int *value, int to)
        : m_value(value)
        , m_to(to)
    {
    }
    void redo() override
    {
        // The old value is read when the command runs, not when it is built, so steps chain: after
        // 1, 2 and 3 are executed on 0, undoing the last one writes back 2. A rerun after undo
        // reads it afresh.
        m_from = *m_value;
        *m_value = m_to;
    }
    void undo() override { *m_value = m_from; }

private:
    // Borrowed from the test and dereferenced only by redo and undo, so the integer must live for
    // as long as either can still be called.
    int *m_value;
    int m_to;
    int m_from = 0;
};

// Returns a new image shape on each call, so tests can tell shapes apart by pointer. An invalid
// colour, the default, becomes gray. The frame is 1280 by 720 around (640, 360), so it spans (0,
// 0) to (1280, 720).
ShapePtr makeShape(QColor colour = QColor())
{
    QPixmap picture(1280, 720);
    picture.fill(colour.isValid() ? colour : QColor(Qt::gray));
    auto shape = std::make_shared<Image>(picture, static_cast<QObject *>(nullptr));
    shape->setFrameSize(QSizeF(1280, 720));
    shape->setCenter(QPointF(640, 360));
    return shape;
}

// Lists the page ids in row order, which lets a test keep an earlier order by value and compare it
// after rows have moved.
QList<QUuid> ids(const Document &document)
{
    QList<QUuid> result;
    for (const PagePtr &page : document.pages())
        result << page->id();
    return result;
}

} // namespace

// Qt Test runs each private slot as a test. A slot with a partner ending in _data runs once for
// every row that partner adds, and QFETCH reads the columns by name, so names and types must agree
// in both.
class TestDocument : public QObject
{
    Q_OBJECT

private slots:
    void newDocumentHasOneIndexedPage();
    void modelPassesTester();
    void modelRowsAndRoles();
    void dragReorder_data();
    void dragReorder();
    void replacePagesResetsAndClampsCurrentPage_data();
    void replacePagesResetsAndClampsCurrentPage();
    void pushAfterUndoDropsRedoBranch();
    void signalsOfHistory();
    void removeAddShapeCommands_data();
    void removeAddShapeCommands();
    void shapeAddedWithTheLastStep();
    void historyIsBounded();
    void snapshotIsIndependentOfLivePages();
    void exportPdfKeepsRowOrder();
    void exportPdfRefusesInvalidRows_data();
    void exportPdfRefusesInvalidRows();
    void removingOnlyPageReusesReplacement();
    void addPageRedoReusesPage();
};

void TestDocument::newDocumentHasOneIndexedPage()
{
    Document document;
    QCOMPARE(document.pageCount(), 1);
    const PagePtr first = document.pages().first();
    QCOMPARE(document.pageById(first->id()), first);
    QCOMPARE(first->document(), &document);
    QCOMPARE(document.background(), QColor(Qt::white));
    QVERIFY(!document.canUndo());
    QVERIFY(!document.canRedo());
}

void TestDocument::modelPassesTester()
{
    Document document;
    // The tester listens to the model's signals and checks its consistency around each change, so
    // the calls below matter even where their result is not compared. It reports problems as
    // failures of this test.
    QAbstractItemModelTester tester(&document, QAbstractItemModelTester::FailureReportingMode::QtTest);
    document.appendPage(std::make_shared<Page>(&document));
    document.insertPage(0, std::make_shared<Page>(&document));
    // Two pages were added to the initial one, so this takes the count from 3 to 5.
    QVERIFY(document.insertRows(1, 2));
    // The destination is counted before the row leaves its place: moving row 0 to 3 puts it at row
    // 2. By the same counting, destination 1 for row 0 would change nothing, and the next call
    // must be refused.
    QVERIFY(document.moveRows(QModelIndex(), 0, 1, QModelIndex(), 3));
    QVERIFY(!document.moveRows(QModelIndex(), 0, 1, QModelIndex(), 1));
    QVERIFY(document.removeRows(2, 2));
    document.removePage(0);
    // Removing two rows and then one leaves two pages, so this list is a complete permutation that
    // swaps them.
    document.setPageOrder({document.pages().last(), document.pages().first()});
    auto extra = std::make_shared<Page>(&document);
    document.replacePages({extra}, 0);
    QCOMPARE(document.pageCount(), 1);
}

void TestDocument::modelRowsAndRoles()
{
    Document document;
    const PagePtr first = document.pages().first();
    QVERIFY(document.insertRows(1, 1));
    const PagePtr blank = document.pages().at(1);
    // A blank row is not indexed: a drop cannot name it.
    QVERIFY(!document.setData(document.index(0), QVariant::fromValue(blank->id()), Qt::UserRole));
    // With two pages, row 2 is the last valid insertion point, so 3 is refused. A count of zero is
    // refused too, and so is a removal that starts at row 1 but reaches past the end.
    QVERIFY(!document.insertRows(3, 1));
    QVERIFY(!document.insertRows(0, 0));
    QVERIFY(!document.removeRows(1, 2));

    const QModelIndex row0 = document.index(0);
    QCOMPARE(document.data(row0, Qt::UserRole).value<QUuid>(), first->id());
    QVERIFY(!document.data(row0, Qt::DisplayRole).isValid());
    const QPixmap thumbnail = document.data(row0, Qt::DecorationRole).value<QPixmap>();
    QCOMPARE(thumbnail.size(), QSize(200, 150));
    // Reading the id of a row indexes its page.
    document.data(document.index(1), Qt::UserRole);
    QCOMPARE(document.pageById(blank->id()), blank);
    QCOMPARE(document.itemData(row0).value(Qt::UserRole).value<QUuid>(), first->id());

    QCOMPARE(document.flags(QModelIndex()), Qt::ItemFlags(Qt::ItemIsDropEnabled));
    QVERIFY(!(document.flags(row0) & Qt::ItemIsDropEnabled));
    QVERIFY(document.flags(row0) & Qt::ItemIsDragEnabled);
    // An id that belongs to no page is refused and must not start a drop. The decoration role is
    // accepted, yet it leaves no drop pending either.
    QVERIFY(!document.setData(row0, QVariant::fromValue(QUuid::createUuid()), Qt::UserRole));
    QVERIFY(document.setData(row0, QVariant(), Qt::DecorationRole));
    QVERIFY(!document.dropPending());
}

// The drop row is counted while the dragged page is still in the list. For page 0 dropped at 3,
// the list becomes 0, 1, 2, 0 and then, once the old row goes, 1, 2, 0. For page 1, drop rows 1
// and 2 both give back the old order.
void TestDocument::dragReorder_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("dropRow");
    QTest::addColumn<bool>("pushed");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("first to end") << 0 << 3 << true << QList<int>{1, 2, 0};
    QTest::newRow("last to front") << 2 << 0 << true << QList<int>{2, 0, 1};
    QTest::newRow("dropped where it was") << 1 << 1 << false << QList<int>{0, 1, 2};
    QTest::newRow("dropped just after itself") << 1 << 2 << false << QList<int>{0, 1, 2};
}

void TestDocument::dragReorder()
{
    QFETCH(int, from);
    QFETCH(int, dropRow);
    QFETCH(bool, pushed);
    QFETCH(QList<int>, expected);
    Document document;
    document.appendPage(std::make_shared<Page>(&document));
    document.appendPage(std::make_shared<Page>(&document));
    const QList<QUuid> before = ids(document);
    QSignalSpy reordered(&document, &Document::pagesReordered);

    // The list view's default move: insert a blank row, copy the item's
    // data into it, then remove the old row.
    document.beginPageReorder();
    // The item's data has to be read before the insertion, because a blank row at or above the
    // source shifts it down by one.
    const QMap<int, QVariant> item = document.itemData(document.index(from));
    QVERIFY(document.insertRows(dropRow, 1));
    QVERIFY(document.setData(document.index(dropRow), item.value(Qt::UserRole), Qt::UserRole));
    QVERIFY(document.dropPending());
    // If the blank row went in at or before the source, the source now stands one row lower.
    // Dragging 2 to 0 therefore removes row 3, while dragging 0 to 3 removes row 0. Until this
    // removal the page is in two rows and the drop counts as pending.
    QVERIFY(document.removeRows(dropRow <= from ? from + 1 : from, 1));
    QVERIFY(!document.dropPending());
    QCOMPARE(reordered.count(), 1);
    document.endPageReorder();

    QList<QUuid> wanted;
    // The expected list holds old row numbers, so {1, 2, 0} means that the page once in row 1 now
    // comes first.
    for (int i : expected)
        wanted << before.at(i);
    QCOMPARE(ids(document), wanted);
    // Ending a drag that left the order alone must add no step, or the user would have an undo
    // that does nothing visible.
    QCOMPARE(document.historySize(), pushed ? 1 : 0);
    if (pushed) {
        document.undo();
        QCOMPARE(ids(document), before);
        document.redo();
        QCOMPARE(ids(document), wanted);
    }
}

// With three pages the last row is 2, so a current page of 7 becomes 2, and a negative one becomes
// 0. An empty list still leaves one page in the document, so the current page is 0 there.
void TestDocument::replacePagesResetsAndClampsCurrentPage_data()
{
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("expected");
    QTest::newRow("in range") << 3 << 1 << 1;
    QTest::newRow("past the end") << 3 << 7 << 2;
    QTest::newRow("negative") << 2 << -4 << 0;
    QTest::newRow("no pages left") << 0 << 5 << 0;
}

void TestDocument::replacePagesResetsAndClampsCurrentPage()
{
    QFETCH(int, pages);
    QFETCH(int, current);
    QFETCH(int, expected);
    Document document;
    QAbstractItemModelTester tester(&document, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy reset(&document, &QAbstractItemModel::modelReset);
    QVector<PagePtr> list;
    for (int i = 0; i < pages; ++i)
        list << std::make_shared<Page>(&document);
    // The id is copied before the replacement so that the lookup below can show that the old page
    // is no longer indexed.
    const QUuid old = document.pages().first()->id();
    document.replacePages(list, current);
    QCOMPARE(reset.count(), 1);
    QCOMPARE(document.currentPage(), expected);
    QCOMPARE(document.pageCount(), std::max(pages, 1));
    QVERIFY(!document.pageById(old));
    for (const PagePtr &page : list)
        QCOMPARE(document.pageById(page->id()), page);
}

void TestDocument::pushAfterUndoDropsRedoBranch()
{
    Document document;
    int value = 0;
    // Leaves the history at 1, 2, 3. Two undos bring the value back to 1, and executing 9 then
    // discards the steps for 2 and 3, so the size is 2 and not 4.
    for (int i = 1; i <= 3; ++i)
        document.execute(std::make_shared<FlipCommand>(&value, i));
    document.undo();
    document.undo();
    QCOMPARE(value, 1);
    QVERIFY(document.canRedo());
    auto replacement = std::make_shared<FlipCommand>(&value, 9);
    document.execute(replacement);
    QCOMPARE(document.historySize(), 2);
    QCOMPARE(document.lastCommand(), CommandPtr(replacement));
    QVERIFY(!document.canRedo());
    // Nothing is left to redo, so the value must stay 9. The two undos after it go from 9 to 1 and
    // from 1 to 0, and a third at the start of the history must do nothing.
    document.redo();
    QCOMPARE(value, 9);
    document.undo();
    document.undo();
    QCOMPARE(value, 0);
    QVERIFY(!document.canUndo());
    document.undo();
    QCOMPARE(value, 0);
    QCOMPARE(document.historyPosition(), 0);
}

void TestDocument::signalsOfHistory()
{
    Document document;
    int value = 0;
    QSignalSpy changed(&document, &Document::changed);
    document.execute(std::make_shared<FlipCommand>(&value, 1));
    // One execute raises the count by two, whereas push, undo and redo raise it by one each. Code
    // listening to this signal must therefore not take one emission for one step.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(value, 1);
    document.push(std::make_shared<FlipCommand>(&value, 2));
    QCOMPARE(changed.count(), 3);
    QCOMPARE(value, 1); // push does not run the command
    document.undo();
    QCOMPARE(changed.count(), 4);
    document.redo();
    QCOMPARE(changed.count(), 5);
    document.redo(); // at the end: nothing
    QCOMPARE(changed.count(), 5);
    // Emptying the history does not emit the signal, so the count stays at 5.
    document.clearHistory();
    QCOMPARE(changed.count(), 5);
    QCOMPARE(document.historySize(), 0);
    QVERIFY(!document.lastCommand());
}

void TestDocument::removeAddShapeCommands_data()
{
    QTest::addColumn<int>("undos");
    // Three steps are recorded before the removal, and only the later add of the shape goes. In
    // effect, it takes the position from 3 to 2; already undone, the position is 2 beforehand and
    // must not drop further.
    QTest::addColumn<int>("position");
    QTest::newRow("later add in effect") << 0 << 2;
    QTest::newRow("later add undone") << 1 << 2;
}

void TestDocument::removeAddShapeCommands()
{
    QFETCH(int, undos);
    QFETCH(int, position);
    Document document;
    const PagePtr page = document.pages().first();
    const ShapePtr shape = makeShape();
    const ShapePtr other = makeShape();
    auto first = std::make_shared<AddShapeCommand>(shape, page);
    auto unrelated = std::make_shared<AddShapeCommand>(other, page);
    auto later = std::make_shared<AddShapeCommand>(shape, page);
    document.execute(first);
    document.execute(unrelated);
    // The shape is already on the page through the first command, so this add is recorded without
    // being run.
    document.push(later);
    // A shape the page took on in answer to the later add.
    const ShapePtr answer = makeShape();
    document.addShapeWithLastStep(page, answer);
    for (int i = 0; i < undos; ++i)
        document.undo();
    // The spy is made after the undos, so it counts only what the removal emits. Removing a shape
    // that no command added must leave both history and count alone.
    QSignalSpy changed(&document, &Document::changed);
    document.removeAddShapeCommands(shape);
    QCOMPARE(document.historySize(), 2);
    QCOMPARE(document.historyPosition(), position);
    QCOMPARE(document.lastCommand(), CommandPtr(unrelated));
    // The answer leaves with the step; the history's watchers hear of it.
    QVERIFY(!page->findShape(answer.get()));
    QCOMPARE(changed.count(), 1);
    document.removeAddShapeCommands(makeShape());
    QCOMPARE(document.historySize(), 2);
    QCOMPARE(changed.count(), 1);
}

void TestDocument::shapeAddedWithTheLastStep()
{
    Document document;
    const PagePtr page = document.pages().first();
    const ShapePtr a = makeShape(), b = makeShape(), answer = makeShape();
    // Before the first step it is only added.
    const ShapePtr early = makeShape();
    document.addShapeWithLastStep(page, early);
    QCOMPARE(document.historySize(), 0);
    QVERIFY(page->findShape(early.get()));
    page->removeShape(early);

    document.execute(std::make_shared<AddShapeCommand>(a, page));
    document.execute(std::make_shared<AddShapeCommand>(b, page));
    document.addShapeWithLastStep(page, answer);
    QCOMPARE(document.historySize(), 2);
    // Then a raise that goes with the same step.
    const QList<ShapePtr> before = page->shapes();
    page->moveShape(0, 2);
    document.amendLastStep(page, before);
    const QList<ShapePtr> end{b, answer, a};
    QCOMPARE(page->shapes(), end);

    // While the history replays a step it says so.
    bool replayingSeen = false;
    // Undoing the last step takes shapes off the page, which fires this signal in the middle of
    // the replay. That is the moment at which the flag must be set; after undo returns it must be
    // clear again.
    connect(page.get(), &Page::shapeRemoved, this, [&] { replayingSeen = document.isReplaying(); });
    document.undo();
    QVERIFY(replayingSeen);
    QVERIFY(!document.isReplaying());
    // One undo reverts the add of b, the attached shape and the raise together, leaving a alone.
    // One redo must bring back all three in the raised order.
    QCOMPARE(page->shapes(), QList<ShapePtr>{a});
    document.redo();
    QCOMPARE(page->shapes(), end);
    document.undo();
    document.undo();
    QVERIFY(page->shapes().isEmpty());
    document.redo();
    document.redo();
    QCOMPARE(page->shapes(), end);
}

void TestDocument::historyIsBounded()
{
    Document document;
    int value = 0;
    for (int i = 1; i <= Document::maxHistory() + 5; ++i)
        document.execute(std::make_shared<FlipCommand>(&value, i));
    QCOMPARE(document.historySize(), Document::maxHistory());
    QCOMPARE(document.historyPosition(), Document::maxHistory());
    // Each step restores the value it found. The oldest one kept is the sixth, which found 5, so
    // undoing everything ends at 5 and not at 0, and the first redo gives 6.
    while (document.canUndo())
        document.undo();
    QCOMPARE(value, 5); // the five oldest steps were dropped
    document.redo();
    QCOMPARE(value, 6);
}

void TestDocument::snapshotIsIndependentOfLivePages()
{
    // Declared first so that it is destroyed last. A QObject deletes its remaining children, which
    // would clash with the shared pointers that also own the shape.
    QObject canvas; // outlives the shapes it parents
    Document document;
    document.setBackground(Qt::darkCyan);
    document.setOriginalBoardSize(QSize(1920, 1080));
    document.appendPage(std::make_shared<Page>(&document));
    document.setCurrentPage(1);
    const PagePtr live = document.pages().at(1);
    const ShapePtr shape = makeShape();
    // Giving the live shape a parent makes the later check meaningful: the copied shape must not
    // inherit it, or the snapshot would be tied to the canvas.
    shape->setParent(&canvas);
    live->addShape(shape);
    live->setBackgroundAligned(true);

    const DocumentSnapshot snapshot = document.snapshot();
    QCOMPARE(snapshot.pages.size(), 2);
    QCOMPARE(snapshot.currentPage, 1);
    QCOMPARE(snapshot.background, QColor(Qt::darkCyan));
    QCOMPARE(snapshot.originalBoardSize, QSize(1920, 1080));
    const PagePtr copy = snapshot.pages.at(1);
    // The copy is a different object with the same id, so a page can still be matched between
    // snapshot and document.
    QVERIFY(copy != live);
    QCOMPARE(copy->id(), live->id());
    QVERIFY(copy->backgroundAligned());
    QCOMPARE(copy->shapes().size(), 1);
    QVERIFY(copy->shapes().first() != live->shapes().first());
    QVERIFY(!copy->shapes().first()->parent());

    // Editing the lesson afterwards leaves the snapshot as it was.
    live->removeShape(live->shapes().first());
    document.removePage(0);
    QCOMPARE(copy->shapes().size(), 1);
    QCOMPARE(snapshot.pages.size(), 2);
}

void TestDocument::exportPdfKeepsRowOrder()
{
    KL_REQUIRE_PEER(!QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty(),
                    "pdftoppm (poppler-utils) is not installed");
    Document document;
    const QList<QColor> colours{Qt::red, Qt::green, Qt::blue};
    document.pages().first()->addShape(makeShape(colours.at(0)));
    for (int i = 1; i < 3; ++i) {
        auto page = std::make_shared<Page>(&document);
        page->addShape(makeShape(colours.at(i)));
        document.appendPage(page);
    }
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("lesson.pdf"));
    // Rows are written in the order given, not in document order: 2 then 0 must produce the blue
    // page followed by the red one, with green left out.
    QVERIFY(document.exportPdf(pdf, QSize(1280, 720), {2, 0}));

    QProcess render;
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("10"),
                                              pdf, dir.filePath(QStringLiteral("page"))});
    QVERIFY(render.waitForFinished(HangLimit::kMs));
    QCOMPARE(render.exitCode(), 0);
    // Sorting by name puts the rendered images in PDF page order, which the comparison by position
    // below relies on.
    const QStringList pages = QDir(dir.path()).entryList({QStringLiteral("page*.png")}, QDir::Files, QDir::Name);
    QCOMPARE(pages.size(), 2);
    const QList<QColor> wanted{Qt::blue, Qt::red};
    for (int i = 0; i < 2; ++i) {
        const QImage image(dir.filePath(pages.at(i)));
        QVERIFY(!image.isNull());
        const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
        // Each channel may be off by up to 39, which tolerates small rendering differences. Red
        // and blue differ by 255 in two channels, so swapped pages still fail.
        QVERIFY2(qAbs(centre.red() - wanted.at(i).red()) < 40 && qAbs(centre.green() - wanted.at(i).green()) < 40
                     && qAbs(centre.blue() - wanted.at(i).blue()) < 40,
                 qPrintable(centre.name()));
    }
}

void TestDocument::exportPdfRefusesInvalidRows_data()
{
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<QSize>("size");
    // The document under test has two pages, so row 3 does not exist. One bad row must refuse the
    // whole export, even though row 0 is valid.
    QTest::newRow("row past the end") << QList<int>{0, 3} << QSize(800, 600);
    QTest::newRow("negative row") << QList<int>{-1} << QSize(800, 600);
    QTest::newRow("no rows") << QList<int>{} << QSize(800, 600);
    QTest::newRow("empty size") << QList<int>{0} << QSize(0, 600);
}

void TestDocument::exportPdfRefusesInvalidRows()
{
    QFETCH(QList<int>, rows);
    QFETCH(QSize, size);
    Document document;
    document.appendPage(std::make_shared<Page>(&document));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    QVERIFY(!document.exportPdf(pdf, size, rows));
    // A refused export must not leave a file behind. The call after this has valid rows and size
    // and fails only because its target folder does not exist.
    QVERIFY(!QFile::exists(pdf));
    QVERIFY(!document.exportPdf(dir.filePath(QStringLiteral("missing/folder/out.pdf")), QSize(800, 600), {0}));
}

void TestDocument::removingOnlyPageReusesReplacement()
{
    Document document;
    PageOperations operations(&document);
    const PagePtr only = document.pages().first();
    auto command = std::make_shared<RemovePageCommand>(only, &operations);
    document.execute(command);
    QCOMPARE(document.pageCount(), 1);
    const PagePtr replacement = document.pages().first();
    QVERIFY(replacement != only);
    QCOMPARE(command->replacement(), replacement);
    // The command must hold on to the page it put in. If each redo made a new blank page, later
    // steps that refer to the first replacement would point at a page outside the document.
    for (int round = 0; round < 3; ++round) {
        document.undo();
        QCOMPARE(document.pages(), QVector<PagePtr>{only});
        document.redo();
        QCOMPARE(document.pages(), QVector<PagePtr>{replacement});
    }
}

void TestDocument::addPageRedoReusesPage()
{
    Document document;
    PageOperations operations(&document);
    auto command = std::make_shared<AddPageCommand>(&operations, nullptr);
    document.execute(command);
    const PagePtr added = command->page();
    QVERIFY(added);
    QCOMPARE(document.pages().last(), added);
    QCOMPARE(document.currentPage(), 1);
    document.undo();
    QCOMPARE(document.pageCount(), 1);
    document.redo();
    QCOMPARE(document.pages().last(), added);

    // Undoing the addition of the only page leaves a blank page in its place.
    Document single;
    PageOperations singleOperations(&single);
    // Called directly, removePage puts no blank page in, unlike the remove command. The add below
    // therefore starts from no pages and ends with one, and its undo has to supply a blank.
    single.removePage(0);
    auto onlyAdd = std::make_shared<AddPageCommand>(&singleOperations, nullptr);
    single.execute(onlyAdd);
    QCOMPARE(single.pageCount(), 1);
    single.undo();
    QCOMPARE(single.pageCount(), 1);
    QVERIFY(single.pages().first() != onlyAdd->page());

    // A remove made from an index removes whatever page stands there.
    RemovePageCommand byIndex(0, &operations);
    const PagePtr now = std::make_shared<Page>(&document);
    document.insertPage(0, now);
    byIndex.redo();
    QVERIFY(!document.pages().contains(now));
    byIndex.undo();
    QCOMPARE(document.pages().first(), now);
}

// The Q_OBJECT class is defined in this source file rather than a header, so the generated moc
// code has to be included after it.
QTEST_MAIN(TestDocument)
#include "TestDocument.moc"
