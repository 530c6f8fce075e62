#pragma once

#include <QObject>

class PointerEvent;

/// A shape that handles its own raw pointer input; the gesture recognizer
/// routes the contacts on it here instead of making gestures of them.
class PointerEventTarget
{
public:
    virtual ~PointerEventTarget() = default;
    /// Takes one pointer event (valid only during the call); true when handled.
    virtual bool pointerEvent(PointerEvent *event) = 0;
};

Q_DECLARE_INTERFACE(PointerEventTarget, "org.kelpalumo.PointerEventTarget")
