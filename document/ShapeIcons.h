#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

/// The icons a shape paints on its frame, drawn from the program's icon set.
namespace ShapeIcons {

enum Icon {
    Link,
    FullScreen,
    FullScreenWhite,
    Infinity,
    ScaleLockGreen,
    ScaleLockRed,
    RotationLockGreen,
    RotationLockRed,
};

/// Draws the icon into `rect`; a ring of `ringColor` unless it is transparent.
void draw(QPainter *painter, Icon icon, const QRectF &rect, const QColor &ringColor);

} // namespace ShapeIcons
