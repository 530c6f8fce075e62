#include "document/CaptureImageCommand.h"

#include "document/FramedShape.h"

CaptureImageCommand::CaptureImageCommand(std::shared_ptr<FramedShape> shape)
    : m_shape(std::move(shape))
    , m_stackBefore(m_shape->captureStack())
{
}

void CaptureImageCommand::redo()
{
    if (m_stackAfter) {
        m_shape->restoreCaptureStack(m_stackAfter);
        return;
    }
    // The callback only runs while this command is being redone.
    m_shape->capture([this] { m_stackAfter = m_shape->captureStack(); });
}

void CaptureImageCommand::undo()
{
    m_shape->restoreCaptureStack(m_stackBefore);
}

void CaptureImageCommand::finish()
{
    m_stackAfter = m_shape->captureStack();
}
