#pragma once

#include <QVariant>
#include <QWidget>

/// Marks that widgets of any folder set on themselves, so that the panels and
/// dialogs around them (which know nothing of their classes) leave them the
/// pointer. Each mark is a dynamic property of the widget.
namespace WidgetRoles {

/// The widget follows a drag that starts on it itself (a timeline, a colour
/// field): the dialog it lies in is not moved by that drag.
inline void setFollowsOwnDrags(QWidget *widget)
{
    widget->setProperty("kl_followsOwnDrags", true);
}
inline bool followsOwnDrags(const QWidget *widget)
{
    return widget->property("kl_followsOwnDrags").toBool();
}

/// The widget is a command button that takes its presses from the pointer
/// itself: a panel that would start a gesture of its own on a press leaves
/// presses on the button (or a child of it) to the button.
inline void setCommandButton(QWidget *widget)
{
    widget->setProperty("kl_commandButton", true);
}
inline bool isCommandButton(const QWidget *widget)
{
    return widget->property("kl_commandButton").toBool();
}

} // namespace WidgetRoles
