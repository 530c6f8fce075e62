#pragma once

#include "ui/EventTarget.h"
#include "ui/MixedInputWidgetBase.h"

#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>

class CommandBarPopup;
class QSvgRenderer;

/// The square touch button of the board interface, named by its command id,
/// which also names its icon (":/icons/svg/<name>.svg"). It tells a short
/// tap from a hold by time alone (longPressTime, read from Clock::nowMs) and
/// may own a popup: a panel of sub-buttons built on first use by a factory,
/// or a panel around one widget. A category button that does not pop up on
/// every tap acts as, and shows the icon of, the sub-button last chosen in
/// its popup. Shapes return lists of them as context buttons; the buttons
/// are owned by their Qt parent. GUI thread only.
class CommandBarButton : public MixedInputWidgetBase<QWidget>, public EventTarget
{
    Q_OBJECT
    Q_PROPERTY(double opacity READ opacity WRITE setOpacity)
    Q_PROPERTY(int iconAngle READ iconAngle WRITE setIconAngle)

public:
    using ButtonsFactory = std::function<QList<CommandBarButton *>()>;

    explicit CommandBarButton(const QString &name, QWidget *parent = nullptr);
    ~CommandBarButton() override;

    /// Id of the current lesson window's active tool command; empty without a window.
    static QString activeCommand();
    static void setActiveCommand(const QString &id);
    static void clearActiveCommand();

    QString name() const { return m_name; }
    QString iconPath() const { return m_iconPath; }
    QString activeIconPath() const { return m_activeIconPath; }
    /// Loads the SVG icon, drawn white; icons of screen video recording also
    /// get a red copy shown while recording.
    void setIcon(const QString &svgPath);
    /// Loads the SVG icon drawn in `secondColor` (`color` is not drawn); no red copy.
    void setIcon(const QString &svgPath, const QString &color, const QString &secondColor);
    /// The icon drawn while this button is active (white, or `color`).
    void setActiveIcon(const QString &svgPath);
    void setActiveIcon(const QString &svgPath, const QString &color);
    int buttonSize() const { return m_buttonSize; }
    /// Edge length in pixels (the size hint); no relayout.
    void setButtonSize(int size) { m_buttonSize = size; }
    QSize sizeHint() const override;

    int iconAngle() const { return m_iconAngle; }
    void setIconAngle(int degrees);
    double opacity() const { return m_opacity; }
    void setOpacity(double opacity);

    void setCheckable(bool on) { m_checkable = on; }
    bool isCheckable() const { return m_checkable; }
    bool isChecked() const { return m_checked; }
    void setRecording(bool on);
    bool isRecording() const { return m_recording; }
    void setPopupOnTap(bool on) { m_popupOnTap = on; }
    bool popupOnTap() const { return m_popupOnTap; }
    /// The button sits in a popup (set by the popup); its icon is centred.
    void setDetached(bool on) { m_detached = on; }
    bool isDetached() const { return m_detached; }

    /// Drawn and treated as active whatever the current command; repaints.
    void setActive(bool active);
    bool isForcedActive() const { return m_forcedActive; }
    /// When set, alone decides whether the button is active.
    void setActivePredicate(std::function<bool()> predicate) { m_activePredicate = std::move(predicate); }
    /// The predicate's answer when one is set; else named by the active
    /// command, or forced active.
    bool isActive() const;
    /// The active command belongs to this category (starts with name + "_").
    bool isCategoryActive() const;
    /// While active, the whole button is filled with the active gradient
    /// behind its icon. No repaint.
    void setActiveBackground(bool on) { m_activeBackground = on; }
    bool hasActiveBackground() const { return m_activeBackground; }
    /// A short tap shows the pressed highlight when it is released rather
    /// than at the press, and the highlight does not stay.
    void setHighlightOnRelease(bool on) { m_highlightOnRelease = on; }
    bool highlightsOnRelease() const { return m_highlightOnRelease; }
    /// The pressed highlight is shown.
    bool isHighlighted() const { return m_highlighted; }
    /// Sets the highlight; turning it on emits highlight(this) and repaints.
    void setHighlighted(bool on);

    /// Builds the sub-buttons when they are first needed.
    void setButtonsFactory(ButtonsFactory factory) { m_buttonsFactory = std::move(factory); }
    QList<CommandBarButton *> buttons() const { return m_buttons; }
    /// Content (not owned) of a widget popup; wins over the factory.
    void setPopupWidget(QWidget *widget) { m_popupWidget = widget; }
    QWidget *popupWidget() const { return m_popupWidget; }
    /// The popup, or null before it was first shown. Owned by its Qt parent.
    CommandBarPopup *popup() const;
    void setPopupParent(QWidget *parent);
    void hidePopup();
    bool hasPopup() const;
    /// This button, or the sub-button chosen last in its popup when the
    /// button does not pop up on every tap.
    CommandBarButton *effectiveButton() const;
    /// The quarter of the button that faces away from the docking edge.
    QRect popupZone() const;
    /// Slides the popup in from under the bar; false when nothing is shown.
    bool showPopup();

    /// Hold time in milliseconds.
    static constexpr qint64 longPressTime = 225;

    bool deliverEvent(QEvent *event) override;

public slots:
    void otherButtonActivated(CommandBarButton *button);
    void setChecked(bool value);

signals:
    void clicked();
    void toggled(const QString &commandId);
    void longPress();
    /// The pressed highlight was shown.
    void highlight(CommandBarButton *button);
    /// A checkable button was switched on (itself) or off (null).
    void activated(CommandBarButton *button);
    /// A tap is about to run the command `commandId`.
    void releasingTouch(const QString &commandId);

protected:
    void paintEvent(QPaintEvent *event) override;
    void pointerPressEvent(PointerEvent *event) override;
    void pointerReleaseEvent(PointerEvent *event) override;

private:
    QRect iconRect() const;

    QString m_name;
    QString m_iconPath;
    QString m_activeIconPath;
    int m_buttonSize = 60;
    int m_iconAngle = 0;
    QWidget *m_popupWidget = nullptr;
    ButtonsFactory m_buttonsFactory;
    QList<CommandBarButton *> m_buttons;
    QPointer<CommandBarPopup> m_popup;
    qint64 m_pressTime = 0;
    bool m_released = false;
    QSvgRenderer *m_iconRenderer = nullptr;
    QSvgRenderer *m_recordingRenderer = nullptr;
    QSvgRenderer *m_activeIconRenderer = nullptr;
    bool m_detached = false;
    bool m_highlighted = false;
    bool m_checkable = false;
    bool m_forcedActive = false;
    bool m_checked = false;
    bool m_recording = false;
    bool m_popupOnTap = true;
    bool m_activeBackground = false;
    bool m_highlightOnRelease = false;
    std::function<bool()> m_activePredicate;
    double m_opacity = 1.0;
};
