#pragma once

#include "document/ShapePtr.h"
#include "document/Tool.h"
#include "instruments/GroupMember.h"

#include <QPointF>

class Canvas;
class SportPlayer;

/// The drag of a roster row onto the field: shows the substitute mark under
/// the pointer (gray away from players, green over a player of the roster's
/// team, red over another player). Released over a player of the team: when
/// another player on the page already stands for the member, the two swap
/// places in one undoable step; otherwise the player under the pointer
/// becomes the member and substituted() carries that step. GUI thread.
class SportSubstitutePlayers : public Tool
{
    Q_OBJECT

public:
    SportSubstitutePlayers(GroupMember member, bool guest, Canvas *canvas);

    void addPoint(QPointF point, double width) override;
    void finish(std::shared_ptr<Tool> self) override;
    void paint(QPainter *painter) override;
    QRectF boundingRect() const override;

    /// The player of the current page under `point`, or null.
    std::shared_ptr<SportPlayer> playerAt(QPointF point) const;

signals:
    /// The player under the pointer took the member (the undoable step).
    void substituted(CommandPtr command);

private:
    Canvas *canvas() const;

    GroupMember m_member;
    bool m_guest = false;
    QPointF m_point;
    bool m_moved = false;
};
