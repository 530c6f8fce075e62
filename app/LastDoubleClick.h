#pragma once

#include <QtGlobal>

/// When the last double click was handled, in milliseconds since the epoch (0
/// at start). Double-click handlers that open something (file browser,
/// account list, bookmark browser) ignore a double click less than
/// doubleClickGuardMs after it, so one hasty double tap opens one thing.
/// GUI thread.
extern qint64 lastDoubleClickTime;

constexpr qint64 doubleClickGuardMs = 500;
