#pragma once

#include <QImage>
#include <QRegion>
#include <QSize>

#include <cstddef>

/// The picture the canvas widget paints its live layer into (what a finger
/// draws, over the scene or the buffer of resting shapes): a transparent
/// ARGB32 image of the buffer size whose memory the system gives only where
/// something is painted (its pages read as zeros until written), and that
/// goes back whole when the layer is emptied. A stroke thus costs the pages
/// of its band, not those of the window. GUI thread only.
class LiveLayerImage
{
public:
    LiveLayerImage() = default;
    LiveLayerImage(const LiveLayerImage &) = delete;
    LiveLayerImage &operator=(const LiveLayerImage &) = delete;

    /// A new transparent image of that size (nothing of it resident).
    void resize(QSize size);
    /// A transparent 32-bit image of that size over memory reserved this way
    /// (`reserved` says whether it is; else it was allocated and filled),
    /// for other pictures that stay mostly empty.
    static QImage zeroed(QSize size, QImage::Format format, bool *reserved = nullptr);
    QImage &image() { return m_image; }
    const QImage &image() const { return m_image; }
    bool isNull() const { return m_image.isNull(); }
    QSize size() const { return m_image.size(); }

    /// The whole picture transparent; its memory goes back to the system.
    void clear();
    /// The rectangles of `area` transparent (their rows zeroed, no painter).
    void clear(const QRegion &area);

private:
    /// Whether the image still paints into the reserved memory alone (a
    /// copy taken of it and painted meanwhile has its own pixels).
    bool ownsMemory() const;

    QImage m_image;
    void *m_memory = nullptr;
    std::size_t m_bytes = 0;
};
