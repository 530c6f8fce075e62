/*
 * Holds one support pointer for the whole process: install() replaces it without deleting the
 * former, instance() reads it.
 */
#include "shapes/structured/GridRosterSupport.h"

namespace {
GridRosterSupport *&installedRoster()
{
    static GridRosterSupport *support = nullptr;
    return support;
}
} // namespace

GridRosterSupport *GridRosterSupport::instance()
{
    return installedRoster();
}

void GridRosterSupport::install(GridRosterSupport *support)
{
    installedRoster() = support;
}
