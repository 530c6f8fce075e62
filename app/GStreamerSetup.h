#pragma once

// Bringing GStreamer up and down for the whole run (screen recording, the screen
// stream and the QML video sink use it).
//
// Setting GStreamer up reads (and on a first run builds) its plug-in registry,
// which takes longer than the whole start of the first window and keeps a few
// megabytes. So the start-up only sets its environment, and GStreamer comes
// with its first use: code that uses it calls initGStreamer() first, which
// sets it up (or waits for a worker setting it up). startGStreamer() does the
// work ahead on a worker thread, when a use is near (the recording buttons
// are shown); initGStreamer() then returns at once once the worker has finished.

// Sets GStreamer up on a worker thread, without command-line options, and loads
// the QML video sink plug-in ahead of the first video. Returns at once; the
// worker starts when the calling thread's event loop next runs (or at once
// without an event loop). Does nothing after the first call. GUI thread.
void startGStreamer();

// Returns once GStreamer is set up: waits for the worker when it runs, sets
// GStreamer up on the calling thread when nothing started it. False when
// GStreamer could not be set up; a missing sink plug-in is no failure. Any thread.
bool initGStreamer();

// Waits for a running worker, then shuts GStreamer down; nothing when it was
// never set up. After it, initGStreamer() answers false. GUI thread, once at
// shut-down.
void deinitGStreamer();
