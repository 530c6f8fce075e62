#pragma once

#include "ui/Dialog.h"

#include <QString>

namespace Ui {
class LoginDialog;
}

/// Asks for the e-mail address and password of an account, or lets the user
/// switch to signing up. Talks to nobody: the caller runs it with exec() and
/// reads the outcome (Accepted through "Log in" or "Sign up", told apart by
/// isRegisterRequested; Rejected through "Cancel", the close button or
/// Escape). Return in a box closes nothing. A top-level touch dialog with its
/// own on-screen keyboard; it keeps the default beep silent while it lives.
/// GUI thread only.
class LoginDialog : public Dialog
{
    Q_OBJECT

public:
    /// `parent` is not used: the dialog is a top-level window, which the
    /// caller centres itself.
    explicit LoginDialog(QWidget *parent = nullptr);
    ~LoginDialog() override;

    /// The texts as typed (nothing trimmed or checked).
    QString email() const;
    QString password() const;
    /// The user left through "Sign up".
    bool isRegisterRequested() const { return registerRequested; }

    /// 2 (above the box's parent) for the dialog's line edits.
    int keyboardPlacement(QWidget *widget) override;

private slots:
    void registerAccount();

private:
    Ui::LoginDialog *ui;
    bool registerRequested = false;
};
