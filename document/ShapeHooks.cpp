/*
 * Holds one replaceable callback for each thing that shapes obtain through this interface, and
 * forwards requests to it. A setter stores the callback in a static slot, replacing the previous
 * one, and the matching make or set function looks it up at each call. Without a callback the
 * makers return null, except that a toggle button first falls back to a plain context button.
 */
#include "document/ShapeHooks.h"

namespace {

// The slot is created at first use, so a setter can run while other static objects are still being
// built.
ShapeHooks::ContextButtonMaker &contextButtonMaker()
{
    static ShapeHooks::ContextButtonMaker maker;
    return maker;
}

ShapeHooks::SharedFileMaker &sharedFileMaker()
{
    static ShapeHooks::SharedFileMaker maker;
    return maker;
}

ShapeHooks::ToggleButtonMaker &toggleButtonMaker()
{
    static ShapeHooks::ToggleButtonMaker maker;
    return maker;
}

} // namespace

namespace ShapeHooks {

void setToggleButtonMaker(ToggleButtonMaker maker)
{
    toggleButtonMaker() = std::move(maker);
}

CommandBarButton *makeToggleButton(const QString &name, QWidget *parent, std::function<void()> clicked,
                                   const QString &activeColour, std::function<bool()> active)
{
    // The fallback button still reacts to clicks, but the active colour and the active test are
    // dropped.
    if (!toggleButtonMaker())
        return makeContextButton(name, parent, std::move(clicked));
    return toggleButtonMaker()(name, parent, std::move(clicked), activeColour, std::move(active));
}

void setContextButtonMaker(ContextButtonMaker maker)
{
    contextButtonMaker() = std::move(maker);
}

CommandBarButton *makeContextButton(const QString &name, QWidget *parent, std::function<void()> clicked)
{
    if (!contextButtonMaker())
        return nullptr;
    return contextButtonMaker()(name, parent, std::move(clicked));
}

void setSharedFileMaker(SharedFileMaker maker)
{
    sharedFileMaker() = std::move(maker);
}

std::shared_ptr<MobileCollabSharedFile> makeSharedFile(const QByteArray &bytes, const QString &link)
{
    if (!sharedFileMaker())
        return nullptr;
    return sharedFileMaker()(bytes, link);
}

} // namespace ShapeHooks

namespace {
ShapeHooks::ContextButtonStateSetter &contextButtonStateSetter()
{
    static ShapeHooks::ContextButtonStateSetter setter;
    return setter;
}
} // namespace

void ShapeHooks::setContextButtonStateSetter(ContextButtonStateSetter setter)
{
    contextButtonStateSetter() = std::move(setter);
}

void ShapeHooks::setContextButtonState(CommandBarButton *button, const QString &activeName, const QString &color,
                                       std::function<bool()> active)
{
    // A null button is accepted because makeContextButton() may have returned one.
    if (button && contextButtonStateSetter())
        contextButtonStateSetter()(button, activeName, color, std::move(active));
}
