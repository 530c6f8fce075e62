// GStreamer before Qt: GLib uses "signals" as a name.
#include <gst/gst.h>
#include <gst/rtsp-server/rtsp-server.h>

#include "collaboration/Rtsp.h"

#include "app/GStreamerSetup.h"

#include <QDebug>

#include <cstdio>

namespace {

gboolean cleanUpSessions(gpointer data)
{
    auto *server = static_cast<GstRTSPServer *>(data);
    GstRTSPSessionPool *pool = gst_rtsp_server_get_session_pool(server);
    gst_rtsp_session_pool_cleanup(pool);
    g_object_unref(pool);
    return G_SOURCE_CONTINUE;
}

GstRTSPFilterResult removeAllClients(GstRTSPServer *, GstRTSPClient *, gpointer)
{
    return GST_RTSP_FILTER_REMOVE;
}

bool clientAllowed(GstRTSPClient *client, const Rtsp::PeerFilter *filter)
{
    if (!filter || !*filter)
        return true;
    GstRTSPConnection *connection = gst_rtsp_client_get_connection(client);
    const gchar *ip = connection ? gst_rtsp_connection_get_ip(connection) : nullptr;
    return ip && (*filter)(QString::fromLatin1(ip));
}

GstRTSPFilterResult removeRefusedClients(GstRTSPServer *, GstRTSPClient *client, gpointer filter)
{
    return clientAllowed(client, static_cast<const Rtsp::PeerFilter *>(filter)) ? GST_RTSP_FILTER_KEEP
                                                                                : GST_RTSP_FILTER_REMOVE;
}

// A pass of the filter over the server's clients, asked for from any thread
// and run on the server's loop.
struct RefusalPass {
    GstRTSPServer *server;
    const Rtsp::PeerFilter *filter;
};

// What the client-connected handler needs: the filter, and the context the
// server's clients are served on.
struct Gate {
    const Rtsp::PeerFilter *filter;
    GMainContext *context;
};

void onClientConnected(GstRTSPServer *, GstRTSPClient *client, gpointer data)
{
    const Gate *gate = static_cast<const Gate *>(data);
    if (clientAllowed(client, gate->filter))
        return;
    // Nothing is read from or written to a refused peer from now on...
    if (GstRTSPConnection *connection = gst_rtsp_client_get_connection(client)) {
        if (GSocket *socket = gst_rtsp_connection_get_read_socket(connection))
            g_socket_shutdown(socket, TRUE, TRUE, nullptr);
    }
    // ...and the server attaches the client only after this signal: it is closed
    // from the loop as soon as that is done, before any request is read.
    GSource *idle = g_idle_source_new();
    g_source_set_priority(idle, G_PRIORITY_HIGH);
    g_source_set_callback(
        idle,
        [](gpointer refused) {
            gst_rtsp_client_close(static_cast<GstRTSPClient *>(refused));
            return gboolean(G_SOURCE_REMOVE);
        },
        g_object_ref(client), g_object_unref);
    g_source_attach(idle, gate->context);
    g_source_unref(idle);
}

} // namespace

namespace Rtsp {

RtspHandle setUpServer(const QString &address, int port, const QString &launch, const PeerFilter *filter)
{
    if (address.isEmpty() || !initGStreamer())
        return {};
    GMainContext *context = g_main_context_new();
    GMainLoop *loop = g_main_loop_new(context, FALSE);
    GstRTSPServer *server = gst_rtsp_server_new();
    // Clients are served on the server's own loop rather than on the library's
    // client thread: a client is closed only from the thread that reads and
    // writes its connection (closing it from another one frees the connection's
    // streams under a read in progress, and the thread that serves the other
    // clients stalls).
    GstRTSPThreadPool *pool = gst_rtsp_server_get_thread_pool(server);
    gst_rtsp_thread_pool_set_max_threads(pool, 0);
    g_object_unref(pool);
    GstRTSPMountPoints *mounts = gst_rtsp_server_get_mount_points(server);
    GstRTSPMediaFactory *factory = gst_rtsp_media_factory_new();
    gst_rtsp_media_factory_set_launch(factory, launch.toUtf8().constData());
    gst_rtsp_media_factory_set_shared(factory, TRUE);
    // The pipeline is shut down without an end-of-stream first: a stream that
    // was described but never played has no sink for it to reach, so the
    // shut-down would never finish and every later phone would be refused;
    // and with the live capture held up in a full queue, sending it blocks the
    // loop that serves the phones. Watching phones learn of the end from their
    // closed connection.
    gst_rtsp_media_factory_set_eos_shutdown(factory, FALSE);
    // The mount points own the factory; served at the root and every path below it.
    gst_rtsp_mount_points_add_factory(mounts, "/", factory);
    g_object_unref(mounts);
    gst_rtsp_server_set_address(server, address.toUtf8().constData());
    gst_rtsp_server_set_service(server, QByteArray::number(port).constData());
    // The library reads the error it reports, so it must have somewhere to put it.
    GError *error = nullptr;
    GSource *source = gst_rtsp_server_create_source(server, nullptr, &error);
    if (error)
        g_error_free(error);
    if (!source) {
        std::printf("failed to attach the server\n");
        std::fflush(stdout);
        g_object_unref(server);
        g_main_loop_unref(loop);
        g_main_context_unref(context);
        return {};
    }
    if (filter)
        g_signal_connect_data(server, "client-connected", G_CALLBACK(onClientConnected), new Gate{filter, context},
                              [](gpointer gate, GClosure *) { delete static_cast<Gate *>(gate); }, GConnectFlags(0));
    g_source_attach(source, context);
    GSource *timer = g_timeout_source_new_seconds(2);
    g_source_set_callback(timer, cleanUpSessions, server, nullptr);
    g_source_attach(timer, context);
    std::printf("stream ready at rtsp://%s:%d/\n", address.toUtf8().constData(), gst_rtsp_server_get_bound_port(server));
    std::fflush(stdout);
    RtspHandle handle;
    handle.loop = loop;
    handle.server = server;
    handle.factory = factory;
    handle.source = source;
    handle.context = context;
    handle.cleanUpTimer = timer;
    return handle;
}

void closeRefusedClients(const RtspHandle &handle, const PeerFilter *filter)
{
    if (!handle.server || !handle.context || !filter)
        return;
    GSource *idle = g_idle_source_new();
    g_source_set_priority(idle, G_PRIORITY_HIGH);
    g_source_set_callback(
        idle,
        [](gpointer data) {
            const auto *pass = static_cast<const RefusalPass *>(data);
            g_list_free_full(gst_rtsp_server_client_filter(pass->server, removeRefusedClients,
                                                           const_cast<PeerFilter *>(pass->filter)),
                             g_object_unref);
            return gboolean(G_SOURCE_REMOVE);
        },
        new RefusalPass{GST_RTSP_SERVER(g_object_ref(handle.server)), filter},
        [](gpointer data) {
            auto *pass = static_cast<RefusalPass *>(data);
            g_object_unref(pass->server);
            delete pass;
        });
    g_source_attach(idle, handle.context);
    g_source_unref(idle);
}

int boundPort(const RtspHandle &handle)
{
    return handle.server ? gst_rtsp_server_get_bound_port(handle.server) : -1;
}

void runLoop(const RtspHandle &handle)
{
    if (handle.loop)
        g_main_loop_run(handle.loop);
}

void quitLoop(const RtspHandle &handle)
{
    if (!handle.loop)
        return;
    // A quit before the loop runs would be lost: the loop quits itself from
    // its own context, as soon as it runs.
    GSource *idle = g_idle_source_new();
    g_source_set_callback(
        idle,
        [](gpointer loop) {
            g_main_loop_quit(static_cast<GMainLoop *>(loop));
            return gboolean(G_SOURCE_REMOVE);
        },
        g_main_loop_ref(handle.loop), [](gpointer loop) { g_main_loop_unref(static_cast<GMainLoop *>(loop)); });
    g_source_attach(idle, handle.context);
    g_source_unref(idle);
}

void shutDown(RtspHandle &handle)
{
    if (!handle.server)
        return;
    qWarning("remove the mount point");
    GstRTSPMountPoints *mounts = gst_rtsp_server_get_mount_points(handle.server);
    gst_rtsp_mount_points_remove_factory(mounts, "/");
    g_object_unref(mounts);
    qWarning("disconnect existing clients");
    g_list_free_full(gst_rtsp_server_client_filter(handle.server, removeAllClients, nullptr), g_object_unref);
    qWarning("destroying event source");
    g_source_destroy(handle.source);
    g_source_unref(handle.source);
    g_source_destroy(handle.cleanUpTimer);
    g_source_unref(handle.cleanUpTimer);
    g_main_loop_unref(handle.loop);
    g_main_context_unref(handle.context);
    qWarning("delete the server object");
    g_object_unref(handle.server);
    handle = RtspHandle();
}

} // namespace Rtsp
