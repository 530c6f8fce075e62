#pragma once

#include "document/ShapePtr.h"

#include <QColor>

#include <map>
#include <memory>

struct ShapeState;

/// The style of a shape (or of the canvas's drawing pen) as a style command
/// records it. Colours carry their alpha. Held by shared pointer.
struct StyleState
{
    QColor fillColor;
    QColor lineColor;
    double lineWidth = 0;
    int dashStyle = 0;
    int alpha = 255;
    std::map<ShapePtr, std::shared_ptr<StyleState>> childStyles;
    /// What a style change overwrites beside the style, for shapes whose line
    /// width is one per point (ink: the widths, the erased outline); put
    /// back after the style. Null for the others.
    std::shared_ptr<ShapeState> geometry;
};
