/*
 * Gathers the two texts and ends with a result code: log-in and sign-up both accept, cancel
 * rejects, and the caller reads the fields afterwards while the dialog still exists. The default
 * sound is muted in the constructor and restored in the destructor, so the two calls must stay
 * paired.
 */
#include "collaboration/LoginDialog.h"

#include "ui/VirtualKeyboard.h"

#include "ui_LoginDialog.h"

#include <QApplication>

LoginDialog::LoginDialog(QWidget *parent)
    : Dialog(nullptr)
    , ui(new Ui::LoginDialog)
{
    Q_UNUSED(parent);
    ui->setupUi(this);
    setupDialog();
    connect(ui->loginBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->signupBtn, &QPushButton::clicked, this, &LoginDialog::registerAccount);
    connect(ui->cancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(qApp, &QApplication::focusChanged, this, &LoginDialog::widgetFocused);
    keyboard = new VirtualKeyboard(this);
    muteDefaultSound();
}

LoginDialog::~LoginDialog()
{
    // Hiding on the way out moves the focus: no longer ours to hear.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    restoreDefaultSound();
    delete ui;
}

QString LoginDialog::email() const
{
    return ui->emailBox->text();
}

QString LoginDialog::password() const
{
    return ui->passwordBox->text();
}

int LoginDialog::keyboardPlacement(QWidget *widget)
{
    if (qobject_cast<QLineEdit *>(widget) && isAncestorOf(widget))
        return 2;
    return Dialog::keyboardPlacement(widget);
}

void LoginDialog::registerAccount()
{
    // Set before accept() ends the dialog, as the flag alone tells a sign-up from a log-in.
    registerRequested = true;
    accept();
}
