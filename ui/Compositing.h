#pragma once

#include <QColor>

#include <functional>

class QObject;
class QWidget;

/// Whether the window system composes translucent windows over what lies
/// under them for `widget`'s screen (null: the primary screen). On X this
/// follows the owner of the _NET_WM_CM_S<n> selection, which the platform
/// plug-in watches, so the answer changes when a compositor starts or stops.
/// Other platforms always compose. GUI thread only.
bool compositingActive(const QWidget *widget = nullptr);

/// Calls `changed` whenever compositingActive() may have changed its answer
/// for a screen: on X when a compositor takes or gives up a screen's
/// selection, and whenever the test seam below changes. The call comes from
/// the event loop, after the platform plug-in took the change in; it ends
/// when `context` is destroyed. GUI thread only.
void watchCompositing(QObject *context, std::function<void()> changed);

/// Test seam: a fixed answer for compositingActive() (-1 restores the window
/// system's: 0 no compositor, 1 a compositor). Watchers hear of the change.
void setCompositingOverride(int active);

/// What a translucent top-level window shows where it paints no colour of its
/// own (behind its close button) when nothing composes it: the board's white.
QColor uncomposedBackdrop();

/// Keeps the soft shadow that a compositor may draw under the whole rectangle
/// of a top-level translucent `window` from showing through its clear parts
/// and around them. xcompmgr with shadows (-c) gives none to a translucent
/// window, but it makes one for a window configured before its first map,
/// before it knows that the window is translucent, and keeps it until the
/// window's size changes: so a window manager's frame always gets one, and so
/// does a window of ours whose native window is moved before it is shown. On
/// X under a compositor, each time the window comes up and is exposed (after
/// the compositor saw its map), its size changes by one pixel on the X server
/// and back, its position left to the window manager, and the compositor is
/// made to paint the screen around the window afresh (the part of the shadow
/// outside the window may stay otherwise). For a window that is up already,
/// the first time comes at once. GUI thread.
void dropEarlyShadows(QWidget *window);
