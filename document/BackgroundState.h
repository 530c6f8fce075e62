#pragma once

#include <QColor>
#include <QPixmap>

#include <memory>

class KeptEntry;

/// The background of a page or of a lesson, as a value.
struct BackgroundState
{
    /// Null when there is no picture (or the lesson could not show it).
    QPixmap image;
    /// The picture the lesson could not show, as its file holds it.
    std::shared_ptr<KeptEntry> kept;
    /// The picture is anchored at the top-left (always false for a lesson).
    bool aligned = false;
    QColor color;
};
