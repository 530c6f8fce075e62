#pragma once

#include <QMetaType>

/// What a contact on the canvas does: draws with the drawing tool, selects
/// and moves shapes (the gesture recognizer's mode), erases, picks a colour
/// off the screen, or draws the crop rectangle of the shape being cropped.
enum class ToolMode { Draw, Select, Erase, PickColor, Crop };

Q_DECLARE_METATYPE(ToolMode)
