#include "shapes/structured/GridRosterSupport.h"

namespace {
GridRosterSupport *&installed()
{
    static GridRosterSupport *support = nullptr;
    return support;
}
} // namespace

GridRosterSupport *GridRosterSupport::instance()
{
    return installed();
}

void GridRosterSupport::install(GridRosterSupport *support)
{
    installed() = support;
}
