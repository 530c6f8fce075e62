#pragma once

class PointerEvent;

/// Receives the pointer events that a touch surface does not handle itself.
class PointerEventListener
{
public:
    virtual ~PointerEventListener() = default;
    /// Takes one pointer event (valid only during the call); true when handled.
    virtual bool pointerEvent(PointerEvent *event) = 0;
};
