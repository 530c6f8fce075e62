#include "medical/WardListeners.h"

#include "canvas/Canvas.h"
#include "document/Document.h"
#include "document/Page.h"
#include "document/ToolOwner.h"
#include "medical/MedicalSchedule.h"
#include "shapes/structured/Grid.h"

#include <memory>

QString WardListeners::tableLeftReason()
{
    return QStringLiteral("The ward table was taken off the lesson");
}

void WardListeners::stopWhenTableLeaves(Grid &grid, MedicalSchedule *schedule)
{
    Canvas *canvas = ToolOwner::canvasOf(&grid);
    Document *lesson = canvas ? canvas->document() : nullptr;
    if (!schedule || !lesson)
        return;
    QObject::disconnect(lesson, &Document::changed, schedule, nullptr);
    QPointer<Grid> table(&grid);
    QPointer<Document> watched(lesson);
    // The page the table was last found on is looked at first: a step on a
    // page of many strokes costs a look through that page alone.
    auto lastPage = std::make_shared<std::weak_ptr<Page>>();
    QObject::connect(lesson, &Document::changed, schedule, [schedule, table, watched, lastPage] {
        if (!table || !watched || !schedule->isListening())
            return;
        const PagePtr page = lastPage->lock();
        if (page && watched->indexOf(page) >= 0 && page->locate(table.data()))
            return;
        for (const PagePtr &candidate : watched->pages()) {
            if (candidate && candidate->locate(table.data())) {
                *lastPage = candidate;
                return;
            }
        }
        schedule->stopListening(tableLeftReason());
    });
}
