// Pictures to look at of what the camera, video bookmarks and the tag list
// show, written into the folder named on the command line (offscreen):
//   bookmarks.png  a paused libvlc video annotated twice, with its strip
//   strokes.png    the same video at the second bookmark: its strokes back
//   camera.png     a still of a camera fed by a looping test file
//   camera-off.png the camera while another page is shown (stream stopped)
//   tags.png       a tag list after one right and one wrong drop
// Needs ffmpeg for the test media.

#include "canvas/Canvas.h"
#include "document/Document.h"
#include "document/Page.h"
#include "shapes/ink/Scribble.h"
#include "shapes/media/Camera2.h"
#include "shapes/media/Video.h"
#include "shapes/media/VlcCommon.h"
#include "shapes/media/VlcInstance.h"
#include "shapes/media/VlcMediaPlayer.h"
#include "shapes/media/VlcQmlSource.h"
#include "shapes/structured/Tag.h"
#include "shapes/structured/TagDragDrop.h"
#include "shapes/structured/TagList.h"
#include "ui/IconSet.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPainter>
#include <QProcess>
#include <QQuickWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <functional>

namespace {

// Polls the condition about every 20 ms and runs an event loop in between, so timers, signals and
// repaints still arrive while main waits. The condition is tested once more at the end, so one
// that comes true in the last slice still counts. A timeout only returns false; main ignores that
// and goes on with whatever state it has.
bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

// Waits the full time with events running, for steps that have no condition to poll.
void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Encodes a clip from one of ffmpeg's generated lavfi sources, so no media files need to be
// shipped. It blocks for at most two minutes, and gives false when ffmpeg cannot start, runs out
// of time or exits with an error.
bool makeClip(const QString &path, const QString &source, int seconds)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-y", "-loglevel", "error", "-f", "lavfi", "-i", source, "-t",
                                            QString::number(seconds), "-c:v", "libx264", "-preset", "ultrafast",
                                            "-pix_fmt", "yuv420p", path});
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitCode() == 0;
}

/// The shape painted as the board shows it, with its strip and capture stack.
QImage picture(Shape &shape, QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    Container::paintForExportWithChildren(&shape, &painter);
    shape.paintAdorner(&painter);
    return image;
}

// A sawtooth of 21 points, 8 apart, so 160 wide: the height climbs 0, 6, 12, 18, 24 and drops
// back. Point 7, for example, lies at from + (56, 12).
ShapePtr stroke(Canvas &canvas, QPointF from, QColor colour)
{
    auto s = std::make_shared<Scribble>(&canvas);
    s->setLineWidth(8);
    s->setLineColor(colour);
    for (int i = 0; i <= 20; ++i)
        s->addPoint(from + QPointF(i * 8, (i % 5) * 6), 8);
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this has to be set before
    // it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    qputenv("KELPALUMO_VLC_ARGS", "--aout=dummy");
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    initIcons();
    QTemporaryDir folder;
    const QString video = folder.filePath("video.mp4");
    const QString cameraClip = folder.filePath("camera.mp4");
    // Eight seconds leave room for the annotation loop: bookmarks fall a little after 1 s and 3.5
    // s, and the last wait ends a little after 6 s.
    if (!makeClip(video, "testsrc2=size=640x360:rate=25", 8) || !makeClip(cameraClip, "mandelbrot=size=640x480", 4)) {
        std::printf("ffmpeg could not make the test media\n");
        return 1;
    }
    vlcInstance = new VlcInstance(VlcCommon::args());
    Video::setSportControlsOverride(1);

    Canvas canvas;
    canvas.resize(1280, 800);
    QQuickWidget quick(QUrl(QStringLiteral("qrc:/Root.qml")));
    canvas.setQuickWidget(&quick);
    Document document;
    const PagePtr page = document.pageAt(0);
    auto other = std::make_shared<Page>();
    document.appendPage(other);
    canvas.setDocument(&document);
    canvas.setPage(page);

    // A real video, paused and annotated at two moments.
    auto clip = std::make_shared<Video>(video, &canvas);
    // With the size below, the frame runs from (80, 80) to (720, 440), inside the 900 x 560
    // pictures.
    clip->setCenter(QPointF(400, 260));
    clip->setSize(QSizeF(640, 360));
    canvas.addShape(clip);
    clip->quickItem();
    clip->playPause(true);
    waitFor([&] { return clip->player()->state() == Vlc::Playing && clip->player()->time() > 1000; }, 15000);
    for (const QColor &colour : {QColor(Qt::red), QColor(Qt::blue)}) {
        // The stroke is added between two activations of the same control, and the bookmark times
        // are read only after the second.
        clip->activateControl(Video::AnnotateSolidControl, clip);
        settle(300);
        // Red lies at y 150 and blue at y 300, so a picture tells which bookmark's stroke it
        // shows.
        clip->addChild(stroke(canvas, QPointF(200, colour == Qt::red ? 150 : 300), colour), true);
        clip->activateControl(Video::AnnotateSolidControl, clip);
        QStringList stored;
        for (int time : clip->bookmarkState().keys())
            stored << QString::number(time);
        std::printf("bookmarks after annotating at %d ms: %s\n", clip->player()->time(), qPrintable(stored.join(", ")));
        clip->playPause(true);
        // Playing 2.5 s past the bookmark gives the next annotation a time, and so a key, of its
        // own.
        waitFor([&] { return clip->player()->time() > clip->currentBookmarkTime() + 2500; }, 10000);
    }
    picture(*clip, QSize(900, 560)).save(out + "/bookmarks.png");
    const QList<int> times = clip->bookmarkState().keys();
    // Without two distinct bookmark times there is no index 1 to tap, and strokes.png is not
    // written.
    if (times.size() == 2) {
        clip->tapContent(clip->bookmarkRect(1).center(), clip);
        settle(500);
        std::printf("strokes shown at the second bookmark: %d\n", int(clip->children().size()));
        picture(*clip, QSize(900, 560)).save(out + "/strokes.png");
    }
    clip->pauseMedia();
    canvas.discardShape(clip);

    // A camera fed by a looping file; its stream stops on another page.
    Camera2::setCameraLister([] { return QList<CameraDevice>{{"/dev/video0", "Showcase Camera"}}; });
    // The path is captured by value because the hook outlives this statement. Repeating a 4 s clip
    // 65535 times lasts about 73 hours, so the stream does not end during the run.
    Camera2::setSourceMaker([cameraClip](const QString &, bool) {
        return CameraSource{QUrl::fromLocalFile(cameraClip).toString(), {":input-repeat=65535"}};
    });
    auto camera = std::make_shared<Camera2>(&canvas);
    canvas.addShape(camera);
    // The still needs a decoded frame, so capture waits for the first one.
    waitFor([&] { return camera->videoSource()->frame() != nullptr; }, 15000);
    camera->capture(nullptr);
    camera->grabImage().save(out + "/camera.png");
    canvas.setPage(other);
    settle(500);
    std::printf("camera streaming on another page: %s\n", camera->isStreaming() ? "yes" : "no");
    picture(*camera, QSize(1000, 600)).save(out + "/camera-off.png");
    canvas.setPage(page);
    canvas.discardShape(camera);

    // The page activity: one right and one wrong drop.
    auto list = std::make_shared<TagList>(&canvas);
    list->setSize(QSizeF(240, 70));
    list->setCenter(QPointF(1020, 260));
    // Added to the page directly: the canvas brings a tag list of its own with the first tag it
    // adds, and this page should hold just this one.
    page->addShape(list);
    QList<std::shared_ptr<Tag>> tags;
    const QStringList names{"Leaf", "Stem", "Root"};
    for (int i = 0; i < names.size(); ++i) {
        auto tag = std::make_shared<Tag>(&canvas);
        tag->setText(names.at(i));
        tag->setTimeStamp(quint64(i + 1));
        tag->setSize(QSizeF(120, 40));
        tag->setCenter(QPointF(300, 150 + 150 * i));
        page->addShape(tag);
        tags << tag;
    }
    // Runs once all tags are on the page and before rowTop, which is read from the list's
    // resulting rectangle.
    list->updateSize();
    canvas.setActivityRunning(true);
    const double rowTop = list->boundingRect().top() + TagList::margin + 20;
    // Plays one drag: takes the tool the list gives for a point in the row, 53 further down per
    // row, moves it to the target in a single point and finishes it.
    auto drop = [&](int row, QPointF at) {
        auto tool = list->interactionTool(QPointF(list->boundingRect().left() + 150, rowTop + row * 53), list);
        tool->addPoint(at, 1);
        tool->finish(tool);
    };
    // Row 1 on tag 1 (Stem) is the right drop; row 0 on tag 2 (Root) is the wrong one.
    drop(1, tags.at(1)->center());
    drop(0, tags.at(2)->center());
    QImage tagsImage(list->boundingRect().size().toSize(), QImage::Format_ARGB32);
    QPainter painter(&tagsImage);
    // The list sits near x 900 on the page, so its corner is moved to the origin of an image only
    // as large as the list.
    painter.translate(-list->boundingRect().topLeft());
    list->paintList(&painter);
    painter.end();
    tagsImage.save(out + "/tags.png");
    std::printf("answers: %d right, %d wrong\n", canvas.correctAnswers(), canvas.wrongAnswers());
    // The canvas is declared before the document and so outlives it; it lets go of the page first.
    canvas.setPage(nullptr);
    return 0;
}
