#pragma once

// When the HL7 listeners of a lesson's ward tables stop without a Stop: a
// table that leaves its lesson stops listening at once, so that no sender is
// answered AA for an admission that lands where no save can reach it; the
// port is free for another table, and a message that waits for its verdict
// meanwhile is answered AE with the reason (which the log gets too).

#include <QString>

class Grid;
class MedicalSchedule;

namespace WardListeners {

/// The AE text (and log line) of a message refused because its table was
/// taken off the lesson's pages.
QString tableLeftReason();

/// From now on `schedule`, the ward schedule of `grid`, stops listening
/// after any step of the lesson's history (done, undone or redone) that
/// leaves `grid` on none of the lesson's pages: deleted, its page deleted,
/// its group deleted or erased into a copy, its insertion undone. Every way
/// a shape leaves a page is such a step. The lesson is the one the grid's
/// canvas shows; without a canvas nothing is watched. Moving into a group
/// keeps the table in the lesson and listening. Calling it again for the
/// same schedule keeps one watch.
void stopWhenTableLeaves(Grid &grid, MedicalSchedule *schedule);

} // namespace WardListeners
