#pragma once

#include "instruments/GroupMember.h"
#include "instruments/RandomizerBall.h"
#include "ui/MixedInputWidgetBase.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QPainter>
#include <QPixmap>
#include <QVector>
#include <QWidget>

#include <QAnimationGroup>

/// The picture of one draw: a transparent widget over the whole lesson
/// window showing every name as a coloured ball, then playing a game with
/// property animations: one name left standing (0), a random order (1), or
/// two to four coloured teams (2..4). A tap anywhere closes it, also while a
/// game runs.
///
/// Draws come from a generator of the overlay's own, seeded with the
/// milliseconds since midnight (two overlays made in one millisecond draw
/// alike); tests pass their own seed. The balls live in a vector that is
/// filled once by setMembers and never changes size, so the animations can
/// address them. Geometry must be final before setMembers. Overlay pixels
/// throughout. GUI thread only.
class RandomizerOverlay : public MixedInputWidgetBase<QWidget>
{
public:
    explicit RandomizerOverlay(QWidget *parent = nullptr);
    RandomizerOverlay(QWidget *parent, quint32 seed);

    /// Starting radius of every ball and the unit of the layouts, px.
    static constexpr int ballRadius = 60;
    /// Edge of a layout cell of "List" and the teams: ballRadius * 18 / 8.
    static constexpr int cellSize = ballRadius * 18 / 8;

    /// One ball per member, at a random place in a random colour.
    void setMembers(const QVector<GroupMember> &members);
    /// Starts the game `mode` (0..4); any other value does nothing. Returns
    /// at once; the animation runs on the event loop.
    void start(int mode);

    void lastPersonStanding();
    void arrangeList();
    void splitTeams(int teams);

    const QVector<RandomizerBall> &balls() const { return m_balls; }
    /// The running game's animation group (it deletes itself when done);
    /// null before a game and after it.
    QAnimationGroup *game() const { return m_game; }
    /// Ball index of the last game 0's winner, -1 before.
    int winner() const { return m_winner; }

    static QColor teamColor(int team);

protected:
    void paintEvent(QPaintEvent *event) override;
    void pointerReleaseEvent(PointerEvent *event) override;

private:
    int draw(int bound);
    void run(QAnimationGroup *group);

    QRandomGenerator m_random;
    QVector<RandomizerBall> m_balls;
    QPointer<QAnimationGroup> m_game;
    int m_winner = -1;
    // The picture each ball was last drawn from, with what it shows.
    struct Sprite {
        QPixmap picture;
        int radius = 0;
        QColor color;
        QString name;
        bool changed = false; ///< it changed in the last painted frame
        // The name alone, for a ball drawn directly while it changes.
        QPixmap label;
        int labelRadius = 0;
        QString labelName;
    };
    static void drawBall(QPainter &painter, const RandomizerBall &ball, const QPoint &centre);
    static void drawName(QPainter &painter, const RandomizerBall &ball, const QPoint &centre);
    /// The ball with its name, or its name alone, centred in a picture.
    static QPixmap renderSprite(const RandomizerBall &ball, qreal pixelRatio, bool nameOnly);
    QVector<Sprite> m_sprites;
};
