#pragma once

#include <QString>

#include <functional>

// The RTSP screen stream over gst-rtsp-server, as plain functions; GLib types
// stay out of this header (GLib uses "signals" as a name).
struct _GMainContext;
struct _GMainLoop;
struct _GstRTSPServer;
struct _GstRTSPMediaFactory;
struct _GSource;

// A running stream; all null when it does not run. The loop has a context of
// its own, so it never competes with the GUI thread's event loop for GLib's
// default context.
struct RtspHandle {
    _GMainLoop *loop = nullptr;
    _GstRTSPServer *server = nullptr;
    _GstRTSPMediaFactory *factory = nullptr;
    _GSource *source = nullptr;
    _GMainContext *context = nullptr;
    _GSource *cleanUpTimer = nullptr;
};

namespace Rtsp {

// Whether a client at this peer address may watch; asked for every client
// that connects, and by closeRefusedClients.
using PeerFilter = std::function<bool(const QString &peer)>;

// Binds an RTSP server to address and port (0: one the system chooses) that
// serves the launch description, shared, at every path. The loop is made but
// not run; it accepts and serves every client (the media run on threads of
// their own). An all-null handle when the port cannot be bound. A client
// whose peer the filter refuses is disconnected as soon as it connects; the
// filter (may be null: everyone may watch) must outlive the server.
RtspHandle setUpServer(const QString &address, int port, const QString &launch, const PeerFilter *filter = nullptr);

// Disconnects every client that the filter refuses, from the handle's loop:
// any thread may ask, and the clients go as soon as the loop gets to it (a
// loop that has ended leaves them to shutDown).
void closeRefusedClients(const RtspHandle &handle, const PeerFilter *filter);

// The port the server is bound to; -1 without a server.
int boundPort(const RtspHandle &handle);

// Runs the handle's loop until quitLoop (blocks).
void runLoop(const RtspHandle &handle);
void quitLoop(const RtspHandle &handle);

// Removes the stream, disconnects its clients and releases the server. The
// loop must have ended.
void shutDown(RtspHandle &handle);

} // namespace Rtsp
