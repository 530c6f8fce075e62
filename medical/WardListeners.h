#pragma once

// When the HL7 listeners of a lesson's ward tables stop without a Stop: a
// table that leaves its lesson stops listening at once, and a closing
// lesson's tables stop once the close is decided. Either way no sender is
// answered AA for an admission that lands where no save can reach it; the
// port is free for another table, and a message that waits for its verdict
// meanwhile is answered AE with the reason (which the log gets too).

#include <QList>
#include <QPointer>
#include <QString>
#include <QVector>

class Document;
class Grid;
class MedicalSchedule;

namespace WardListeners {

/// The AE text (and log line) of a message refused because its table was
/// taken off the lesson's pages.
QString tableLeftReason();
/// The same because the table's lesson is closing.
QString lessonClosingReason();

/// From now on `schedule`, the ward schedule of `grid`, stops listening
/// after any step of the lesson's history (done, undone or redone) that
/// leaves `grid` on none of the lesson's pages: deleted, its page deleted,
/// its group deleted or erased into a copy, its insertion undone. Every way
/// a shape leaves a page is such a step; a lesson read into the window in
/// place of the pages (a model reset) is looked at too. The lesson is the
/// one the grid's canvas shows; without a canvas nothing is watched. Moving
/// into a group keeps the table in the lesson and listening. Calling it
/// again for the same schedule keeps one watch.
void stopWhenTableLeaves(Grid &grid, MedicalSchedule *schedule);

/// The listening ward schedules of the tables on `lesson`'s pages, inside
/// groups too.
QList<MedicalSchedule *> listeningIn(const Document &lesson);

} // namespace WardListeners

/// The listeners of a closing lesson's ward tables, stopped once the close
/// is decided and started again should the lesson stay open after all (its
/// save failed or could not begin). GUI thread.
class ClosingWardListeners
{
public:
    /// Stops every listening ward table of `lesson` (a message waiting for
    /// its verdict is answered AE with lessonClosingReason()) and remembers
    /// it with its port; tables stopped before stay remembered.
    void stop(const Document &lesson);
    /// Starts the remembered tables again on their ports and forgets them.
    void resume();
    bool isEmpty() const { return m_stopped.isEmpty(); }

private:
    struct Stopped
    {
        QPointer<MedicalSchedule> schedule;
        int port = 0;
    };
    QVector<Stopped> m_stopped;
};
