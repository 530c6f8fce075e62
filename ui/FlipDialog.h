#pragma once

#include "ui/Dialog.h"

class QCheckBox;
class QDialogButtonBox;
class QRadioButton;

/// Asks how to flip a shape: horizontally (the default) or vertically, and
/// whether to flip a duplicate instead of the shape itself. Accepted with
/// "OK", rejected with "Cancel". Only reports the choice. GUI thread.
class FlipDialog : public Dialog
{
    Q_OBJECT

public:
    explicit FlipDialog(QWidget *parent = nullptr);

    /// "Flip horizontally" is checked (else the flip is vertical).
    bool horizontalChecked() const;
    /// "Duplicate" is checked: a copy is flipped, the shape stays.
    bool duplicateChecked() const;

    QRadioButton *horizontalButton() const { return m_horizontal; }
    QRadioButton *verticalButton() const { return m_vertical; }
    QCheckBox *duplicateBox() const { return m_duplicate; }
    QDialogButtonBox *buttonBox() const { return m_buttons; }

private:
    QRadioButton *m_horizontal = nullptr;
    QRadioButton *m_vertical = nullptr;
    QCheckBox *m_duplicate = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
};
