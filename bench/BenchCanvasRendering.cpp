// Times the canvas's QML scene on pages of 100, 1,000 and 10,000 strokes
// (Xvfb, 1920 x 1080):
// - page switch, from setPage to the end of the next rendered frame, for a
//   page shown before (target: 16 ms at 10,000 strokes, software backend),
//   beside the first show, the empty page's frame and the memory the resting
//   layers of pages not shown keep; the same with GL (llvmpipe), reported;
// - the cost of one frame while one stroke is dragged, and of one point of a
//   stroke being drawn (target: flat, within 20 %, from 100 to 10,000);
// - a desktop canvas (no QML host): renderShapes of a 200 x 200 area against
//   the whole page (target: the area costs only the strokes in it).
// Without a display it runs itself again under xvfb-run.
#include "canvas/Canvas.h"
#include "canvas/InteractionOverlay.h"
#include "canvas/QuickWidget.h"
#include "canvas/RestingLayers.h"
#include "document/Page.h"
#include "shapes/ink/Scribble.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPainter>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QSGRendererInterface>
#include <QTextStream>
#include <QTimer>

#include <algorithm>


namespace {

// The canvas, the Xvfb screen and the spread of the strokes share this size: a stroke starts at x
// 50 to 1869 and y 50 to 1029.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

QTextStream out(stdout);

// A 50-point stroke wandering about a point of the page.
ShapePtr makeStroke(QObject *canvas, QRandomGenerator &random)
{
    auto stroke = std::make_shared<Scribble>(canvas);
    QPointF p(random.bounded(kWidth - 100) + 50, random.bounded(kHeight - 100) + 50);
    // The step starts within 3.5 px on both axes and drifts by up to 1 px per point. Nothing
    // clamps it, so a stroke may run past the edge of the page.
    QPointF step(random.bounded(7.0) - 3.5, random.bounded(7.0) - 3.5);
    for (int i = 0; i < 50; ++i) {
        stroke->addPoint(p, 4);
        step += QPointF(random.bounded(2.0) - 1, random.bounded(2.0) - 1);
        p += step;
    }
    stroke->setLineWidth(4);
    stroke->setLineColor(QColor::fromHsv(random.bounded(360), 200, 160));
    return stroke;
}

// The seed fixes positions, paths and colours, so a run draws the same pages as the run before it,
// and pages with different seeds differ.
PagePtr makePage(QObject *canvas, int strokes, quint32 seed)
{
    QRandomGenerator random(seed);
    auto page = std::make_shared<Page>();
    for (int i = 0; i < strokes; ++i)
        page->addShape(makeStroke(canvas, random));
    return page;
}

double median(QVector<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    // With an even count this is the upper of the two middle values: index 10 of 20. The vector
    // came by value, so sorting leaves the caller's order alone.
    return values.at(values.size() / 2);
}

// Milliseconds from `change` to the end of the next frame of the scene.
double timeToFrame(QuickWidget &quick, const std::function<void()> &change)
{
    QEventLoop loop;
    bool rendered = false;
    // A direct connection sets the flag while the frame's signal is being emitted, so no queued
    // event adds to the measured time.
    auto connection = QObject::connect(quick.quickWindow(), &QQuickWindow::afterRendering, &loop, [&] {
        rendered = true;
        loop.quit();
    }, Qt::DirectConnection);
    // Without a frame the wait ends after 5 s and the function returns -1. The loop is the timer's
    // context, so a timer still pending when the loop goes out of scope never fires.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();

    change();
    // What setPage asks of the scene even when nothing in it changed.
    quick.quickWindow()->update();
    // A frame may already have been rendered inside change(). A quit() sent before exec() has no
    // effect, so entering the loop then would wait for another frame or for the time-out.
    if (!rendered)
        loop.exec();
    const double ms = timer.nsecsElapsed() / 1e6;
    QObject::disconnect(connection);

    return rendered ? ms : -1;
}

// Runs the event loop for a fixed time, so that work queued by showing a window or switching a
// page is done outside the timed sections.
void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Times are medians in milliseconds, except shownBeforeMax, the slowest of the same switches that
// shownBefore sums up. switchWork is the part of such a switch spent inside setPage.
struct Figures {
    double emptyFrame = 0, firstShow = 0, shownBefore = 0, shownBeforeMax = 0, switchWork = 0, dragFrame = 0,
           dragWork = 0, drawPoint = 0;
    qint64 hiddenBytes = 0;
    int tiles = 0;
    int sceneItems = 0;
};

// Measures one page size in a fixed order: empty pages, first shows, switches between pages shown
// before, a dragged stroke, a drawn stroke. The sections share one canvas, so each has to undo
// what it set up before the next begins.
Figures measureScene(int strokes)
{
    Figures f;
    // Declared before the canvas, so it is destroyed after it: the canvas is given a pointer to
    // this widget.
    QuickWidget quick(QUrl(QStringLiteral("qrc:/Root.qml")));
    quick.setResizeMode(QQuickWidget::SizeRootObjectToView);
    quick.resize(kWidth, kHeight);
    quick.show();
    Canvas canvas;
    // Qt then treats the widget as shown without mapping its window, so the timings cover the
    // scene and not a flush of the canvas's own window.
    canvas.setAttribute(Qt::WA_DontShowOnScreen);
    canvas.setQuickWidget(&quick);
    canvas.resize(kWidth, kHeight);
    canvas.show();
    settle(200);

    // Two empty pages take turns, so that every setPage really changes the page. This gives the
    // cost of a frame with no strokes to show.
    QVector<PagePtr> empties{std::make_shared<Page>(), std::make_shared<Page>()};
    QVector<double> times;
    for (int i = 0; i < 10; ++i)
        times << timeToFrame(quick, [&] { canvas.setPage(empties[i % 2]); });
    f.emptyFrame = median(times);

    const PagePtr a = makePage(&canvas, strokes, 1);
    const PagePtr b = makePage(&canvas, strokes, 2);
    times.clear();
    // Three pages with seeds of their own, built before the clock starts: each is shown here for
    // the first time, and making its strokes does not count.
    for (quint32 i = 0; i < 3; ++i) {
        const PagePtr fresh = makePage(&canvas, strokes, 10 + i);
        times << timeToFrame(quick, [&] { canvas.setPage(fresh); });
        settle(20);
    }
    f.firstShow = median(times);

    // Both pages are shown once, with time to settle, before the timed switches. Page b comes
    // last, so the first timed switch (i = 0, to a) is a real change too.
    canvas.setPage(a);
    settle(50);
    canvas.setPage(b);
    settle(50);
    times.clear();
    QVector<double> work;
    for (int i = 0; i < 20; ++i) {
        // Two clocks run here: the inner one covers setPage alone, the outer one goes on to the
        // end of the frame.
        times << timeToFrame(quick, [&] {
            QElapsedTimer timer;
            timer.start();
            canvas.setPage(i % 2 ? b : a);
            work << timer.nsecsElapsed() / 1e6;
        });
        settle(20);
    }
    f.shownBefore = median(times);
    f.switchWork = median(work);
    f.shownBeforeMax = *std::max_element(times.begin(), times.end());
    f.hiddenBytes = canvas.hiddenLayerBytes();
    // There may be no resting layers; the tile count then stays 0.
    if (RestingLayers *layers = canvas.restingLayers())
        f.tiles = layers->tiles().size();
    f.sceneItems = quick.rootObject()->childItems().size();

    // One stroke of the page dragged: it moves with its own item.
    canvas.setPage(a);
    settle(50);
    // The middle of the list, such as index 50 of 100, so the page needs at least one stroke.
    const ShapePtr dragged = a->shapes().at(a->shapes().size() / 2);
    canvas.setHeldShapes({dragged});
    // The first frame after the stroke is held is rendered but not recorded, which keeps the
    // one-time cost of taking it up out of the median.
    timeToFrame(quick, [&] { canvas.updateShape(dragged); });
    times.clear();
    for (int i = 0; i < 60; ++i) {
        times << timeToFrame(quick, [&] {
            // Steps of 3 px right and left cancel out while each goes 2 px down: after 60 steps
            // the stroke is 120 px lower at its old x.
            dragged->moveBy(i % 2 ? -3 : 3, 2);
            canvas.updateShape(dragged);
        });
    }
    f.dragFrame = median(times);
    times.clear();
    for (int i = 0; i < 60; ++i) {
        QElapsedTimer timer;
        timer.start();
        dragged->moveBy(i % 2 ? -3 : 3, 2);
        canvas.updateShape(dragged);
        // This loop does not wait for a frame, so the overlay's texture is asked for directly to
        // have it counted in the step.
        canvas.overlay()->texture();
        times << timer.nsecsElapsed() / 1e6;
    }
    f.dragWork = median(times);
    // Ends the drag and brings the resting layers up to date, so that the drawing below starts
    // without a held stroke.
    canvas.setHeldShapes({});
    canvas.syncRestingLayers();

    // One stroke drawn: each point is painted into the live layer, which
    // the widget itself shows.
    QRandomGenerator random(99);
    auto ink = std::make_shared<Scribble>(&canvas);
    // The stroke is entered as the tool of contact 1, as one being drawn, and is never added to
    // the page.
    canvas.toolsByContact().insert(1, ink);
    QImage widgetPicture(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    times.clear();
    QPointF p(800, 500);
    for (int i = 0; i < 200; ++i) {
        QElapsedTimer timer;
        timer.start();
        p += QPointF(random.bounded(6.0) - 3, random.bounded(6.0) - 3);
        ink->addPoint(p, 4);
        canvas.renderInteraction(true, false);
        QPainter painter(&widgetPicture);
        // toAlignedRect rounds outwards and 4 px are added on every side. The area covers the
        // whole stroke so far, so it grows as points are added.
        const QRect area = ink->boundingRect().toAlignedRect().adjusted(-4, -4, 4, 4);
        canvas.paintInteractionLayer(&painter, area);
        times << timer.nsecsElapsed() / 1e6;
    }
    canvas.toolsByContact().clear();
    f.drawPoint = median(times);
    // The pages were declared after the canvas and are destroyed before it, so the canvas gives up
    // its page while that still exists.
    canvas.setPage(nullptr);
    return f;
}

// Times renderShapes on a canvas without a QML host, calling it directly instead of waiting for
// frames. A null area means the whole page.
void measureDesktop(int strokes, double &areaMs, double &wholeMs, int &inArea)
{
    Canvas canvas;
    canvas.setAttribute(Qt::WA_DontShowOnScreen);
    canvas.setDesktopMode(true);
    canvas.resize(kWidth, kHeight);
    canvas.show();
    const PagePtr page = makePage(&canvas, strokes, 3);
    canvas.setPage(page);
    // A square in the middle of the page: 860 + 100 = 960 and 440 + 100 = 540.
    const QRect area(860, 440, 200, 200);
    QVector<double> areaTimes, wholeTimes;
    for (int i = 0; i < 15; ++i) {
        QElapsedTimer timer;
        timer.start();
        canvas.renderShapes(&area, false);
        areaTimes << timer.nsecsElapsed() / 1e6;
    }
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer timer;
        timer.start();
        canvas.renderShapes(nullptr, false);
        wholeTimes << timer.nsecsElapsed() / 1e6;
    }
    areaMs = median(areaTimes);
    wholeMs = median(wholeTimes);
    inArea = 0;
    // Counts strokes whose outer rectangle meets the area, adding 1 or 0 for each. A stroke counts
    // even if its line passes the area by.
    for (const ShapePtr &shape : page->shapes())
        inArea += shape->outerRect().toRect().intersects(area);
    canvas.setPage(nullptr);
}

int runUnderXvfb(int argc, char **argv)
{
    // xvfb-run takes a free display number (-a) and hands the -s string to the server. It sets
    // DISPLAY for the program it starts, so the second run passes the check in main instead of
    // coming back here.
    QStringList arguments{QStringLiteral("-a"), QStringLiteral("-s"),
                          QStringLiteral("-screen 0 %1x%2x24").arg(kWidth).arg(kHeight),
                          QString::fromLocal8Bit(argv[0])};
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QStringLiteral("xvfb-run"), arguments);
    // Waits without a limit, since the benchmark may run long. This is false if xvfb-run could not
    // be started; a crash is caught by the exit status.
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit) {
        fprintf(stderr, "xvfb-run failed: %s\n", qPrintable(process.errorString()));
        return 1;
    }
    return process.exitCode();
}

} // namespace

int main(int argc, char **argv)
{
    bool gl = false;
    bool child = false;
    QVector<int> sizes{100, 1000, 10000};
    for (int i = 1; i < argc; ++i) {
        gl = gl || qstrcmp(argv[i], "--backend=gl") == 0;
        child = child || qstrcmp(argv[i], "--child") == 0;
        // --strokes=N: one page size only (for profiling)
        if (qstrncmp(argv[i], "--strokes=", 10) == 0)
            sizes = {atoi(argv[i] + 10)};
    }
    // Has to come before QApplication, which cannot start on the xcb platform without a display.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return runUnderXvfb(argc, argv);
    qputenv("QT_QPA_PLATFORM", "xcb");
    // As the program does: the hidden keyboard panel of the scene needs it.
    qputenv("QT_IM_MODULE", "qtvirtualkeyboard");
    qunsetenv("QT_QUICK_BACKEND");
    // Qt takes the choice of backend only before the first Quick window is made, so it is set
    // ahead of everything that opens one.
    if (!gl)
        QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
    QApplication app(argc, argv);

    const QString backend = gl ? QStringLiteral("GL") : QStringLiteral("software");
    out << "Canvas scene, " << backend << " backend, " << kWidth << " x " << kHeight << "\n";
    out << qSetFieldWidth(8) << "strokes" << "empty" << "first" << "before" << "max" << "setPage" << "hidden" << "tiles" << "items"
        << "drag" << "work" << "draw" << qSetFieldWidth(0) << "\n(ms per frame; setPage = ms in setPage itself of a switch to a page shown before;\n"
        << " hidden = MB of the layers of pages not shown; items = scene root children; work = the canvas's own work of one drag step, without the frame)\n";
    QVector<Figures> all;
    for (int strokes : sizes) {
        const Figures f = measureScene(strokes);
        all << f;
        out << qSetFieldWidth(8) << strokes << QString::number(f.emptyFrame, 'f', 1)
            << QString::number(f.firstShow, 'f', 1) << QString::number(f.shownBefore, 'f', 1)
            << QString::number(f.shownBeforeMax, 'f', 1) << QString::number(f.switchWork, 'f', 1)
            << QString::number(f.hiddenBytes / 1048576.0, 'f', 1)
            << f.tiles << f.sceneItems << QString::number(f.dragFrame, 'f', 2) << QString::number(f.dragWork, 'f', 2) << QString::number(f.drawPoint, 'f', 3)
            << qSetFieldWidth(0) << "\n";
        out.flush();
    }
    // The targets compare the first size with the last, so a run with --strokes=N stops at its
    // table, and so does the GL run.
    if (!gl && sizes.size() == 3) {
        const Figures &large = all.last();
        const Figures &small = all.first();
        out << "page shown before at 10,000 strokes: " << QString::number(large.shownBefore, 'f', 1)
            << " ms (target 16 ms): " << (large.shownBefore <= 16 ? "met" : "MISSED") << "\n";
        // The floor of 0.001 ms avoids a division by zero. With 10 ms at 100 strokes, 12 ms at
        // 10,000 gives 1.20, just within the target.
        const double dragRatio = large.dragFrame / std::max(small.dragFrame, 0.001);
        const double drawRatio = large.drawPoint / std::max(small.drawPoint, 0.001);
        out << "drag frame 10,000 / 100 strokes: " << QString::number(dragRatio, 'f', 2)
            << ", drawn point: " << QString::number(drawRatio, 'f', 2) << " (target: within 1.2)\n";

        out << "Desktop canvas, renderShapes: strokes, ms for a 200 x 200 area, strokes it meets, ms per stroke\n"
               "met; ms for the whole page, ms per stroke\n";
        for (int strokes : {100, 1000, 10000}) {
            double area = 0, whole = 0;
            int inArea = 0;
            measureDesktop(strokes, area, whole, inArea);
            out << qSetFieldWidth(8) << strokes << QString::number(area, 'f', 2) << inArea
                << QString::number(area / std::max(inArea, 1), 'f', 3) << QString::number(whole, 'f', 1)
                << QString::number(whole / strokes, 'f', 3) << qSetFieldWidth(0) << "\n";
        }
        // The child writes to the same stdout, so the text buffered here must go out first or the
        // two tables would appear in the wrong order.
        out.flush();
        if (!child) {
            QProcess glRun;
            glRun.setProcessChannelMode(QProcess::ForwardedChannels);
            glRun.start(QString::fromLocal8Bit(argv[0]), {QStringLiteral("--backend=gl"), QStringLiteral("--child")});
            glRun.waitForFinished(-1);
        }
    }
    // Missed targets are printed but do not change the exit code.
    return 0;
}
