#pragma once

#include <QColor>

class QWidget;

/// Whether the window system composes translucent windows over what lies
/// under them for `widget`'s screen (null: the primary screen). On X this
/// follows the owner of the _NET_WM_CM_S<n> selection, which the platform
/// plug-in watches, so the answer changes when a compositor starts or stops.
/// Other platforms always compose. GUI thread only.
bool compositingActive(const QWidget *widget = nullptr);

/// Test seam: a fixed answer for compositingActive() (-1 restores the window
/// system's: 0 no compositor, 1 a compositor).
void setCompositingOverride(int active);

/// What a translucent top-level window shows beside its rounded frame when
/// nothing composes it: the board's white.
QColor uncomposedBackdrop();
