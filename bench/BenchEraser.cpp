// Eraser costs on a page of 10,000 solid strokes.
//
// 1. One release that cuts 50 strokes of 500 points: Eraser::finish with a
//    vertical trail through them (the 9,950 others lie away from it).
//    Target: at most 100 ms. The share of the strokes the trail misses is
//    timed apart, by the same trail released over the page without the 50:
//    target under 5 ms.
// 2. One pointer move while erasing: Eraser::addPoint plus the incremental
//    paint of the live layer (Canvas::renderInteraction), on pages of 100 and
//    of 10,000 strokes. Target: at most 50 us and flat with the page size.
//
// Wall-clock times of the calling thread with std::chrono::steady_clock; the
// best of several rounds is reported.
#include "canvas/Canvas.h"
#include "canvas/Eraser.h"
#include "document/Document.h"
#include "document/Page.h"
#include "shapes/ink/Scribble.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

double microseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::micro>(d).count();
}

constexpr int kRounds = 5;
constexpr int kCutStrokes = 50;
constexpr int kPageStrokes = 10000;

/// A solid stroke of `points` points from (x0, y) rightwards, 3 px apart.
std::shared_ptr<Scribble> stroke(Canvas *canvas, double x0, double y, int points)
{
    auto s = std::make_shared<Scribble>(canvas);
    for (int i = 0; i < points; ++i)
        s->addPoint(QPointF(x0 + 3 * i, y + (i % 7) * 0.5), 6);
    s->finish(s);
    s->setLineWidth(6);
    return s;
}

struct Board
{
    explicit Board(int missed, bool withCut)
    {
        canvas.resize(1920, 1080);
        canvas.setDocument(&document);
        canvas.show();
        // The strokes the trail misses: short strokes on the right half.
        for (int i = 0; i < missed; ++i)
            page->addShape(stroke(&canvas, 1000 + (i % 40) * 20, 20 + (i / 40) % 100 * 10, 40));
        if (withCut) {
            for (int i = 0; i < kCutStrokes; ++i)
                page->addShape(stroke(&canvas, 20, 30 + i * 20, 500));
        }
        canvas.setPage(page);
    }

    std::shared_ptr<Eraser> eraser()
    {
        auto e = std::make_shared<Eraser>(&canvas);
        e->setDiameter(Eraser::kLineWidthFactor * canvas.lineWidth());
        return e;
    }

    Document document;
    Canvas canvas;
    PagePtr page = std::make_shared<Page>();
};

/// One release of a vertical trail at x = 700 from top to bottom.
double releaseMs(int missed, bool withCut)
{
    double best = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        Board board(missed, withCut);
        auto e = board.eraser();
        for (int y = 0; y <= 1060; y += 20)
            e->addPoint(QPointF(700, y), 0);
        const auto start = Clock::now();
        e->finish(e);
        best = std::min(best, microseconds(Clock::now() - start) / 1000);
    }
    return best;
}

/// The mean cost of one move of an eraser crossing the board.
double moveUs(int strokes)
{
    double best = 1e300;
    Board board(strokes, false);
    for (int round = 0; round < kRounds; ++round) {
        auto e = board.eraser();
        board.canvas.toolsByContact().insert(1, e);
        constexpr int kMoves = 400;
        const auto start = Clock::now();
        for (int i = 0; i < kMoves; ++i) {
            e->addPoint(QPointF(100 + 4 * i, 500 + (i % 50)), 0);
            board.canvas.renderInteraction(true, true);
        }
        best = std::min(best, microseconds(Clock::now() - start) / kMoves);
        board.canvas.toolsByContact().remove(1);
        board.canvas.clearBuffer();
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const double cut = releaseMs(kPageStrokes - kCutStrokes, true);
    const double missedOnly = releaseMs(kPageStrokes - kCutStrokes, false);
    std::printf("release cutting %d strokes of 500 points on a page of %d: %.1f ms (target <= 100 ms)\n",
                kCutStrokes, kPageStrokes, cut);
    std::printf("  of which the %d strokes the trail misses: %.2f ms (target < 5 ms)\n",
                kPageStrokes - kCutStrokes, missedOnly);
    const double small = moveUs(100);
    const double large = moveUs(kPageStrokes);
    std::printf("pointer move while erasing: %.1f us with 100 strokes, %.1f us with %d (target <= 50 us, flat)\n",
                small, large, kPageStrokes);
    const bool ok = cut <= 100 && missedOnly < 5 && small <= 50 && large <= 50 && large < 2 * small + 5;
    std::printf("%s\n", ok ? "within targets" : "OUTSIDE TARGETS");
    return ok ? 0 : 1;
}
