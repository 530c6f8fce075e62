#include "ui/Compositing.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>
#include <qpa/qplatformwindow.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace {

int compositingOverride = -1;

bool screenComposited(QScreen *screen)
{
    if (compositingOverride >= 0)
        return compositingOverride == 1;
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return true;
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    if (!screen || !native)
        return true;
    // The xcb plug-in answers non-null while the screen's compositing-manager
    // selection has an owner.
    return native->nativeResourceForScreen(QByteArrayLiteral("compositingenabled"), screen) != nullptr;
}

// The answers for every screen, in screen order.
QList<bool> allScreens()
{
    QList<bool> answers;
    for (QScreen *screen : QGuiApplication::screens())
        answers.append(screenComposited(screen));
    return answers;
}

// Hears of compositors that start or stop. The xcb plug-in learns of it from
// an XFixes selection notice, which reaches the native event filters before
// the plug-in reads it; the answers are therefore compared once the event
// loop comes round again. Extension events (those numbered from 64 up) are
// rare (the keyboard's state, screen changes, selections): each only queues
// one comparison of a few cached answers.
class CompositingWatch : public QObject, public QAbstractNativeEventFilter
{
public:
    static CompositingWatch &instance()
    {
        static auto *watch = new CompositingWatch;
        return *watch;
    }

    void add(QObject *context, std::function<void()> changed)
    {
        prune();
        m_watchers.append({QPointer<QObject>(context), std::move(changed)});
        if (!m_filtering && QGuiApplication::platformName() == QLatin1String("xcb")) {
            m_filtering = true;
            m_last = allScreens();
            QCoreApplication::instance()->installNativeEventFilter(this);
        }
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, long *) override
    {
        if (eventType != "xcb_generic_event_t" || !message || m_queued)
            return false;
        // The first byte of every X event is its type, bit 7 telling a sent one.
        const int type = *static_cast<const unsigned char *>(message) & 0x7f;
        if (type >= 64) {
            m_queued = true;
            QMetaObject::invokeMethod(this, [this] { compare(); }, Qt::QueuedConnection);
        }
        return false;
    }

    void compare()
    {
        m_queued = false;
        const QList<bool> now = allScreens();
        if (now == m_last)
            return;
        m_last = now;
        notify();
    }

    void notify()
    {
        m_last = allScreens();
        // A watcher may add others or go while it is told.
        const auto watchers = m_watchers;
        for (const Watcher &watcher : watchers) {
            if (watcher.context)
                watcher.changed();
        }
        prune();
    }

private:
    void prune()
    {
        m_watchers.erase(std::remove_if(m_watchers.begin(), m_watchers.end(),
                                        [](const Watcher &watcher) { return watcher.context.isNull(); }),
                         m_watchers.end());
    }

    struct Watcher
    {
        QPointer<QObject> context;
        std::function<void()> changed;
    };

    QList<Watcher> m_watchers;
    QList<bool> m_last;
    bool m_filtering = false;
    bool m_queued = false;
};

bool onX()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

xcb_connection_t *xConnection()
{
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    return native ? static_cast<xcb_connection_t *>(native->nativeResourceForIntegration(QByteArrayLiteral("connection")))
                  : nullptr;
}

// The native size Qt asked for last.
QSize nativeSize(QWindow *window)
{
    return window->handle() ? window->handle()->geometry().size() : QSize();
}

// Asks the X server (the window manager, where one manages the window) for
// the window to take `size`, in native pixels. The request names no position,
// so the window stays where the window manager put it: Qt sends its own idea
// of the position with every size it asks for, and that may be stale while
// the window manager still places the window, or wrong for a window that grew
// as it was shown. Qt hears of the size from the server, as of any other.
void requestServerSize(QWindow *window, QSize size)
{
    xcb_connection_t *connection = xConnection();
    if (!connection || !window->handle() || size.isEmpty())
        return;
    const uint32_t values[] = {uint32_t(size.width()), uint32_t(size.height())};
    xcb_configure_window(connection, xcb_window_t(window->winId()),
                         uint16_t(XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT), values);
    xcb_flush(connection);
}

// The root window of the window's screen (0 when there is none).
xcb_window_t rootOf(QWindow *window)
{
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    QScreen *screen = window->screen();
    if (!native || !screen)
        return 0;
    return xcb_window_t(
        reinterpret_cast<quintptr>(native->nativeResourceForScreen(QByteArrayLiteral("rootwindow"), screen)));
}

// A cover: an input-only window of our own on the window's screen, never
// shown, one pixel while it waits. Laid over an area and taken back, it has
// the compositor paint the area afresh: xcompmgr repaints the area of every
// window on the screen whose geometry changes, shown or not. It has to know
// the cover first, so the cover is made a while before it is laid (xcompmgr
// looks at each new window, and forgets one gone before it looked).
xcb_window_t makeCover(QWindow *window)
{
    xcb_connection_t *connection = xConnection();
    const xcb_window_t root = rootOf(window);
    if (!connection || !root)
        return 0;
    const xcb_window_t cover = xcb_generate_id(connection);
    const uint32_t unmanaged[] = {1};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, cover, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, unmanaged);
    xcb_flush(connection);
    return cover;
}

void dropCover(xcb_window_t cover)
{
    xcb_connection_t *connection = xConnection();
    if (!connection || !cover)
        return;
    xcb_destroy_window(connection, cover);
    xcb_flush(connection);
}

void setGeometry(xcb_connection_t *connection, xcb_window_t window, const QRect &rect)
{
    const uint32_t values[] = {uint32_t(rect.x()), uint32_t(rect.y()), uint32_t(rect.width()),
                               uint32_t(rect.height())};
    xcb_configure_window(connection, window,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH
                             | XCB_CONFIG_WINDOW_HEIGHT,
                         values);
}

// How far around a window a compositor's shadow may reach: xcompmgr's, by
// default 15 px left and above it and 22 px right and below, a few times its
// blur radius in general.
constexpr int shadowReach = 64;

// Has the compositor paint the screen around the window afresh, `shadowReach`
// px out from it, with the cover. (It repaints no more than a window's own
// rectangle when that window changes size, once it knows the window to be
// translucent: so the part of an early shadow outside the window would stay
// on the screen.)
void repaintAround(QWindow *window, xcb_window_t cover)
{
    xcb_connection_t *connection = xConnection();
    const xcb_window_t root = rootOf(window);
    if (!connection || !cover || !root || !window->handle())
        return;
    xcb_translate_coordinates_reply_t *where = xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, xcb_window_t(window->winId()), root, 0, 0), nullptr);
    if (!where)
        return;
    const QSize size = nativeSize(window);
    const QRect area(where->dst_x - shadowReach, where->dst_y - shadowReach, size.width() + 2 * shadowReach,
                     size.height() + 2 * shadowReach);
    std::free(where);
    setGeometry(connection, cover, area);
    setGeometry(connection, cover, QRect(0, 0, 1, 1));
    xcb_flush(connection);
}

// One window's watch: armed when it is shown under a compositor (or made
// while it is up). Once its native window is exposed its size changes by a
// pixel on the server; once Qt hears of the change, the screen around the
// window is repainted and the window takes its size again. (Qt drops a
// notice of a window's geometry when a later one for the window waits
// already: the changed size is heard of only if the size back is asked for
// after it.)
class EarlyShadowDrop : public QObject
{
public:
    explicit EarlyShadowDrop(QWidget *window)
        : QObject(window)
        , m_window(window)
    {
        window->installEventFilter(this);
        // A window up already: at once.
        if (!window->isVisible())
            return;
        arm();
        if (m_armed && m_handle && m_handle->isExposed()) {
            m_armed = false;
            QMetaObject::invokeMethod(this, [this] { changeSize(); }, Qt::QueuedConnection);
        }
    }

    ~EarlyShadowDrop() override
    {
        dropCover(m_cover);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window) {
            if (event->type() == QEvent::Show) {
                arm();
            } else if (event->type() == QEvent::Hide) {
                m_armed = false;
                // Gone before its size came back: back all the same.
                if (m_grown.isValid() && m_handle)
                    requestServerSize(m_handle, m_size);
                m_grown = QSize();
            } else if (event->type() == QEvent::Resize && m_grown.isValid() && m_handle
                       && nativeSize(m_handle) == m_grown) {
                m_grown = QSize();
                repaintAround(m_handle, m_cover);
                requestServerSize(m_handle, m_size);
            }
        } else if (watched == m_handle && event->type() == QEvent::Expose && m_armed && m_handle->isExposed()) {
            m_armed = false;
            // Not from inside the expose: the window is painted first.
            QMetaObject::invokeMethod(this, [this] { changeSize(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void arm()
    {
        m_armed = m_window->isWindow() && onX() && compositingActive(m_window);
        QWindow *handle = m_window->windowHandle();
        if (!m_armed || !handle || handle == m_handle)
            return;
        if (m_handle)
            m_handle->removeEventFilter(this);
        m_handle = handle;
        handle->installEventFilter(this);
    }

    void changeSize()
    {
        if (!m_window->isVisible() || !m_handle)
            return;
        // A way the window's size may go (the window manager keeps it within
        // its least and greatest), and the frame's with it.
        const QSize size = m_window->size();
        const QSize lowest = m_window->minimumSize();
        const QSize highest = m_window->maximumSize();
        QSize step;
        if (size.height() < highest.height())
            step = QSize(0, 1);
        else if (size.height() > lowest.height())
            step = QSize(0, -1);
        else if (size.width() < highest.width())
            step = QSize(1, 0);
        else if (size.width() > lowest.width())
            step = QSize(-1, 0);
        else
            return;
        if (!m_cover)
            m_cover = makeCover(m_handle);
        m_size = nativeSize(m_handle);
        m_grown = m_size + step;
        requestServerSize(m_handle, m_grown);
    }

    QWidget *m_window;
    QPointer<QWindow> m_handle;
    bool m_armed = false;
    // The native size the window had, and the one it changes to until Qt
    // hears of the change.
    QSize m_size;
    QSize m_grown;
    xcb_window_t m_cover = 0;
};

} // namespace

bool compositingActive(const QWidget *widget)
{
    QScreen *screen = nullptr;
    if (widget) {
        if (const QWindow *window = widget->window()->windowHandle())
            screen = window->screen();
    }
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screenComposited(screen);
}

void watchCompositing(QObject *context, std::function<void()> changed)
{
    if (context && changed)
        CompositingWatch::instance().add(context, std::move(changed));
}

void setCompositingOverride(int active)
{
    if (active == compositingOverride)
        return;
    compositingOverride = active;
    CompositingWatch::instance().notify();
}

QColor uncomposedBackdrop()
{
    return QColor(Qt::white);
}

void dropEarlyShadows(QWidget *window)
{
    if (!window)
        return;
    for (QObject *child : window->children()) {
        if (dynamic_cast<EarlyShadowDrop *>(child))
            return;
    }
    new EarlyShadowDrop(window);
}
