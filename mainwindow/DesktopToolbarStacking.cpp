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

struct FreeReply {
    void operator()(void *reply) const { std::free(reply); }
};
template<typename Reply>
using ReplyPtr = std::unique_ptr<Reply, FreeReply>;

xcb_connection_t *xcbConnection()
{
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
    for (int depth = 0; window && depth < 16; ++depth) {
        ReplyPtr<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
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
    static const char name[] = "_NET_CLIENT_LIST_STACKING";
    ReplyPtr<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr));
    if (atom)
        m_stackingAtom = atom->atom;
    QCoreApplication::instance()->installNativeEventFilter(this);
}

SurfaceStacking::~SurfaceStacking()
{
    if (QCoreApplication *application = QCoreApplication::instance())
        application->removeNativeEventFilter(this);
}

bool SurfaceStacking::staysAboveSurface(const QWindow *window)
{
    if (!window || !window->isVisible() || window->visibility() == QWindow::Minimized)
        return false;
    const Qt::WindowFlags flags = window->flags();
    if (flags & (Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint))
        return true;
    switch (window->type()) {
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Drawer:
    case Qt::Popup:
    case Qt::Tool:
    case Qt::ToolTip:
    case Qt::SplashScreen:
        return true;
    default:
        return false;
    }
}

void SurfaceStacking::restack()
{
    m_queued = false;
    xcb_connection_t *connection = xcbConnection();
    if (!connection || !m_surface || !m_surface->isVisible() || !m_surface->testAttribute(Qt::WA_WState_Created))
        return;
    QWindow *surfaceWindow = m_surface->windowHandle();
    const auto surface = xcb_window_t(m_surface->internalWinId());
    if (!surfaceWindow || !surface)
        return;
    xcb_window_t root = 0;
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
    int lowest = count;
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (window == surfaceWindow || !window->handle() || !staysAboveSurface(window))
            continue;
        xcb_window_t windowRoot = 0;
        const xcb_window_t top = topLevelOf(connection, xcb_window_t(window->winId()), &windowRoot);
        const int index = windowRoot == root ? indexOf(top) : -1;
        if (index >= 0 && index < lowest && viewable(connection, top))
            lowest = index;
    }
    if (lowest == count || indexOf(surface) == lowest - 1)
        return;
    const uint32_t values[] = {children[lowest], XCB_STACK_MODE_BELOW};
    xcb_configure_window(connection, surface, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
    xcb_flush(connection);
}

void SurfaceStacking::restackSoon()
{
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
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    // The window manager sets it on the root window after every change of its stacking.
    if (static_cast<const xcb_property_notify_event_t *>(message)->atom == m_stackingAtom)
        restackSoon();
    return false;
}
