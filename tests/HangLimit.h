#pragma once

// How long a test waits for an event that is sure to come before it calls the
// wait a hang.
//
// A test waits on the event its verdict needs: a helper program's exit, a
// player's state change, a window manager's answer, a line a peer prints. Such
// an event comes within a second on an idle machine, and within many on a
// loaded one (the sanitizer build on two cores beside another build), so the
// time a test gives it is no verdict: it only ends a wait that would never end.
// A test never takes a wait that ran out as the answer to what it checks.
//
//     QVERIFY(helper.waitForFinished(HangLimit::kMs));
//     QTRY_VERIFY_WITH_TIMEOUT(player.state() == Vlc::Paused, HangLimit::kMs);
//
// The ctest time limits of the test programs are sized above it (a program
// that hangs in one wait still reports which one).
namespace HangLimit {

constexpr int kMs = 60000;

} // namespace HangLimit
