#include "canvas/ThumbnailDragDrop.h"

#include "canvas/Canvas.h"
#include "document/Shape.h"

#include <QPainter>

namespace {
constexpr int thumbnailSide = 120;
}

ThumbnailDragDrop::ThumbnailDragDrop(ShapePtr shape, Canvas *canvas)
    : Tool(canvas)
    , m_shape(std::move(shape))
{
    if (m_shape) {
        const QPixmap picture = m_shape->toPixmap();
        if (!picture.isNull())
            m_thumbnail = picture.scaled(thumbnailSide, thumbnailSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        m_position = m_shape->boundingRect().center();
    }
}

void ThumbnailDragDrop::addPoint(QPointF point, double)
{
    m_position = point;
}

void ThumbnailDragDrop::finish(std::shared_ptr<Tool>) {}

void ThumbnailDragDrop::paint(QPainter *painter)
{
    if (m_thumbnail.isNull())
        return;
    painter->save();
    painter->setOpacity(0.7);
    painter->drawPixmap(boundingRect().topLeft(), m_thumbnail);
    painter->restore();
}

QRectF ThumbnailDragDrop::boundingRect() const
{
    const QSizeF size = m_thumbnail.isNull() ? QSizeF(1, 1) : QSizeF(m_thumbnail.size());
    return QRectF(m_position - QPointF(size.width() / 2, size.height() / 2), size);
}
