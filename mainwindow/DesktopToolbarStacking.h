#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>
#include <QRect>

class QWidget;
class QWindow;

/// Keeps the drawing surface of the desktop mode under every window of the
/// program that is up (staysAboveSurface()): the tool bar and its popups, the
/// free instrument windows and every dialog, message, browser and on-screen
/// keyboard shown meanwhile; and above the other programs' windows.
///
/// On X the surface is a window that no window manager stacks (a managed one
/// as large as a monitor goes to the full-screen layer of openbox when nothing
/// has the focus, and gets a compositor's shadow under its frame). It is put
/// directly under the lowest of those windows now, whenever the window manager
/// restacks the windows it manages (it then rewrites the root window's
/// _NET_CLIENT_LIST_STACKING), and whenever a window of the program becomes
/// viewable (the window manager may name a window in its stacking before it
/// maps it). Without a window manager a window that shows comes on top by
/// itself. Elsewhere the window system stacks the surface under windows that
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

    /// Whether `window` belongs above the drawing surface: any window of the
    /// program that is shown and not minimised, of whatever kind.
    static bool staysAboveSurface(const QWindow *window);

    bool nativeEventFilter(const QByteArray &eventType, void *message, long *result) override;

private:
    /// Queues one restack for when the event loop comes round again.
    void restackSoon();

    QPointer<QWidget> m_surface;
    quint32 m_stackingAtom = 0;
    bool m_queued = false;
};

/// An invisible window over a part of the desktop that takes the pointer's
/// presses and lets nothing through, stacked right under a window of the
/// program: while the drawing surface leaves a place out of its shape (so
/// that the screen shows what lies there), a tap there reaches no other
/// program's window. On X only (elsewhere nothing); GUI thread.
class InputCover
{
public:
    InputCover() = default;
    ~InputCover();
    InputCover(const InputCover &) = delete;
    InputCover &operator=(const InputCover &) = delete;

    /// Lays the cover over `area` (the desktop's coordinates), right under
    /// `window`'s native window.
    void cover(const QRect &area, const QWidget *window);
    void uncover();
    bool isCovering() const { return m_covering; }

private:
    quint32 m_window = 0;
    bool m_covering = false;
};
