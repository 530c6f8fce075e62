/*
 * Stretches a rectangle between the first and latest point of a drag and hands it to the canvas
 * when the drag ends. Until a point arrives, paint() and finish() do nothing.
 */
#include "canvas/SelectionLasso.h"

#include "document/ToolOwner.h"
#include "canvas/Canvas.h"

#include <QPainter>
#include <QPen>

SelectionLasso::SelectionLasso(QObject *parent)
    : Tool(parent)
{
}

void SelectionLasso::addPoint(QPointF point, double)
{
    if (m_start.isNull())
        m_start = point;
    m_end = point;
}

void SelectionLasso::finish(std::shared_ptr<Tool>)
{
    if (m_start.isNull())
        return;
    if (auto *canvas = qobject_cast<Canvas *>(ToolOwner::viewOf(this)))
        canvas->selectInRect(boundingRect());
}

void SelectionLasso::paint(QPainter *painter)
{
    if (m_start.isNull())
        return;
    painter->save();
    painter->setPen(QPen(QColor(Qt::lightGray), 2, Qt::DashLine));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(boundingRect());
    painter->restore();
}

QRectF SelectionLasso::boundingRect() const
{
    return QRectF(m_start, m_end);
}

QRectF SelectionLasso::outerRect() const
{
    // Normalized first, because adjusting a rectangle of negative width this way would shrink it.
    // The margin leaves room for the 2 px pen.
    return boundingRect().normalized().adjusted(-2, -2, 2, 2);
}
