/*
 * Picks the renderer slot that belongs to an icon from the shared icon set and passes it on to
 * drawIcon with the rectangle and ring colour.
 */
#include "document/ShapeIcons.h"

#include "ui/IconSet.h"

namespace ShapeIcons {

void draw(QPainter *painter, Icon icon, const QRectF &rect, const QColor &ringColor)
{
    const IconRendererSlot *slot = nullptr;
    switch (icon) {
    case Link: slot = &btnLinkIcon; break;
    case FullScreen: slot = &ctFullscreenIcon; break;
    case FullScreenWhite: slot = &ctFullscreenWhiteIcon; break;
    case Infinity: slot = &infinityIcon; break;
    case ScaleLockGreen: slot = &layoutScaleLockGreenIcon; break;
    case ScaleLockRed: slot = &layoutScaleLockRedIcon; break;
    case RotationLockGreen: slot = &layoutRotationLockGreenIcon; break;
    case RotationLockRed: slot = &layoutRotationLockRedIcon; break;
    }
    // A value without a case leaves the pointer null, and a slot may hold no renderer; either way
    // nothing is painted.
    if (slot && *slot)
        drawIcon(painter, *slot, rect, ringColor);
}

} // namespace ShapeIcons
