#pragma once

#include "ui/MixedInputWidgetBase.h"

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>

class CommandBarButton;
class EventDispatcher;
class QBoxLayout;

/// The rounded, translucent dark panel that opens beside a command-bar
/// button: a grid of sub-buttons (null entries in the list start new rows),
/// or one content widget. Its arrow points back toward the docking edge; the
/// panel is dragged anywhere by its background (which detaches it and drops
/// the arrow), and its close button at the top-right corner slides it out
/// toward the bar and then emits closed(). A touch on a child that does not
/// take touch is replayed to it as mouse events. A child widget of the
/// window that holds it (not a top-level window); owned by that parent.
/// While it shows it lies above the floating windows among its siblings
/// (the dialogs and instruments, sub-windows that are not modal), also
/// those opened, shown or raised after it; what else lies above it stays
/// there. GUI thread only.
class CommandBarPopup : public MixedInputWidgetBase<QWidget>
{
    Q_OBJECT

public:
    /// Side of the square that reacts to the close button, pixels.
    static constexpr int closeSize = 38;
    /// Insets of the panel inside the widget: left and bottom, top, right.
    static constexpr int sideInset = 16;
    static constexpr int topInset = 23;
    static constexpr int rightInset = 26;
    /// Depth of the arrow.
    static constexpr int arrowSize = 16;
    /// Duration of the close slide, ms.
    static constexpr int closeDurationMs = 500;

    /// A panel of `buttons`; they become its children and are marked detached.
    CommandBarPopup(const QList<CommandBarButton *> &buttons, QWidget *parent);
    /// A panel wrapped around `content`, which becomes its child.
    CommandBarPopup(QWidget *content, QWidget *parent);
    ~CommandBarPopup() override;

    QList<CommandBarButton *> buttons() const { return m_buttons; }
    QWidget *content() const { return m_content; }
    /// The panel's rectangle inside the widget.
    QRect panelRect() const;
    /// The square at the top-right corner that reacts to the close button.
    QRect closeButtonRect() const;

    void setDetached(bool on) { m_detached = on; }
    bool isDetached() const { return m_detached; }
    /// No gradient behind active or checked sub-buttons.
    void setFlat(bool on) { m_flat = on; }
    bool isFlat() const { return m_flat; }
    /// The sub-button highlighted last, or null.
    CommandBarButton *selectedButton() const { return m_selectedButton; }
    /// Whether a press at `pos` (popup coordinates) may drag the panel.
    bool isDragHandleAt(QPoint pos) const;
    /// Slides the panel out toward the bar edge, then hides it and emits closed().
    void closeAnimated();
    /// Shows the panel only inside `area` and nowhere over `bar`, as if it
    /// lay under the bar among the bar's siblings while it lives elsewhere
    /// (a command bar's popups lie above the instruments, the bar under
    /// them): it slides out from under the bar, and where it lies over the
    /// bar the bar takes the taps. Follows the moves, sizes and visibility
    /// of all three; null widgets leave that part out.
    void setBehind(QWidget *bar, QWidget *area);

signals:
    /// A different sub-button became the selection.
    void buttonSelected();
    /// The close animation has ended and the popup is hidden.
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void pointerPressEvent(PointerEvent *event) override;
    void pointerMoveEvent(PointerEvent *event) override;
    void pointerReleaseEvent(PointerEvent *event) override;

private slots:
    void buttonHighlighted(CommandBarButton *button);

private:
    class Watcher;

    void touchDrag(QObject *watched, QTouchEvent *event);
    /// Moves the popup right above the topmost floating window among its
    /// siblings when one lies above it.
    void keepAboveFloatingWindows();
    void updateClip();
    void mouseDrag(QObject *watched, QMouseEvent *event);

    QBoxLayout *m_layout = nullptr;
    QList<CommandBarButton *> m_buttons;
    QWidget *m_content = nullptr;
    CommandBarButton *m_selectedButton = nullptr;
    bool m_detached = false;
    bool m_flat = false;
    bool m_dragging = false;
    bool m_pressedOnClose = false;
    bool m_pressValid = false;
    QPoint m_pressScreenPos;
    QRect m_pressGeometry;
    bool m_mouseDragArmed = false;
    QPoint m_mousePressGlobal;
    QPoint m_mouseLastGlobal;
    EventDispatcher *m_dispatcher = nullptr;
    QPointer<QWidget> m_behindBar;
    QPointer<QWidget> m_clipArea;
    bool m_clipped = false;
    Watcher *m_watcher = nullptr;
};
