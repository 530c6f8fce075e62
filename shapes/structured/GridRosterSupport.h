#pragma once

#include "document/ShapePtr.h"

#include <memory>

#include <QRectF>
#include <QString>

class Grid;
class Tool;
class Page;
class QAbstractTableModel;

/// What the table shape needs of the sports team rosters, whose model and
/// players live in sports/ above this folder; whoever makes a grid sets
/// sports/'s support on it (Grid::setRosterSupport). GUI thread.
class GridRosterSupport
{
public:
    virtual ~GridRosterSupport() = default;

    /// -1 when `model` is no roster, else its team flag (1 guest, 0 home).
    virtual int team(const QAbstractTableModel *model) const = 0;
    /// The roster of the class group named `title` (a copy of its members),
    /// or of 20 default players when no group has that name.
    virtual QAbstractTableModel *make(const QString &title, bool guest) const = 0;
    /// A copy of a roster. Never null.
    virtual QAbstractTableModel *copy(const QAbstractTableModel *roster) const = 0;

    /// Marks the roster's rows against the players of `page`'s first field.
    virtual void markSubstitutes(Grid &grid, Page *page) = 0;
    /// After players changed: marks against the canvas's current page and,
    /// with syncPages, copies its players to the page's synchronised pages.
    virtual void updateSubstitutes(Grid &grid, bool syncPages, CommandPtr group) = 0;
    /// -1 when `shape` is no sports player, else its team flag.
    virtual int playerTeam(const ShapePtr &shape) const = 0;
    /// A player released over roster row `row` (a model row): swaps it with
    /// the player already standing for that member, or makes it that member;
    /// either way as one undoable step. `home` is where the player was when
    /// it came over the grid; with row -1 the player only goes back there.
    virtual void dropPlayer(Grid &grid, const ShapePtr &player, int row, const QRectF &home) = 0;
    /// The substitute drag of roster row `row`, or null.
    virtual std::shared_ptr<Tool> substituteTool(Grid &grid, int row) = 0;

};
