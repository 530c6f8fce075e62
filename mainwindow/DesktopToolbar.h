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

/// The floating tool bar of the draw-on-desktop mode: pen, style popup and
/// eraser for a transparent overlay canvas laid over the area the lesson
/// window covered, a clear button, a screenshot button and a button back to
/// the lesson. The overlay is made on the first pen, style or eraser press
/// and holds ink of its own page only (no lesson, no undo); "clear" and the
/// end of the mode throw it away.
///
/// Under a compositor the overlay is a translucent window that no window
/// manager frames (so no compositor gives it a shadow); it goes under the
/// screenshot question and what follows it, which the window manager stacks.
/// Without a compositor it is an opaque window showing the desktop as it was
/// when the overlay came. A screenshot waits for a compositor to show the
/// screen without the tool bar and the overlay's frame (half a second at most).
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

    QWidget *m_mainWindow;
    QRect m_mainGeometry;
    QPointer<Canvas> m_overlay;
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
