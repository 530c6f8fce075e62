#pragma once

#include <QString>

#include <functional>

class QDialog;
class QWidget;

/// The one way the canvas and its menus run a modal dialog (flip, background,
/// page selection, share, print, message boxes), so that a test can answer
/// the dialog instead of a person: an installed runner gets the dialog,
/// sets it up as a user would and returns the result code exec() would have
/// returned. Without a runner the dialog's own exec() runs. GUI thread only.
namespace ModalDialogs {

using Runner = std::function<int(QDialog *dialog)>;
/// Installs `runner` (empty: exec() again).
void setRunner(Runner runner);
/// Runs `dialog` modally and returns its result code.
int exec(QDialog *dialog);
/// A yes/no MessageBox titled `title` with `text`, centred on `owner`;
/// true for "Yes".
bool question(const QString &title, const QString &text, QWidget *owner);
/// A MessageBox with `text` and one button labelled `buttonText`, centred on
/// `owner`.
void inform(const QString &title, const QString &text, const QString &buttonText, QWidget *owner);

} // namespace ModalDialogs
