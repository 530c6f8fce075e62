/*
 * Keeps a static pointer, null until install() sets it; instance() hands it out, and ownership
 * stays with the caller.
 */
#include "shapes/structured/GridScheduleSupport.h"

namespace {
GridScheduleSupport *&installed()
{
    static GridScheduleSupport *support = nullptr;
    return support;
}
} // namespace

GridScheduleSupport *GridScheduleSupport::instance()
{
    return installed();
}

void GridScheduleSupport::install(GridScheduleSupport *support)
{
    installed() = support;
}
