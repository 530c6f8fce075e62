#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

/// Combines the dead keys and compose-key sequences of X keyboards (a hardware
/// keyboard, or a desktop on-screen keyboard that types through XTest) into one
/// character, the way the desktop's own compose input method does. It is needed
/// because the program's input method is the built-in keyboard's, which passes
/// such keys on one by one: without it "´" then "e" types a plain "e".
///
/// Installed as an application event filter; it reads key presses on their way
/// to a window. Key events without a native keysym (those the built-in keyboard
/// or a test makes) pass untouched, and so does everything while the focused
/// object takes no text input. Input methods that compose themselves consume
/// dead keys before any event filter sees them, so nothing is composed twice.
/// The compose table of the locale (LC_CTYPE) is loaded at the first key press.
/// GUI thread only.
class XkbComposeFilter : public QObject
{
    Q_OBJECT

public:
    explicit XkbComposeFilter(QObject *parent = nullptr);
    ~XkbComposeFilter() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Compose;
    bool ensureCompose();

    std::unique_ptr<Compose> m_compose;
    /// The object a sequence under way types into; a focus change ends it.
    QPointer<QObject> m_target;
    bool m_unavailable = false;
};
