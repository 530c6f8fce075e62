#pragma once

#include <QString>

class QProcess;

// The splash program Whirlo shows a spinner above everything while a lesson window
// or the start screen opens. These start it as a separate process.

// Where the splash program lives: beside the main program.
QString splashProgramPath();

// Starts the splash program and returns its process object. The object has no
// parent and deletes itself (deferred) when the process ends or cannot start; the
// caller connects the opened window's transitionDone to its kill, with the process
// as context so the connection goes with it. Never waits; a missing program only
// means no spinner.
QProcess *startSplash();

// The same for a given program file (tests).
QProcess *startSplash(const QString &program);
