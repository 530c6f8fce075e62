#pragma once

// Bringing GStreamer up and down for the whole run (screen recording, the screen
// stream and the QML video sink use it). GUI thread, once each.

// Initialises GStreamer without command-line options and loads the QML video sink
// plug-in ahead of the first video. Returns false when GStreamer could not be set
// up; a missing sink plug-in is no failure.
bool initGStreamer();

// Shuts GStreamer down; nothing when it was never initialised.
void deinitGStreamer();
