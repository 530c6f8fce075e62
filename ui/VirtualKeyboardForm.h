#pragma once

class QDialog;
class QQuickWidget;
class QVBoxLayout;

/// The widgets of the on-screen keyboard window, built the way a Designer form is:
/// one vertical layout ("verticalLayout") holding the QML view ("quickWidget").
/// The widgets belong to the dialog the form is set up on.
struct VirtualKeyboardForm {
    QVBoxLayout *verticalLayout = nullptr;
    QQuickWidget *quickWidget = nullptr;

    /// Builds the widgets on `dialog` (684 x 341 px, named "VirtualKeyboard" when it
    /// has no name), sets the texts and connects the slots by name.
    void setupUi(QDialog *dialog);
    /// Sets the translated window title.
    void retranslateUi(QDialog *dialog);
};
