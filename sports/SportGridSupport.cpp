/*
 * Connects roster tables with the players standing on the page. Substitute marks are not tracked
 * change by change: markSubstitutes works them out afresh from the page's shapes. A drop on a row
 * and the substitution tool either swap two players or give one player another member. In the
 * second case the resulting undo step travels through the grid to updateSubstitutes, which marks
 * the rows and has the synchronised pages appended to that same step.
 */
#include "sports/SportGridSupport.h"

#include "canvas/Canvas.h"
#include "document/Document.h"
#include "document/Page.h"
#include "document/ToolOwner.h"
#include "instruments/GroupConfig.h"
#include "instruments/GroupList.h"
#include "shapes/structured/Grid.h"
#include "sports/SportPlayer.h"
#include "sports/SportSubstitutePlayers.h"
#include "sports/SportTeamRoster.h"
#include "sports/SportsField.h"

#include <QPointer>

namespace {

SportTeamRoster *rosterOf(Grid &grid)
{
    return qobject_cast<SportTeamRoster *>(grid.tableModel());
}

} // namespace

// Gives 1 for a guest roster, 0 for a home roster and -1 for null or another kind of model.
// playerTeam uses the same codes, so the two results can be compared directly.
int SportGridSupport::team(const QAbstractTableModel *model) const
{
    auto *roster = qobject_cast<const SportTeamRoster *>(model);
    return roster ? (roster->isVisitingTeam() ? 1 : 0) : -1;
}

QAbstractTableModel *SportGridSupport::make(const QString &title, bool guest) const
{
    const GroupList &groups = groupList();
    // The match is exact, case included. A title that names no group gives -1, and the roster is
    // then built from the side alone, without members passed in.
    const int index = groups.groupNames().indexOf(title);
    if (index < 0)
        return new SportTeamRoster(guest);
    return new SportTeamRoster(groups.members(index), guest);
}

// Null or a model of another kind still gives a new roster, one for the home team, so callers get
// no null.
QAbstractTableModel *SportGridSupport::copy(const QAbstractTableModel *roster) const
{
    auto *source = qobject_cast<const SportTeamRoster *>(roster);
    return source ? new SportTeamRoster(*source) : new SportTeamRoster(false);
}

void SportGridSupport::markSubstitutes(Grid &grid, Page *page)
{
    SportTeamRoster *roster = rosterOf(grid);
    if (!roster)
        return;
    // Everyone starts on the bench, and the players found below are taken off it. Without a sports
    // field on the page the whole roster therefore stays marked.
    for (int row = 0; row < roster->rowCount(); ++row)
        roster->setSubstitute(row, true);
    if (!page)
        return;
    std::shared_ptr<SportsField> field;
    for (const ShapePtr &shape : page->shapes()) {
        if ((field = std::dynamic_pointer_cast<SportsField>(shape)))
            break;
    }
    if (!field)
        return;
    const bool guest = roster->isVisitingTeam();
    const QString side = guest ? field->guestTeamName() : field->homeTeamName();
    // Players count only when the table carries the field's name for its side. A home table titled
    // "7a" beside a home team "7b" keeps all its rows as substitutes.
    if (side == grid.title()) {
        for (const ShapePtr &shape : page->shapes()) {
            auto player = std::dynamic_pointer_cast<SportPlayer>(shape);
            if (!player || player->team() != (guest ? 1 : 0))
                continue;
            const int row = roster->indexOf(player->uuid(), player->number());
            if (row >= 0)
                roster->setSubstitute(row, false);
        }
    }
    grid.refresh();
}

// The rows are marked even without a command; the synchronisation needs one, since its changes
// become part of that undo step.
void SportGridSupport::updateSubstitutes(Grid &grid, bool syncPages, CommandPtr group)
{
    auto *canvas = ToolOwner::canvasOf(&grid);
    if (!canvas)
        return;
    PagePtr page = canvas->page();
    markSubstitutes(grid, page.get());
    // The synchronised pages follow within the substitution's undo step.
    if (syncPages && group)
        SportsField::syncPlayersToSyncTargets(page, canvas->document(), group);
}

int SportGridSupport::playerTeam(const ShapePtr &shape) const
{
    auto player = std::dynamic_pointer_cast<SportPlayer>(shape);
    return player ? player->team() : -1;
}

void SportGridSupport::dropPlayer(Grid &grid, const ShapePtr &shape, int row, const QRectF &home)
{
    auto player = std::dynamic_pointer_cast<SportPlayer>(shape);
    SportTeamRoster *roster = rosterOf(grid);
    auto *canvas = ToolOwner::canvasOf(&grid);
    if (!player || !roster || !canvas)
        return;
    // Released outside the rows: the player goes back to where it was and no undo step is made.
    if (row < 0 || row >= roster->rowCount()) {
        player->setBoundingRect(home);
        return;
    }
    const GroupMember member = roster->member(row);
    std::shared_ptr<SportPlayer> other =
        SportPlayer::findOnPage(canvas->page().get(), member, roster->isVisitingTeam());
    if (other && other != player) {
        // Recorded from where the drag began, so that the undo puts the
        // dragged player back there and not over the table.
        player->setBoundingRect(home);
        SportPlayer::swapPlaces(player, other, canvas);
    } else {
        // The player takes over the row's member and pushes the step itself. That step holds only
        // id and number, so moving the player home is no part of it.
        CommandPtr command = player->substitute(member);
        player->setBoundingRect(home);
        grid.updateSubstitutes(true, command);
    }
    grid.markSubstitutes(canvas->page().get());
}

std::shared_ptr<Tool> SportGridSupport::substituteTool(Grid &grid, int row)
{
    SportTeamRoster *roster = rosterOf(grid);
    auto *canvas = ToolOwner::canvasOf(&grid);
    if (!roster || !canvas || row < 0 || row >= roster->rowCount())
        return nullptr;
    auto tool = std::make_shared<SportSubstitutePlayers>(roster->member(row), roster->isVisitingTeam(), canvas);
    // The tool is shared and may outlive the grid, so the handler holds a guarded pointer instead
    // of the reference.
    QPointer<Grid> target(&grid);
    QObject::connect(tool.get(), &SportSubstitutePlayers::substituted, &grid, [target](CommandPtr command) {
        if (target)
            target->updateSubstitutes(true, command);
    });
    return tool;
}

SportGridSupport *SportGridSupport::shared()
{
    static SportGridSupport support;
    return &support;
}
