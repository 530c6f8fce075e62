/*
 * Each button hands its choice to choose(), which ends the dialog as rejected for Cancel and
 * accepted for both Save and Discard, so only choice() tells those two apart.
 */
#include "importexport/DocumentModifiedDialog.h"

#include "ui_DocumentModifiedDialog.h"

DocumentModifiedDialog::DocumentModifiedDialog(QWidget *parent)
    : Dialog(parent)
    , ui(new Ui::DocumentModifiedDialog)
{
    ui->setupUi(this);
    connect(ui->saveBtn, &QPushButton::clicked, this, [this] { choose(Save); });
    connect(ui->discardBtn, &QPushButton::clicked, this, [this] { choose(Discard); });
    connect(ui->cancelBtn, &QPushButton::clicked, this, [this] { choose(Cancel); });
    reserveTitleBarSpace();
    setupDialog();
    muteDefaultSound();
}

DocumentModifiedDialog::~DocumentModifiedDialog()
{
    restoreDefaultSound();
    delete ui;
}

void DocumentModifiedDialog::choose(int choice)
{
    // Set before closing, so handlers of the dialog's finishing signals read the new value.
    m_choice = choice;
    if (choice == Cancel)
        reject();
    else
        accept();
}
