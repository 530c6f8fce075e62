#pragma once

#include "ui/Dialog.h"

class QLabel;
class QLineEdit;

/// The PIN pad that locks the board: a modal dialog that cannot be closed,
/// rejected or escaped until the PIN of the lockScreenPassword setting is
/// entered (with no PIN set, "Unlock" opens at once). With a locked widget
/// it covers that widget's window; without one (the canvas's lock) it keeps
/// its own size and the caller places it. GUI thread only.
class LockScreen : public Dialog
{
    Q_OBJECT

public:
    explicit LockScreen(QWidget *lockedWidget = nullptr);

    /// Checks `pin` against the setting; accepts the dialog when it matches,
    /// otherwise clears the entry and shows "Wrong PIN". Returns whether it
    /// matched.
    bool tryUnlock(const QString &pin);

    void reject() override;

protected:
    bool hasCloseButton() override;
    bool isResizable() override;
    void closeEvent(QCloseEvent *event) override;

private:
    QLineEdit *m_entry = nullptr;
    QLabel *m_message = nullptr;
    bool m_unlocked = false;
};
