#pragma once

#include "sports/SportsField.h"
#include "ui/Dialog.h"

#include <QIcon>

class AnimationTimeline;
class QPropertyAnimation;
class QToolButton;

/// The formation animation's tool window: the time line with previous,
/// play or pause and next. It owns the current time and tells every change
/// and the start and end of every run (a play, a step, a drag), which the
/// sports field turns into one undo step. A new tool starts at time 0; one
/// time unit plays in a second. GUI thread.
class AnimationTool : public Dialog
{
    Q_OBJECT
    Q_PROPERTY(double currentTime READ currentTime WRITE setCurrentTime)

public:
    /// `frames`: the field's key frames, read for their times; not owned.
    AnimationTool(const AnimationFrames *frames, QWidget *parent);
    ~AnimationTool() override;

    double currentTime() const;
    void setCurrentTime(double time);
    /// Shows the time without any signal (an undo set it).
    void showTime(double time);
    bool isPlaying() const { return m_animation != nullptr; }
    AnimationTimeline *timeline() const { return m_timeline; }

signals:
    void currentTimeChanged();
    void animationStarted();
    void animationStopped();

public slots:
    void movePrev();
    void moveNext();
    void playOrPause();

protected:
    bool canDragAt(QPoint pos) override;

private:
    const AnimationFrames *m_frames;
    AnimationTimeline *m_timeline = nullptr;
    QToolButton *m_play = nullptr;
    QPropertyAnimation *m_animation = nullptr;
    QIcon m_playIcon;
    QIcon m_pauseIcon;
};
