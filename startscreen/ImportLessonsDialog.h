#pragma once

#include "ui/Dialog.h"

#include <functional>

namespace Ui {
class ImportLessonsDialog;
}

/// The one-time prompt shown when the legacy lesson database is found: it
/// proposes the folder the lessons are converted into, lets the user type or
/// browse for another, and answers Import (exec returns 1) or Cancel (0).
/// The caller reads folder() after an accepted run. GUI thread only.
class ImportLessonsDialog : public Dialog
{
    Q_OBJECT

public:
    explicit ImportLessonsDialog(QWidget *parent);
    ~ImportLessonsDialog() override;

    /// Shows path with the platform's separators.
    void setFolder(const QString &path);
    /// The folder in the box with '/' separators, unchecked, without a
    /// trailing separator.
    QString folder() const;

    int keyboardPlacement(QWidget *widget) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    /// How the browse button asks for a folder: returns the chosen folder, or
    /// an empty text when the user cancelled. By default a modal file
    /// browser in folder mode; tests replace it.
    using FolderChooser = std::function<QString()>;
    static FolderChooser &folderChooser();

public slots:
    void selectFolder();

private:
    Ui::ImportLessonsDialog *ui;
};
