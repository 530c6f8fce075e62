#pragma once

#include "document/Command.h"
#include "document/ShapePtr.h"
#include "sports/GameSettings.h"
#include "sports/SportsField.h"

#include <QList>
#include <QPointer>

#include <memory>

class Page;

/// One accepted settings change of a sports field on a canvas: the field's
/// game settings before and after and, when the players were re-created
/// (new sport or a team tied to another class group), the players and ball
/// before and after with the formation key frames that go with them. Made
/// before the change, completed by captureAfter() after it and pushed
/// without running again. GUI thread.
class SportConfigCommand : public Command
{
public:
    /// Takes the field's settings and team shapes as they are now.
    SportConfigCommand(SportsField *field, bool playersReplaced, std::shared_ptr<Page> page);

    /// Takes the field's settings (and new team, when replaced) after the change.
    void captureAfter();
    void redo() override;
    void undo() override;

    bool playersReplaced() const { return m_playersReplaced; }

private:
    void swapShapes(const QList<ShapePtr> &remove, const QList<ShapePtr> &add);

    std::shared_ptr<Page> m_page;
    QPointer<SportsField> m_field;
    bool m_playersReplaced = false;
    GameSettings m_settingsBefore;
    GameSettings m_settingsAfter;
    QList<ShapePtr> m_shapesBefore;
    QList<ShapePtr> m_shapesAfter;
    AnimationFrames m_framesBefore;
    AnimationFrames m_framesAfter;
};
