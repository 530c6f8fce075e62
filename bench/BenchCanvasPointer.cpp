// Times the canvas's pointer routing on pages of 100, 1,000 and 10,000
// resting strokes (Xvfb, 1920 x 1080):
// - one pointer move while drawing a solid stroke: the handler, addPoint, the
//   incremental paint of the live layer and the repaint of the active area,
//   on the buffer path (no QML host) and on the QML path, each with the
//   canvas kept off screen and shown with the window's flush (target:
//   <= 50 us per move, flat within 20 % from 100 to 10,000);
// - press and release of a stroke on 10,000 strokes (target: <= 1 ms each),
//   and from the release until the stroke rests where a repaint puts it
//   (painted on a worker meanwhile; on the QML path this waits for a frame
//   of the scene, whose timer runs every 5 ms): reported, no target;
// - one move of a pan dragging a selected stroke (target: <= 50 us, flat).
// Without a display it runs itself again under xvfb-run.
#include "app/Clock.h"
#include "canvas/Canvas.h"
#include "canvas/QuickWidget.h"
#include "document/Page.h"
#include "shapes/ink/Scribble.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMouseEvent>
#include <QProcess>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QSGRendererInterface>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kMoves = 300;
// Strokes drawn per page (press and release are their medians); --rounds=N
// draws more, for profiling.
int rounds = 5;

QTextStream out(stdout);

ShapePtr makeStroke(QObject *canvas, QRandomGenerator &random)
{
    auto stroke = std::make_shared<Scribble>(canvas);
    QPointF p(random.bounded(kWidth - 100) + 50, random.bounded(kHeight - 100) + 50);
    QPointF step(random.bounded(7.0) - 3.5, random.bounded(7.0) - 3.5);
    for (int i = 0; i < 50; ++i) {
        stroke->addPoint(p, 4);
        step += QPointF(random.bounded(2.0) - 1, random.bounded(2.0) - 1);
        p += step;
    }
    stroke->setLineWidth(4);
    return stroke;
}

PagePtr makePage(QObject *canvas, int strokes)
{
    QRandomGenerator random(7);
    auto page = std::make_shared<Page>();
    // --orphans: the resting strokes have no QObject parent at all (they
    // normally live under the canvas's ToolOwner, never as widget children,
    // which Qt would walk at every paint).
    const bool orphans = qApp->arguments().contains(QStringLiteral("--orphans"));
    for (int i = 0; i < strokes; ++i)
        page->addShape(makeStroke(orphans ? nullptr : canvas, random));
    return page;
}

double median(QVector<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void mouse(Canvas &canvas, QEvent::Type type, QPointF pos)
{
    QMouseEvent e(type, pos, pos, canvas.mapToGlobal(pos.toPoint()), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    canvas.deliverEvent(&e);
}

struct Figures {
    double move = 0;    // us per move while drawing
    double press = 0;   // ms
    double release = 0; // ms
    double shown = 0;   // ms from the release until the stroke rests
    double drag = 0;    // us per move of a dragged selected stroke
};

// A circle of moves around the middle of the canvas, 2 px apart.
QPointF movePoint(int i)
{
    const double a = i * 0.01;
    return QPointF(kWidth / 2 + 300 * std::cos(a), kHeight / 2 + 300 * std::sin(a));
}

Figures measure(int strokes, bool qml, bool onScreen)
{
    Figures f;
    std::unique_ptr<QuickWidget> quick;
    Canvas canvas;
    if (qml) {
        quick = std::make_unique<QuickWidget>(QUrl(QStringLiteral("qrc:/Root.qml")));
        quick->setResizeMode(QQuickWidget::SizeRootObjectToView);
        quick->resize(kWidth, kHeight);
        quick->show();
        canvas.setQuickWidget(quick.get());
    }
    if (!onScreen)
        canvas.setAttribute(Qt::WA_DontShowOnScreen);
    canvas.resize(kWidth, kHeight);
    canvas.show();
    const PagePtr page = makePage(&canvas, strokes);
    canvas.setPage(page);
    settle(300);

    canvas.setToolMode(ToolMode::Draw);
    canvas.setLineWidth(6);
    Canvas *view = &canvas;
    canvas.setToolFactory([view]() -> ShapePtr { return std::make_shared<Scribble>(view); });
    canvas.setLineStyle(0);

    QVector<double> moves, presses, releases, shown;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        mouse(canvas, QEvent::MouseButtonPress, movePoint(0));
        presses << timer.nsecsElapsed() / 1e6;
        for (int i = 1; i <= kMoves; ++i) {
            timer.restart();
            mouse(canvas, QEvent::MouseMove, movePoint(i + round * kMoves));
            moves << timer.nsecsElapsed() / 1e3;
        }
        timer.restart();
        mouse(canvas, QEvent::MouseButtonRelease, movePoint(kMoves + round * kMoves));
        releases << timer.nsecsElapsed() / 1e6;
        while (canvas.releaseInkPending() && timer.elapsed() < 1000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
        shown << timer.nsecsElapsed() / 1e6;
        settle(30);
    }
    f.move = median(moves);
    f.press = median(presses);
    f.release = median(releases);
    f.shown = median(shown);

    // A pan on a selected stroke.
    canvas.setToolMode(ToolMode::Select);
    // A stroke of the same kind on top, so that the press finds it.
    QRandomGenerator random(99);
    const ShapePtr dragged = makeStroke(&canvas, random);
    page->addShape(dragged);
    settle(50);
    canvas.selectShape(dragged, true);
    const QPointF start = dragged->boundingRect().center();
    QVector<double> drags;
    mouse(canvas, QEvent::MouseButtonPress, start);
    for (int i = 1; i <= kMoves; ++i) {
        QElapsedTimer timer;
        timer.start();
        mouse(canvas, QEvent::MouseMove, start + QPointF(i % 100, (i / 100) * 5));
        drags << timer.nsecsElapsed() / 1e3;
    }
    mouse(canvas, QEvent::MouseButtonRelease, start);
    if (dragged->boundingRect().center() == start)
        out << "  (the dragged stroke did not move)\n";
    f.drag = median(drags);
    canvas.setPage(nullptr);
    return f;
}

int runUnderXvfb(int argc, char **argv)
{
    QStringList arguments{QStringLiteral("-a"), QStringLiteral("-s"),
                          QStringLiteral("-screen 0 %1x%2x24").arg(kWidth).arg(kHeight),
                          QString::fromLocal8Bit(argv[0])};
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QStringLiteral("xvfb-run"), arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit) {
        fprintf(stderr, "xvfb-run failed: %s\n", qPrintable(process.errorString()));
        return 1;
    }
    return process.exitCode();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return runUnderXvfb(argc, argv);
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QT_IM_MODULE", "qtvirtualkeyboard");
    qunsetenv("QT_QUICK_BACKEND");
    QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
    QApplication app(argc, argv);

    QVector<int> sizes{100, 1000, 10000};
    int onlyVariant = -1;
    for (int i = 1; i < argc; ++i) {
        // --strokes=N and --variant=0..3 (buffer, buffer+flush, qml, qml+flush): for profiling
        if (qstrncmp(argv[i], "--strokes=", 10) == 0)
            sizes = {atoi(argv[i] + 10)};
        if (qstrncmp(argv[i], "--variant=", 10) == 0)
            onlyVariant = atoi(argv[i] + 10);
        if (qstrncmp(argv[i], "--rounds=", 9) == 0)
            rounds = qMax(1, atoi(argv[i] + 9));
    }
    out << "Canvas pointer routing, " << kWidth << " x " << kHeight << ", solid ink, median of "
        << rounds * kMoves << " moves\n";
    out << qSetFieldWidth(10) << "path" << "strokes" << "move us" << "press ms" << "release ms" << "shown ms"
        << "drag us" << qSetFieldWidth(0) << "\n";
    bool ok = true;
    for (int variant = 0; variant < 4; ++variant) {
        if (onlyVariant >= 0 && variant != onlyVariant)
            continue;
        const bool qml = variant >= 2;
        const bool onScreen = variant % 2 == 1;
        const QString name = QString(qml ? "qml" : "buffer") + (onScreen ? "+flush" : "");
        QVector<Figures> all;
        for (int strokes : sizes) {
            const Figures f = measure(strokes, qml, onScreen);
            all << f;
            out << qSetFieldWidth(10) << name << strokes << QString::number(f.move, 'f', 1)
                << QString::number(f.press, 'f', 3) << QString::number(f.release, 'f', 3)
                << QString::number(f.shown, 'f', 2) << QString::number(f.drag, 'f', 1) << qSetFieldWidth(0) << "\n";
            out.flush();
        }
        const double moveGrowth = all.last().move / all.first().move;
        const double dragGrowth = all.last().drag / all.first().drag;
        // With the window's flush the moves are only to stay flat.
        const bool moveOk = (onScreen || all.last().move <= 50) && moveGrowth <= 1.2;
        const bool dragOk = (onScreen || all.last().drag <= 50) && dragGrowth <= 1.2;
        const bool pressOk = all.last().press <= 1 && all.last().release <= 1;
        out << "  " << name << ": move 10,000/100 = " << QString::number(moveGrowth, 'f', 2)
            << (moveOk ? " ok" : " MISSED") << "; drag 10,000/100 = " << QString::number(dragGrowth, 'f', 2)
            << (dragOk ? " ok" : " MISSED") << "; press/release at 10,000 " << (pressOk ? "ok" : "MISSED")
            << (onScreen ? "  (targets: flat within 20 %, <= 1 ms)\n"
                         : "  (targets: <= 50 us flat within 20 %, <= 1 ms)\n");
        out.flush();
        ok = ok && moveOk && dragOk && pressOk;
    }
    return ok ? 0 : 2;
}
