#include "sports/AnimationTimelineCommand.h"

#include "sports/SportsField.h"

AnimationTimelineCommand::AnimationTimelineCommand(SportsField *field)
    : m_field(field)
    , m_before(field ? field->animationTime() : 0)
{
}

void AnimationTimelineCommand::captureAfter()
{
    if (m_field)
        m_after = m_field->animationTime();
}

void AnimationTimelineCommand::redo()
{
    if (m_field)
        m_field->setAnimationTime(m_after);
}

void AnimationTimelineCommand::undo()
{
    if (m_field)
        m_field->setAnimationTime(m_before);
}
