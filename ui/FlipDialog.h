#pragma once

#include "ui/Dialog.h"

class QCheckBox;
class QPushButton;
class QRadioButton;

/// Asks how to flip a shape: horizontally (the default) or vertically, and
/// whether to flip a duplicate instead of the shape itself. Accepted with
/// "OK", rejected with "Cancel". Only reports the choice. GUI thread.
class FlipDialog : public Dialog
{
    Q_OBJECT

public:
    explicit FlipDialog(QWidget *parent = nullptr);

    bool horizontalChecked() const;
    bool duplicateChecked() const;

    QRadioButton *horizontalButton() const { return m_horizontal; }
    QRadioButton *verticalButton() const { return m_vertical; }
    QCheckBox *duplicateBox() const { return m_duplicate; }

private:
    QRadioButton *m_horizontal = nullptr;
    QRadioButton *m_vertical = nullptr;
    QCheckBox *m_duplicate = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};
