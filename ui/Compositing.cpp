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

// Asks the X server (the window manager, where one manages the window) for
// the window's size changed by `step`, in native pixels, and then for its
// size again. The requests name no position, so the window stays where the
// window manager put it: Qt sends its own idea of the position with every
// size it asks for, and that may be stale while the window manager still
// places the window, or wrong for a window that grew as it was shown. Qt
// hears of the sizes from the server, as of any other.
void changeServerSizeAndBack(QWindow *window, QSize step)
{
    xcb_connection_t *connection = xConnection();
    if (!connection || !window->handle())
        return;
    // The size Qt asked for last.
    const QSize size = window->handle()->geometry().size();
    const auto id = xcb_window_t(window->winId());
    const auto mask = uint16_t(XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT);
    const uint32_t other[] = {uint32_t(size.width() + step.width()), uint32_t(size.height() + step.height())};
    const uint32_t same[] = {uint32_t(size.width()), uint32_t(size.height())};
    xcb_configure_window(connection, id, mask, other);
    xcb_configure_window(connection, id, mask, same);
    xcb_flush(connection);
}

// One window's watch: armed when it is shown under a compositor (or made
// while it is up), spent once its native window is exposed.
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

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window) {
            if (event->type() == QEvent::Show)
                arm();
            else if (event->type() == QEvent::Hide)
                m_armed = false;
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
        changeServerSizeAndBack(m_handle, step);
    }

    QWidget *m_window;
    QPointer<QWindow> m_handle;
    bool m_armed = false;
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
