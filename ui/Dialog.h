#pragma once

#include "ui/MixedInputWidgetBase.h"

#include <QColor>
#include <QDialog>
#include <QAbstractAnimation>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QString>

class EventDispatcher;
class QAbstractItemView;
class QLayout;
class QListView;
class QMouseEvent;
class QPainter;
class QSizeGrip;
class VirtualKeyboard;

/// Base of every dialog, panel and classroom instrument.
///
/// Look: a frameless, translucent window painted as a dark rounded panel
/// (panelColor at backgroundOpacity()), optionally with a 32 px title strip,
/// a circular close button outside its top-right corner (the layout margins
/// keep room for it, see reserveCloseButtonSpace()) and a second-colour pane.
///
/// Touch-screen handling:
/// - one finger (or the mouse on the dialog itself) drags the dialog; on the
///   background at once, over a child after more than dragThreshold px, never
///   over controls that need the drag themselves (canDragAt());
/// - with a real mouse, the dialog can also be dragged by its children (the
///   content drag, an event filter that setupDialog() installs on them);
/// - two fingers resize it about its centre, a size grip sits bottom right;
/// - children that only understand the mouse get touches translated by an
///   EventDispatcher;
/// - the close button closes only when both the press and the release are
///   inside its square, so the end of a drag never throws a form away.
///
/// A dialog with a parent is a sub-window inside the parent's window and
/// slides up from the parent's bottom edge when shown; without a parent it is
/// a top-level window. A top-level dialog that nothing composes (an X desktop
/// without a compositor shows a translucent window's clear pixels as black)
/// takes the shape of its rounded panel and close button (uncomposedShape()),
/// so the margin around them shows what lies under the window; it follows a
/// compositor that starts or stops. Under a compositor it drops the shadow
/// that one may have made too early for its whole rectangle (dropEarlyShadows()).
///
/// Subclass constructor order: Dialog(parent), form set-up,
/// reserveTitleBarSpace() (with a title strip), setupDialog(), own
/// connections (focusChanged -> widgetFocused, keyboard creation),
/// muteDefaultSound() when wanted; a muting subclass calls
/// restoreDefaultSound() first thing in its destructor.
///
/// Positions are widget pixels unless named screen/global. GUI thread only.
class Dialog : public MixedInputWidgetBase<QDialog>
{
public:
    /// Distance a finger or the mouse travels over a child before the dialog
    /// follows, px.
    static constexpr int dragThreshold = 6;
    /// Duration of the slide-in animation, ms.
    static constexpr int slideInMs = 500;

    explicit Dialog(QWidget *parent = nullptr);
    /// A top-level window even with a parent (frameless and on top, without
    /// the sub-window flag). The flag argument has no effect.
    Dialog(QWidget *parent, bool topLevel);
    ~Dialog() override;

    /// The close button's square hit area in dialog pixels.
    QRect closeButtonRect() const;
    /// Hides the widget of every item of `layout` (items without one are skipped).
    static void hideLayoutWidgets(QLayout *layout);
    /// Turns `view` into an icon grid of files: extended selection, icon mode,
    /// icon size 120 x 80, grid 140 x 110, static movement and a
    /// FileViewDelegate owned by the view.
    static void initFileView(QListView *view);

    bool isSliding() const { return sliding; }
    /// The running slide-in, null when none.
    QAbstractAnimation *slideAnimation() const { return m_slide; }

    /// The window's shape while nothing composes it: the rounded panel and,
    /// with the circular close button, the button's square (closeButtonRect()).
    QRegion uncomposedShape();

    // Overridable behaviour, in this order; the defaults are noted.

    /// The close button was tapped; rejects the dialog.
    virtual void closeClicked();
    /// The application focus moved from `old` to `now`: shows, places or
    /// hides the on-screen keyboard as keyboardPlacement(now) asks.
    /// Subclasses with text fields connect QApplication::focusChanged here.
    virtual void widgetFocused(QWidget *old, QWidget *now);
    /// Where the keyboard goes for `widget`: 0 below it, 1 above it, 2 above
    /// its parent, 3 no keyboard (the default).
    virtual int keyboardPlacement(QWidget *widget);
    /// Whether a size grip is shown (true).
    virtual bool isResizable();
    /// Whether a drag may start at `pos` (dialog pixels); see the class note.
    virtual bool canDragAt(QPoint pos);
    /// Whether two fingers resize the dialog (true).
    virtual bool canPinchResize();
    /// Whether the circular close button is shown (true).
    virtual bool hasCloseButton();
    /// Whether the title strip with the window title is painted (false).
    virtual bool hasTitleBar();
    /// Where the second-colour pane starts: its top (or with
    /// secondaryPaneOnRight() its left edge) in panel pixels; 0 for none.
    virtual int secondaryPaneOffset();
    virtual bool secondaryPaneOnRight();
    virtual QColor secondaryPaneColor();
    virtual QColor backgroundColor();
    /// Paints over the panel background, clipped to the rounded panel.
    virtual void paintContents(QPainter *painter, const QRect &panel);
    /// Alpha of the panel background, 0..1 (0.85).
    virtual double backgroundOpacity();
    virtual bool slidesInOnShow();
    /// The size grip moved with the mouse / was released.
    virtual void sizeGripMoved();
    virtual void sizeGripReleased();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void pointerPressEvent(PointerEvent *event) override;
    void pointerMoveEvent(PointerEvent *event) override;
    void pointerReleaseEvent(PointerEvent *event) override;

    /// Finishes a subclass's construction: the content drag on all children
    /// that exist now, room for the close button, a hidden default button (so
    /// Return in a field activates nothing visible) and no focus frames on
    /// line edits.
    void setupDialog();
    /// Adds titleBarHeight to the layout's top margin (without a layout: nothing).
    void reserveTitleBarSpace();
    /// Adds closeMarginTop / closeMarginRight (truncated) to the layout's
    /// top and right margins (without a layout: nothing).
    void reserveCloseButtonSpace();
    /// Installs the content-drag filter on every child that exists now.
    void enableContentDrag();
    /// Silences the platform's default beep until restoreDefaultSound().
    /// Dialogs may nest in any order: the sound from before the first muting
    /// dialog comes back when the last one restores.
    void muteDefaultSound();
    void restoreDefaultSound();
    /// True for the focus change that the system keyboard's window causes when
    /// it hands the focus back (it is ignored).
    bool isFocusFromSystemKeyboard(QWidget *old);
    void hideKeyboard();
    /// The drag of the dialog by its contents with a real mouse; never
    /// consumes the event (returns false).
    bool handleChildMouseDrag(QWidget *child, QMouseEvent *event);

    bool movedByUser = false;
    /// The dialog's own on-screen keyboard (a child, so owned by the dialog).
    VirtualKeyboard *keyboard = nullptr;
    bool keyboardShown = false;
    int titleBarHeight = 32;
    int closeButtonSize = 38;
    double closeCircleDiameter = 18.2;
    double closeCircleOffsetX = 7.5;
    double closeCircleOffsetY = 4.9;
    double closeMarginRight = 26.5;
    double closeMarginTop = 23.9;
    int titleCrossInset = 9;
    QSize pressSize;
    QPoint pressCentre;
    QPoint pressPos;
    bool mouseDragArmed = false;
    bool dragging = false;
    /// Screen position where the current drag began.
    QPoint pressScreenPos;
    QPoint lastMouseGlobalPos;
    bool contentDragEnabled = false;
    EventDispatcher *eventDispatcher = nullptr;
    QSizeGrip *sizeGrip = nullptr;
    QString savedDefaultSound;
    bool sliding = false;

private:
    void init();
    /// The panel: the whole dialog, or with the circular close button the part
    /// left of and below its margin.
    QRect panelRect();
    /// The panel's rounded outline as whole pixels.
    QRegion panelRegion();
    /// The square the close circle is drawn in.
    QRect closeCircleRect() const;
    /// Shapes a top-level window that nothing composes (uncomposedShape()),
    /// and drops the shape again for one that is composed or no window.
    void updateWindowShape();
    /// Shows the keyboard for `widget` at `placement`; placement 3 hides it.
    void showKeyboardFor(QWidget *widget, int placement);

    /// The pointer drag in progress is the mouse's (a finger's drag disarms
    /// the drag by contents, the mouse's does not).
    bool m_mouseDrag = false;
    /// The current press began on the dialog's own background (no child there).
    bool m_pressOnBackground = false;
    /// The current single-contact press began inside closeButtonRect().
    bool m_closePressed = false;
    /// This dialog called muteDefaultSound() and has not restored yet.
    bool m_mutesSound = false;
    QPointer<QAbstractAnimation> m_slide;
    /// The window carries uncomposedShape() and is painted opaque.
    bool m_shaped = false;
};

/// While true, no dialog slides in when shown (the main window sets it while
/// it moves open dialogs between its windows). False at start.
bool dialogSlideSuppressed();
void setDialogSlideSuppressed(bool suppressed);

/// Moves `widget` so that it is centred on `parent` (null: the top-level main
/// window; without one nothing happens). A top-level widget is centred in
/// global coordinates.
void centerOnParent(QWidget *widget, QWidget *parent = nullptr);
/// The first top-level QMainWindow of the application, or null.
QWidget *topLevelMainWindow();
/// With mouse input only: installs `filter` on every descendant widget of
/// `root` (on the viewport of scroll areas).
void installChildEventFilters(QObject *filter, QObject *root);
/// Installs `filter` on the viewport of a scroll area, else on the widget.
void installViewportEventFilter(QObject *filter, QWidget *widget);
/// The item view at `pos` of `widget`: the child there or its nearest
/// ancestor that is a QAbstractItemView; null when there is none.
QAbstractItemView *itemViewAt(QWidget *widget, QPoint pos);
