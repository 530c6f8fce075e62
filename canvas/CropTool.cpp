/*
 * Turns a drag into a crop rectangle in the frame of the target shape. addPoint() keeps two
 * corners, boundingRect() builds the rectangle from them for both painting and hand-over, and
 * finish() passes it to the canvas with the target's angle.
 */
#include "canvas/CropTool.h"

#include "document/ToolOwner.h"
#include "canvas/Canvas.h"
#include "document/Shape.h"

#include <QPainter>
#include <QPen>

CropTool::CropTool(ShapePtr target, QObject *parent)
    : Tool(parent)
    , m_target(std::move(target))
{
}

double CropTool::targetAngle() const
{
    return m_target ? m_target->angle() : 0.0;
}

void CropTool::addPoint(QPointF point, double)
{
    if (m_start.isNull()) {
        m_start = m_end = point;
        return;
    }
    m_end = rotationTransform(-targetAngle(), m_start.x(), m_start.y()).map(point);
}

void CropTool::finish(std::shared_ptr<Tool>)
{
    if (m_start.isNull())
        return;
    if (auto *canvas = qobject_cast<Canvas *>(ToolOwner::viewOf(this)))
        canvas->setCropRect(boundingRect(), targetAngle());
}

void CropTool::paintRect(QPainter *painter, const QRectF &rect, double angle)
{
    painter->save();
    if (angle != 0)
        rotatePainter(painter, angle, rect.left(), rect.top());
    painter->setPen(QPen(QColor(Qt::red), 1));
    QColor fill(100, 0, 0);
    fill.setAlpha(100);
    painter->setBrush(fill);
    painter->drawRect(rect);
    painter->restore();
}

void CropTool::paint(QPainter *painter)
{
    if (m_start.isNull())
        return;
    paintRect(painter, boundingRect(), targetAngle());
}

QRectF CropTool::boundingRect() const
{
    // Not normalized: a drag from (50, 40) to (20, 10) gives width and height -30. left() and
    // top() thus stay the start point, about which paintRect() turns the painter.
    return QRectF(m_start, m_end);
}

QRectF CropTool::outerRect() const
{
    const QRectF turned = rotationTransform(targetAngle(), m_start.x(), m_start.y()).mapRect(boundingRect().normalized());
    return turned.adjusted(-2, -2, 2, 2);
}
