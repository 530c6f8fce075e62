#pragma once

#include "ui/Dialog.h"
#include "ui/VirtualKeyboardForm.h"

#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QQuickWidget>
#include <QSize>
#include <QString>
#include <QStringList>

class QQuickItem;
class QTouchEvent;

/// The built-in on-screen keyboard: a floating tool window that never takes the
/// focus from the field being edited. It hosts the QML page "qrc:/Keyboard.qml"
/// (the Qt Virtual Keyboard input panel in the "kelpa" style, with our layouts).
///
/// A dialog with text fields creates one with itself as parent (the dialog owns it)
/// and places and shows it as the focus moves (Dialog::widgetFocused). The user can
/// drag it by the strip above the keys (one finger, or the mouse), pinch it larger
/// or smaller with two fingers (the QML width stays between 400 and 1600 px), and
/// close it with the close button. Once dragged, it stays where the user put it.
/// The "clear" key empties the focused line or text edit. While a keyboard
/// shows, the input method counts its panel as shown, as the keyboard module
/// needs to set its shift key up for the focused field.
///
/// Geometry is in global (screen) pixels, since the keyboard is a top-level
/// window. GUI thread only.
class VirtualKeyboard : public Dialog
{
    Q_OBJECT
public:
    /// QML widths (the root's "keyboardSize", px) a pinch may not reach or pass.
    static constexpr double minimumKeyboardSize = 400.0;
    static constexpr double maximumKeyboardSize = 1600.0;

    explicit VirtualKeyboard(QWidget *parent);
    ~VirtualKeyboard() override;

    /// Moves the keyboard next to `editor`: placement 0 below it, 1 above it, 2 above
    /// the editor's parent (Dialog::keyboardPlacement), kept on the screen. Does
    /// nothing once the user has dragged the keyboard.
    void placeNear(QWidget *editor, int placement);

    /// For a keyboard without a parent: the top-level window it belongs to.
    /// The window manager keeps it above that window (a full-screen lesson
    /// would otherwise cover it, since the manager stacks the focused
    /// full-screen window above windows that belong to no other).
    void setOwnerWindow(QWidget *owner);

    /// Keeps the dialog of `field` (the text field typed into) clear of the
    /// keyboard. When the keyboard overlaps the dialog, it goes below the
    /// dialog if the screen has room there; otherwise to the screen's bottom,
    /// and the dialog moves up, as far as needed for all of it to stay above
    /// the keyboard, or for a dialog too tall for that, at least the field. For
    /// a dialog still sliding in, the keyboard is placed again by the field
    /// (the last one asked for) when the slide ends. Does nothing once the
    /// user has dragged the keyboard. placeNear() and every show apply it to
    /// the focused field.
    void keepFieldClear(QWidget *field);

    /// Showing applies keepFieldClear() to the focused field first.
    void setVisible(bool visible) override;

    /// Sends `target` a left-button press and release at (5, 5).
    static void sendClick(QObject *target);

    /// Whether an input panel of the virtual keyboard has been made in this
    /// process: a keyboard's, or one that noteInputPanelMade() reports (the
    /// lesson scene's hidden one). The input method knows a panel from then
    /// on, and therefore never shows a keyboard window of its own for a field
    /// that takes the focus.
    static bool inputPanelMade();
    static void noteInputPanelMade();

    /// The layout language for the system's UI languages (most preferred first,
    /// BCP 47 tags such as "de-DE"): the first one as a locale name ("de_DE"), or
    /// "en_GB" for an empty list.
    static QString keyboardLayoutLanguage(const QStringList &uiLanguages);

    /// The QML root object, or null when the page could not be loaded.
    QQuickItem *rootItem() const;
    /// The view that shows the keys.
    QQuickWidget *quickWidget() const { return form.quickWidget; }
    /// Whether the user has dragged the keyboard.
    bool wasMovedByUser() const { return movedByUser; }

    // Dialog behaviour: draggable everywhere, resized by its own pinch handling.
    bool canDragAt(QPoint pos) override;
    bool canPinchResize() override;
    int secondaryPaneOffset() override;
    QColor secondaryPaneColor() override;
    bool slidesInOnShow() override;
    void sizeGripMoved() override;
    void sizeGripReleased() override;

signals:
    /// The QML page finished loading.
    void keyboardLoaded();

public slots:
    void statusChanged(QQuickWidget::Status status);
    /// Empties the application's focus widget when it is a line or text edit.
    void clearFocusedEditor();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void touchEvent(QTouchEvent *event) override;

private:
    void logQmlErrors() const;
    /// The layout margin used in the width rule: root width + 2 x margin + 30.
    int layoutMargin() const;
    void setRootKeyboardSize(double size);
    /// After a resize: the QML width follows the window, and the window is never
    /// narrower than the keys.
    void fitWidthToKeys();
    /// Hands the owner's window to the window system as the keyboard's
    /// transient parent.
    void applyOwnerWindow();
    /// Tells the input method whether a keyboard of the program shows: its
    /// keys follow the field's hints (shift, capitals at a sentence's start)
    /// only while the input method counts its panel as shown.
    void noteShown(bool shown);

    VirtualKeyboardForm form;
    double keyboardSize = 600.0;
    QSize pressSize;
    QPoint dragStartPosition;
    QPointF touchStartScreenPosition;
    bool dragEnabled = false;
    bool resizedByPinch = false;
    QPointer<QWidget> m_owner;
    /// The slide-in the keyboard waits for, and the field it is placed by
    /// when the slide ends.
    QPointer<QAbstractAnimation> m_slideWaitedFor;
    QPointer<QWidget> m_fieldAfterSlide;
    bool m_countedShown = false;
};
