#pragma once

#include "document/Command.h"
#include "instruments/GroupMember.h"
#include "shapes/media/Image.h"

#include <QColor>
#include <QPixmap>
#include <QUuid>

#include <memory>

class Canvas;

/// A player on a sports field: a white disc tinted with the shirt colour (or
/// the shirt picture when one is set) with the shirt number across it. The
/// field sets team, shirt colour and picture when it creates and dresses its
/// teams; the player's JSON holds only member id, shirt colour and number.
/// Made empty by the shape factory and filled by load().
class SportPlayer : public Image, public std::enable_shared_from_this<SportPlayer>
{
    Q_OBJECT

public:
    class SubstituteCommand;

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
    /// The number and the member's name, painted over the disc by the
    /// player's adorner item, which joins the scene with the player's item.
    void paintAdorner(QPainter *painter) override;
    void attachedToScene() override;
    /// The member's panel (photo, number, name), deleted when closed.
    QWidget *holdWidget() override;
    void save(QJsonObject &json, ArchiveContext *archive) override;
    void load(const QJsonObject &json, ArchiveContext *archive) override;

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
    /// `disc` with its light pixels (red, green and blue each at least 116)
    /// in `color`, each keeping its alpha; the darker rim stays as it is.
    static QPixmap tintDisc(const QPixmap &disc, const QColor &color);

    /// Gives the player another member's id and number at once as one
    /// undoable step (a SubstituteCommand kept with the canvas's shown page),
    /// pushed on the canvas history when the player is on a canvas. Returns
    /// that step; the roster table appends the synchronisation of the page's
    /// synchronised pages to it.
    CommandPtr substitute(const GroupMember &member);
    /// The same with an id and a number, never pushed: the caller groups the
    /// step under its own. `page` is the page the player stands on, whose
    /// rosters the step marks again when it is undone or redone.
    CommandPtr substitute(const QUuid &id, int number, const PagePtr &page = nullptr);
    /// The player of that team on `page` standing for `member`, or null.
    static std::shared_ptr<SportPlayer> findOnPage(Page *page, const GroupMember &member, bool guest);
    /// Swaps the places of two players as one undo step on the canvas's
    /// history (none without a canvas). Both tell positionChanged, so the
    /// field keeps where each of them now stands.
    static void swapPlaces(const std::shared_ptr<SportPlayer> &first, const std::shared_ptr<SportPlayer> &second,
                           Canvas *canvas);

signals:
    /// The user has moved the player: a drag on the canvas that moved it
    /// has ended, or it changed places with another player.
    void positionChanged();

private:
    void updatePicture();
    std::shared_ptr<SubstituteCommand> substituteCommand(const PagePtr &page);

    bool m_guest = false;
    QUuid m_uuid;
    int m_number = 0;
    QColor m_shirtColor = Qt::white;
    QPixmap m_shirtImage;
};

/// The change of the member a player stands for: the player's id and number
/// before and after, on the page it stands on. Redo runs its children first
/// (the synchronisation of the page's synchronised pages), then gives the
/// player the after state; undo gives the before state back, then undoes the
/// children last to first. Both mark the bench of that team's rosters on
/// the command's own page again, whatever page is shown then. Keeps the
/// player alive while it is in the history. GUI thread.
class SportPlayer::SubstituteCommand : public Command
{
public:
    /// Takes the player's current id and number as the before state.
    SubstituteCommand(std::shared_ptr<SportPlayer> player, PagePtr page);

    /// Takes the player's current id and number as the after state.
    void captureAfter();
    void redo() override;
    void undo() override;
    /// Marks the bench of every roster table of the player's team on the page.
    void refreshRosters();

    std::shared_ptr<SportPlayer> player() const { return m_player; }
    PagePtr page() const { return m_page; }
    QUuid beforeId() const { return m_beforeId; }
    int beforeNumber() const { return m_beforeNumber; }
    QUuid afterId() const { return m_afterId; }
    int afterNumber() const { return m_afterNumber; }

private:
    std::shared_ptr<SportPlayer> m_player;
    PagePtr m_page;
    QUuid m_beforeId;
    int m_beforeNumber = 0;
    QUuid m_afterId;
    int m_afterNumber = 0;
};
