#pragma once

#include <QPointF>
#include <QSizeF>

/// One drag of a resize handle, made by Shape::handleAt and kept by the canvas
/// for the length of the drag. Coordinates are canvas pixels.
///
/// Handle indices: 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right,
/// 4 left middle, 5 right middle, 6 top middle, 7 bottom middle.
struct HandleDrag
{
    int index = 0;
    QPointF pressPoint;
    double angleAtPress = 0;
    QSizeF sizeAtPress;
    int oppositeIndex = 0;
    /// Canvas position of the opposite handle's point, rotated with the shape.
    QPointF anchor;
    /// Copied from the canvas after handleAt.
    bool rotationLocked = false;
    bool scaleLocked = false;

    /// 0<->3, 1<->2, 4<->5, 6<->7; any other value is its own opposite.
    static int opposite(int index);
};
