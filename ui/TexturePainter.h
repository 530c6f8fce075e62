#pragma once

#include <QPixmap>

/// Something that serves a picture of itself to the QML scene: shapes and the
/// canvas's interaction overlay. The image provider (ui/ImageProvider.h) asks
/// registered painters for their current texture when QML requests
/// "image://PixmapProvider/<number>". GUI thread only.
///
/// Deliberately without a virtual destructor: painters are never deleted
/// through this interface.
class TexturePainter
{
public:
    /// The current picture; the reference stays valid until the next call or
    /// until the painter is destroyed.
    virtual const QPixmap &texture() = 0;

protected:
    TexturePainter() = default;
    TexturePainter(const TexturePainter &) = default;
    TexturePainter &operator=(const TexturePainter &) = default;
    ~TexturePainter() = default;
};
