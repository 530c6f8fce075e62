/*
 * Builds the windows shown while a call is still undecided, one for the callee's side and one for
 * the caller's. Each gets its contact through setContact after construction and hands it back in
 * the signal that reports the user's choice. Declining and cancelling both go through
 * QDialog::rejected, so one slot per class emits the signal and schedules the deletion.
 */
#include "collaboration/CallDialogs.h"

#include "collaboration/CallTimers.h"
#include "ui/StyleSheets.h"

#include "ui_IncomingCallDialog.h"
#include "ui_OutgoingCallDialog.h"

#include <QCoreApplication>

namespace {

/// Puts the contact's full name into the message's %1 and its avatar, when
/// downloaded, into the avatar label at its own size.
void showContact(const AccountPtr &contact, QLabel *message, QLabel *avatar)
{
    if (!contact)
        return;
    // The name takes the place of %1 in the label's own text, so the placeholder is gone
    // afterwards: a second call with another contact would leave the first name standing.
    message->setText(message->text().replace(QLatin1String("%1"), contact->fullName()));
    if (!contact->profileImage.isNull()) {
        avatar->setScaledContents(false);
        avatar->setPixmap(contact->profileImage);
    }
}

} // namespace

IncomingCallDialog::IncomingCallDialog(QWidget *parent)
    : Dialog(parent)
    , ui(new Ui::IncomingCallDialog)
{
    ui->setupUi(this);
    setupDialog();
    ui->acceptBtn->setStyleSheet(buttonsStyleSheet());
    ui->declineBtn->setStyleSheet(buttonsStyleSheet());
    connect(ui->acceptBtn, &QPushButton::clicked, this, &IncomingCallDialog::acceptCall);
    connect(ui->declineBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(this, &QDialog::rejected, this, &IncomingCallDialog::declineCall);
}

IncomingCallDialog::~IncomingCallDialog()
{
    delete ui;
}

void IncomingCallDialog::setContact(AccountPtr contact)
{
    m_contact = contact;
    showContact(m_contact, ui->callFromLbl, ui->avatarLbl);
}

void IncomingCallDialog::acceptCall()
{
    // The signal goes out while the window still holds its contact. accept() does not emit
    // rejected, so declineCall stays out of this path, and deleteLater leaves the object alive
    // until control is back in the event loop.
    emit callAccepted(m_contact);
    accept();
    deleteLater();
}

void IncomingCallDialog::declineCall()
{
    emit callDeclined(m_contact);
    close();
    deleteLater();
}

OutgoingCallDialog::OutgoingCallDialog(QWidget *parent)
    : Dialog(parent)
    , ui(new Ui::OutgoingCallDialog)
{
    ui->setupUi(this);
    setupDialog();
    ui->cancelBtn->setStyleSheet(buttonsStyleSheet());
    connect(ui->cancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(this, &QDialog::rejected, this, &OutgoingCallDialog::cancelCall);
}

OutgoingCallDialog::~OutgoingCallDialog()
{
    delete ui;
}

void OutgoingCallDialog::setContact(AccountPtr contact)
{
    m_contact = contact;
    showContact(m_contact, ui->callingLbl, ui->avatarLbl);
}

void OutgoingCallDialog::showDeclined()
{
    raise();
    ui->cancelBtn->setEnabled(false);
    const QString name = m_contact ? m_contact->fullName() : QString();
    ui->callingLbl->setText(
        QCoreApplication::translate("OutgoingCallDialog", "%1 is unable to take your call at the moment").arg(name));
    // The window is the timer's context, so the callback is dropped if the window is destroyed
    // sooner.
    CallTimers::start(declinedNoticeMs, this, [this] { deleteLater(); });
}

void OutgoingCallDialog::cancelCall()
{
    emit callCanceled(m_contact);
    close();
    deleteLater();
}
