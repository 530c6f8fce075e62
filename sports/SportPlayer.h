#pragma once

#include "document/FramedShape.h"
#include "instruments/GroupMember.h"

#include <QUuid>

/// A player on a sports field.
/// Made empty by the shape factory and filled by load().
class SportPlayer : public FramedShape
{
    Q_OBJECT

public:
    explicit SportPlayer(QObject *parent = nullptr);
    SportPlayer(const SportPlayer &other);

    ShapePtr clone(bool deep) override;
    QString typeName() const override;
    bool isScaleFixed() const override;
    bool isRotationFixed() const override;
    bool hasNoHoldMenu() const override;
    void save(QJsonObject &json) override;
    void load(const QJsonObject &json) override;

    /// 1 for the guest team, 0 for the home team.
    int team() const { return m_team; }
    void setTeam(int team) { m_team = team ? 1 : 0; }
    /// The id of the group member the player stands for (null for a
    /// placeholder player) and the shirt number.
    QUuid uuid() const { return m_uuid; }
    int number() const { return m_number; }
    void setMember(const QUuid &id, int number);

    /// Gives the player another member's id and number as one undoable
    /// step, pushed on the canvas history; returns that step (null without
    /// a canvas).
    CommandPtr substitute(const GroupMember &member);
    /// The player of that team on `page` standing for `member`, or null.
    static std::shared_ptr<SportPlayer> findOnPage(Page *page, const GroupMember &member, bool guest);

private:
    int m_team = 0;
    QUuid m_uuid;
    int m_number = 0;
};
