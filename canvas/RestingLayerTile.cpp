/*
 * Keeps one rectangle of the page as a picture and shows it as a texture. Invalidated areas gather
 * in m_dirty and are painted afresh when the scene graph asks for the node, while new content on
 * top can go straight into the picture. Both ways set m_textureStale, which makes
 * updatePaintNode() upload the picture again. Areas are in page coordinates; the tile's top left
 * is subtracted to reach image pixels.
 */
#include "canvas/RestingLayerTile.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>

#include <cstring>

RestingLayerTile::RestingLayerTile(const QRect &pageRect, Painter painter)
    : m_pageRect(pageRect)
    , m_painter(std::move(painter))
    , m_image(pageRect.size(), QImage::Format_ARGB32_Premultiplied)
{
    setFlag(ItemHasContents, true);
    setObjectName(QStringLiteral("restingLayer"));
    setPosition(pageRect.topLeft());
    setSize(pageRect.size());
    m_image.fill(Qt::transparent);
    // The whole tile starts dirty, so the first paint fills it.
    m_dirty = m_pageRect;
}

void RestingLayerTile::invalidate(const QRect &area)
{
    const QRect part = area.intersected(m_pageRect);
    if (part.isEmpty())
        return;
    // One bounding rectangle is kept, so distant areas also dirty what lies between: 10x10 areas
    // at (0,0) and (90,90) make 100x100.
    m_dirty = m_dirty.united(part);
    update();
}

void RestingLayerTile::paintDirty()
{
    if (m_dirty.isEmpty())
        return;
    const QRect area = m_dirty;
    // Cleared before painting, so an area invalidated by the painter callback itself stays dirty
    // for the next pass.
    m_dirty = QRect();
    QPainter painter(&m_image);
    painter.translate(-m_pageRect.topLeft());
    // Source mode replaces pixels; blending transparent over them would leave the old content.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(area, Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Pixels outside the area were not cleared, so drawing there would blend a second time over
    // what they hold.
    painter.setClipRect(area);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    if (m_painter)
        m_painter(&painter, area);
    painter.end();
    ++m_repaints;
    m_lastRepaint = area;
    m_textureStale = true;
}

void RestingLayerTile::paintOver(const QRect &area, const Painter &paint)
{
    const QRect part = area.intersected(m_pageRect);
    // An area wholly inside the dirty one is skipped, as paintDirty() will redraw it; a partly
    // dirty one is painted now and its dirty part again later.
    if (part.isEmpty() || m_dirty.contains(part) || !paint)
        return;
    QPainter painter(&m_image);
    painter.translate(-m_pageRect.topLeft());
    painter.setClipRect(part);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    paint(&painter, part);
    painter.end();
    ++m_repaints;
    m_lastRepaint = part;
    m_textureStale = true;
    update();
}

bool RestingLayerTile::takesPaintOver(const QRect &area) const
{
    const QRect part = area.intersected(m_pageRect);
    return !part.isEmpty() && !m_dirty.contains(part);
}

void RestingLayerTile::copyInto(QImage *target, QPoint targetOrigin, const QRect &area) const
{
    const QRect part = area.intersected(m_pageRect).intersected(QRect(targetOrigin, target->size()));
    if (part.isEmpty() || target->format() != m_image.format())
        return;
    // With the tile at (100,0), a part starting at page (110,20) is read from image pixel (10,20).
    const QPoint from = part.topLeft() - m_pageRect.topLeft();
    const QPoint to = part.topLeft() - targetOrigin;
    const size_t bytes = size_t(part.width()) * 4;
    for (int y = 0; y < part.height(); ++y)
        memcpy(target->scanLine(to.y() + y) + to.x() * 4, m_image.constScanLine(from.y() + y) + from.x() * 4, bytes);
}

void RestingLayerTile::paintOverFrom(const QRect &area, const QImage &source, QPoint sourceOrigin)
{
    if (!takesPaintOver(area))
        return;
    const QRect part = area.intersected(m_pageRect).intersected(QRect(sourceOrigin, source.size()));
    if (part.isEmpty() || source.format() != m_image.format())
        return;
    const QPoint to = part.topLeft() - m_pageRect.topLeft();
    const QPoint from = part.topLeft() - sourceOrigin;
    const size_t bytes = size_t(part.width()) * 4;
    // constScanLine() does not detach the image, so comparing leaves its cacheKey() as
    // takePaintOver() expects it.
    const auto row = [&](int y) { return m_image.constScanLine(to.y() + y) + to.x() * 4; };
    const auto sourceRow = [&](int y) { return source.constScanLine(from.y() + y) + from.x() * 4; };
    int y = 0;
    while (y < part.height() && memcmp(row(y), sourceRow(y), bytes) == 0)
        ++y;
    // Equal pixels need no new texture; otherwise copying starts at the first row that differs.
    if (y == part.height())
        return;
    for (; y < part.height(); ++y)
        memcpy(m_image.scanLine(to.y() + y) + to.x() * 4, sourceRow(y), bytes);
    ++m_repaints;
    m_lastRepaint = part;
    m_textureStale = true;
    update();
}

void RestingLayerTile::takePaintOver(const QRect &area, const QImage &before, const QImage &after)
{
    const QRect part = area.intersected(m_pageRect);
    if (part.isEmpty())
        return;
    // Any write to the picture since the copy detached it from `before`.
    if (m_image.cacheKey() != before.cacheKey() || after.size() != m_image.size()) {
        // `after` lacks what was written since, so the area is painted afresh instead of losing
        // that.
        invalidate(part);
        return;
    }
    // m_dirty stays as it is, so areas still waiting are repainted over the new picture.
    m_image = after;
    ++m_repaints;
    m_lastRepaint = part;
    m_textureStale = true;
    update();
}

void RestingLayerTile::paintDirtyFrom(const QImage &source, QPoint sourceOrigin)
{
    if (m_dirty.isEmpty())
        return;
    const QRect area = m_dirty;
    m_dirty = QRect();
    QPainter painter(&m_image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // `source` must cover the whole dirty area, which already counts as done; pixels it lacks
    // would keep their old content.
    painter.drawImage(area.topLeft() - m_pageRect.topLeft(), source, area.translated(-sourceOrigin));
    painter.end();
    ++m_repaints;
    m_lastRepaint = area;
    m_textureStale = true;
}

QSGNode *RestingLayerTile::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    if (isDirty()) {
        // When the flusher settles the dirty area, for instance through paintDirtyFrom(),
        // paintDirty() returns at once.
        if (m_flusher)
            m_flusher();
        paintDirty();
    }
    auto *node = static_cast<QSGImageNode *>(oldNode);
    if (!node) {
        node = window()->createImageNode();
        // The node deletes its old texture when given a new one; otherwise each upload would leak
        // one.
        node->setOwnsTexture(true);
        m_textureStale = true;
    }
    if (m_textureStale) {
        node->setTexture(window()->createTextureFromImage(m_image));
        m_textureStale = false;
    }
    node->setRect(QRectF(0, 0, width(), height()));
    node->setSourceRect(QRectF(m_image.rect()));
    node->setFiltering(QSGTexture::Nearest);
    return node;
}
