#pragma once

#include <QColor>
#include <QPixmap>

/// The background of a page or of a lesson, as a value.
struct BackgroundState
{
    /// Null when there is no picture.
    QPixmap image;
    /// The picture is anchored at the top-left (always false for a lesson).
    bool aligned = false;
    QColor color;
};
