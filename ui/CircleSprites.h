#pragma once

#include <QPointF>
#include <QVector>

class QPainter;

/// Paints many equal antialiased circles (the handles of a selection) from
/// small pictures rendered once and kept, instead of rasterising every
/// circle again.
///
/// Each picture is an antialiased drawEllipse of the painter's pen and brush
/// with its centre at one sixteenth-of-a-pixel position inside a device
/// pixel; a circle is then copied at whole device pixels from the picture
/// whose position is nearest its own centre. The result differs from
/// drawEllipse only by that rounding (at most 1/32 device pixel on edge
/// pixels' coverage). Where a copy could not match (a rotated or sheared
/// transform, painter opacity, a composition mode other than SourceOver,
/// antialiasing off, a pattern brush) the circles are drawn with drawEllipse.
///
/// The pictures are kept per thread, at most a few thousand of them.
class CircleSprites
{
public:
    /// Circles of `radius` (painter units) around `centres`, with the
    /// painter's current pen and brush: what drawEllipse(centre, radius,
    /// radius) paints for each centre, in that order.
    static void draw(QPainter *painter, const QVector<QPointF> &centres, double radius);

    /// Pictures kept by the calling thread (for tests).
    static int cachedCount();
    /// Drops the calling thread's pictures.
    static void clearCache();
};
