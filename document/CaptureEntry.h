#pragma once

#include "document/ShapePtr.h"

#include <QPixmap>
#include <QVector>

/// One captured picture on a framed shape's capture stack.
struct CaptureEntry
{
    /// The picture shape that dragging the entry out adds to the page.
    ShapePtr image;
    QPixmap thumbnail;
    /// The grabbed picture with the shape's annotations painted over it.
    QPixmap annotatedThumbnail;
    /// Page of a captured document; 0 for other shapes, -1 when unset.
    int page = -1;
};

/// A copy of a capture stack, stored by the capture-image command.
struct CaptureStackState
{
    QVector<CaptureEntry> entries;
};
