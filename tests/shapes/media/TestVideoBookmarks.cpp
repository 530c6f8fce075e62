// Annotating a video: annotation mode from its controls, the one undo step of
// an annotation, and (with the sport switch) the bookmarks of annotated
// moments with their strip. Playback is a stub driven by the test.

#include "app/Clock.h"
#include "canvas/Canvas.h"
#include "document/ArchiveContext.h"
#include "document/Document.h"
#include "document/Page.h"
#include "shapes/ink/Scribble.h"
#include "shapes/media/Video.h"
#include "shapes/media/VideoBookmarkCommand.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QQuickWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

/// A video whose playback is a position and a playing flag.
class StubVideo : public Video
{
public:
    // The centre and size put the video at x 100 to 500 and y 100 to 400. The strip coordinates
    // and stroke points in the tests below depend on this rectangle.
    explicit StubVideo(QObject *parent)
        : Video(QString(), parent)
    {
        setCenter(QPointF(300, 250));
        setSize(QSizeF(400, 300));
    }
    // The base class runs first, so its logic still sees the old playing state; only then does the
    // flag flip, as the real player would.
    void playPause(bool userAction) override
    {
        Video::playPause(userAction);
        playing = !playing;
    }
    // Stands in for the decoded frame. Its 64 x 48 size is what a stored bookmark's frame is
    // checked against.
    QImage grabImage() override { return picture; }

    bool playing = false;
    int time = 0;
    // Counts both kinds of seek, so a test can also prove that an action left the position alone.
    int seeks = 0;
    QImage picture = [] {
        QImage image(64, 48, QImage::Format_ARGB32);
        image.fill(Qt::red);
        return image;
    }();

protected:
    bool hasPlayback() const override { return true; }
    bool isPlaying() const override { return playing; }
    int playbackTime() const override { return time; }
    // This is a toggle, not a plain stop: a call while already paused would set playing to true.
    void pausePlayback() override { playing = !playing; }
    // Ends paused whatever the state before, while seekTo leaves the playing flag as it was.
    void seekPaused(int t) override
    {
        playing = false;
        time = t;
        ++seeks;
    }
    void seekTo(int t) override
    {
        time = t;
        ++seeks;
    }
};

// A page with one stub video on a canvas, wired to a document so that undo works. Members are
// destroyed in reverse order: the video and the canvas go before the document and the quick
// widget, whose addresses the canvas was given.
struct Board
{
    explicit Board(bool sport)
    {
        // The override is static and outlives this board, so the destructor sets it back to -1 and
        // the next test does not inherit the sport setting.
        Video::setSportControlsOverride(sport ? 1 : 0);
        canvas.resize(1000, 800);
        document.insertPage(0, page);
        canvas.setDocument(&document);
        canvas.setQuickWidget(&quick);
        canvas.setPage(page);
        video = std::make_shared<StubVideo>(&canvas);
        page->addShape(video);
        QVERIFY(video->quickItem());
    }
    ~Board() { Video::setSportControlsOverride(-1); }

    // Draws a stroke 80 wide and adds it to the video as its child. From (150, 150) it ends at
    // (230, 150), well inside the video.
    ShapePtr stroke(QPointF from)
    {
        auto s = std::make_shared<Scribble>(&canvas);
        s->addPoint(from, 4);
        s->addPoint(from + QPointF(40, 10), 4);
        s->addPoint(from + QPointF(80, 0), 4);
        video->addChild(s, true);
        return s;
    }
    // The same control enters and leaves annotation mode, so tests call this twice for a whole
    // annotation.
    void annotate() { video->activateControl(Video::AnnotateControl, video); }

    QQuickWidget quick{QUrl(QStringLiteral("qrc:/Root.qml"))};
    Document document;
    PagePtr page = std::make_shared<Page>();
    Canvas canvas;
    std::shared_ptr<StubVideo> video;
};

/// A bookmark at `time` holding one stroke.
VideoBookmark bookmarkWithStroke(int time, QObject *parent)
{
    // The frame stays null unless the caller sets one. Callers insert the bookmark under the same
    // time it holds, so key and field agree.
    VideoBookmark b;
    b.time = time;
    auto s = std::make_shared<Scribble>(parent);
    s->addPoint(QPointF(150, 150), 4);
    s->addPoint(QPointF(200, 160), 4);
    b.annotations = {s};
    return b;
}

} // namespace

// Tests that need a video build their own Board, so focus, undo steps and bookmarks do not carry
// over from one test to the next.
class TestVideoBookmarks : public QObject
{
    Q_OBJECT

private slots:
    void annotationModeFromControls();
    void playWhileAnnotatingLeavesAndUndoRestores();
    void enterAndLeaveStoreOneBookmark();
    void unknownTimeIsTheStart();
    void bookmarkJsonRoundTrips();
    void nearestBookmarkShows_data();
    void nearestBookmarkShows();
    void thumbnailTapSeeks();
    void deleteMarkRemovesUndoably();
    void labels_data();
    void labels();
    void storedStrokesFollowTheVideo();
    void stripScrollsLeftOnly();
};

void TestVideoBookmarks::annotationModeFromControls()
{
    Board b(true);
    // Style 2 differs from both the solid control's 1 and the dashed control's 3, so the last
    // check can tell a restored style from a leftover one.
    b.canvas.setDashStyle(2);
    b.video->playing = true;
    // Given a playing video, the annotate control enters annotation mode and pauses.
    b.video->activateControl(Video::AnnotateSolidControl, b.video);
    QCOMPARE(b.canvas.focusedContainer(), ShapePtr(b.video));
    QVERIFY(!b.video->playing);
    QCOMPARE(b.video->savedDashStyle(), 2);
    QCOMPARE(b.canvas.dashStyle(), 1);
    // The dotted control while annotating only changes the style,
    b.video->activateControl(Video::AnnotateDashedControl, b.video);
    QCOMPARE(b.canvas.focusedContainer(), ShapePtr(b.video));
    QCOMPARE(b.canvas.dashStyle(), 3);
    // pressed again it leaves and restores the style from before.
    b.video->activateControl(Video::AnnotateDashedControl, b.video);
    QVERIFY(!b.canvas.focusedContainer());
    QCOMPARE(b.canvas.dashStyle(), 2);
}

void TestVideoBookmarks::playWhileAnnotatingLeavesAndUndoRestores()
{
    Board b(false);
    b.video->time = 4200;
    b.video->playing = true;
    b.annotate();
    QVERIFY(!b.video->playing);
    const ShapePtr stroke = b.stroke(QPointF(150, 150));

    // Play while annotating leaves annotation mode and takes the strokes away.
    b.video->togglePauseMode(b.video);
    QVERIFY(!b.canvas.focusedContainer());
    QVERIFY(b.video->children().isEmpty());
    QVERIFY(b.video->playing);
    QVERIFY(b.video->bookmarkState().isEmpty()); // sport switch off
    // Moves playback away from the annotated time, so that undo has to seek back to 4200 for the
    // check below to pass.
    b.video->time = 9000;

    // Undo brings the strokes back at the annotated time, paused.
    b.document.undo();
    QCOMPARE(b.canvas.focusedContainer(), ShapePtr(b.video));
    QCOMPARE(b.video->children(), QList<ShapePtr>({stroke}));
    QCOMPARE(b.video->time, 4200);
    QVERIFY(!b.video->playing);
    QVERIFY(b.video->bookmarkState().isEmpty());
}

void TestVideoBookmarks::enterAndLeaveStoreOneBookmark()
{
    Board b(true);
    b.video->time = 2500;
    b.annotate();
    const ShapePtr stroke = b.stroke(QPointF(150, 150));
    b.annotate();
    QVERIFY(!b.canvas.focusedContainer());
    const VideoBookmarks marks = b.video->bookmarkState();
    QCOMPARE(marks.keys(), QList<int>({2500}));
    QCOMPARE(marks.first().annotations, QList<ShapePtr>({stroke}));
    QCOMPARE(marks.first().frame.size(), QSize(64, 48));
    // The annotated frame carries the stroke; the plain frame does not.
    QVERIFY(marks.first().annotatedFrame.toImage() != marks.first().frame.toImage());
    QCOMPARE(b.video->currentBookmarkTime(), 2500);
    // The frame reaches down over the strip.
    QCOMPARE(b.video->frameRect().bottom(), b.video->boundingRect().bottom() + Video::stripHeight);

    // Undo of the exit, then of the entry, leaves no bookmark.
    b.document.undo();
    // Entering, drawing and leaving took place, and two undos must be enough to clear the
    // bookmark. The check comes after both, so it does not tell what the first one alone does.
    b.document.undo();
    QVERIFY(b.video->bookmarkState().isEmpty());
}

void TestVideoBookmarks::unknownTimeIsTheStart()
{
    // Regression: libvlc reports -1 before it knows the time; a bookmark
    // stored there read as "no seek" on undo.
    Board b(true);
    b.video->time = -1;
    b.annotate();
    b.stroke(QPointF(150, 150));
    b.annotate();
    QCOMPARE(b.video->bookmarkState().keys(), QList<int>({0}));
    // Without a seek on undo the time would stay at 5000, which makes a real seek to 0 visible.
    b.video->time = 5000;
    b.document.undo();
    QCOMPARE(b.video->time, 0);
}

void TestVideoBookmarks::bookmarkJsonRoundTrips()
{
    QTemporaryDir folder;
    Board b(true);
    // One bookmark gets a frame and the other none, so both the stored picture and the null frame
    // have to survive saving and loading.
    VideoBookmark first = bookmarkWithStroke(1000, &b.canvas);
    first.frame = QPixmap(16, 12);
    first.frame.fill(Qt::blue);
    VideoBookmarks marks;
    marks.insert(1000, first);
    marks.insert(3000, bookmarkWithStroke(3000, &b.canvas));
    b.video->applyBookmarkState(marks, {}, -1);

    const QString path = folder.filePath("lesson.klp");
    b.document.save(path, QPixmap());
    Document reread;
    QVERIFY(reread.load(path));
    auto video = std::dynamic_pointer_cast<Video>(reread.pageAt(0)->shapes().first());
    QVERIFY(video);
    const VideoBookmarks back = video->bookmarkState();
    QCOMPARE(back.keys(), QList<int>({1000, 3000}));
    QCOMPARE(back.value(1000).frame.toImage().pixelColor(3, 3), QColor(Qt::blue));
    QVERIFY(back.value(3000).frame.isNull());
    QCOMPARE(back.value(3000).annotations.size(), 1);
    QCOMPARE(back.value(3000).annotations.first()->typeName(), QString("scribble"));
    QCOMPARE(back.value(3000).annotations.first()->boundingRect(), marks.value(3000).annotations.first()->boundingRect());

    // Two objects of one time: the later is kept; a missing time reads as 0.
    QJsonObject json;
    // Starts from a real save, so the other keys are valid; inserting "bookmarks" further down
    // replaces only that array.
    b.video->save(json, nullptr);
    QJsonArray array;
    array.append(QJsonObject{{"time", 500}, {"annotations", QJsonArray()}});
    // An unknown shape type must not stop the loading. The next entry for 500 replaces this one,
    // so the check shows only that the entries after it are still read.
    array.append(QJsonObject{{"time", 500}, {"annotations", QJsonArray{QJsonObject{{"type", "nosuchshape"}}}}});
    QJsonObject scribble;
    marks.value(1000).annotations.first()->save(scribble, nullptr);
    array.append(QJsonObject{{"time", 500}, {"annotations", QJsonArray{scribble}}});
    array.append(QJsonObject{{"annotations", QJsonArray()}});
    json.insert("bookmarks", array);
    // Declared after the board, so it is destroyed while the canvas it was given still exists.
    StubVideo loaded(&b.canvas);
    loaded.load(json, nullptr);
    QCOMPARE(loaded.bookmarkState().keys(), QList<int>({0, 500}));
    QCOMPARE(loaded.bookmarkState().value(500).annotations.size(), 1);
}

void TestVideoBookmarks::nearestBookmarkShows_data()
{
    QTest::addColumn<QList<int>>("times");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("shown");
    // A tie, 1000 ms from each bookmark, goes to the earlier one. The next rows fix the reach:
    // 4000 is exactly 1000 ms from 3000 and still shows it, 4001 does not.
    QTest::newRow("1000 and 3000 at 2000: the earlier") << QList<int>{1000, 3000} << 2000 << 1000;
    QTest::newRow("3000 at 4001: none") << QList<int>{3000} << 4001 << -1;
    QTest::newRow("3000 at 4000: shown") << QList<int>{3000} << 4000 << 3000;
    // 2600 is 400 ms from 3000 and 1600 ms from 1000, so the later bookmark wins.
    QTest::newRow("1000 and 3000 at 2600") << QList<int>{1000, 3000} << 2600 << 3000;
}

void TestVideoBookmarks::nearestBookmarkShows()
{
    QFETCH(QList<int>, times);
    QFETCH(int, position);
    QFETCH(int, shown);
    Board b(true);
    VideoBookmarks marks;
    for (int t : times)
        marks.insert(t, bookmarkWithStroke(t, &b.canvas));
    b.video->applyBookmarkState(marks, {}, -1);
    b.video->playing = true;
    b.video->time = position;
    // The argument is not the position: with 0 taken as the time, the last row would show 1000
    // instead of 3000. The video has to ask playbackTime(), which returns the stub's time.
    b.video->positionChanged(0);
    if (shown < 0) {
        QVERIFY(b.video->children().isEmpty());
        return;
    }
    // Compares shared pointers, so the children must be the bookmark's own stroke objects and not
    // copies.
    QCOMPARE(b.video->children(), marks.value(shown).annotations);
    QCOMPARE(b.video->currentBookmarkTime(), shown);
    QVERIFY(b.video->playing); // reaching a bookmark does not pause
    // Far from every bookmark, the strokes go again.
    b.video->time = 60000;
    b.video->positionChanged(0);
    QVERIFY(b.video->children().isEmpty());
}

void TestVideoBookmarks::thumbnailTapSeeks()
{
    Board b(true);
    VideoBookmarks marks;
    marks.insert(1000, bookmarkWithStroke(1000, &b.canvas));
    marks.insert(3000, bookmarkWithStroke(3000, &b.canvas));
    b.video->applyBookmarkState(marks, {}, -1);
    const QRectF second = b.video->bookmarkRect(1);
    // Thumbnails are 56 x 42 and start at the video's bottom left corner, (100, 400), in order of
    // time. Index 1 therefore begins at x = 156.
    QCOMPARE(second, QRectF(100 + 56, 400, 56, 42));
    QCOMPARE(b.video->bookmarkAt(second.center()), 3000);
    QCOMPARE(b.video->bookmarkAt(QPointF(50, 420)), -1);
    // Taps near the lower left of the thumbnail, away from the delete mark in its upper right
    // corner.
    QVERIFY(b.video->tapContent(QPointF(second.left() + 10, second.bottom() - 5), b.video));
    QCOMPARE(b.video->time, 3000);
    QCOMPARE(b.video->children(), marks.value(3000).annotations);
}

void TestVideoBookmarks::deleteMarkRemovesUndoably()
{
    Board b(true);
    VideoBookmarks marks;
    marks.insert(1000, bookmarkWithStroke(1000, &b.canvas));
    b.video->applyBookmarkState(marks, {}, -1);
    const QRectF r = b.video->bookmarkRect(0);
    bool onDelete = false;
    // The thumbnail spans x 100 to 156 from y = 400, so this point is (151, 405), on the delete
    // mark.
    QCOMPARE(b.video->bookmarkAt(QPointF(r.right() - 5, r.top() + 5), &onDelete), 1000);
    QVERIFY(onDelete);
    QVERIFY(b.video->tapContent(QPointF(r.right() - 5, r.top() + 5), b.video));
    QVERIFY(b.video->bookmarkState().isEmpty());
    // The qualified call gives the frame without Video's addition for the strip, so equal bottoms
    // mean that the strip is gone.
    QCOMPARE(b.video->frameRect().bottom(), b.video->MediaPlayer::frameRect().bottom());
    b.document.undo();
    QCOMPARE(b.video->bookmarkState().keys(), QList<int>({1000}));
    // Neither the deletion nor its undo may move playback, unlike undoing an annotation, which
    // seeks.
    QCOMPARE(b.video->seeks, 0);
}

void TestVideoBookmarks::labels_data()
{
    QTest::addColumn<int>("time");
    QTest::addColumn<QString>("label");
    // 3725 s is 62 minutes and 5 seconds; minutes run past 59 because the label has no hours. The
    // 999 ms row shows that part seconds are dropped, not rounded.
    QTest::newRow("3725 s: minutes not wrapped") << 3725000 << "62:05";
    QTest::newRow("start") << 999 << "00:00";
    QTest::newRow("one minute") << 60000 << "01:00";
}

void TestVideoBookmarks::labels()
{
    QFETCH(int, time);
    QFETCH(QString, label);
    QCOMPARE(Video::bookmarkLabel(time), label);
}

void TestVideoBookmarks::storedStrokesFollowTheVideo()
{
    Board b(true);
    VideoBookmarks marks;
    marks.insert(1000, bookmarkWithStroke(1000, &b.canvas));
    b.video->applyBookmarkState(marks, {}, -1);
    // This is the same object the video holds in its bookmark, so its rectangle shows directly
    // whether the video carries stored strokes along.
    const ShapePtr stored = marks.value(1000).annotations.first();
    const QRectF before = stored->boundingRect();
    b.video->moveBy(20, 10);
    QCOMPARE(stored->boundingRect(), before.translated(20, 10));
    b.video->scaleBy(2, 0, 0);
    QCOMPARE(stored->boundingRect().width(), before.width() * 2);

    // A shown stroke moves once, with the children.
    b.video->time = 1000;
    b.video->positionChanged(0);
    const QRectF shown = stored->boundingRect();
    // The stroke is now both a child and part of the bookmark. Moving it through both would shift
    // it by 10 instead of 5.
    b.video->moveBy(5, 0);
    QCOMPARE(stored->boundingRect(), shown.translated(5, 0));
}

void TestVideoBookmarks::stripScrollsLeftOnly()
{
    Board b(true);
    VideoBookmarks marks;
    for (int i = 0; i < 10; ++i)
        marks.insert(i * 1000, VideoBookmark{i * 1000, {}, {}, {}});
    b.video->applyBookmarkState(marks, {}, -1);
    // Ten thumbnails of 56 make 560, which is 160 wider than the 400 wide video. That excess is
    // the furthest the strip may scroll, hence the limit of -160 below.
    QCOMPARE(b.video->bookmarkStripWidth(), 560.0);
    // The band under the video scrolls; the picture does not.
    auto strip = b.video->interactionTool(QPointF(300, 420), b.video);
    QVERIFY(strip);
    // A drag to the right from the start has nothing to reveal, so the offset stays at 0.
    strip->addPoint(QPointF(340, 420), 0);
    QCOMPARE(b.video->scrollOffset(), 0.0);
    strip->addPoint(QPointF(200, 420), 0);
    QVERIFY(b.video->scrollOffset() < 0);
    QVERIFY(b.video->scrollOffset() >= -160);
    // The setter has to limit the value itself, since this call does not pass through the drag
    // tool.
    b.video->setScrollOffset(30);
    QVERIFY(b.video->scrollOffset() <= 0);
    // Fewer bookmarks than the width: back to the start.
    b.video->applyBookmarkState({}, {}, -1);
    QCOMPARE(b.video->scrollOffset(), 0.0);
}

// The moc include after this is needed because the Q_OBJECT class is declared in a source file and
// not in a header.
QTEST_MAIN(TestVideoBookmarks)
#include "TestVideoBookmarks.moc"
