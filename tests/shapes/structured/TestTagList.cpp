// The tag list: its rows, its size, the drags that start on it and how their
// drops are judged, and the play button that runs the page activity.

#include "tests/HangLimit.h"
#include "tests/canvas/PointerFixture.h"

#include "document/Page.h"
#include "shapes/structured/PlayButton.h"
#include "shapes/structured/Tag.h"
#include "shapes/structured/TagDragDrop.h"
#include "shapes/structured/TagList.h"
#include "ui/IconSet.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Builds a page holding one tag list, with its top left corner at (0, 100). Each test makes its
// own fixture, so rows, scores and the running state never carry over from one test to the next.
struct ListFixture : PointerFixture
{
    ListFixture()
    {
        initIcons();
        list = std::make_shared<TagList>(&canvas);
        list->setSize(QSizeF(240, 70));
        // The centre is half of each side from the corner: x 240 / 2 = 120, y 100 + 70 / 2 = 135.
        // The tests put their tags at x 300 or more, clear of the list's right edge at 240.
        list->setCenter(QPointF(120, 35 + 100));
        page->addShape(list);
    }

    std::shared_ptr<Tag> tag(const QString &text, quint64 stamp, QPointF centre)
    {
        auto t = std::make_shared<Tag>(&canvas);
        t->setText(text);
        // The stamp is set by hand, so row order doesn't depend on how fast the tags are made.
        t->setTimeStamp(stamp);
        t->setSize(QSizeF(100, 40));
        t->setCenter(centre);
        page->addShape(t);
        return t;
    }

    /// Top of row `k` (from 0) on the board.
    double rowY(int k) const { return list->boundingRect().top() + TagList::margin + k * 53 + 25; }

    /// A drag of row `k` from the list to `to`, through the tool the list hands out.
    void dragRow(int k, QPointF to)
    {
        // Rows are found by adding to y alone, so this holds for an upright list only. The press
        // lands halfway down the 50 px row. Whether the drop is judged or removes the tag depends
        // on whether the caller has started the activity.
        const QPointF from(list->boundingRect().left() + 150, rowY(k));
        auto tool = list->interactionTool(from, list);
        QVERIFY(tool);
        tool->addPoint(from, 1);
        tool->addPoint(to, 1);
        tool->finish(tool);
    }

    std::shared_ptr<TagList> list;
};

// Paints the list with its top left corner at the image's origin, so squares passed to hasColour
// are measured from the list's corner and not from the board's.
QImage paintOf(TagList &list)
{
    const QRect r = list.boundingRect().toRect();
    QImage image(r.size(), QImage::Format_ARGB32);
    // A new QImage holds undefined pixels. White has equal channels, so untouched background
    // counts as neither green nor red.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.translate(-r.topLeft());
    list.paintList(&painter);
    return image;
}

/// Whether any pixel of the square looks mostly green (or red).
bool hasColour(const QImage &image, QRect square, bool green)
{
    // QRect::bottom() is top + height - 1, so <= covers exactly the square: top 65 and height 50
    // give rows 65 to 114.
    for (int y = square.top(); y <= square.bottom(); ++y) {
        for (int x = square.left(); x <= square.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The channels are compared with each other, which tolerates antialiased edges and
            // shades. For example, (0, 160, 60) passes, while a grey of any brightness fails.
            if (green && c.green() > 100 && c.green() > c.red() + 60 && c.green() > c.blue() + 40)
                return true;
            if (!green && c.red() > 150 && c.red() > c.green() + 80 && c.red() > c.blue() + 80)
                return true;
        }
    }
    return false;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot of the same name without that ending.
class TestTagList : public QObject
{
    Q_OBJECT

private slots:
    void rowsFollowTimeStamps();
    void heightFollowsTags_data();
    void heightFollowsTags();
    void pressesStartRowDrags_data();
    void pressesStartRowDrags();
    void rightDropIsMarkedGreen();
    void wrongDropMarksBothRed();
    void judgedRowIsJudgedAgain();
    void removalDeletesTagUndoably();
    void jsonKeepsOnlyFrame();

    void creationSizes_data();
    void creationSizes();
    void tapsStartAndStopActivity();
    void lockedWhileRunning();
    void arrangementsLeaveButton();
};

void TestTagList::rowsFollowTimeStamps()
{
    // Given tags made B, A, C (later stamps) at positions that sort otherwise,
    ListFixture f;
    // Sorting by text would give A, B, C, D, by y A, D, C, B, and by x D, C, A, B. None of these
    // is the expected B, A, D, C, so a wrong sort key can't pass by chance.
    f.tag("B", 100, QPointF(700, 600));
    f.tag("A", 200, QPointF(500, 100));
    f.tag("C", 300, QPointF(400, 400));
    f.tag("D", 200, QPointF(300, 300)); // equal stamp: after A, as on the page
    // then the rows are numbered in that order.
    QStringList texts;
    for (const auto &t : f.list->pageTags())
        texts << t->text();
    QCOMPARE(texts, QStringList({"B", "A", "D", "C"}));
}

void TestTagList::heightFollowsTags_data()
{
    QTest::addColumn<int>("tags");
    QTest::addColumn<double>("height");
    // The heights follow 21 + 53 per tag: 21, 74 and 180. A row is 50 high with a gap of 3, and
    // the last row has no gap after it.
    QTest::newRow("none: 21, not 24") << 0 << 21.0;
    QTest::newRow("one") << 1 << 74.0;
    QTest::newRow("three") << 3 << 180.0;
}

void TestTagList::heightFollowsTags()
{
    QFETCH(int, tags);
    QFETCH(double, height);
    ListFixture f;
    f.list->setAngle(0);
    // Taken while the list is still 70 high. Resizing must keep this corner and not the centre:
    // with three tags the height becomes 180, so the centre's y has to move from 135 to 190.
    const QPointF topLeft = f.list->boundingRect().topLeft();
    for (int i = 0; i < tags; ++i)
        f.tag(QString::number(i), i, QPointF(600, 100 + 60 * i));
    f.list->updateSize();
    QCOMPARE(f.list->frameSize(), QSizeF(240, height));
    QCOMPARE(f.list->boundingRect().topLeft(), topLeft);
}

void TestTagList::pressesStartRowDrags_data()
{
    QTest::addColumn<double>("below");
    QTest::addColumn<double>("angle");
    QTest::addColumn<int>("row");
    QTest::newRow("17 px: first row") << 17.0 << 0.0 << 0;
    // Row 1 covers 12 to 62 px below the top and row 2 starts at 65, so 63.5 falls in the gap.
    // With two tags the list is 127 high, so 170 is below its frame as well as its rows.
    QTest::newRow("63.5 px: gap between rows") << 63.5 << 0.0 << -1;
    QTest::newRow("second row") << 70.0 << 0.0 << 1;
    QTest::newRow("below the last row") << 170.0 << 0.0 << -1;
    QTest::newRow("rotated list, second row upright") << 70.0 << 90.0 << 1;
}

void TestTagList::pressesStartRowDrags()
{
    QFETCH(double, below);
    QFETCH(double, angle);
    QFETCH(int, row);
    ListFixture f;
    auto a = f.tag("A", 1, QPointF(600, 100));
    auto b = f.tag("B", 2, QPointF(600, 300));
    f.list->updateSize();
    // Read before any rotation, because both the press and the centre of rotation are worked out
    // on the upright frame.
    const QRectF r = f.list->boundingRect();
    QPointF press(r.left() + 30, r.top() + below);
    if (angle != 0) {
        f.list->rotateBy(angle, r.center().x(), r.center().y());
        // The press turns by the same angle about the same centre as the list, so it stays over
        // the same row.
        press = Tool::rotationTransform(angle, r.center().x(), r.center().y()).map(press);
    }
    // The cast gives null both for no tool and for a tool of another kind, so a row of -1 only
    // demands that no tag drag starts.
    auto tool = std::dynamic_pointer_cast<TagDragDrop>(f.list->interactionTool(press, f.list));
    if (row < 0) {
        QVERIFY(!tool);
        return;
    }
    QVERIFY(tool);
    QCOMPARE(tool->tag(), row == 0 ? a : b);
    QVERIFY(tool->isRemoval()); // the activity is not running
}

void TestTagList::rightDropIsMarkedGreen()
{
    ListFixture f;
    f.tag("A", 1, QPointF(600, 100));
    auto b = f.tag("B", 2, QPointF(600, 300));
    f.tag("C", 3, QPointF(600, 500));
    f.list->updateSize();
    // Must come before the drag: with the activity stopped, the list hands out a removal drag and
    // the drop would not be judged.
    f.canvas.setActivityRunning(true);

    // When row 2 is dropped on its own tag,
    f.dragRow(1, b->center());
    // then it is correct, counted, and row 2 carries the green mark.
    QCOMPARE(b->matchState(), int(Tag::MatchedCorrectly));
    // Both indexes count from 0. dropIndex is the row of the tag this one was dropped on, and
    // answerIndex is the row that was dropped on this one. A right drop makes them equal.
    QCOMPARE(b->dropIndex(), 1);
    QCOMPARE(b->answerIndex(), 1);
    QCOMPARE(f.canvas.correctAnswers(), 1);
    QCOMPARE(f.canvas.wrongAnswers(), 0);
    const QImage image = paintOf(*f.list);
    // The mark is a 50 px square ending 12 px before the right edge, so it spans x 178 to 227. Row
    // 2's square starts at y 12 + 53 = 65.
    const int markLeft = 240 - 12 - 50;
    QVERIFY(hasColour(image, QRect(markLeft, 12 + 53, 50, 50), true));
    QVERIFY(!hasColour(image, QRect(markLeft, 12, 50, 50), true));
}

void TestTagList::wrongDropMarksBothRed()
{
    ListFixture f;
    auto a = f.tag("A", 1, QPointF(600, 100));
    f.tag("B", 2, QPointF(600, 300));
    auto c = f.tag("C", 3, QPointF(600, 500));
    f.list->updateSize();
    f.canvas.setActivityRunning(true);

    f.dragRow(0, c->center());
    QCOMPARE(a->matchState(), int(Tag::MatchedWrongly));
    QCOMPARE(c->matchState(), int(Tag::MatchedWrongly));
    // Row 1 went onto row 3's tag, so a records 2 and c records 0. c keeps a dropIndex of -1
    // because its own row was never dragged.
    QCOMPARE(a->dropIndex(), 2);
    QCOMPARE(c->answerIndex(), 0);
    QCOMPARE(c->dropIndex(), -1);
    // Two tags are marked, but one drop counts as one wrong answer.
    QCOMPARE(f.canvas.wrongAnswers(), 1);
    QCOMPARE(f.canvas.correctAnswers(), 0);
    // The red mark shows in row 1 only: row 3's tag was dropped on, not dropped.
    const QImage image = paintOf(*f.list);
    const int markLeft = 240 - 12 - 50;
    QVERIFY(hasColour(image, QRect(markLeft, 12, 50, 50), false));
    QVERIFY(!hasColour(image, QRect(markLeft, 12 + 2 * 53, 50, 50), false));

    // Stopping the activity and resetting the page clears the marks.
    f.canvas.setActivityRunning(false);
    f.page->resetActivity();
    QCOMPARE(a->matchState(), int(Tag::NotPlaced));
    QCOMPARE(a->dropIndex(), -1);
    QCOMPARE(c->answerIndex(), -1);
}

void TestTagList::judgedRowIsJudgedAgain()
{
    ListFixture f;
    auto a = f.tag("A", 1, QPointF(600, 100));
    auto b = f.tag("B", 2, QPointF(600, 300));
    f.list->updateSize();
    f.canvas.setActivityRunning(true);

    f.dragRow(0, b->center());
    QCOMPARE(a->matchState(), int(Tag::MatchedWrongly));
    f.dragRow(0, a->center());
    QCOMPARE(a->matchState(), int(Tag::MatchedCorrectly));
    QCOMPARE(a->dropIndex(), 0);
    // The new verdict replaces the tag's state but not the score: the earlier wrong answer stays
    // counted beside the new correct one.
    QCOMPARE(f.canvas.wrongAnswers(), 1);
    QCOMPARE(f.canvas.correctAnswers(), 1);
    // A drop on the empty board judges nothing.
    f.dragRow(1, QPointF(900, 750));
    // b is still wrong from the first drop, when row 1 landed on it. The miss neither clears that
    // state nor adds to the count.
    QCOMPARE(b->matchState(), int(Tag::MatchedWrongly));
    QCOMPARE(f.canvas.wrongAnswers(), 1);
}

void TestTagList::removalDeletesTagUndoably()
{
    ListFixture f;
    auto a = f.tag("A", 1, QPointF(600, 100));
    auto b = f.tag("B", 2, QPointF(600, 300));
    f.list->updateSize();

    // Dropped back on the list, the row stays.
    f.dragRow(0, f.list->boundingRect().center());
    // Pending deletes are finished here too, so a removal that was merely delayed would also fail
    // the check.
    f.canvas.finishPendingDeletes();
    QVERIFY(f.page->shapes().contains(a));

    // Dropped on the board, its tag leaves the page, and undo brings it back.
    f.dragRow(0, QPointF(900, 700));
    f.canvas.finishPendingDeletes();
    QVERIFY(!f.page->shapes().contains(a));
    QVERIFY(f.page->shapes().contains(b));
    // The test doesn't call updateSize after the drop, so the removal itself has to bring the list
    // from 127 down to one row's 74.
    QCOMPARE(f.list->frameSize().height(), 74.0);
    f.document.undo();
    QVERIFY(f.page->shapes().contains(a));
}

void TestTagList::jsonKeepsOnlyFrame()
{
    ListFixture f;
    QJsonObject json;
    f.list->save(json, nullptr);
    QCOMPARE(json.value("type").toString(), QString("tagList"));
    // Nothing is set on this list and it gets no canvas, so its rectangle has to come from the
    // JSON.
    TagList copy;
    copy.load(json, nullptr);
    QCOMPARE(copy.boundingRect(), f.list->boundingRect());
    QCOMPARE(f.list->clone(false)->typeName(), QString("tagList"));
}

// --- The play button -------------------------------------------------------------------

void TestTagList::creationSizes_data()
{
    QTest::addColumn<QSizeF>("gesture");
    QTest::addColumn<QSizeF>("size");
    // Width and height are judged separately: a side that is too small becomes 200 wide or 80
    // high, and the other is kept. These are replacements, not minimums, as 120 x 60 stays as
    // drawn.
    QTest::newRow("10 x 10") << QSizeF(10, 10) << QSizeF(200, 80);
    QTest::newRow("150 x 20") << QSizeF(150, 20) << QSizeF(150, 80);
    QTest::newRow("20 x 150") << QSizeF(20, 150) << QSizeF(200, 150);
    QTest::newRow("kept") << QSizeF(120, 60) << QSizeF(120, 60);
}

void TestTagList::creationSizes()
{
    QFETCH(QSizeF, gesture);
    QFETCH(QSizeF, size);
    auto button = std::make_shared<PlayButton>();
    button->addPoint(QPointF(100, 100), 1);
    // The two points are opposite corners of the gesture, and the size is checked only after
    // finish.
    button->addPoint(QPointF(100, 100) + QPointF(gesture.width(), gesture.height()), 1);
    button->finish(button);
    QCOMPARE(button->frameSize(), size);
    QVERIFY(button->creatableByTap());
}

void TestTagList::tapsStartAndStopActivity()
{
    ListFixture f;
    auto button = std::make_shared<PlayButton>(&f.canvas);
    button->setSize(QSizeF(200, 80));
    button->setCenter(QPointF(760, 100));
    f.page->addShape(button);
    auto tag = f.tag("A", 1, QPointF(600, 400));
    tag->setMatchState(Tag::MatchedWrongly);

    f.tap(QPointF(760, 100));
    QVERIFY(f.canvas.isActivityRunning());
    f.clock.advance(1000); // not a double tap
    f.tap(QPointF(760, 100));
    QVERIFY(!f.canvas.isActivityRunning());

    // Without a canvas the tap is not taken.
    PlayButton lone;
    QVERIFY(!lone.activate(QPointF()));
    // With no canvas to run an activity on, the button reports itself locked.
    QVERIFY(lone.isLocked());
}

void TestTagList::lockedWhileRunning()
{
    ListFixture f;
    auto button = std::make_shared<PlayButton>(&f.canvas);
    button->setSize(QSizeF(200, 80));
    button->setCenter(QPointF(760, 100));
    f.page->addShape(button);
    f.canvas.setActivityRunning(true);
    QVERIFY(button->isLocked());
    // The same drag is made twice, so only the running state can explain why the button stays now
    // and moves later.
    f.drag(QPointF(760, 100), QPointF(560, 300));
    QCOMPARE(button->center(), QPointF(760, 100));

    f.canvas.setActivityRunning(false);
    QVERIFY(!button->isLocked());
    f.drag(QPointF(760, 100), QPointF(560, 300));
    // Only the fact of moving is checked, not the exact landing point.
    QVERIFY(button->center() != QPointF(760, 100));
}

void TestTagList::arrangementsLeaveButton()
{
    ListFixture f;
    auto button = std::make_shared<PlayButton>(&f.canvas);
    button->setSize(QSizeF(200, 80));
    button->setCenter(QPointF(760, 100));
    f.page->addShape(button);
    QVERIFY(!button->canArrange());
    bool done = false;
    // The button spans x 660 to 860, wholly outside this area, so being arranged would have to
    // move it.
    f.page->arrangeGrid(QRect(0, 0, 400, 400), [&done] { done = true; });
    f.clock.advance(2000);
    // The callback may need the event loop as well as the advanced clock, so this keeps processing
    // events until done is set or the limit passes.
    QTRY_VERIFY_WITH_TIMEOUT(done, HangLimit::kMs);
    QCOMPARE(button->center(), QPointF(760, 100));
}

// The Q_OBJECT class is declared in a .cpp file, so moc's output for it is included below, where
// the class is already complete.
QTEST_MAIN(TestTagList)
#include "TestTagList.moc"
