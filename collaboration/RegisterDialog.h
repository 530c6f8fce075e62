#pragma once

#include "collaboration/Account.h"
#include "ui/Dialog.h"

#include <QString>

class QLineEdit;

namespace Ui {
class RegisterDialog;
}

/// Collects the fields of a new account and checks them before it closes:
/// the e-mail address must not be empty, the password needs at least 8
/// characters and the confirmation must equal it. The first rule broken is
/// shown in red under the boxes and keeps the dialog open; leaving a box
/// shows its message at once. "Cancel", the close button and Escape close it
/// at once, unchecked. Talks to nobody: the caller runs it with exec() and
/// signs up with account() when it was accepted. A top-level touch dialog with
/// its own on-screen keyboard; it keeps the default beep silent while it
/// lives. GUI thread only.
class RegisterDialog : public Dialog
{
    Q_OBJECT

public:
    /// The shortest password taken.
    static constexpr int minimumPasswordLength = 8;

    /// `parent` is not used: the dialog is a top-level window, which the
    /// caller centres itself.
    explicit RegisterDialog(QWidget *parent = nullptr);
    ~RegisterDialog() override;

    /// A new record with firstName, lastName, email and password from the
    /// boxes (the confirmation is not carried).
    AccountPtr account() const;
    QString firstName() const;
    QString lastName() const;
    QString emailAddress() const;
    QString passwordText() const;

    /// 2 (above the box's parent) for the dialog's line edits.
    int keyboardPlacement(QWidget *widget) override;
    /// The base's keyboard handling, then the check of the box left (when
    /// the focus leaves one of the dialog's boxes).
    void widgetFocused(QWidget *old, QWidget *now) override;

public slots:
    /// Accepted closes only a valid form; any other result closes at once.
    void done(int r) override;

private:
    /// Checks one box (the e-mail, password and confirmation boxes have
    /// rules; anything else passes) and shows the outcome.
    bool validate(QWidget *box);

    Ui::RegisterDialog *ui;
};
