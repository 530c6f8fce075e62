#include "mainwindow/LessonGrid.h"

#include "document/ShapeFactory.h"
#include "medical/MedicalGridSupport.h"
#include "shapes/structured/Grid.h"
#include "sports/SportGridSupport.h"

std::shared_ptr<Grid> makeLessonGrid(QAbstractTableModel *model, QObject *parent)
{
    auto grid = std::make_shared<Grid>(model, parent);
    grid->setScheduleSupport(MedicalGridSupport::shared());
    grid->setRosterSupport(SportGridSupport::shared());
    return grid;
}

namespace {
// The table's type is registered here, above the folders whose models it shows.
[[maybe_unused]] const ShapeFactory::Registration registration(QStringLiteral("grid"), [](QObject *p) -> ShapePtr {
    return makeLessonGrid(nullptr, p);
});
} // namespace
