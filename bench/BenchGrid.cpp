// Times the table shape over a ward schedule of 1,000 patients in a 1600 x 900
// frame:
// 1. 200 scroll steps of a drag through a ScrollController down the scroll
//    strip, each with the texture the grid paints again (only its visible
//    rows): each step within 8 ms;
// 2. sorting by one column (the name), within 50 ms.
#include "BenchSupport.h"

#include "medical/MedicalGridSupport.h"
#include "medical/MedicalSchedule.h"
#include "shapes/structured/Grid.h"
#include "canvas/ScrollController.h"
#include "ui/IconSet.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTextStream>

#include <algorithm>

using BenchSupport::percentile;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    initIcons();
    QTextStream out(stdout);
    bool ok = true;

    auto *schedule = new MedicalSchedule;
    QRandomGenerator random(20261215);
    for (int i = 0; i < 1000; ++i) {
        auto record = std::make_shared<MedicalRecord>();
        record->patientId = QString::number(100000 + random.bounded(900000));
        record->patientName = QStringLiteral("Patient %1 %2").arg(random.bounded(10000)).arg(i);
        record->patientSex = int(random.bounded(2));
        schedule->addRecord(record);
    }
    auto grid = std::make_shared<Grid>(schedule, nullptr);
    grid->setScheduleSupport(MedicalGridSupport::shared());
    grid->setBoundingRect(QRectF(0, 0, 1600, 900));
    grid->updateContentHeight();
    QImage texture(1600, 900, QImage::Format_ARGB32_Premultiplied);
    {
        // The grid is on the board before the drag: its first texture (fonts
        // and icons loaded once per run) is not part of a scroll step.
        QPainter painter(&texture);
        grid->paintContent(&painter);
    }

    // The thumb travels the strip from top to bottom in 200 steps.
    const QRectF track = grid->scrollTrackRect(grid->boundingRect());
    const QPointF start(1590, track.top() + 5);
    ScrollController scroller(grid.get(), start, true, false);
    QVector<double> steps;
    QElapsedTimer timer;
    for (int i = 1; i <= 200; ++i) {
        timer.start();
        scroller.addPoint(start + QPointF(0, (track.height() - 10) * i / 200.0), 1);
        texture.fill(Qt::transparent);
        QPainter painter(&texture);
        grid->paintContent(&painter);
        painter.end();
        steps << timer.nsecsElapsed() / 1e6;
    }
    const double worst = *std::max_element(steps.begin(), steps.end());
    out << "scroll step with repaint (1000 rows, 1600 x 900): median " << percentile(steps, 0.5) << " ms, 95% " << percentile(steps, 0.95) << " ms, worst "
        << worst << " ms, offset " << grid->scrollOffset() << " of " << grid->maximumScrollOffset()
        << " (target <= 8 ms)\n";
    ok = ok && worst <= 8;

    QVector<double> sorts;
    for (int i = 0; i < 5; ++i) {
        timer.start();
        grid->sortBy(1);
        sorts << timer.nsecsElapsed() / 1e6;
    }
    const double sortWorst = *std::max_element(sorts.begin(), sorts.end());
    out << "sort by name (1000 rows): worst " << sortWorst << " ms (target <= 50 ms)\n";
    ok = ok && sortWorst <= 50;
    out.flush();
    return ok ? 0 : 1;
}
