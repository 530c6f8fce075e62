/*
 * Plays a random draw as moving balls. setMembers() turns the members into balls, start() picks a
 * game, and the game builds a group of property animations and hands it to run(). The animations
 * write position, radius and colour through pointers into m_balls, and paintEvent() draws the
 * result from cached pictures. setMembers() therefore has to come before start(), and the vector
 * must not be reallocated while a game runs. All chance passes through draw(), so the same seed,
 * window size and calls repeat a draw.
 */
#include "instruments/RandomizerOverlay.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>
#include <QTime>

#include <algorithm>
#include <limits>

namespace {

// The name has to match a Q_PROPERTY of RandomizerBall, as values are written through its setter.
// The start value is fixed when the group is built, not when the animation's turn comes. The
// result has no parent until a group takes ownership of it.
QPropertyAnimation *animation(RandomizerBall *ball, const char *property, const QVariant &from,
                              const QVariant &to, int durationMs)
{
    auto *result = new QPropertyAnimation(ball, property);
    result->setStartValue(from);
    result->setEndValue(to);
    result->setDuration(durationMs);
    result->setEasingCurve(QEasingCurve::OutCubic);
    return result;
}

} // namespace

RandomizerOverlay::RandomizerOverlay(QWidget *parent)
    : RandomizerOverlay(parent, quint32(QTime::currentTime().msecsSinceStartOfDay()))
{
}

RandomizerOverlay::RandomizerOverlay(QWidget *parent, quint32 seed)
    : MixedInputWidgetBase<QWidget>(parent)
    , m_random(seed)
{
}

QColor RandomizerOverlay::teamColor(int team)
{
    switch (team) {
    case 0:
        return QColor(50, 50, 255);
    case 1:
        return QColor(255, 50, 50);
    case 2:
        return QColor(50, 255, 50);
    default:
        return QColor(150, 250, 250);
    }
}

// Uniform over 0 to bound - 1. A bound below 1 is raised to 1 and gives 0, so code that indexes
// with the result has to rule out an empty list first.
int RandomizerOverlay::draw(int bound)
{
    // bounded() is free of the bias that "rand mod n" has.
    return int(m_random.bounded(quint32(qMax(1, bound))));
}

void RandomizerOverlay::setMembers(const QVector<GroupMember> &members)
{
    // A window smaller than two balls still gets a valid (crowded) layout.
    delete m_game;
    const int rangeY = qMax(1, height() - 2 * ballRadius);
    // One radius stays free at both edges: a width of 1920 gives a range of 1800, so x falls in
    // 60..1859 and the ball stays inside.
    const int rangeX = qMax(1, width() - 2 * ballRadius);
    // Filled once: the animations hold the balls' addresses from here on.
    m_balls.clear();
    m_balls.reserve(members.size());
    for (const GroupMember &member : members) {
        RandomizerBall ball(this);
        ball.setName(member.name);
        ball.setRadius(ballRadius);
        const int y = draw(rangeY) + ballRadius;
        const int x = draw(rangeX) + ballRadius;
        ball.setPosition(QPoint(x, y));
        ball.setColor(QColor::fromHsv(draw(360), 255, 255, 255));
        m_balls.append(ball);
    }
    update();
}

void RandomizerOverlay::start(int mode)
{
    // One game at a time, as a second would animate the same balls. m_game is a QPointer: it
    // clears itself once the finished group is deleted, and the next start gets through.
    if (m_balls.isEmpty() || m_game)
        return;
    switch (mode) {
    case 0:
        lastPersonStanding();
        break;
    case 1:
        arrangeList();
        break;
    case 2:
    case 3:
    case 4:
        splitTeams(mode);
        break;
    default:
        break;
    }
}

void RandomizerOverlay::run(QAnimationGroup *group)
{
    m_game = group;
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

// The winner is chosen before anything moves; the animation only reveals it. The others shrink to
// radius 0 one after another in list order, then the winner moves to the centre and grows. With 10
// balls that takes 9 * 500 + 750 = 5250 ms.
void RandomizerOverlay::lastPersonStanding()
{
    const int count = m_balls.size();
    if (count == 0)
        return;
    m_winner = draw(count);
    RandomizerBall *balls = m_balls.data();
    auto *sequence = new QSequentialAnimationGroup(this);
    for (int i = 0; i < count; ++i) {
        if (i != m_winner)
            sequence->addAnimation(animation(&balls[i], "radius", balls[i].radius(), 0, 500));
    }
    auto *finale = new QParallelAnimationGroup;
    RandomizerBall *winner = &balls[m_winner];
    finale->addAnimation(animation(winner, "position", winner->position(), rect().center(), 750));
    finale->addAnimation(animation(winner, "radius", winner->radius(), 3 * ballRadius, 750));
    sequence->addAnimation(finale);
    run(sequence);
}

// Shuffles by sorting pointers on random keys, so the balls themselves keep their addresses; equal
// keys keep the member order. Cells fill row by row: a width of 1920 holds 14 columns of 135 px,
// so the ball at i = 15 goes to column 1, row 1, centre (202, 202).
void RandomizerOverlay::arrangeList()
{
    RandomizerBall *balls = m_balls.data();
    QVector<RandomizerBall *> order;
    order.reserve(m_balls.size());
    for (int i = 0; i < m_balls.size(); ++i) {
        balls[i].setSortKey(draw(std::numeric_limits<int>::max()));
        order.append(&balls[i]);
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const RandomizerBall *a, const RandomizerBall *b) { return a->sortKey() < b->sortKey(); });
    const int columns = qMax(1, width() / cellSize);
    auto *group = new QParallelAnimationGroup(this);
    for (int i = 0; i < order.size(); ++i) {
        const QPoint cell(cellSize / 2 + (i % columns) * cellSize, cellSize / 2 + (i / columns) * cellSize);
        group->addAnimation(animation(order[i], "position", order[i]->position(), cell, 500));
    }
    run(group);
}

void RandomizerOverlay::splitTeams(int teamCount)
{
    if (teamCount < 1)
        return;
    RandomizerBall *balls = m_balls.data();
    QVector<RandomizerBall *> pool;
    for (int i = 0; i < m_balls.size(); ++i)
        pool.append(&balls[i]);
    QVector<QVector<RandomizerBall *>> teams(teamCount);
    // takeAt() removes the ball it returns, so none is dealt twice. Dealing in turn keeps the
    // sizes within one of each other: 10 balls in three teams give 4, 3 and 3.
    for (int j = 0; !pool.isEmpty(); ++j)
        teams[j % teamCount].append(pool.takeAt(draw(pool.size())));

    // Three teams stand side by side in thirds; otherwise a region is half the width. Four teams
    // need two rows, so after the second team the origin goes back to the left edge at half the
    // height.
    const int regionWidth = teamCount == 3 ? width() / 3 : width() / 2;
    const int columns = qMax(1, regionWidth / cellSize);
    auto *group = new QParallelAnimationGroup(this);
    QPoint origin(0, 0);
    for (int k = 0; k < teamCount; ++k) {
        const QColor color = teamColor(k);
        for (int l = 0; l < teams[k].size(); ++l) {
            RandomizerBall *ball = teams[k][l];
            const QPoint cell(origin.x() + (l % columns) * cellSize + cellSize / 2,
                              origin.y() + (l / columns) * cellSize + cellSize / 2);
            group->addAnimation(animation(ball, "position", ball->position(), cell, 500));
            group->addAnimation(animation(ball, "color", ball->color(), color, 500));
        }
        origin.rx() += regionWidth;
        if (teamCount == 4 && k == 1)
            origin = QPoint(0, height() / 2);
    }
    run(group);
}

namespace {

// The point size follows the radius: 60 gives 15. A radius below 4 would give 0, which Qt rejects,
// so the callers ask for a font only above radius 7.
QFont nameFont(int radius)
{
    QFont font(QStringLiteral("Lato Semibold"));
    font.setWeight(QFont::Bold);
    font.setPointSize(radius / 4);
    return font;
}

// Width of a ball's picture: the ball, or its name where that is longer
// (names run over the edge, as they are never elided).
int pictureWidth(const RandomizerBall &ball)
{
    const int r = ball.radius();
    if (r <= 7)
        return 2 * r;
    return qMax(2 * r, QFontMetrics(nameFont(r)).horizontalAdvance(ball.name()) + 4);
}

} // namespace

void RandomizerOverlay::drawBall(QPainter &painter, const RandomizerBall &ball, const QPoint &centre)
{
    const int r = ball.radius();
    const QRect square(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ball.color());
    painter.drawEllipse(square);
    if (r > 7)
        drawName(painter, ball, centre);
}

// TextDontClip lets a long name run past the ball's square; pictureWidth() makes the room for it
// in a sprite. The pen is reset so that an ellipse drawn next gets no outline.
void RandomizerOverlay::drawName(QPainter &painter, const RandomizerBall &ball, const QPoint &centre)
{
    const int r = ball.radius();
    const QRect square(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
    painter.setFont(nameFont(r));
    painter.setPen(Qt::white);
    painter.drawText(square, Qt::AlignCenter | Qt::TextDontClip, ball.name());
    painter.setPen(Qt::NoPen);
}

// The pixmap is sized in device pixels but painted in logical ones: at ratio 1.5 a 120 px ball
// gets 180 by 180 pixels. A new pixmap's contents are undefined, hence the transparent fill.
QPixmap RandomizerOverlay::renderSprite(const RandomizerBall &ball, qreal pixelRatio, bool nameOnly)
{
    const int r = ball.radius();
    const int width = pictureWidth(ball);
    QPixmap sprite(QSize(width, 2 * r) * pixelRatio);
    sprite.setDevicePixelRatio(pixelRatio);
    sprite.fill(Qt::transparent);
    QPainter painter(&sprite);
    painter.setRenderHint(QPainter::Antialiasing);
    if (nameOnly)
        drawName(painter, ball, QPoint(width / 2, r));
    else
        drawBall(painter, ball, QPoint(width / 2, r));
    return sprite;
}

void RandomizerOverlay::paintEvent(QPaintEvent *)
{
    // Each ball is drawn from a picture of itself that is made again only
    // when its radius, colour or name changed: with a year group on the
    // board, filling antialiased circles and laying out names is most of a
    // frame, and in most frames only the positions change. A ball that
    // changes in frame after frame (shrinking, changing colour) is drawn
    // directly until it settles.
    if (m_sprites.size() != m_balls.size())
        m_sprites = QVector<Sprite>(m_balls.size());
    const qreal pixelRatio = devicePixelRatioF();
    QPainter painter(this);
    for (int i = 0; i < m_balls.size(); ++i) {
        const RandomizerBall &ball = m_balls.at(i);
        const int r = ball.radius();
        if (r <= 1)
            continue;
        Sprite &sprite = m_sprites[i];
        // For a ball that changes over several frames, the first differing frame renders a picture
        // and sets changed, the second finds changed set and drops the picture, and the first
        // equal frame renders it again. A single change thus costs one rendering.
        const bool same = sprite.radius == r && sprite.color == ball.color() && sprite.name == ball.name();
        if (!same) {
            const bool changing = sprite.changed;
            sprite.radius = r;
            sprite.color = ball.color();
            sprite.name = ball.name();
            sprite.changed = true;
            sprite.picture = changing ? QPixmap() : renderSprite(ball, pixelRatio, false);
        } else {
            sprite.changed = false;
            if (sprite.picture.isNull())
                sprite.picture = renderSprite(ball, pixelRatio, false);
        }
        if (sprite.picture.isNull()) {
            // The circle directly; the name, which seldom changes with it
            // (teams change colour only), from a picture of its own.
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(ball.color());
            painter.drawEllipse(QRect(ball.position().x() - r, ball.position().y() - r, 2 * r, 2 * r));
            if (r <= 7)
                continue;
            // The label does not depend on the ball's colour, so one label serves the whole fade
            // to a team colour. A new radius does need a new label.
            if (sprite.label.isNull() || sprite.labelRadius != r || sprite.labelName != ball.name()) {
                sprite.label = renderSprite(ball, pixelRatio, true);
                sprite.labelRadius = r;
                sprite.labelName = ball.name();
            }
            const int labelWidth = qRound(sprite.label.width() / pixelRatio);
            painter.drawPixmap(ball.position().x() - labelWidth / 2, ball.position().y() - r, sprite.label);
            continue;
        }
        const int width = qRound(sprite.picture.width() / pixelRatio);
        painter.drawPixmap(ball.position().x() - width / 2, ball.position().y() - r, sprite.picture);
    }
}

void RandomizerOverlay::pointerReleaseEvent(PointerEvent *)
{
    // Hidden at once; a running game finishes on its own and deletes itself.
    close();
}
