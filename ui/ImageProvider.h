#pragma once

#include <QQuickImageProvider>

class TexturePainter;

/// Serves the pictures of shapes and of the canvas overlay to QML as
/// "image://PixmapProvider/<number>".
///
/// Painters register under their process-wide number (decimal text; shapes
/// count up from 1, canvas overlays down from -1) and unregister when
/// destroyed; the registry is shared by every provider and does not own the painters. A number without a painter
/// is served a transparent 16 x 16 placeholder. GUI thread only (Qt calls
/// pixmap providers there), no lock.
class ImageProvider : public QQuickImageProvider
{
public:
    explicit ImageProvider(ImageType type = QQuickImageProvider::Pixmap, Flags flags = Flags());

    /// The painter's current texture, scaled to `requestedSize` keeping its
    /// aspect ratio (fast, unsmoothed) when one is given; `size` receives the
    /// texture's own size. A width or height of 0 in `requestedSize` leaves
    /// that side free.
    QPixmap requestPixmap(const QString &id, QSize *size, const QSize &requestedSize) override;

    /// Enters `painter` under `number`, replacing an earlier entry.
    static void registerPainter(qint64 number, TexturePainter *painter);

    /// Removes the entry of `number`.
    static void unregisterPainter(qint64 number);

    /// The picture served for numbers without a painter.
    static const QPixmap &placeholder();
};
