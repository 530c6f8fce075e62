#pragma once

#include "ui/Dialog.h"

namespace Ui {
class DocumentModifiedDialog;
}

/// Asks what becomes of a lesson with unsaved changes that is being closed:
/// save it, discard the changes, or cancel the close. Run modally; choice()
/// then says which. GUI thread only.
class DocumentModifiedDialog : public Dialog
{
    Q_OBJECT

public:
    enum Choice { Save = 0, Discard = 1, Cancel = 2 };

    explicit DocumentModifiedDialog(QWidget *parent = nullptr);
    ~DocumentModifiedDialog() override;

    /// Save, Discard, or Cancel (also when the dialog was closed otherwise).
    int choice() const { return m_choice; }

    bool hasTitleBar() override { return true; }
    bool isResizable() override { return false; }

private:
    void choose(int choice);

    Ui::DocumentModifiedDialog *ui;
    int m_choice = Cancel;
};
