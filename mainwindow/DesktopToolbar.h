#pragma once

#include "document/ShapePtr.h"

#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>

class Canvas;
class CommandBarButton;
class CommandBarPopup;
class QVBoxLayout;
class ResourceSound;
class SoundPlayer;
class SurfaceStacking;

/// The floating tool bar of the draw-on-desktop mode: pen, style popup and
/// eraser for a transparent overlay canvas laid over the area the lesson
/// window covered, a clear button, a screenshot button and a button back to
/// the lesson. The overlay is made on the first pen, style or eraser press
/// and holds ink of its own page only (no lesson, no undo); "clear" and the
/// end of the mode throw it away.
///
/// The overlay is a window that no window manager takes (so no compositor
/// gives it a shadow), kept by SurfaceStacking under the tool bar, the free
/// instrument windows and every dialog, message and keyboard that shows
/// meanwhile. Under a compositor it is translucent; without one it is an opaque
/// window showing the desktop as it was when the overlay came, the tool bar
/// and the free windows left out (they lie above it and show themselves). It
/// follows a compositor that starts or stops: its window is made anew of the
/// other kind. Its area, like every grab here, is in the desktop's
/// coordinates, on whichever monitor. A screenshot waits for a compositor to
/// show the screen without the tool bar and the overlay's frame (half a second
/// at most).
///
/// A top-level tool window that stays on top; a finger on its background
/// drags it, the mouse does not. Geometry in screen pixels. GUI thread.
class DesktopToolbar : public QWidget
{
    Q_OBJECT

public:
    /// `mainWindow`'s geometry now is the overlay's geometry later.
    explicit DesktopToolbar(QWidget *mainWindow);
    ~DesktopToolbar() override;

    /// The overlay canvas, or null before the first pen, style or eraser.
    Canvas *overlay() const;
    /// The style popup, or null before the first style press.
    CommandBarPopup *stylePopup() const;
    QList<CommandBarButton *> buttons() const { return m_buttons; }
    CommandBarButton *penButton() const { return m_penButton; }
    CommandBarButton *eraserButton() const { return m_eraserButton; }

    /// How capture grabs the screen and asks what to do with the picture;
    /// tests replace them (empty: the real screen grab and a ScreenshotDialog).
    using Grabber = std::function<QPixmap()>;
    using Chooser = std::function<int(const QPixmap &picture)>;
    static void setCaptureHooks(Grabber grab, Chooser choose);

    /// What plays the shutter sound after each grab: the toolbar's own
    /// ":/wav/cameraShutter.wav" until a test hands another player (not
    /// owned; null restores the toolbar's own).
    void setShutterSound(SoundPlayer *player);
    SoundPlayer *shutterSound() const { return m_shutter; }

    /// The free windows the mode keeps on screen (the instrument windows):
    /// the picture of the desktop that the overlay shows without a compositor
    /// leaves out those over its area. Empty: none.
    void setFreeWindows(std::function<QList<QWidget *>()> windows);

signals:
    void imageCaptured(QPixmap image);
    void saveScreenshot(QPixmap image);
    void closed(QWidget *toolbar);

public slots:
    void annotate();
    void style();
    void eraser();
    void clear();
    void capture();
    void backToMain();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    CommandBarButton *addButton(const QString &name, void (DesktopToolbar::*slot)());
    void makeOverlay();
    void removeOverlay();
    /// The desktop over the overlay's area as the screens show it without
    /// the tool bar, the free windows and the overlay, which leave the screen
    /// meanwhile (all but the overlay come back).
    QPixmap desktopPicture();
    /// Gives the overlay, before its native window is made, the window kind
    /// for a compositor that runs (translucent) or not (opaque over `desktop`).
    void setSurfaceKind(bool composed, const QPixmap &desktop);
    /// A compositor started or stopped: the overlay's window becomes the other kind.
    void followCompositor();

    QWidget *m_mainWindow;
    QRect m_mainGeometry;
    QPointer<Canvas> m_overlay;
    bool m_overlayComposed = false;
    QPointer<QObject> m_backdrop;
    SurfaceStacking *m_stacking = nullptr;
    std::function<QList<QWidget *>()> m_freeWindows;
    PagePtr m_overlayPage;
    QPointer<CommandBarPopup> m_stylePopup;
    QList<CommandBarButton *> m_buttons;
    CommandBarButton *m_penButton = nullptr;
    CommandBarButton *m_eraserButton = nullptr;
    QVBoxLayout *m_buttonLayout = nullptr;
    ResourceSound *m_ownShutter = nullptr;
    SoundPlayer *m_shutter = nullptr;
    QPoint m_touchPressPos;
    QRect m_touchPressGeometry;
};
