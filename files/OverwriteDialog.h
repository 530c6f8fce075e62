#pragma once

#include "ui/Dialog.h"

namespace Ui {
class OverwriteDialog;
}

/// The question asked before a save replaces an existing file, locally or in
/// a cloud folder: "Confirm overwrite" in the title bar, one line of text,
/// Yes and No. exec() gives QDialog::Accepted for Yes and Rejected for No,
/// the close button and every other way of closing. Texts are translated in
/// the context "OverwriteDialog". Made without a parent on the stack.
/// GUI thread only.
class OverwriteDialog : public Dialog
{
    Q_OBJECT

public:
    explicit OverwriteDialog(QWidget *parent = nullptr);
    ~OverwriteDialog() override;

    bool hasTitleBar() override;

private:
    Ui::OverwriteDialog *ui;
};
