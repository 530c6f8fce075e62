// An auto-shape of the largest size (6000 x 6000) filled with a pattern whose
// tile is 1 px: painted onto a full-HD view of the page and into its own
// texture size. The fill paints at most AutoShape::kMaxTiles tiles one by one
// and repeats one tile picture beyond that, so both stay well inside 100 ms.
// Times are wall-clock milliseconds, the best of several rounds.
#include "shapes/ink/AutoShape.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>

namespace {

constexpr double kTargetMs = 100;
constexpr int kRounds = 5;

double bestOf(const std::function<void()> &work)
{
    double best = std::numeric_limits<double>::max();
    for (int i = 0; i < kRounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);

    auto tile = std::make_shared<AutoShape>(AutoShape::Ellipse);
    tile->setCenter(QPointF(0.5, 0.5));
    tile->setFrameSize(QSizeF(1, 1));
    tile->setFillColor(Qt::blue);
    auto shape = std::make_shared<AutoShape>(AutoShape::Rectangle);
    shape->setCenter(QPointF(3000, 3000));
    shape->setFrameSize(QSizeF(6000, 6000));
    shape->setFillPattern(tile);

    QImage view(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    const double viewMs = bestOf([&] {
        view.fill(Qt::white);
        QPainter painter(&view);
        painter.translate(-2000, -2000);
        shape->paintForExport(&painter);
    });

    QImage texture(6002, 6002, QImage::Format_ARGB32_Premultiplied);
    const double textureMs = bestOf([&] {
        texture.fill(Qt::transparent);
        QPainter painter(&texture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(1, 1);
        shape->paintContent(&painter);
    });

    // The same frame filled with a solid colour: what any figure of this size
    // costs in that texture.
    auto solid = std::make_shared<AutoShape>(AutoShape::Rectangle);
    solid->setCenter(QPointF(3000, 3000));
    solid->setFrameSize(QSizeF(6000, 6000));
    solid->setFillColor(Qt::blue);
    const double solidMs = bestOf([&] {
        texture.fill(Qt::transparent);
        QPainter painter(&texture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(1, 1);
        solid->paintContent(&painter);
    });

    std::printf("6000 x 6000 auto-shape, 1 px pattern tile (%d tiles would be painted one by one):\n",
                6001 * 6001);
    std::printf("  onto a 1920 x 1080 view: %.1f ms\n", viewMs);
    std::printf("  into its 6002 x 6002 texture: %.1f ms\n", textureMs);
    std::printf("  (a solid fill of the same texture: %.1f ms)\n", solidMs);
    std::printf("target: at most %.0f ms each: %s\n", kTargetMs,
                viewMs <= kTargetMs && textureMs <= kTargetMs ? "met" : "MISSED");
    return viewMs <= kTargetMs && textureMs <= kTargetMs ? 0 : 1;
}
