// Freehand ink fed by real pointer input. A program to drive from outside
// (xdotool, see ink_demo.sh), not a test:
//   ink_demo record TRACE [--style N]     a window; every mouse drag is one
//                                         stroke, its samples appended to TRACE
//                                         ("x y" per line, "stroke" between
//                                         strokes); prints "ready <window id>"
//   ink_demo render TRACE PREFIX          PREFIX-<style>.png for all five styles
//   ink_demo save TRACE LESSON WxH        the trace as calligraphic strokes drawn
//                                         on a canvas of that size, saved as a lesson
//   ink_demo open LESSON WxH PNG          the lesson reopened on a canvas of that
//                                         size, its first page painted to PNG
//   ink_demo compare A.png B.png          exit 0 when both pictures are equal
#include "canvas/Canvas.h"
#include "document/Document.h"
#include "document/Page.h"
#include "document/ShapeFactory.h"
#include "shapes/ink/Scribble.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTextStream>
#include <QTimer>
#include <QWidget>

#include <cmath>
#include <cstdio>
#include <memory>

namespace {

using Strokes = QVector<QVector<QPointF>>;

// Shared by the recording window and by replay, so a trace drawn again starts from the same width.
// It is both the stroke's nominal line width and the base that diameterFor() scales, giving
// diameters from 4 to 16.
constexpr double kLineWidth = 10;

// The ink diameter from the pointer's speed, as the canvas works it out:
// slow ink is wider.
double diameterFor(double step)
{
    // The step is the distance in pixels between two samples, standing in for speed. A step of 0
    // gives 16, 6 gives 11 and 12 gives 6; from 14.4 on the lower limit holds it at 4.
    return kLineWidth * std::clamp(1.6 - step / 12, 0.4, 1.6);
}

void logLine(const QString &line)
{
    std::fprintf(stdout, "%s\n", qPrintable(line));
    // The driving script waits for these lines, and stdout to a pipe is block-buffered: without
    // the flush "ready" could stay in the buffer while the event loop runs.
    std::fflush(stdout);
}

// Reads back what InkWindow writes. A file that can't be opened gives the same empty list as one
// without samples.
Strokes readStrokes(const QString &path)
{
    Strokes strokes;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return strokes;
    // "stroke" follows the samples it closes, so a stroke must already be open when the first
    // sample arrives; last() needs a non-empty list.
    strokes.append(QVector<QPointF>());
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('#')) || line.isEmpty())
            continue;
        if (line == QLatin1String("stroke")) {
            // Repeated or leading separators add no empty strokes.
            if (!strokes.last().isEmpty())
                strokes.append(QVector<QPointF>());
            continue;
        }
        const QStringList f = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // value() yields an empty string for a missing field, which converts to 0: the line "120"
        // becomes the point (120, 0).
        strokes.last().append(QPointF(f.value(0).toDouble(), f.value(1).toDouble()));
    }
    // The recorder ends each finished stroke with a separator, so the stroke opened last is
    // normally empty and is dropped. A trace cut off in mid-stroke keeps its partial stroke.
    if (strokes.last().isEmpty())
        strokes.removeLast();
    return strokes;
}

// Replays samples the way InkWindow::feed() takes them live: diameters are worked out again from
// neighbouring points, which is why a trace needs nothing but positions.
std::shared_ptr<Scribble> makeStroke(QObject *parent, int style, const QVector<QPointF> &points)
{
    auto s = std::make_shared<Scribble>(parent);
    s->setLineStyle(style);
    s->setLineWidth(kLineWidth);
    s->setLineColor(style == Scribble::Marker ? QColor(230, 120, 0) : QColor(20, 40, 140));
    for (int i = 0; i < points.size(); ++i) {
        // The first point has no predecessor and counts as a step of 0, so it gets the widest
        // diameter, 16, as a mouse press does.
        const double step = i > 0 ? std::hypot(points[i].x() - points[i - 1].x(), points[i].y() - points[i - 1].y()) : 0;
        s->addPoint(points[i], diameterFor(step));
    }
    // finish() takes the shared pointer to the stroke itself, so the stroke must be held by one
    // before this call, and its points must all be in.
    s->finish(s);
    return s;
}

// "900x420" gives 900 by 420; a missing or unreadable part becomes 0.
QSize parseSize(const QString &text)
{
    const QStringList p = text.split(QLatin1Char('x'));
    return QSize(p.value(0).toInt(), p.value(1).toInt());
}

QImage paintPage(const PagePtr &page, QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Shapes are painted in page order, so later strokes lie over earlier ones.
    for (const ShapePtr &shape : page->shapes())
        shape->paintForExport(&painter);
    return image;
}

/// The drawing window: the stroke under the mouse paints its newest part into
/// a cached picture, as the canvas's live layer does.
class InkWindow : public QWidget
{
public:
    InkWindow(const QString &tracePath, int style)
        : m_trace(tracePath)
        , m_style(style)
    {
        resize(900, 420);
        // The canvas is not shown here; it is the parent the strokes are made with, and it takes
        // the window's size.
        m_host.resize(size());
        // The layer gathers the ink of all strokes in the session: it is filled white once here
        // and afterwards just painted onto.
        m_layer = QImage(size(), QImage::Format_ARGB32_Premultiplied);
        m_layer.fill(Qt::white);
        // Truncating drops an earlier recording at the same path. The header starts with '#',
        // which readStrokes() skips.
        m_trace.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Truncate);
        m_trace.write("# recorded by ink_demo: x y per sample, strokes separated\n");
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        m_stroke = std::make_shared<Scribble>(&m_host);
        m_stroke->setLineStyle(m_style);
        m_stroke->setLineWidth(kLineWidth);
        m_stroke->setLineColor(QColor(20, 40, 140));
        // Set before feed() so the first step is 0, matching what makeStroke() does for its first
        // point.
        m_last = event->localPos();
        feed(event->localPos());
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        // There is no stroke between a release and the next press.
        if (m_stroke)
            feed(event->localPos());
    }
    void mouseReleaseEvent(QMouseEvent *) override
    {
        if (!m_stroke)
            return;
        // The release position is not fed: a stroke consists of the press and the moves after it.
        m_stroke->finish(m_stroke);
        m_trace.write("stroke\n");
        // Flushed before the line below is printed, so a script that has read "stroke ..." finds
        // the whole stroke in the trace file.
        m_trace.flush();
        logLine(QStringLiteral("stroke %1 points").arg(m_stroke->points().size()));
        m_stroke.reset();
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.drawImage(0, 0, m_layer);
    }

private:
    void feed(QPointF p)
    {
        const double step = std::hypot(p.x() - m_last.x(), p.y() - m_last.y());
        m_last = p;
        // The point must be added before paintIncremental(), which draws the newest part of the
        // stroke onto what the layer already holds.
        m_stroke->addPoint(p, diameterFor(step));
        m_trace.write(QStringLiteral("%1 %2\n").arg(p.x()).arg(p.y()).toUtf8());
        QPainter painter(&m_layer);
        m_stroke->paintIncremental(&painter);
        update();
    }

    // Declared before m_stroke, so a stroke still in progress at the end is released before the
    // canvas that is its parent.
    Canvas m_host;
    QFile m_trace;
    int m_style;
    QImage m_layer;
    std::shared_ptr<Scribble> m_stroke;
    QPointF m_last;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.value(1);

    if (mode == QLatin1String("record")) {
        const int style = args.contains(QStringLiteral("--style"))
            ? args.value(args.indexOf(QStringLiteral("--style")) + 1).toInt()
            : Scribble::SolidLine;
        InkWindow window(args.value(2), style);
        window.setWindowTitle(QStringLiteral("ink_demo"));
        window.show();
        // A zero timer fires once the event loop is running, so "ready" is not announced before
        // app.exec() can handle input. The window id lets the driver aim its events.
        QTimer::singleShot(0, &window, [&window] { logLine(QStringLiteral("ready %1").arg(window.winId())); });
        return app.exec();
    }

    if (mode == QLatin1String("render")) {
        const Strokes strokes = readStrokes(args.value(2));
        if (strokes.isEmpty())
            return 2;
        Canvas host;
        host.resize(900, 420);
        for (int style = 0; style < 5; ++style) {
            QImage image(900, 420, QImage::Format_ARGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            for (const auto &points : strokes)
                makeStroke(&host, style, points)->paintForExport(&painter);
            // Painting must end before the image is saved.
            painter.end();
            const QString out = QStringLiteral("%1-%2.png").arg(args.value(3)).arg(style);
            // Exit code 1 means a picture could not be written; 2, above, means the trace held no
            // strokes.
            if (!image.save(out))
                return 1;
            logLine(QStringLiteral("rendered %1").arg(out));
        }
        return 0;
    }

    if (mode == QLatin1String("save")) {
        const Strokes strokes = readStrokes(args.value(2));
        const QSize size = parseSize(args.value(4));
        Canvas host;
        host.resize(size);
        Document document;
        document.setOriginalBoardSize(size);
        auto page = std::make_shared<Page>(&document);
        for (const auto &points : strokes)
            page->addShape(makeStroke(&host, Scribble::Calligraphic, points));
        document.replacePages({page}, 0);
        QString error;
        if (!document.save(args.value(3), QPixmap(), &error)) {
            logLine(error);
            return 1;
        }
        // Painted from the page in memory at 900 by 420 whatever the canvas size, as "open" does,
        // so "compare" can set the two pictures side by side.
        if (!paintPage(page, QSize(900, 420)).save(args.value(3) + QStringLiteral(".png")))
            return 1;
        logLine(QStringLiteral("saved %1 strokes").arg(strokes.size()));
        return 0;
    }

    if (mode == QLatin1String("open")) {
        Canvas host;
        host.resize(parseSize(args.value(3)));
        // The factory needs its canvas before load(), which creates the shapes.
        ShapeFactory::setCanvas(&host);
        Document document;
        QString error;
        if (!document.load(args.value(2), &error)) {
            logLine(error);
            return 1;
        }
        const PagePtr page = document.pageAt(0);
        if (!paintPage(page, QSize(900, 420)).save(args.value(4)))
            return 1;
        logLine(QStringLiteral("opened %1 strokes").arg(page->shapes().size()));
        // The factory's pointer refers to the local canvas and must not outlive it.
        ShapeFactory::setCanvas(nullptr);
        return 0;
    }

    if (mode == QLatin1String("compare")) {
        const QImage a(args.value(2));
        const QImage b(args.value(3));
        // An unreadable picture gives 2, apart from 1 for pictures that differ.
        if (a.isNull() || b.isNull())
            return 2;
        // QImage comparison also takes the format into account, and PNG files may load in
        // different ones, so both are brought to one format first. Pictures of different sizes
        // count as different.
        const bool same = a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
        logLine(same ? QStringLiteral("same pixels") : QStringLiteral("pixels differ"));
        return same ? 0 : 1;
    }

    std::fprintf(stderr, "usage: ink_demo record|render|save|open|compare ...\n");
    return 2;
}
