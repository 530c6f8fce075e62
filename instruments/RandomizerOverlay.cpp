#include "instruments/RandomizerOverlay.h"

#include <QFont>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>
#include <QStaticText>
#include <QTime>

#include <algorithm>
#include <limits>

namespace {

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
    for (int j = 0; !pool.isEmpty(); ++j)
        teams[j % teamCount].append(pool.takeAt(draw(pool.size())));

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

void RandomizerOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (m_labels.size() != m_balls.size()) {
        m_labels = QVector<QStaticText>(m_balls.size());
        m_labelSizes = QVector<int>(m_balls.size(), 0);
    }
    QFont font(QStringLiteral("Lato Semibold"));
    font.setWeight(QFont::Bold);
    int fontSize = 0;
    for (int i = 0; i < m_balls.size(); ++i) {
        const RandomizerBall &ball = m_balls.at(i);
        const int r = ball.radius();
        if (r <= 1)
            continue;
        const QRect square(ball.position().x() - r, ball.position().y() - r, 2 * r, 2 * r);
        painter.setBrush(ball.color());
        painter.drawEllipse(square);
        if (r <= 7)
            continue;
        // The names keep their laid-out text between frames: with a year
        // group on the board, laying out every name again is most of a frame.
        const int size = r / 4;
        if (size != fontSize) {
            font.setPointSize(size);
            painter.setFont(font);
            fontSize = size;
        }
        QStaticText &label = m_labels[i];
        if (m_labelSizes.at(i) != size || label.text() != ball.name()) {
            label.setText(ball.name());
            label.setTextFormat(Qt::PlainText);
            label.setPerformanceHint(QStaticText::AggressiveCaching);
            label.prepare(QTransform(), font);
            m_labelSizes[i] = size;
        }
        const QSizeF textSize = label.size();
        painter.setPen(Qt::white);
        painter.drawStaticText(QPointF(square.center().x() + 0.5 - textSize.width() / 2,
                                       square.center().y() + 0.5 - textSize.height() / 2),
                               label);
        painter.setPen(Qt::NoPen);
    }
}

void RandomizerOverlay::pointerReleaseEvent(PointerEvent *)
{
    // Hidden at once; a running game finishes on its own and deletes itself.
    close();
}
