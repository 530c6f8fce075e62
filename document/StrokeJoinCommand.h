#pragma once

#include "document/Command.h"
#include "document/Container.h"
#include "document/ShapeListChange.h"

#include <QtGlobal>

#include <memory>

struct ShapeState;

/// A stroke drawn near the one before it joins that one in a group
/// (recorded): the two become a new group, or the group the earlier strokes
/// make takes the new one in. Undo gives back the page as it was before the
/// stroke: the new group leaves and the earlier stroke lies in its place
/// again, or the group gives the stroke back and has the frame, minimum size
/// and time stamp it had; redo gives back the page as the join left it.
///
/// Its caller, the canvas, takes the stroke's own add step out of the
/// history for it, and puts it where it keeps every other step whole: onto
/// the step of the stroke before when that is still the last one (strokes
/// written in one go are one step, Document::amendLastStepWith), else on the
/// history as a step of its own (the earlier stroke or group was turned,
/// moved, styled, grouped and ungrouped since: the steps that did so give
/// back what they recorded, and this one what the join changed).
class StrokeJoinCommand : public Command
{
public:
    /// Made before the join: `stroke` lies on `page` (its add is done),
    /// `group` is the group on the page that takes it in, or the new group
    /// that the earlier stroke and it go into.
    StrokeJoinCommand(PagePtr page, std::shared_ptr<Container> group, ShapePtr stroke);
    ~StrokeJoinCommand() override;

    /// Records the page and the group as the join left them.
    void finish();

    void redo() override;
    void undo() override;

private:
    /// What a join changes of a group that was on the page already.
    struct GroupFrame
    {
        std::shared_ptr<ShapeState> geometry;
        quint64 timeStamp = 0;
        double minimumWidth = 0;
        double minimumHeight = 0;
    };
    GroupFrame captureFrame() const;
    void apply(bool forward);

    PagePtr m_page;
    std::shared_ptr<Container> m_group;
    ShapePtr m_stroke;
    /// The group lay on the page before the join.
    bool m_groupExisted = false;
    GroupFrame m_before;
    GroupFrame m_after;
    /// Held from the constructor until finish() makes `m_change` of it.
    QList<ShapePtr> m_shapesBefore;
    ShapeListChange m_change;
};
