// The activity group: a selected group holding 10 accepted 4000 x 3000
// pictures on a page of 500 strokes. It repaints on every drop and while it
// is dragged, so one repaint of its texture and its decorations (the edit
// button and the accepted shapes' thumbnails) must fit a frame. Prints:
//
// - one repaint of texture and decorations, median of 60: <= 16 ms;
// - the first repaint after one of the pictures changed (its thumbnail is
//   rendered again), for reference beside it.

#include "BenchSupport.h"

#include "canvas/Canvas.h"
#include "document/Page.h"
#include "shapes/ink/Scribble.h"
#include "shapes/media/Image.h"
#include "shapes/structured/Group.h"
#include "ui/IconSet.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>

namespace {

using BenchSupport::median;

int failures = 0;

void report(const char *what, double value, double target, const char *unit)
{
    const bool ok = target <= 0 || value <= target;
    failures += ok ? 0 : 1;
    if (target > 0)
        std::printf("%-62s %9.2f %s  (target <= %.0f %s)  %s\n", what, value, unit, target, unit,
                    ok ? "ok" : "MISSED");
    else
        std::printf("%-62s %9.2f %s  (for reference)\n", what, value, unit);
}

ShapePtr makeStroke(QObject *canvas, QRandomGenerator &random)
{
    auto stroke = std::make_shared<Scribble>(canvas);
    QPointF p(random.bounded(1800) + 50, random.bounded(900) + 50);
    QPointF step(random.bounded(7.0) - 3.5, random.bounded(7.0) - 3.5);
    for (int i = 0; i < 50; ++i) {
        stroke->addPoint(p, 4);
        step += QPointF(random.bounded(2.0) - 1, random.bounded(2.0) - 1);
        p += step;
    }
    stroke->setLineWidth(4);
    return stroke;
}

QPixmap bigPicture(int seed)
{
    QImage image(4000, 3000, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(image.rect(), QColor::fromHsv(seed * 33 % 360, 180, 200));
    painter.setPen(QPen(Qt::black, 40));
    painter.drawEllipse(image.rect().adjusted(400, 300, -400, -300));
    painter.end();
    return QPixmap::fromImage(image);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    initIcons();

    Canvas canvas;
    canvas.resize(1920, 1080);
    auto page = std::make_shared<Page>();
    QRandomGenerator random(7);
    for (int i = 0; i < 500; ++i)
        page->addShape(makeStroke(&canvas, random));
    canvas.setPage(page);

    auto group = std::make_shared<Group>(&canvas);
    group->setBoundingRect(QRectF(20, 600, 200, 225));
    page->addShape(group);
    QList<std::shared_ptr<Image>> pictures;
    for (int i = 0; i < 10; ++i) {
        auto image = std::make_shared<Image>(bigPicture(i), &canvas);
        image->setBoundingRect(QRectF(40 + 150 * i, 60, 133, 100));
        page->addShape(image);
        group->addAcceptedShape(image);
        pictures << image;
    }
    canvas.selectShape(group, false);

    const QRectF b = group->itemRect();
    QImage target(b.size().toSize() + QSize(2, 40), QImage::Format_ARGB32_Premultiplied);
    auto repaint = [&] {
        target.fill(Qt::transparent);
        QPainter painter(&target);
        painter.translate(-b.topLeft() + QPointF(1, 38));
        QElapsedTimer timer;
        timer.start();
        group->paintContent(&painter);
        group->paintDecorations(&painter);
        painter.end();
        return timer.nsecsElapsed() / 1e6;
    };

    repaint();
    QVector<double> times;
    for (int i = 0; i < 60; ++i)
        times << repaint();
    report("group with 10 pictures: repaint of texture and decorations", median(times), 16, "ms");

    pictures.at(3)->setPicture(bigPicture(42));
    report("first repaint after one picture changed", repaint(), 0, "ms");
    return failures == 0 ? 0 : 1;
}
