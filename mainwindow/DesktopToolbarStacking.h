#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>

class QWidget;
class QWindow;

/// Keeps the drawing surface of the desktop mode under the program's own
/// windows that belong above it: the tool bar, the free instrument windows and
/// every dialog, message and on-screen keyboard shown meanwhile
/// (staysAboveSurface()), and above the other programs' windows.
///
/// On X the surface is a window that no window manager stacks (a managed one
/// as large as a monitor goes to the full-screen layer of openbox when nothing
/// has the focus, and gets a compositor's shadow under its frame). It is put
/// directly under the lowest of those windows now, whenever the window manager
/// restacks the windows it manages (it then rewrites the root window's
/// _NET_CLIENT_LIST_STACKING). Without a window manager a window that shows
/// comes on top by itself. Elsewhere the window system stacks the surface under windows that
/// stay on top, and this does nothing.
///
/// GUI thread only; lives as long as the surface (its parent).
class SurfaceStacking : public QObject, public QAbstractNativeEventFilter
{
public:
    explicit SurfaceStacking(QWidget *surface);
    ~SurfaceStacking() override;

    /// Puts the surface under the lowest window that stays above it, when it
    /// is not there already (nothing while it is hidden).
    void restack();

    /// Whether `window`, shown, belongs above the drawing surface: a window of
    /// the program that stays on top or no window manager stacks (the tool
    /// bar, the instruments, dialogs, messages, the keyboard), a dialog, tool
    /// window or popup. Plain windows (a lesson window) do not.
    static bool staysAboveSurface(const QWindow *window);

    bool nativeEventFilter(const QByteArray &eventType, void *message, long *result) override;

private:
    /// Queues one restack for when the event loop comes round again.
    void restackSoon();

    QPointer<QWidget> m_surface;
    quint32 m_stackingAtom = 0;
    bool m_queued = false;
};
