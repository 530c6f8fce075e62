#pragma once

#include "document/CaptureEntry.h"
#include "document/Command.h"

#include <memory>

class FramedShape;

/// A change of a framed shape's capture stack: a new snapshot pushed on it,
/// or a picture taken off it onto the page. Records the stack before (at
/// construction) and after (first redo or finish). Never runs its children.
class CaptureImageCommand : public Command
{
public:
    explicit CaptureImageCommand(std::shared_ptr<FramedShape> shape);

    void redo() override;
    void undo() override;
    /// Records the stack as it is now as the after-state.
    void finish();

    bool hasAfterState() const { return m_stackAfter != nullptr; }

private:
    std::shared_ptr<FramedShape> m_shape;
    std::shared_ptr<CaptureStackState> m_stackBefore;
    std::shared_ptr<CaptureStackState> m_stackAfter;
};
