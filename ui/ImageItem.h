#pragma once

#include <QPixmap>
#include <QQuickPaintedItem>
#include <QSize>

/// A Qt Quick item that paints one pixmap: stretched over the whole item (the
/// canvas background) or, in keep-aspect mode, fitted inside it and centred
/// (still pictures of page transitions). The mode never changes after
/// construction. Owned by whoever puts it into the scene; GUI thread.
class ImageItem : public QQuickPaintedItem
{
public:
    /// Stretch mode; the texture size is the pixmap's size.
    explicit ImageItem(const QPixmap &pixmap);

    /// Keep-aspect mode with the given texture size.
    ImageItem(const QPixmap &pixmap, const QSize &textureSize);

    QPixmap pixmap() const { return m_pixmap; }
    bool keepsAspect() const { return m_keepAspect; }

    void paint(QPainter *painter) override;

private:
    QPixmap m_pixmap;
    bool m_keepAspect;
};
