#pragma once

#include <QImage>
#include <QQuickItem>
#include <QRect>

#include <functional>

/// One square tile of a resting layer of the canvas's QML scene: a picture of
/// the resting shapes of one run (shapes next to each other in z order) over
/// the tile's part of the page. The picture is repainted by area: invalidate()
/// collects the area, and the repaint runs when the scene next draws the
/// tile (or at once through paintDirty), through the painter function the
/// layer gives. Page pixels; the item sits at the tile's page position under
/// the scene root. GUI thread only (the QQuickWidget renders there).
class RestingLayerTile : public QQuickItem
{
    Q_OBJECT

public:
    /// Paints the resting shapes of the tile's run into an area of the tile
    /// (page coordinates; the painter is already clipped and translated).
    using Painter = std::function<void(QPainter *painter, const QRect &area)>;

    RestingLayerTile(const QRect &pageRect, Painter painter);

    /// The tile's part of the page.
    QRect pageRect() const { return m_pageRect; }
    /// Adds a page area to repaint (clipped to the tile) and asks for a frame.
    void invalidate(const QRect &area);
    bool isDirty() const { return !m_dirty.isEmpty(); }
    /// Repaints the collected area now.
    void paintDirty();
    /// The collected area, empty when the picture is up to date.
    QRect dirtyArea() const { return m_dirty; }
    /// Takes the collected area from a picture of the page painted elsewhere
    /// (`source` shows the page from `sourceOrigin` on), instead of painting.
    void paintDirtyFrom(const QImage &source, QPoint sourceOrigin);
    /// Paints over the picture in an area (clipped to the tile) without
    /// clearing it first: for a shape that joins its run on top, whose
    /// pixels simply go over what is there. Nothing where the area is
    /// already waiting for a repaint.
    void paintOver(const QRect &area, const Painter &painter);
    /// Whether paintOver would paint anything in the area.
    bool takesPaintOver(const QRect &area) const;
    /// Copies the picture in an area (clipped to the tile) into `target`, a
    /// premultiplied picture of the page from `targetOrigin` on.
    void copyInto(QImage *target, QPoint targetOrigin, const QRect &area) const;
    /// The same as paintOver, with the pixels taken from a picture of the
    /// page (`source`, premultiplied, shows the page from `sourceOrigin` on)
    /// into which the shape was painted over a copy of what the tile shows
    /// there. Where the picture is unchanged, nothing happens: the scene
    /// need not draw the tile again.
    void paintOverFrom(const QRect &area, const QImage &source, QPoint sourceOrigin);
    /// A paint over an area done elsewhere (on a worker) on a copy of the
    /// picture, `before`: the tile takes `after` when its picture is still
    /// `before`, and repaints the area otherwise (the picture changed
    /// meanwhile, so `after` misses that change).
    void takePaintOver(const QRect &area, const QImage &before, const QImage &after);
    /// Called instead of paintDirty when the scene draws a dirty tile, so that
    /// the layer can paint all its dirty tiles in one pass.
    void setFlusher(std::function<void()> flusher) { m_flusher = std::move(flusher); }
    const QImage &image() const { return m_image; }
    /// Bytes held by the picture.
    qint64 memoryBytes() const { return m_image.sizeInBytes(); }
    /// Number of repaints so far (for tests and benchmarks).
    int repaintCount() const { return m_repaints; }
    /// The page area of the last repaint.
    QRect lastRepaintArea() const { return m_lastRepaint; }

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;

private:
    QRect m_pageRect;
    Painter m_painter;
    std::function<void()> m_flusher;
    QImage m_image;
    QRect m_dirty;
    QRect m_lastRepaint;
    int m_repaints = 0;
    bool m_textureStale = true;
};
