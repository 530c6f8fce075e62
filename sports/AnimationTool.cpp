#include "sports/AnimationTool.h"

#include "sports/AnimationTimeline.h"
#include "ui/IconSet.h"

#include <QHBoxLayout>
#include <QPropertyAnimation>
#include <QToolButton>
#include <QVBoxLayout>

AnimationTool::AnimationTool(const AnimationFrames *frames, QWidget *parent)
    : Dialog(parent)
    , m_frames(frames)
{
    setObjectName(QStringLiteral("AnimationTool"));
    resize(436, 179);
    setWindowTitle(tr("Dialog"));
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    m_timeline = new AnimationTimeline(this);
    layout->addWidget(m_timeline);
    auto *buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout"));
    buttons->addStretch();
    const auto button = [this, buttons](const QString &name, const QString &icon) {
        auto *b = new QToolButton(this);
        b->setObjectName(name);
        b->setStyleSheet(QStringLiteral("border: none;"));
        b->setIconSize(QSize(32, 32));
        b->setIcon(recoloredSvgIcon(icon, QStringLiteral("white")));
        buttons->addWidget(b);
        return b;
    };
    QToolButton *prev = button(QStringLiteral("prevBtn"), QStringLiteral(":/icons/svg/arrow_shape.svg"));
    m_play = button(QStringLiteral("playBtn"), QStringLiteral(":/icons/svg/ctPlay.svg"));
    QToolButton *next = button(QStringLiteral("nextBtn"), QStringLiteral(":/icons/svg/arrow-right.svg"));
    buttons->addStretch();
    layout->addLayout(buttons);
    setupDialog();

    m_timeline->setFrames(frames);
    connect(m_timeline, &AnimationTimeline::currentTimeChanged, this, &AnimationTool::currentTimeChanged);
    connect(m_timeline, &AnimationTimeline::startedDragging, this, &AnimationTool::animationStarted);
    connect(m_timeline, &AnimationTimeline::stoppedDragging, this, &AnimationTool::animationStopped);
    connect(prev, &QToolButton::clicked, this, &AnimationTool::movePrev);
    connect(next, &QToolButton::clicked, this, &AnimationTool::moveNext);
    connect(m_play, &QToolButton::clicked, this, &AnimationTool::playOrPause);
    m_playIcon = recoloredSvgIcon(QStringLiteral(":/icons/svg/ctPlay.svg"), QStringLiteral("white"));
    m_pauseIcon = recoloredSvgIcon(QStringLiteral(":/icons/svg/ctPause.svg"), QStringLiteral("white"));
    m_play->setIcon(m_playIcon);
}

AnimationTool::~AnimationTool()
{
    // A play still running must not write into a tool that is gone.
    if (m_animation) {
        disconnect(m_animation, nullptr, this, nullptr);
        delete m_animation;
    }
}

double AnimationTool::currentTime() const
{
    return m_timeline->currentTime();
}

void AnimationTool::setCurrentTime(double time)
{
    m_timeline->setCurrentTime(time);
}

void AnimationTool::showTime(double time)
{
    m_timeline->showTime(time);
}

bool AnimationTool::canDragAt(QPoint pos)
{
    QWidget *child = childAt(pos);
    for (QWidget *w = child; w && w != this; w = w->parentWidget()) {
        if (w == m_timeline)
            return false;
    }
    return Dialog::canDragAt(pos);
}

void AnimationTool::movePrev()
{
    const double time = currentTime();
    if (time <= 0)
        return;
    emit animationStarted();
    setCurrentTime(qMax(0.0, time - 1));
    emit animationStopped();
}

void AnimationTool::moveNext()
{
    emit animationStarted();
    setCurrentTime(currentTime() + 1);
    emit animationStopped();
}

void AnimationTool::playOrPause()
{
    if (m_animation) {
        emit animationStopped();
        QPropertyAnimation *animation = m_animation;
        m_animation = nullptr;
        disconnect(animation, nullptr, this, nullptr);
        delete animation;
        m_play->setIcon(m_playIcon);
        return;
    }
    // Without any key frame there is nothing to play to.
    const double last = m_frames && !m_frames->isEmpty() ? m_frames->lastKey() : 0;
    if (currentTime() >= last)
        setCurrentTime(0);
    m_animation = new QPropertyAnimation(this, "currentTime");
    const double start = currentTime();
    m_animation->setStartValue(start);
    m_animation->setEndValue(last);
    m_animation->setDuration(int(1000 * (last - start)));
    QPropertyAnimation *animation = m_animation;
    connect(animation, &QPropertyAnimation::finished, this, [this, animation] {
        animation->deleteLater();
        if (m_animation == animation)
            m_animation = nullptr;
        m_play->setIcon(m_playIcon);
        emit animationStopped();
    });
    emit animationStarted();
    animation->start();
    if (m_animation)
        m_play->setIcon(m_pauseIcon);
}
