#pragma once

// Registers the program's resource bundles with Qt's resource system, in their
// fixed order. The bundles register themselves when the core library loads; calling
// this again changes nothing (the resource system knows the data already). Any thread
// before the application object exists.
void registerResourceBundles();
