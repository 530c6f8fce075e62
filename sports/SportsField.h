#pragma once

#include "document/FramedShape.h"
#include "sports/GameSettings.h"

#include <functional>

class ShapeHost;
class SportsFieldSettingsDialog;

/// A sports field of one sport (an index into the sport list) with the game
/// settings of its two teams. It makes the players of both teams and the
/// ball as shapes of their own (createPlayers); they belong to the page like
/// any shape. Made empty by the shape factory and filled by load(), or from
/// game settings by the lesson window's sport command. GUI thread.
class SportsField : public FramedShape
{
    Q_OBJECT

public:
    SportsField(int sport, QObject *parent = nullptr);
    /// A field of the settings' sport, with their team names and shirts.
    SportsField(const GameSettings &settings, QObject *parent = nullptr);
    SportsField(const SportsField &other);

    ShapePtr clone(bool deep) override;
    QString typeName() const override;
    bool isSyncSource() const override;
    /// A screenshot button (the canvas as shown becomes a picture on the
    /// page) before the base buttons.
    QList<CommandBarButton *> contextButtons() override;

    /// Copies the players and balls that stand on `source`'s sports field to
    /// `target`, replacing those there, as a recorded child of `command`
    /// (the change is made now). Nothing unless both pages hold a field.
    /// `canvas` (may be null) is told when a replay changes a page.
    static void syncPlayersToPage(const PagePtr &source, const PagePtr &target, const CommandPtr &command,
                                  ShapeHost *canvas);

    int sport() const { return m_settings.sport; }
    const GameSettings &gameSettings() const { return m_settings; }
    QString homeTeamName() const { return m_settings.homeTeamName; }
    QString guestTeamName() const { return m_settings.guestTeamName; }
    /// The "Show team rosters" choice of the last accepted settings; not saved.
    bool showTeamRosters() const { return m_showTeamRosters; }

    /// Runs the settings dialog (with the roster choice for a new field);
    /// when accepted the team names and the choice are taken. Returns
    /// whether it was accepted.
    bool showSettings(bool isNew);
    /// Makes the players (guest block, then home block; the first of each is
    /// the keeper) and then the ball, placed over the field's frame, and
    /// returns them in that order. With addToPage they are added to the
    /// canvas's page as well (undoable).
    QList<ShapePtr> createPlayers(bool addToPage);
    QList<ShapePtr> players() const { return m_players; }

    /// How showSettings runs its dialog (exec); tests answer it themselves.
    using SettingsRunner = std::function<int(SportsFieldSettingsDialog &dialog)>;
    static void setSettingsRunner(SettingsRunner runner);

    /// Players on each side.
    static constexpr int kTeamSize = 11;

private:
    GameSettings m_settings;
    bool m_showTeamRosters = false;
    QList<ShapePtr> m_players;
};
