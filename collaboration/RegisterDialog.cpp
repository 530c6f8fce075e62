/*
 * Runs the sign-up form. Both buttons end in done(), which checks the three ruled boxes before an
 * accepted close, while focus changes reach widgetFocused() and check the one box just left. Both
 * routes go through validate(), which writes the status label, so the label shows the outcome of
 * the latest check. The getters read the boxes as they are, and account() gathers them without
 * checking again.
 */
#include "collaboration/RegisterDialog.h"

#include "ui/VirtualKeyboard.h"

#include "ui_RegisterDialog.h"

#include <QApplication>

RegisterDialog::RegisterDialog(QWidget *parent)
    : Dialog(nullptr)
    , ui(new Ui::RegisterDialog)
{
    Q_UNUSED(parent);
    ui->setupUi(this);
    setupDialog();
    connect(ui->signupBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->cancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // This signal covers the whole application, so other windows' boxes are reported too;
    // widgetFocused() sorts them out with isAncestorOf().
    connect(qApp, &QApplication::focusChanged, this, &RegisterDialog::widgetFocused);
    keyboard = new VirtualKeyboard(this);
    muteDefaultSound();
}

RegisterDialog::~RegisterDialog()
{
    // Hiding on the way out moves the focus: no longer ours to hear.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    restoreDefaultSound();
    delete ui;
}

AccountPtr RegisterDialog::account() const
{
    auto form = std::make_shared<Account>();
    form->firstName = firstName();
    form->lastName = lastName();
    form->email = emailAddress();
    form->password = passwordText();
    return form;
}

QString RegisterDialog::firstName() const
{
    return ui->firstNameBox->text();
}

QString RegisterDialog::lastName() const
{
    return ui->lastNameBox->text();
}

QString RegisterDialog::emailAddress() const
{
    return ui->emailAddressBox->text();
}

QString RegisterDialog::passwordText() const
{
    return ui->passwordBox->text();
}

int RegisterDialog::keyboardPlacement(QWidget *widget)
{
    if (qobject_cast<QLineEdit *>(widget) && isAncestorOf(widget))
        return 2;
    return Dialog::keyboardPlacement(widget);
}

void RegisterDialog::widgetFocused(QWidget *old, QWidget *now)
{
    Dialog::widgetFocused(old, now);
    // Only leaving one of the boxes judges it: the focus coming from a button,
    // another window or nowhere leaves the message as it is.
    if (qobject_cast<QLineEdit *>(old) && isAncestorOf(old))
        validate(old);
}

bool RegisterDialog::validate(QWidget *box)
{
    QString message;
    // Nothing is trimmed: a single space passes as an address, and a password of 7 characters
    // fails where 8 pass.
    if (box == ui->emailAddressBox && ui->emailAddressBox->text().isEmpty())
        message = tr("E-mail address is required!");
    else if (box == ui->passwordBox && ui->passwordBox->text().size() < minimumPasswordLength)
        message = tr("Password must contain at least 8 symbols!");
    else if (box == ui->confirmPassBox && ui->confirmPassBox->text() != ui->passwordBox->text())
        message = tr("Password values do not match!");
    // An empty message wipes the one left by an earlier check.
    ui->statusLbl->setText(message);
    return message.isEmpty();
}

void RegisterDialog::done(int r)
{
    // The && chain stops at the first broken rule, so a later box that passes cannot wipe its
    // message: with no address and a short password, the address message stays.
    if (r == QDialog::Accepted
        && !(validate(ui->emailAddressBox) && validate(ui->passwordBox) && validate(ui->confirmPassBox)))
        return;
    Dialog::done(r);
}
