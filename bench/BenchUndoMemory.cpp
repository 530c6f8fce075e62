// The memory the undo history holds: 1,000 steps on a page of 10,000
// strokes, each step changing one or two of them through the canvas's own
// input and actions, for the four kinds of step that change the page's
// stacking order:
//   - move: a stroke from the bottom of the stack dragged by a touch (picking
//     it up raises it to the top);
//   - erase: an eraser stroke through one stroke (it becomes its pieces);
//   - pin: a stroke pinned (it goes below the others);
//   - group: two strokes selected and grouped.
// The same steps on a page that holds only the strokes they change show what
// the rest of the page costs. Measured as the heap in use (mallinfo2) with
// the history full, less the heap once the history is cleared.
// Target: at most 4 KB a step (4 MB for the 1,000) on the page of 10,000
// strokes, and at most 1 KB a step more than on the page without the rest.
//   bench_undo_memory [steps, default 1000] [strokes, default 10000]
// Runs offscreen by default; exit status 1 outside the targets.

#include "app/Clock.h"
#include "canvas/Canvas.h"
#include "document/Document.h"
#include "document/Page.h"
#include "shapes/ink/Scribble.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTouchDevice>
#include <QTouchEvent>

#include <malloc.h>

#include <cstdio>
#include <memory>

namespace {

enum class Kind { Move, Erase, Pin, Group };

const char *kindName(Kind kind)
{
    switch (kind) {
    case Kind::Move:
        return "move";
    case Kind::Erase:
        return "erase";
    case Kind::Pin:
        return "pin";
    case Kind::Group:
        return "group";
    }
    return "";
}

/// Bytes of heap in use, in every arena and in mapped chunks.
double heapBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks) + double(info.hblkhd);
}

/// A short solid stroke of six points from (x, y) rightwards.
ShapePtr stroke(Canvas *canvas, double x, double y)
{
    auto s = std::make_shared<Scribble>(canvas);
    for (int i = 0; i < 6; ++i)
        s->addPoint(QPointF(x + 3 * i, y + (i % 2) * 0.5), 6);
    s->finish(s);
    s->setLineWidth(6);
    return s;
}

/// A canvas showing one page: the strokes the steps change at the bottom of
/// the stack, laid out apart on the left, and `rest` strokes more above them
/// on the right, where no step reaches.
struct Board
{
    Board(int targets, int rest)
    {
        canvas.resize(1920, 1080);
        canvas.setDocument(&document);
        // Apart enough for an eraser of 15 px through one of them to miss
        // its neighbours; the group's 2,000 sit closer.
        const double dx = targets > 1000 ? 20 : 37.5, dy = targets > 1000 ? 20 : 40;
        const int columns = int(1500 / dx);
        for (int i = 0; i < targets; ++i) {
            const ShapePtr s = stroke(&canvas, 10 + (i % columns) * dx, 20 + (i / columns) * dy);
            page->addShape(s);
            this->targets << s;
        }
        for (int i = 0; i < rest; ++i)
            page->addShape(stroke(&canvas, 1520 + (i % 20) * 19, 10 + (i / 20) % 100 * 10.5));
        document.insertPage(0, page);
        canvas.setPage(page);
        canvas.lineSizeChanged(2);
    }

    void touch(QEvent::Type type, Qt::TouchPointState state, QPointF pos)
    {
        QTouchEvent::TouchPoint p(1);
        p.setState(state);
        if (state == Qt::TouchPointPressed)
            start = last = pos;
        p.setStartPos(start);
        p.setLastPos(last);
        p.setPos(pos);
        p.setScreenPos(pos);
        last = pos;
        QTouchEvent e(type, device, Qt::NoModifier, state, {p});
        canvas.deliverEvent(&e);
    }
    void drag(QPointF from, QPointF to)
    {
        touch(QEvent::TouchBegin, Qt::TouchPointPressed, from);
        for (int i = 1; i <= 8; ++i) {
            clock.advance(16);
            touch(QEvent::TouchUpdate, Qt::TouchPointMoved, from + (to - from) * (i / 8.0));
        }
        clock.advance(16);
        touch(QEvent::TouchEnd, Qt::TouchPointReleased, to);
        clock.advance(700);
    }

    /// One step of `kind` on target `i`.
    void step(Kind kind, int i)
    {
        const ShapePtr s = targets.at(kind == Kind::Group ? 2 * i : i);
        const QPointF c = s->boundingRect().center();
        switch (kind) {
        case Kind::Move:
            canvas.setToolMode(ToolMode::Select);
            drag(c, c + QPointF(12, 30));
            break;
        case Kind::Erase:
            canvas.setToolMode(ToolMode::Erase);
            drag(c - QPointF(0, 12), c + QPointF(0, 12));
            break;
        case Kind::Pin:
            canvas.pinShape(s);
            break;
        case Kind::Group:
            canvas.deselectAll();
            canvas.toggleShapeSelection(s);
            canvas.toggleShapeSelection(targets.at(2 * i + 1));
            canvas.groupShapes();
            canvas.deselectAll();
            break;
        }
    }

    ManualClock clock;
    QTouchDevice *device = QTest::createTouchDevice();
    Document document;
    Canvas canvas;
    PagePtr page = std::make_shared<Page>(&document);
    QList<ShapePtr> targets;
    QPointF start, last;
};

struct Figure
{
    double bytes = 0;
    int steps = 0;
    double ms = 0;
};

/// The history's bytes after `steps` steps of `kind` on a page of the
/// strokes they change and `rest` more.
Figure measure(Kind kind, int steps, int rest)
{
    const int targets = kind == Kind::Group ? 2 * steps : steps;
    Board board(targets, rest);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < steps; ++i)
        board.step(kind, i);
    Figure figure;
    figure.ms = timer.nsecsElapsed() / 1e6;
    figure.steps = board.document.historySize();
    const double full = heapBytes();
    board.document.clearHistory();
    figure.bytes = full - heapBytes();
    return figure;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int steps = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 1000;
    const int strokes = argc > 2 ? std::max(2 * steps, QString::fromLocal8Bit(argv[2]).toInt()) : 10000;
    constexpr double kTargetPerStep = 4096, kTargetPageShare = 1024;
    bool ok = true;
    std::printf("undo history of %d steps on a page of %d strokes (target <= %.0f KB a step, <= %.0f KB a step\n"
                "more than on a page of only the strokes the steps change):\n",
                steps, strokes, kTargetPerStep / 1024, kTargetPageShare / 1024);
    for (Kind kind : {Kind::Move, Kind::Erase, Kind::Pin, Kind::Group}) {
        const int changed = kind == Kind::Group ? 2 * steps : steps;
        const Figure large = measure(kind, steps, strokes - changed);
        const Figure small = measure(kind, steps, 0);
        const double perStep = large.bytes / std::max(1, large.steps);
        const double smallPerStep = small.bytes / std::max(1, small.steps);
        const bool within = large.steps == steps && small.steps == steps && perStep <= kTargetPerStep
                            && perStep - smallPerStep <= kTargetPageShare;
        ok = ok && within;
        std::printf("  %-6s %5d steps: %9.2f MB, %8.2f KB a step; page of %5d strokes: %8.2f KB a step  %s\n",
                    kindName(kind), large.steps, large.bytes / 1e6, perStep / 1024, changed, smallPerStep / 1024,
                    within ? "within target" : "OUTSIDE TARGET");
        std::printf("         (the steps took %.2f ms each on the page of %d, %.2f ms on the other)\n",
                    large.ms / std::max(1, large.steps), strokes, small.ms / std::max(1, small.steps));
    }
    std::printf("%s\n", ok ? "within targets" : "OUTSIDE TARGETS");
    return ok ? 0 : 1;
}
