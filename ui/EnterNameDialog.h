#pragma once

#include "ui/Dialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

/// Asks for one line of text under a message (a column name, a contact's
/// e-mail address). The caller sets the message (and a current name), runs
/// the dialog modally and reads `name` when it was accepted. Return in the
/// field accepts, also with an empty name: callers decide what that means.
/// Top-level, with its own on-screen keyboard. GUI thread.
class EnterNameDialog : public Dialog
{
    Q_OBJECT

public:
    EnterNameDialog();
    ~EnterNameDialog() override;

    void setMessage(const QString &message);
    /// The text as typed (not trimmed).
    QString name() const;
    void setName(const QString &name);

    QLineEdit *nameBox() const { return m_nameBox; }
    /// The on-screen keyboard the dialog places for its editor.
    VirtualKeyboard *virtualKeyboard() const { return keyboard; }

    /// 2 (above the editor's parent) for the name field; the base's answer
    /// for anything else.
    int keyboardPlacement(QWidget *widget) override;

private:
    QLabel *m_message = nullptr;
    QLineEdit *m_nameBox = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};
