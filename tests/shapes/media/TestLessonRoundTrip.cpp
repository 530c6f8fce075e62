// A page with an annotated video, a camera, a tag list and a play button
// through the lesson package and back.

#include "MediaFiles.h"
#include "MediaTestInstance.h"
#include "canvas/Canvas.h"
#include "document/Document.h"
#include "document/Page.h"
#include "document/ShapeFactory.h"
#include "shapes/ink/Scribble.h"
#include "shapes/media/Camera2.h"
#include "shapes/media/Video.h"
#include "shapes/media/VlcMediaPlayer.h"
#include "shapes/structured/PlayButton.h"
#include "shapes/structured/TagList.h"
#include "tests/HangLimit.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QQuickWidget>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

namespace {

// Saves with a null second argument, so the JSON can be had with no package open.
QJsonObject jsonOf(const ShapePtr &shape)
{
    QJsonObject json;
    shape->save(json, nullptr);
    return json;
}

// Builds a bookmark with one two-point stroke and a 32 x 24 frame, a size the test looks for again
// after loading.
VideoBookmark bookmark(int time, QPointF from, QObject *parent)
{
    VideoBookmark b;
    b.time = time;
    auto stroke = std::make_shared<Scribble>(parent);
    stroke->addPoint(from, 4);
    stroke->addPoint(from + QPointF(30, 20), 4);
    b.annotations = {stroke};
    b.frame = QPixmap(32, 24);
    b.frame.fill(Qt::green);
    return b;
}

} // namespace

class TestLessonRoundTrip : public QObject
{
    Q_OBJECT

private slots:
    void annotatedVideoCameraAndActivityShapes();
};

// The first half builds the lesson and notes each shape's JSON, the second loads the file into a
// new canvas and document and compares. The camera never touches a device: its lister and source
// maker are replaced by functions that name one made-up camera and play a clip.
void TestLessonRoundTrip::annotatedVideoCameraAndActivityShapes()
{
    QTemporaryDir folder;
    const QString clip = folder.filePath("camera.mp4");
    QVERIFY(MediaFixtures::makeMovingMp4(clip, 160, 120, 1.0));
    QVERIFY(makeTestVlcInstance());
    Camera2::setCameraLister([] { return QList<CameraDevice>{{"/dev/video3", "Desk Camera"}}; });
    Camera2::setSourceMaker([clip](const QString &, bool) {
        // The clip lasts a second, so the repeat option keeps the stream going while the test
        // waits for Playing.
        return CameraSource{QUrl::fromLocalFile(clip).toString(), {":input-repeat=65535"}};
    });

    const QString path = folder.filePath("lesson.klp");
    // Filled in the order the shapes are added to the page, since the comparison pairs them by
    // index.
    QList<QJsonObject> before;
    {
        // Canvas, document and shapes end with this block, so what the second half finds can only
        // come from the file.
        Canvas canvas;
        Document document;
        auto page = document.pageAt(0);
        canvas.setDocument(&document);
        canvas.setPage(page);
        auto video = std::make_shared<Video>(QString(), &canvas);
        VideoBookmarks marks;
        marks.insert(1000, bookmark(1000, QPointF(200, 200), &canvas));
        marks.insert(5000, bookmark(5000, QPointF(250, 220), &canvas));
        video->applyBookmarkState(marks, {}, -1);
        auto camera = std::make_shared<Camera2>(&canvas);
        // The camera's own JSON serves as a template: two keys are changed and loaded back, which
        // sets device and sound without a real camera being chosen.
        QJsonObject cameraJson = jsonOf(camera);
        cameraJson.insert("deviceId", "/dev/video3");
        cameraJson.insert("soundEnabled", true);
        camera->load(cameraJson, nullptr);
        auto list = std::make_shared<TagList>(&canvas);
        list->setSize(QSizeF(240, 70));
        list->setCenter(QPointF(740, 260));
        auto button = std::make_shared<PlayButton>(&canvas);
        button->setSize(QSizeF(200, 80));
        button->setCenter(QPointF(760, 100));
        for (const ShapePtr &shape : QList<ShapePtr>{video, camera, list, button}) {
            page->addShape(shape);
            before << jsonOf(shape);
        }
        document.save(path, QPixmap());
    }

    Canvas canvas;
    canvas.resize(1000, 800);
    QQuickWidget quick(QUrl(QStringLiteral("qrc:/Root.qml")));
    canvas.setQuickWidget(&quick);
    Document document;
    canvas.setDocument(&document);
    ShapeFactory::setCanvas(&canvas); // as the lesson window does
    QVERIFY(document.load(path));
    ShapeFactory::setCanvas(nullptr);
    const PagePtr page = document.pageAt(0);
    QCOMPARE(page->shapes().size(), 4);
    QStringList types;
    for (int i = 0; i < 4; ++i) {
        const QJsonObject after = jsonOf(page->shapes().at(i));
        types << after.value("type").toString();
        // Walks the keys noted before saving, so a key that appears only after loading goes
        // unnoticed.
        for (const QString &key : before.at(i).keys()) {
            if (key == "bookmarks" || key == "video")
                continue; // entry names are renumbered on each save
            QCOMPARE(after.value(key), before.at(i).value(key));
        }
    }
    QCOMPARE(types, QStringList({"video", "camera", "tagList", "playButton"}));

    auto video = std::dynamic_pointer_cast<Video>(page->shapes().at(0));
    const VideoBookmarks marks = video->bookmarkState();
    QCOMPARE(marks.keys(), QList<int>({1000, 5000}));
    QCOMPARE(marks.value(5000).annotations.size(), 1);
    // The loop above passes over "bookmarks", so the strokes are compared here. Index 1 of the
    // saved array is the bookmark at 5000, as they are saved in order of time.
    QCOMPARE(jsonOf(marks.value(5000).annotations.first()).value("points"),
             before.at(0).value("bookmarks").toArray().at(1).toObject().value("annotations").toArray().at(0).toObject().value("points"));
    QCOMPARE(marks.value(1000).frame.size(), QSize(32, 24));

    auto camera = std::dynamic_pointer_cast<Camera2>(page->shapes().at(1));
    QCOMPARE(camera->deviceId(), QString("/dev/video3"));
    QVERIFY(camera->isSoundEnabled());
    QVERIFY(camera->hasMedia());
    // A loaded camera has its media but stays still until its page is shown on the canvas.
    QVERIFY(!camera->isStreaming());
    canvas.setPage(page);
    QVERIFY(camera->isStreaming());
    // Streaming is reported at once, while the player needs a moment to reach Playing.
    QTRY_VERIFY_WITH_TIMEOUT(camera->player()->state() == Vlc::Playing, HangLimit::kMs);
    canvas.setPage(nullptr);

    // Both functions are static and shared by every camera, so they are taken out again at the
    // end.
    Camera2::setCameraLister(nullptr);
    Camera2::setSourceMaker(nullptr);
}

QTEST_MAIN(TestLessonRoundTrip)
#include "TestLessonRoundTrip.moc"
