#pragma once

class QEvent;

/// A widget that takes synthesized events directly, as if they had come
/// through the event loop (the EventDispatcher hands them over this way).
class EventTarget
{
public:
    virtual ~EventTarget() = default;
    /// Handles the event; true when it was handled.
    virtual bool deliverEvent(QEvent *event) = 0;
};
