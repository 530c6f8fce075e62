#pragma once

#include "document/Command.h"

#include <QPointer>

class SportsField;

/// Puts a sports field's animation time back when a run of the animation
/// tool is undone (and forward on redo). It moves no shape: the gesture
/// command holding it restores players and ball. GUI thread.
class AnimationTimelineCommand : public Command
{
public:
    /// Takes the field's animation time as the time before.
    explicit AnimationTimelineCommand(SportsField *field);

    void captureAfter();
    void redo() override;
    void undo() override;

    double before() const { return m_before; }
    double after() const { return m_after; }

private:
    QPointer<SportsField> m_field;
    double m_before = 0;
    double m_after = 0;
};
