#pragma once

#include <QString>

// A diagnostic record of the start-up and shut-down steps: when the environment
// variable KELPALUMO_STARTUP_TRACE names a file, every step appends one line
// "<ms> <step>[ <detail>]" to it, <ms> being the whole milliseconds since the
// program started (its clock starts while the program's libraries are
// initialised, before main(); the loading of the libraries themselves is not
// counted). Nothing is written otherwise. Main thread only.
namespace StartupTrace {

// The variable that names the trace file.
inline constexpr const char *fileVariable = "KELPALUMO_STARTUP_TRACE";

// The variable that, set to a number of milliseconds, quits the event loop that
// long after the first window has shown (unattended runs of the whole program).
inline constexpr const char *quitVariable = "KELPALUMO_QUIT_AFTER_MS";

void step(const char *name, const QString &detail = QString());

} // namespace StartupTrace
