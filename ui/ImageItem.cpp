/*
 * Draws a pixmap over the item's area, in one of two ways that the constructor used fixes for
 * good.
 */
#include "ui/ImageItem.h"

#include <QPainter>

ImageItem::ImageItem(const QPixmap &pixmap)
    : m_pixmap(pixmap)
    , m_keepAspect(false)
{
    setTextureSize(pixmap.size());
}

ImageItem::ImageItem(const QPixmap &pixmap, const QSize &textureSize)
    : m_pixmap(pixmap)
    , m_keepAspect(true)
{
    setTextureSize(textureSize);
}

void ImageItem::paint(QPainter *painter)
{
    // A null pixmap is 0 wide, so this return also keeps the divisions below away from zero.
    if (m_pixmap.isNull())
        return;
    if (!m_keepAspect) {
        painter->drawPixmap(QRect(0, 0, int(width()), int(height())), m_pixmap);
        return;
    }
    // The smaller ratio makes both sides fit: a 200 x 100 pixmap in a 100 x 100 item gives s = 0.5
    // and is drawn 100 x 50 at y = 25.
    const qreal s = qMin(width() / m_pixmap.width(), height() / m_pixmap.height());
    const qreal w = m_pixmap.width() * s;
    const qreal h = m_pixmap.height() * s;
    const qreal x = (width() - w) / 2;
    const qreal y = (height() - h) / 2;
    painter->drawPixmap(QRect(int(x), int(y), int(w), int(h)), m_pixmap);
}
