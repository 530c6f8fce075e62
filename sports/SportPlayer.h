#pragma once

#include "instruments/GroupMember.h"
#include "shapes/media/Image.h"

#include <QColor>
#include <QPixmap>
#include <QUuid>

/// A player on a sports field: a white disc tinted with the shirt colour (or
/// the shirt picture when one is set) with the shirt number across it. The
/// field sets team, shirt colour and picture when it creates and dresses its
/// teams; the player's JSON holds only member id, shirt colour and number.
/// Made empty by the shape factory and filled by load().
class SportPlayer : public Image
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
    bool canFlip() const override;
    int controlButtonCount() const override;
    bool storesPicture() const override;
    /// Tells positionChanged after a drag.
    void moved() override;
    void paintDecorations(QPainter *painter) override;
    void paintAdorner(QPainter *painter) override;
    /// The member's panel (photo, number, name), deleted when closed.
    QWidget *holdWidget() override;
    void save(QJsonObject &json) override;
    void load(const QJsonObject &json) override;

    /// 1 for the guest team, 0 for the home team.
    int team() const { return m_guest ? 1 : 0; }
    void setTeam(int team) { m_guest = team != 0; }
    bool isGuest() const { return m_guest; }
    void setGuest(bool guest) { m_guest = guest; }
    /// The id of the group member the player stands for (null for a
    /// placeholder player) and the shirt number.
    QUuid uuid() const { return m_uuid; }
    int number() const { return m_number; }
    void setMember(const QUuid &id, int number);
    void setUuid(const QUuid &id) { m_uuid = id; }
    void setNumber(int number);

    QColor shirtColor() const { return m_shirtColor; }
    /// Tints the disc with `color` (unless a shirt picture is shown).
    void setShirtColor(const QColor &color);
    QPixmap shirtImage() const { return m_shirtImage; }
    /// Shows `picture` instead of the tinted disc; a null picture returns to
    /// the disc.
    void setShirtImage(const QPixmap &picture);

    /// The white player disc tinted with `color`, cached per colour.
    static QPixmap tintedShirt(const QColor &color);

    /// Gives the player another member's id and number as one undoable
    /// step, pushed on the canvas history; returns that step (null without
    /// a canvas).
    CommandPtr substitute(const GroupMember &member);
    /// The player of that team on `page` standing for `member`, or null.
    static std::shared_ptr<SportPlayer> findOnPage(Page *page, const GroupMember &member, bool guest);

signals:
    /// A drag on the canvas that moved the player has ended.
    void positionChanged();

private:
    void updatePicture();

    bool m_guest = false;
    QUuid m_uuid;
    int m_number = 0;
    QColor m_shirtColor = Qt::white;
    QPixmap m_shirtImage;
};
