#pragma once

#include "document/ShapePtr.h"
#include "document/Tool.h"
#include "instruments/GroupMember.h"

#include <QPointF>
#include <QString>

class Canvas;
class QSvgRenderer;
class SportPlayer;

/// The drag of a roster row onto the field. The finger carries the
/// substitute mark, 90 px across: gray over the ground, green over a player
/// of the roster's team that is not the member's own, red over the member's
/// own player or a player of the other team; the dragged member's name shows
/// left of it and the name of the player under the finger right of it.
/// Released over a player of the team: when another player on the page
/// already stands for the member, the two swap places in one undoable step;
/// otherwise the player under the pointer becomes the member and
/// substituted() carries that step. GUI thread.
class SportSubstitutePlayers : public Tool
{
    Q_OBJECT

public:
    SportSubstitutePlayers(GroupMember member, bool guest, Canvas *canvas);

    void addPoint(QPointF point, double width) override;
    void finish(std::shared_ptr<Tool> self) override;
    void paint(QPainter *painter) override;
    /// 390 x 100 centred on the last point: the mark and a name either side.
    QRectF boundingRect() const override;

    /// The player of the current page under `point`, or null.
    std::shared_ptr<SportPlayer> playerAt(QPointF point) const;

    /// The mark shown now: one of the three shared renderers, null before
    /// the first point.
    QSvgRenderer *icon() const { return m_icon; }
    /// The name of the member of the player under the finger; empty over
    /// the ground or a player that stands for nobody.
    QString hoverName() const { return m_hoverName; }
    const GroupMember &member() const { return m_member; }
    double radius() const { return m_radius; }

    /// The substitute mark recoloured gray, green and red: made by the first
    /// tool, shared by every later one, kept for the life of the process.
    static QSvgRenderer *grayIcon();
    static QSvgRenderer *greenIcon();
    static QSvgRenderer *redIcon();

signals:
    /// The player under the pointer took the member (the undoable step).
    void substituted(CommandPtr command);

private:
    Canvas *canvas() const;

    GroupMember m_member;
    bool m_guest = false;
    QPointF m_point;
    QString m_hoverName;
    QSvgRenderer *m_icon = nullptr;
    double m_radius = 45.0;
};
