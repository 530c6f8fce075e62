// Times one tick of a formation animation: a rugby field (15 + 15 players
// and the ball) with 100 key frames, each holding every player and the ball,
// on the canvas with its QML scene (1920 x 1080, software scene). A
// tick is the animation tool's time moving on, as playing does: every player
// and the ball go to their interpolated places and the canvas repaints.
// Target: one tick < 4 ms.
//
// Side by side in one run:
// - the tick as the field runs it (frames found by a lower-bound search, the
//   live layer repainted once for the whole team) and the tick the way it
//   ran before (a walk over the frames in time order for every shape, the
//   live layer repainted after each shape), each with the live layer's
//   repaints per tick;
// - finding the frames around a time alone: the walk against the search.
#include "canvas/Canvas.h"
#include "canvas/InteractionOverlay.h"
#include "canvas/QuickWidget.h"
#include "document/Page.h"
#include "sports/AnimationTool.h"
#include "sports/SportBall.h"
#include "sports/SportPlayer.h"
#include "sports/SportsField.h"
#include "ui/IconSet.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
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
constexpr int kRugby = 7;
constexpr int kKeyFrames = 100;
constexpr int kTicks = 400;

QTextStream out(stdout);

double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

double percentile(QVector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(qMin(values.size() - 1, int(values.size() * p)));
}

double worst(const QVector<double> &values)
{
    return values.isEmpty() ? 0 : *std::max_element(values.begin(), values.end());
}

void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The frames around `time` the way the field found them before: a walk in
// time order over every frame, copying the ones it keeps.
QList<AnimationFrame> walkFrames(const AnimationFrames &frames, double time, const ShapePtr &shape)
{
    const AnimationFrame *before = nullptr;
    for (const AnimationFrame &frame : frames) {
        if (!frame.positions.contains(shape))
            continue;
        if (frame.time == time)
            return {frame};
        if (frame.time < time) {
            before = &frame;
            continue;
        }
        QList<AnimationFrame> result;
        if (before)
            result.append(*before);
        result.append(frame);
        return result;
    }
    if (before)
        return {*before};
    return {};
}

// A tick the way it ran before: each shape found, moved and repainted on its own.
void walkTick(SportsField &field, Canvas &canvas, double time)
{
    for (const ShapePtr &shape : field.teamShapes()) {
        const QList<AnimationFrame> frames = walkFrames(field.animationFrames(), time, shape);
        if (frames.isEmpty())
            continue;
        QPointF to = frames.first().positions.value(shape);
        if (frames.size() == 2) {
            const QPointF pa = frames.at(0).positions.value(shape);
            const QPointF pb = frames.at(1).positions.value(shape);
            to = pa + (pb - pa) * ((time - frames.at(0).time) / (frames.at(1).time - frames.at(0).time));
        }
        shape->moveCenterTo(to);
        canvas.updateShape(shape);
    }
}

double tickTime(int i)
{
    // Forwards through the animation, between and on key frames.
    return std::fmod(i * 0.37, kKeyFrames - 1.0);
}

} // namespace

int main(int argc, char **argv)
{
    // The software scene, on the platform given (scripts/bench.sh: offscreen).
    QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
    QApplication app(argc, argv);
    initIcons();

    QuickWidget quick(QUrl(QStringLiteral("qrc:/Root.qml")));
    quick.setResizeMode(QQuickWidget::SizeRootObjectToView);
    quick.resize(kWidth, kHeight);
    quick.show();
    Canvas canvas;
    canvas.setQuickWidget(&quick);
    canvas.resize(kWidth, kHeight);
    canvas.show();
    const auto page = std::make_shared<Page>();
    canvas.setPage(page);

    auto field = std::make_shared<SportsField>(kRugby, &canvas);
    field->setCenter(QPointF(kWidth / 2.0, kHeight / 2.0));
    field->setSize(QSizeF(700, 1000));
    page->addShape(field);
    field->createPlayers(true);
    const QList<ShapePtr> team = field->teamShapes();
    // Key frames 0 to 99, each with every player and the ball somewhere on the field.
    QRandomGenerator random(2026);
    for (int t = 1; t < kKeyFrames; ++t) {
        field->setAnimationTime(t);
        for (const ShapePtr &shape : team) {
            shape->moveCenterTo(QPointF(kWidth / 2.0 - 330 + random.bounded(660.0), kHeight / 2.0 - 480 + random.bounded(960.0)));
            field->recordKeyPosition(shape);
        }
    }
    field->setAnimationTime(0);
    field->toggleAnimationTool();
    AnimationTool *tool = field->animationTool();
    settle(300);
    InteractionOverlay *overlay = canvas.overlay();

    out << "Formation animation tick, rugby: " << field->players().size() << " players and the ball, "
        << field->animationFrames().size() << " key frames, " << kWidth << " x " << kHeight << ", QML scene ("
        << (overlay ? "live layer over it" : "no live layer") << "), " << kTicks << " ticks each\n";

    QVector<double> ticks, walks;
    int tickRepaints = 0, walkRepaints = 0;
    // In turn, so that both see the same machine.
    for (int i = 0; i < kTicks; ++i) {
        const double time = tickTime(i);
        // Repaints are counted up to the scene's next frame as well.
        int repaints = overlay ? overlay->repaints() : 0;
        QElapsedTimer timer;
        timer.start();
        tool->setCurrentTime(time);
        ticks << timer.nsecsElapsed() / 1e6;
        QCoreApplication::processEvents();
        tickRepaints += (overlay ? overlay->repaints() : 0) - repaints;

        repaints = overlay ? overlay->repaints() : 0;
        timer.restart();
        walkTick(*field, canvas, time + 0.01);
        walks << timer.nsecsElapsed() / 1e6;
        QCoreApplication::processEvents();
        walkRepaints += (overlay ? overlay->repaints() : 0) - repaints;
    }
    // Judged on the 95th percentile: single ticks of a shared machine wait
    // for the scheduler now and then (the worst is reported beside it).
    const bool ok = percentile(ticks, 0.95) < 4;
    const auto figures = [](const QVector<double> &times) {
        return QStringLiteral("median %1 ms, 95% %2 ms, worst %3 ms")
            .arg(median(times), 0, 'f', 3)
            .arg(percentile(times, 0.95), 0, 'f', 3)
            .arg(worst(times), 0, 'f', 3);
    };
    out << "  tick (search, one repaint): " << figures(ticks) << ", live-layer repaints per tick "
        << QString::number(double(tickRepaints) / kTicks, 'f', 1) << "  (target < 4 ms: " << (ok ? "ok" : "MISSED")
        << ")\n";
    out << "  tick as before (walk, repaint per shape): " << figures(walks) << ", live-layer repaints per tick "
        << QString::number(double(walkRepaints) / kTicks, 'f', 1) << "\n";

    // Finding the frames alone, for one player, late in the animation where
    // a walk has the most to pass.
    const ShapePtr player = team.at(20);
    QVector<double> walked, searched;
    int checksum = 0;
    for (int round = 0; round < 20; ++round) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < 1000; ++i)
            checksum += walkFrames(field->animationFrames(), 50 + (i % 490) / 10.0 + 0.05, player).size();
        walked << timer.nsecsElapsed() / 1e6; // ms per 1000 = us per call
        timer.restart();
        for (int i = 0; i < 1000; ++i)
            checksum += field->framesAround(50 + (i % 490) / 10.0 + 0.05, player).size();
        searched << timer.nsecsElapsed() / 1e6;
    }
    out << "  frames around a time (100 frames): walk " << QString::number(median(walked), 'f', 3)
        << " us, lower-bound search " << QString::number(median(searched), 'f', 3) << " us a call (checksum "
        << checksum << ")\n";
    out.flush();
    field->toggleAnimationTool();
    canvas.setPage(nullptr);
    return ok ? 0 : 2;
}
