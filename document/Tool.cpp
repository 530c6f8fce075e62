#include "document/Tool.h"

#include "document/ToolOwner.h"

#include <QPainter>

namespace {
// Per thread: a lesson saver exports on its own thread while the GUI thread
// paints, and the canvas layers paint bands on worker threads.
thread_local bool exportingFlag = false;
}

Tool::Tool(QObject *parent)
    : QObject(ToolOwner::parentFor(parent))
{
}

Tool::~Tool() = default;

void Tool::finish(std::shared_ptr<Tool>) {}

void Tool::paintInto(QPainter *painter, QRectF target)
{
    const QRectF b = boundingRect();
    if (b.width() <= 0 || b.height() <= 0)
        return;
    const double s = std::min(target.width() / b.width(), target.height() / b.height());
    painter->save();
    painter->translate(target.x() + (target.width() - b.width() * s) / 2,
                       target.y() + (target.height() - b.height() * s) / 2);
    painter->scale(s, s);
    painter->translate(-b.x(), -b.y());
    paintForExport(painter);
    painter->restore();
}

void Tool::paintForExport(QPainter *painter)
{
    // A shape may export another one while it paints (a fill pattern): the
    // flag stays set until the outermost export is done.
    const bool outer = !exportingFlag;
    exportingFlag = true;
    paint(painter);
    if (outer)
        exportingFlag = false;
}

void Tool::paintFeedback(QPainter *) {}
void Tool::paintIncremental(QPainter *) {}
bool Tool::paintsIncrementally() const { return false; }
bool Tool::paintsGeometryOnly() const { return false; }
QRectF Tool::incrementalRect() const { return boundingRect(); }
bool Tool::repaintsOnFinish() const { return false; }
void Tool::setBoundingRect(QRectF) {}
QRectF Tool::frameRect() const { return boundingRect(); }
QRectF Tool::outerRect() const { return frameRect(); }

QTransform Tool::rotationTransform(double angle, double cx, double cy)
{
    QTransform t;
    t.translate(cx, cy);
    t.rotate(angle, Qt::ZAxis);
    t.translate(-cx, -cy);
    return t;
}

void Tool::rotatePainter(QPainter *painter, double angle, double cx, double cy)
{
    painter->translate(cx, cy);
    painter->rotate(angle);
    painter->translate(-cx, -cy);
}

bool Tool::isExporting()
{
    return exportingFlag;
}
