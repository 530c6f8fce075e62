#pragma once

#include "shapes/structured/GridRosterSupport.h"

/// The team rosters' side of the table shape: rosters from class groups,
/// copies, the substitute marks against the page's sports field, and the
/// players dropped on roster rows. One object serves every grid (shared());
/// whoever makes a grid sets it on the grid. GUI thread.
class SportGridSupport : public GridRosterSupport
{
public:
    /// The support of every grid of the run (it keeps no state of its own).
    static SportGridSupport *shared();

    int team(const QAbstractTableModel *model) const override;
    QAbstractTableModel *make(const QString &title, bool guest) const override;
    QAbstractTableModel *copy(const QAbstractTableModel *roster) const override;
    void markSubstitutes(Grid &grid, Page *page) override;
    void updateSubstitutes(Grid &grid, bool syncPages, CommandPtr group) override;
    int playerTeam(const ShapePtr &shape) const override;
    void dropPlayer(Grid &grid, const ShapePtr &player, int row, const QRectF &home) override;
    std::shared_ptr<Tool> substituteTool(Grid &grid, int row) override;
};
