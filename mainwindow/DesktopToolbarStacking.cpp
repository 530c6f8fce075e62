/*
 * Talks to the X server beneath Qt to keep one surface window directly under the program's lowest
 * visible window, and to lay an input-only window that swallows pointer presses. Native events
 * that hint at a new stacking order queue a single restack on the event loop, which reads the
 * root's child list afresh and moves the surface only if it is out of place. On a platform other
 * than xcb the connection is null, and the code that needs it then returns without effect.
 * Requests are buffered, so each group of changes ends in a flush.
 */
#include "mainwindow/DesktopToolbarStacking.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

// xcb hands out replies allocated with malloc, so they go back through free and not delete.
struct FreeReply {
    void operator()(void *reply) const { std::free(reply); }
};
template<typename Reply>
using ReplyPtr = std::unique_ptr<Reply, FreeReply>;

xcb_connection_t *xcbConnection()
{
    // The cast below holds for the xcb plugin only, so other platforms leave before it.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    return native ? static_cast<xcb_connection_t *>(native->nativeResourceForIntegration(QByteArrayLiteral("connection")))
                  : nullptr;
}

/// The window's ancestor that is a child of the root (the frame a window
/// manager put around it, or the window itself), or 0.
xcb_window_t topLevelOf(xcb_connection_t *connection, xcb_window_t window, xcb_window_t *root)
{
    // Climbs one parent per round trip. For a client inside a frame, the first pass finds the
    // frame as parent, and the second finds the root above the frame and returns the frame. The
    // bound of 16 keeps the loop finite.
    for (int depth = 0; window && depth < 16; ++depth) {
        ReplyPtr<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
        // The reply is null when the window has been destroyed in the meantime.
        if (!tree)
            return 0;
        *root = tree->root;
        if (tree->parent == tree->root)
            return window;
        window = tree->parent;
    }
    return 0;
}

bool viewable(xcb_connection_t *connection, xcb_window_t window)
{
    ReplyPtr<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr));
    // Viewable is stricter than mapped, since every ancestor must be mapped too. A failed query
    // counts as not viewable.
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

} // namespace

SurfaceStacking::SurfaceStacking(QWidget *surface)
    : QObject(surface)
    , m_surface(surface)
{
    xcb_connection_t *connection = xcbConnection();
    if (!connection)
        return;
    // X takes a counted name, so the terminating zero is left out of the length. The 0 for
    // only_if_exists creates the atom if need be, so a window manager that starts later uses the
    // same one.
    static const char name[] = "_NET_CLIENT_LIST_STACKING";
    ReplyPtr<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr));
    if (atom)
        m_stackingAtom = atom->atom;
    QCoreApplication::instance()->installNativeEventFilter(this);
}

SurfaceStacking::~SurfaceStacking()
{
    // The application object may already be gone when the surface is destroyed.
    if (QCoreApplication *application = QCoreApplication::instance())
        application->removeNativeEventFilter(this);
}

bool SurfaceStacking::staysAboveSurface(const QWindow *window)
{
    // Every window of the program that is up, whatever its kind: one that
    // became a plain window meanwhile (a browser minimised and shown again
    // loses its stay-on-top) is the program's all the same.
    return window && window->isVisible() && window->visibility() != QWindow::Minimized;
}

void SurfaceStacking::restack()
{
    // Cleared before any early return. Otherwise one call while the surface is hidden would block
    // all later queued restacks.
    m_queued = false;
    xcb_connection_t *connection = xcbConnection();
    if (!connection || !m_surface || !m_surface->isVisible() || !m_surface->testAttribute(Qt::WA_WState_Created))
        return;
    QWindow *surfaceWindow = m_surface->windowHandle();
    const auto surface = xcb_window_t(m_surface->internalWinId());
    if (!surfaceWindow || !surface)
        return;
    xcb_window_t root = 0;
    // This call is made for the root it fills in, and it also shows that the surface still exists
    // on the server.
    if (!topLevelOf(connection, surface, &root) || !root)
        return;
    ReplyPtr<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr));
    if (!tree)
        return;
    // Bottom first.
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    const auto indexOf = [&](xcb_window_t window) {
        for (int i = 0; i < count; ++i) {
            if (children[i] == window)
                return i;
        }
        return -1;
    };
    // One past the last index stands for "no window found".
    int lowest = count;
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        // The handle is tested before winId() is called below, because winId() would create a
        // native window for a QWindow that has none.
        if (window == surfaceWindow || !window->handle() || !staysAboveSurface(window))
            continue;
        xcb_window_t windowRoot = 0;
        const xcb_window_t top = topLevelOf(connection, xcb_window_t(window->winId()), &windowRoot);
        const int index = windowRoot == root ? indexOf(top) : -1;
        // The viewable test costs a round trip, so it comes last and runs only for a window that
        // would lower the result.
        if (index >= 0 && index < lowest && viewable(connection, top))
            lowest = index;
    }
    // With children [other, surface, tools, dialog], lowest is 2 and the surface at 1 is already
    // in place. With [other, tools, surface, dialog], lowest is 1 and the surface at 2 has to move
    // below the tools.
    if (lowest == count || indexOf(surface) == lowest - 1)
        return;
    // The values must follow the rising order of the mask bits, sibling before stack mode.
    const uint32_t values[] = {children[lowest], XCB_STACK_MODE_BELOW};
    xcb_configure_window(connection, surface, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
    xcb_flush(connection);
}

void SurfaceStacking::restackSoon()
{
    // A burst of events ends in one restack, which reads the order as it is by then.
    if (m_queued)
        return;
    m_queued = true;
    QMetaObject::invokeMethod(this, [this] { restack(); }, Qt::QueuedConnection);
}

bool SurfaceStacking::nativeEventFilter(const QByteArray &eventType, void *message, long *)
{
    if (!m_stackingAtom || eventType != "xcb_generic_event_t" || !message)
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit only marks events sent by another client, so it is masked off before the
    // comparison.
    switch (event->response_type & 0x7f) {
    case XCB_PROPERTY_NOTIFY:
        // The window manager sets it on the root window after every change of its stacking.
        if (static_cast<const xcb_property_notify_event_t *>(message)->atom == m_stackingAtom)
            restackSoon();
        break;
    case XCB_EXPOSE: {
        // A window of the program has become viewable (or more of it shows):
        // the window manager may have named it in its stacking before it
        // was, when the restack passed over it.
        const auto window = static_cast<const xcb_expose_event_t *>(message)->window;
        // The surface's own exposure says nothing about the windows above it, and moving it can
        // cause one.
        if (m_surface && window != xcb_window_t(m_surface->internalWinId()))
            restackSoon();
        break;
    }
    default:
        break;
    }
    // The filter only listens, so Qt must still get the event.
    return false;
}

InputCover::~InputCover()
{
    xcb_connection_t *connection = xcbConnection();
    if (connection && m_window) {
        xcb_destroy_window(connection, m_window);
        xcb_flush(connection);
    }
}

void InputCover::cover(const QRect &area, const QWidget *window)
{
    xcb_connection_t *connection = xcbConnection();
    if (!connection || !window || !window->testAttribute(Qt::WA_WState_Created) || area.isEmpty())
        return;
    xcb_window_t root = 0;
    // X accepts only a true sibling as the stacking reference, hence the frame around the window
    // and not the window itself.
    const xcb_window_t under = topLevelOf(connection, xcb_window_t(window->internalWinId()), &root);
    if (!under || !root)
        return;
    if (!m_window) {
        // Created once at a token size and reused. Override-redirect keeps the window manager from
        // framing or placing it.
        m_window = xcb_generate_id(connection);
        // (its own presses, taken and dropped: none goes on to the window beneath)
        const uint32_t values[] = {1, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE
                                          | XCB_EVENT_MASK_POINTER_MOTION};
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, m_window, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    }
    const QPoint native = area.topLeft() * window->devicePixelRatioF();
    // At a ratio of 1.5, a 200 by 60 area becomes 300 by 90 device pixels.
    const QSize size = area.size() * window->devicePixelRatioF();
    const uint32_t geometry[] = {uint32_t(native.x()), uint32_t(native.y()), uint32_t(size.width()),
                                 uint32_t(size.height()), under, XCB_STACK_MODE_BELOW};
    xcb_configure_window(connection, m_window,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT
                             | XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE,
                         geometry);
    // Mapped only after it has its geometry and place, so it never takes presses elsewhere. A
    // repeated call just moves the mapped window.
    if (!m_covering)
        xcb_map_window(connection, m_window);
    xcb_flush(connection);
    m_covering = true;
}

void InputCover::uncover()
{
    xcb_connection_t *connection = xcbConnection();
    if (!connection || !m_window || !m_covering)
        return;
    // Only hidden. The window is kept for the next cover() and destroyed with this object.
    xcb_unmap_window(connection, m_window);
    xcb_flush(connection);
    m_covering = false;
}
