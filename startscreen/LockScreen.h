#pragma once

#include "ui/Dialog.h"

#include <QPointer>
#include <QRect>
#include <QString>

#include <QSequentialAnimationGroup>

namespace Ui {
class LockScreen;
}

/// The PIN pad that locks the board: a masked code box over ten digit
/// buttons. Four digits are checked against the lock screen PIN's verifier
/// (checkLockScreenPin, which needs no key store): the right PIN, or any four
/// digits on a board whose PIN was never set, accepts the dialog; a wrong one
/// empties the box and shakes the pad sideways. Escape, a close request and
/// reject() do nothing, so `exec` returns only once the pad opened.
///
/// When the pad could not open again, `exec` does not lock at all: it shows
/// a message and returns Rejected at once. That is so for a PIN set that is
/// not four digits (the pad cannot type it) and for a PIN that cannot be
/// checked in this run (lockScreenPinState Unknown).
///
/// The pad is not tied to a widget: callers centre it on their own and run it
/// with exec(). The PIN never reaches the log. GUI thread only.
class LockScreen : public Dialog
{
    Q_OBJECT

public:
    /// `lockedWidget` is not used; the pad is a top-level window of its own.
    explicit LockScreen(QWidget *lockedWidget = nullptr);
    ~LockScreen() override;

    /// Checks four entered digits against the setting; accepts the dialog
    /// when they open it, otherwise empties the code box and shakes the pad.
    /// Returns whether they opened it.
    bool tryUnlock(const QString &pin);

    /// Runs the pad modally; refuses to lock (message, Rejected at once) when
    /// the PIN set could not open it.
    int exec() override;

    /// Does nothing: the pad opens only with its PIN.
    void reject() override;

    /// No size grip, no close button, a practically invisible background
    /// (0.005): only the code box and the buttons show.
    bool isResizable() override;
    bool hasCloseButton() override;
    double backgroundOpacity() override;

    /// The shake animation while it runs, else null (it deletes itself).
    QSequentialAnimationGroup *shakeAnimation() const { return m_shake; }

public slots:
    void num0();
    void num1();
    void num2();
    void num3();
    void num4();
    void num5();
    void num6();
    void num7();
    void num8();
    void num9();

private:
    void addDigit(const QString &digit);
    void shake();

    Ui::LockScreen *ui;
    QPointer<QSequentialAnimationGroup> m_shake;
    /// Where the pad rests while it shakes.
    QRect m_restGeometry;
};
