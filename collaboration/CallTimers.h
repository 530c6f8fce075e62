#pragma once

#include <functional>

class QObject;

/// The single-shot timers of the call windows (a declined call's window
/// going, a chat window going after its page logged out): QTimer::singleShot
/// unless a test installs its own starter, which then fires them when it
/// chooses. GUI thread only.
namespace CallTimers {

/// Starts a timer of `ms` that calls `fire` unless `context` is destroyed first.
using Starter = std::function<void(int ms, QObject *context, std::function<void()> fire)>;

void start(int ms, QObject *context, std::function<void()> fire);
/// Installs `starter` (empty: QTimer::singleShot again).
void setStarter(Starter starter);

} // namespace CallTimers
