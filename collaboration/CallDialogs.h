#pragma once

#include "collaboration/Account.h"
#include "ui/Dialog.h"

namespace Ui {
class IncomingCallDialog;
class OutgoingCallDialog;
} // namespace Ui

/// The window of a call that rings on this board: who is calling, with
/// "Accept" and "Decline". Made by the call flow without parent, one per
/// caller; it neither rings nor times out. Accept emits callAccepted; Decline
/// and the close button reject, which emits callDeclined; either way the
/// window then deletes itself. The call flow deletes it silently when the
/// caller gives up. GUI thread only.
class IncomingCallDialog : public Dialog
{
    Q_OBJECT

public:
    explicit IncomingCallDialog(QWidget *parent = nullptr);
    ~IncomingCallDialog() override;

    /// The caller: its full name goes into the message and its avatar, when
    /// it has one, replaces the default one (shown unscaled).
    void setContact(AccountPtr contact);
    AccountPtr contact() const { return m_contact; }

    Ui::IncomingCallDialog *form() const { return ui; }

signals:
    void callAccepted(AccountPtr contact);
    void callDeclined(AccountPtr contact);

private slots:
    void acceptCall();
    void declineCall();

private:
    Ui::IncomingCallDialog *ui;
    AccountPtr m_contact;
};

/// The window of a call this board makes: whom it is calling, with "Cancel".
/// Made by the call flow without parent, one per callee. Cancel and the close
/// button reject, which emits callCanceled and deletes the window; the call
/// flow deletes it silently when the callee is ready, and turns it into the
/// declined notice (showDeclined) when the callee declines. GUI thread only.
class OutgoingCallDialog : public Dialog
{
    Q_OBJECT

public:
    /// How long the declined notice stays, ms.
    static constexpr int declinedNoticeMs = 4000;

    explicit OutgoingCallDialog(QWidget *parent = nullptr);
    ~OutgoingCallDialog() override;

    /// The callee, as IncomingCallDialog::setContact.
    void setContact(AccountPtr contact);
    AccountPtr contact() const { return m_contact; }
    /// The callee declined: raised, Cancel disabled, the message says so, and
    /// the window goes declinedNoticeMs later (CallTimers). No signal.
    void showDeclined();

    Ui::OutgoingCallDialog *form() const { return ui; }

signals:
    void callCanceled(AccountPtr contact);

private slots:
    void cancelCall();

private:
    Ui::OutgoingCallDialog *ui;
    AccountPtr m_contact;
};
