/*
 * Passes modal dialogs to an installed runner or, without one, to their own exec(). The two
 * message helpers build a MessageBox on the stack and go through the same exec(), so a runner gets
 * those as well.
 */
#include "ui/ModalDialogs.h"

#include "ui/MessageBox.h"
#include "ui/Dialog.h"

#include <QCoreApplication>
#include <QDialog>

namespace {

ModalDialogs::Runner &runner()
{
    static ModalDialogs::Runner installed;
    return installed;
}

} // namespace

void ModalDialogs::setRunner(Runner newRunner)
{
    runner() = std::move(newRunner);
}

int ModalDialogs::exec(QDialog *dialog)
{
    // A null dialog counts as rejected and never reaches the runner.
    if (!dialog)
        return QDialog::Rejected;
    if (runner())
        return runner()(dialog);
    return dialog->exec();
}

bool ModalDialogs::question(const QString &title, const QString &text, QWidget *owner)
{
    MessageBox box(owner);
    box.setWindowTitle(title);
    box.setText(text);
    box.setButtonTexts(QCoreApplication::translate("MessageBox", "Yes"),
                       QCoreApplication::translate("MessageBox", "No"));
    if (owner)
        centerOnParent(&box, owner);
    return exec(&box) == QDialog::Accepted;
}

void ModalDialogs::inform(const QString &title, const QString &text, const QString &buttonText, QWidget *owner)
{
    MessageBox box(owner);
    box.setWindowTitle(title);
    box.setText(text);
    // The empty second text hides the cancel button.
    box.setButtonTexts(buttonText, QString());
    if (owner)
        centerOnParent(&box, owner);
    // The result is dropped because a single button leaves nothing to choose.
    exec(&box);
}
