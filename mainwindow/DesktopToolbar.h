#pragma once

#include "document/ShapePtr.h"

#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QWidget>

#include <functional>

class Canvas;
class CommandBarButton;
class CommandBarPopup;
class QVBoxLayout;
class ResourceSound;
class SoundPlayer;
class QScreen;
class SurfaceBackdrop;
class SurfaceStacking;

/// The floating tool bar of the draw-on-desktop mode: pen, style popup and
/// eraser for a transparent overlay canvas laid over the area the lesson
/// window covered, a clear button, a screenshot button and a button back to
/// the lesson. The overlay is made on the first pen, style or eraser press
/// and holds ink of its own page only (no lesson, no undo); "clear" and the
/// end of the mode throw it away.
///
/// The overlay is a window that no window manager takes (so no compositor
/// gives it a shadow), kept by SurfaceStacking under every window of the
/// program that is up: the tool bar, its style popup, the free instrument
/// windows and every dialog, message, browser and keyboard that shows
/// meanwhile. The style popup is a window of its own above everything, as the
/// tool bar is (without a compositor shaped to its panel and a round plate
/// under its close button). Under a compositor the overlay is translucent;
/// without one it is an opaque window showing the desktop as it was when the
/// overlay came, and never a window of the program: the picture is taken with
/// them on the screen (they do not flash), and each place they covered is
/// taken again from the screen once it comes into sight (the overlay leaves
/// it out of its shape until the desktop there holds still). It follows a
/// compositor that starts or stops (its window is made anew of the other
/// kind) and the screens as they come, go or change: the area, the overlay,
/// the tool bar and the free windows keep their places on the lesson's
/// monitor, or go to the main one when that monitor goes. Its area, like every
/// grab here, is in the desktop's coordinates, on whichever monitor. A
/// screenshot waits for the screen to show the desktop without the tool bar
/// and the overlay's frame (half a second at most under a compositor; the
/// places the tool bar covered taken again without one).
///
/// A top-level tool window that stays on top; a finger on its background
/// drags it, the mouse does not. Geometry in screen pixels. GUI thread.
class DesktopToolbar : public QWidget
{
    Q_OBJECT

public:
    /// `mainWindow`'s geometry now is the overlay's area later (on the
    /// monitor that shows its middle, as long as that monitor is there).
    explicit DesktopToolbar(QWidget *mainWindow);
    ~DesktopToolbar() override;

    /// The overlay canvas, or null before the first pen, style or eraser.
    Canvas *overlay() const;
    /// The style popup, a window of its own, or null before the first style press.
    CommandBarPopup *stylePopup() const;
    /// The area the overlay covers (the desktop's coordinates).
    QRect area() const { return m_area; }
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

    /// The free windows the mode keeps on screen (the instrument windows),
    /// which follow the area when the screens change. Empty: none.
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
    /// The desktop over the area as the screens show it, without the drawing
    /// surface (which leaves the screen meanwhile when it is up, the picture
    /// taken once what it covered holds still). The program's other windows
    /// stay up; `covered` receives what of the area they cover (the area's
    /// coordinates), where the picture shows them.
    QPixmap desktopPicture(QRegion *covered);
    /// Gives the overlay, before its native window is made, the window kind
    /// for a compositor that runs (translucent) or not (opaque over `desktop`,
    /// whose `covered` places are taken again once they come into sight).
    void setSurfaceKind(bool composed, const QPixmap &desktop, const QRegion &covered);
    /// A compositor started or stopped: the overlay's window becomes the other kind.
    void followCompositor();
    /// The overlay's window made anew over the area, of the kind the screen
    /// needs now, with a new picture of the desktop where it needs one.
    void renewSurface();
    /// A screen came, went or changed: the area, the overlay, the tool bar,
    /// the style popup and the free windows follow.
    void followScreens();
    /// Hears of the changes of the lesson's monitor's geometry.
    void watchScreen(QScreen *screen);
    void placeStylePopup();

    QWidget *m_mainWindow;
    // The overlay's area, on the lesson's monitor (its geometry as last seen).
    QRect m_area;
    QPointer<QScreen> m_screen;
    QRect m_screenGeometry;
    QMetaObject::Connection m_screenWatch;
    QPointer<Canvas> m_overlay;
    bool m_overlayComposed = false;
    QPointer<SurfaceBackdrop> m_backdrop;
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
