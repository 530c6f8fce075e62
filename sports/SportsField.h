#pragma once

#include "document/FramedShape.h"

class ShapeHost;

/// A sports field of one sport (an index into the sport list).
/// Made empty by the shape factory and filled by load().
class SportsField : public FramedShape
{
    Q_OBJECT

public:
    SportsField(int sport, QObject *parent = nullptr);
    SportsField(const SportsField &other);

    ShapePtr clone(bool deep) override;
    QString typeName() const override;
    bool isSyncSource() const override;

    /// Copies the players and balls that stand on `source`'s sports field to
    /// `target`, replacing those there, as a recorded child of `command`
    /// (the change is made now). Nothing unless both pages hold a field.
    /// `canvas` (may be null) is told when a replay changes a page.
    static void syncPlayersToPage(const PagePtr &source, const PagePtr &target, const CommandPtr &command,
                                  ShapeHost *canvas);

private:
    int m_sport = 0;
};
