#pragma once

#include "ui/Dialog.h"

#include <QString>

namespace Ui {
class MessageBox;
}

/// The program's message and question box: a top-level Dialog with a title
/// strip, a word-wrapped white message and up to two buttons ("OK" alone at
/// first). It keeps the default beep silent while it exists.
///
/// Usual use, as a local object: construct with the calling window,
/// setWindowTitle(), setText(), setButtonTexts() when two buttons are wanted,
/// centerOnParent(&box, owner), exec(), act on QDialog::Accepted.
/// GUI thread only.
class MessageBox : public Dialog
{
    Q_OBJECT

public:
    /// owner: only the window callers centre the box on; the box itself has
    /// no parent and is a top-level window.
    explicit MessageBox(QWidget *owner = nullptr);
    ~MessageBox() override;

    /// Shows `text`; the box grows by the extra height a longer text needs
    /// and never shrinks.
    void setText(const QString &text);
    /// Sets both button texts; a button with an empty text is hidden.
    void setButtonTexts(const QString &okText, const QString &cancelText);

    /// Asks a yes/no question modally, centred on `owner`; true for "Yes".
    static bool question(const QString &title, const QString &text, QWidget *owner);

    bool hasTitleBar() override;

private:
    Ui::MessageBox *m_ui;
};
