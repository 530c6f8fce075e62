#pragma once

#include <QString>
#include <QStringList>

/// Problems with the configuration files that the user should hear about once.
///
/// The loaders of the configuration files run where no window exists yet (at
/// start-up, or on a search thread), so they only queue a short text here; the
/// start screen takes the queued texts and shows them. Each problem is queued
/// once, when it is found. Thread-safe.
namespace ConfigProblems {

/// Queues one message for the user (already translated).
void report(const QString &message);

/// Returns the queued messages and empties the queue.
QStringList take();

/// The queued messages, leaving them queued.
QStringList pending();

} // namespace ConfigProblems
