/*
 * Shows the Yes/No question and turns the clicks into QDialog results; muteDefaultSound() in the
 * constructor is paired with restoreDefaultSound() in the destructor.
 */
#include "files/OverwriteDialog.h"

#include "ui_OverwriteDialog.h"

OverwriteDialog::OverwriteDialog(QWidget *parent)
    : Dialog(parent)
    , ui(new Ui::OverwriteDialog)
{
    // The buttons exist only after this call, so the connections must follow it.
    ui->setupUi(this);
    connect(ui->yesBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->noBtn, &QPushButton::clicked, this, &QDialog::reject);
    reserveTitleBarSpace();
    setupDialog();
    muteDefaultSound();
}

OverwriteDialog::~OverwriteDialog()
{
    restoreDefaultSound();
    delete ui;
}

bool OverwriteDialog::hasTitleBar()
{
    return true;
}
