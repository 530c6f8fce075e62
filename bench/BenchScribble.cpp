// Freehand ink costs.
//
// 1. One new point of a stroke being drawn: Scribble::addPoint plus
//    Scribble::paintIncremental onto a cached 1920 x 1080 image (a painter
//    opened per point, as the canvas does per repaint), around points 100,
//    1,000 and 5,000 of one stroke drawn in 4 px steps, for every line style.
//    Target: at most 20 us per point on average and flat along the stroke
//    (the canvas has 50 us per pointer move). Reference: raw QPainter drawing
//    one round-capped 4 px segment on the same image.
// 2. Opening a page of 200 calligraphic strokes of 300 points: loading their
//    JSON and replaying the nib into their outlines. Target: at most 200 ms.
//
// Wall-clock times of the calling thread with std::chrono::steady_clock; the
// best mean of several rounds is reported, the 99th percentile over all of
// them.
#include "canvas/Canvas.h"
#include "shapes/ink/Scribble.h"

#include <QApplication>
#include <QImage>
#include <QJsonObject>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double microseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::micro>(d).count();
}

constexpr int kPoints = 5000;
constexpr double kStep = 4;
constexpr int kRounds = 5;
constexpr int kMarks[] = {100, 1000, 5000};
constexpr int kWindow = 100; // points measured up to each mark

// Point i of a handwriting-like line that snakes across the board in rows,
// kStep apart along the way.
std::vector<QPointF> boardTrace(int count)
{
    std::vector<QPointF> points;
    points.reserve(std::size_t(count));
    QPointF p(60, 80);
    double heading = 0;
    int row = 0;
    for (int i = 0; i < count; ++i) {
        points.push_back(p);
        heading = 0.6 * std::sin(i * 0.11) + 0.3 * std::sin(i * 0.037);
        p += kStep * QPointF(std::cos(heading), std::sin(heading));
        if (p.x() > 1860) {
            ++row;
            p = QPointF(60, 80 + 90 * (row % 11));
        }
    }
    return points;
}

struct Figures
{
    double mean[3] = {1e300, 1e300, 1e300};
    std::vector<double> samples[3];
};

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(p * double(values.size())))];
}

void drawOneStroke(QWidget *canvas, int style, const std::vector<QPointF> &trace, QImage &image, Figures &figures)
{
    image.fill(Qt::white);
    auto stroke = std::make_shared<Scribble>(canvas);
    stroke->setLineStyle(style);
    stroke->setLineWidth(6);
    stroke->setLineColor(QColor(20, 40, 160));
    double sum[3] = {0, 0, 0};
    for (int i = 0; i < kPoints; ++i) {
        const auto start = Clock::now();
        stroke->addPoint(trace[std::size_t(i)], 6);
        {
            QPainter painter(&image);
            stroke->paintIncremental(&painter);
        }
        const double us = microseconds(Clock::now() - start);
        for (int m = 0; m < 3; ++m) {
            if (i + 1 > kMarks[m] - kWindow && i + 1 <= kMarks[m]) {
                sum[m] += us;
                figures.samples[m].push_back(us);
            }
        }
    }
    stroke->finish(stroke);
    for (int m = 0; m < 3; ++m)
        figures.mean[m] = std::min(figures.mean[m], sum[m] / kWindow);
}

double rawSegment(const std::vector<QPointF> &trace, QImage &image, std::vector<double> &samples)
{
    image.fill(Qt::white);
    double sum = 0;
    const QPen pen(QColor(20, 40, 160), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    for (int i = 1; i < kPoints; ++i) {
        const auto start = Clock::now();
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(pen);
            painter.drawLine(trace[std::size_t(i) - 1], trace[std::size_t(i)]);
        }
        const double us = microseconds(Clock::now() - start);
        sum += us;
        samples.push_back(us);
    }
    return sum / (kPoints - 1);
}

// Opening a page: the strokes' JSON loaded and their outlines replayed.
double openCalligraphicPage(const std::vector<QJsonObject> &saved, double &sink)
{
    const auto start = Clock::now();
    std::vector<std::shared_ptr<Scribble>> strokes;
    strokes.reserve(saved.size());
    for (const QJsonObject &json : saved) {
        auto s = std::make_shared<Scribble>();
        s->load(json, nullptr);
        sink += s->calligraphicOutline()->elementCount();
        strokes.push_back(s);
    }
    return microseconds(Clock::now() - start) / 1000;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Canvas canvas;
    canvas.resize(1920, 1080);
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    const std::vector<QPointF> trace = boardTrace(kPoints);

    static const char *const names[] = {"solid line", "calligraphic", "marker", "pencil", "polyline"};
    std::printf("One new point (addPoint + paintIncremental on a cached 1920 x 1080 image), 4 px steps;"
                " target <= 20 us on average, flat:\n");
    std::printf("  %-13s %22s %22s %22s\n", "style", "points 1-100", "points 901-1000", "points 4901-5000");
    bool withinTarget = true;
    for (int style = 0; style < 5; ++style) {
        Figures figures;
        for (int round = 0; round < kRounds; ++round)
            drawOneStroke(&canvas, style, trace, image, figures);
        std::printf("  %-13s", names[style]);
        for (int m = 0; m < 3; ++m) {
            std::printf("   mean %5.2f p99 %6.2f", figures.mean[m], percentile(figures.samples[m], 0.99));
            withinTarget = withinTarget && figures.mean[m] <= 20;
        }
        std::printf(" us\n");
    }
    std::vector<double> rawSamples;
    double raw = 1e300;
    for (int round = 0; round < kRounds; ++round)
        raw = std::min(raw, rawSegment(trace, image, rawSamples));
    std::printf("  raw QPainter, one 4 px round-capped segment: mean %.2f p99 %.2f us\n", raw,
                percentile(rawSamples, 0.99));

    // 200 calligraphic strokes of 300 points, saved as a lesson keeps them.
    std::vector<QJsonObject> saved;
    for (int k = 0; k < 200; ++k) {
        auto s = std::make_shared<Scribble>(&canvas);
        s->setLineStyle(Scribble::Calligraphic);
        s->setLineWidth(12);
        const std::size_t offset = std::size_t(k * 23 % (kPoints - 300));
        for (std::size_t i = 0; i < 300; ++i)
            s->addPoint(trace[offset + i], 12);
        s->finish(s);
        QJsonObject json;
        s->save(json, nullptr);
        saved.push_back(json);
    }
    double sink = 0;
    double open = 1e300;
    for (int round = 0; round < kRounds; ++round)
        open = std::min(open, openCalligraphicPage(saved, sink));
    std::printf("Opening a page of 200 calligraphic strokes of 300 points (load + nib replay):"
                " %.1f ms, target <= 200 ms\n", open);
    withinTarget = withinTarget && open <= 200;
    std::printf("%s\n", withinTarget ? "within target" : "OUTSIDE TARGET");
    return sink > 0 ? 0 : 1;
}
