#pragma once

#include <memory>

class Grid;
class QAbstractTableModel;
class QObject;

/// A table shape showing `model` (a Qt child of the grid; may be null), parented
/// to `parent`, with the ward schedule's and the team rosters' supports set. The
/// lesson's "grid" shapes come from here too (the shape type's maker), so a
/// table read from a lesson opens its schedule or roster.
std::shared_ptr<Grid> makeLessonGrid(QAbstractTableModel *model, QObject *parent);
