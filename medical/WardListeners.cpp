/*
 * Ties the listening state of ward schedules to the lesson that holds their tables.
 * stopWhenTableLeaves() hangs a check on two signals of the lesson, and the check ends listening
 * when a full look through the pages no longer finds the table. Closing takes another path:
 * listeningIn() gathers the listening schedules, stop() ends them and notes their ports, and
 * resume() starts from those notes.
 */
#include "medical/WardListeners.h"

#include "canvas/Canvas.h"
#include "document/Document.h"
#include "document/Page.h"
#include "document/ToolOwner.h"
#include "medical/MedicalSchedule.h"
#include "shapes/structured/Grid.h"

#include <QDebug>

#include <memory>
#include <utility>

namespace {

// Null for a grid whose table model is of another class, and for a grid without a model, since
// qobject_cast passes null through.
MedicalSchedule *scheduleOf(const Grid &grid)
{
    return qobject_cast<MedicalSchedule *>(grid.tableModel());
}

} // namespace

QString WardListeners::tableLeftReason()
{
    return QStringLiteral("The ward table was taken off the lesson");
}

QString WardListeners::lessonClosingReason()
{
    return QStringLiteral("The lesson of the ward table is closing");
}

void WardListeners::stopWhenTableLeaves(Grid &grid, MedicalSchedule *schedule)
{
    Canvas *canvas = ToolOwner::canvasOf(&grid);
    Document *lesson = canvas ? canvas->document() : nullptr;
    if (!schedule || !lesson)
        return;
    // Removes what an earlier call connected, so repeated calls do not stack checks. The null slot
    // matches every connection of that signal whose receiver or context is this schedule, not just
    // the lambda below.
    QObject::disconnect(lesson, &Document::changed, schedule, nullptr);
    QObject::disconnect(lesson, &Document::modelReset, schedule, nullptr);
    QPointer<Grid> table(&grid);
    QPointer<Document> watched(lesson);
    // The page the table was last found on is looked at first: a step on a
    // page of many strokes costs a look through that page alone.
    auto lastPage = std::make_shared<std::weak_ptr<Page>>();
    // The schedule can be a plain pointer because it is also the context of both connections: Qt
    // drops them when it dies. Grid and lesson may go earlier, hence the QPointers. Each
    // connection copies the lambda, so the remembered page sits behind a shared pointer that both
    // copies use, and it is weak so that the watch keeps no deleted page alive.
    const auto check = [schedule, table, watched, lastPage] {
        if (!table || !watched || !schedule->isListening())
            return;
        const PagePtr page = lastPage->lock();
        // A page can outlive its place in the lesson while something else still holds it, so
        // finding the table on it counts only if the lesson still lists that page.
        if (page && watched->indexOf(page) >= 0 && page->locate(table.data()))
            return;
        for (const PagePtr &candidate : watched->pages()) {
            if (candidate && candidate->locate(table.data())) {
                *lastPage = candidate;
                return;
            }
        }
        schedule->stopListening(tableLeftReason());
    };
    QObject::connect(lesson, &Document::changed, schedule, check);
    // A lesson read into the window replaces every page at once.
    QObject::connect(lesson, &Document::modelReset, schedule, check);
}

QList<MedicalSchedule *> WardListeners::listeningIn(const Document &lesson)
{
    QList<MedicalSchedule *> schedules;
    // Shapes that are no ward table are passed over, and a schedule met twice, at the top level
    // and again in the walk through groups, is listed once.
    auto take = [&schedules](const Shape *shape) {
        const auto *grid = dynamic_cast<const Grid *>(shape);
        MedicalSchedule *schedule = grid ? scheduleOf(*grid) : nullptr;
        if (schedule && schedule->isListening() && !schedules.contains(schedule))
            schedules.append(schedule);
    };
    for (const PagePtr &page : lesson.pages()) {
        if (!page)
            continue;
        for (const ShapePtr &shape : page->shapes())
            take(shape.get());
        for (const Shape *inner : Page::shapesWithin(page->shapes()))
            take(inner);
    }
    return schedules;
}

void ClosingWardListeners::stop(const Document &lesson)
{
    for (MedicalSchedule *schedule : WardListeners::listeningIn(lesson)) {
        // Read while the schedule still listens, as resume() needs the port that was really in
        // use.
        const int port = schedule->portInUse();
        schedule->stopListening(WardListeners::lessonClosingReason());
        m_stopped.append({schedule, port});
    }
}

void ClosingWardListeners::resume()
{
    // The list is emptied before anything starts, so isEmpty() is already true during the restarts
    // and a second resume() finds nothing to do.
    const QVector<Stopped> stopped = std::exchange(m_stopped, {});
    for (const Stopped &entry : stopped) {
        // The schedule may have been deleted since stop(), which leaves the QPointer null, or been
        // started again by other means; both are passed over.
        if (!entry.schedule || entry.schedule->isListening())
            continue;
        qInfo().noquote() << "HL7 listener on port" << entry.port << "started again: the lesson stays open";
        entry.schedule->startListening(entry.port);
    }
}
