/*
 * Lets the user name a folder by typing or browsing, and closes as accepted or rejected through
 * its two buttons. Browsing goes through a replaceable function whose non-empty answer lands in
 * the same text box that typing edits, so the box is the one place the choice is kept. Paths take
 * native separators on the way in and '/' on the way out.
 */
#include "startscreen/ImportLessonsDialog.h"

#include "files/FileBrowser.h"
#include "ui/StyleSheets.h"
#include "ui/VirtualKeyboard.h"
#include "ui_ImportLessonsDialog.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QStandardPaths>
#include <QTimer>

ImportLessonsDialog::ImportLessonsDialog(QWidget *parent)
    : Dialog(parent)
    , ui(new Ui::ImportLessonsDialog)
{
    ui->setupUi(this);
    setupDialog();
    connect(qApp, &QApplication::focusChanged, this, &ImportLessonsDialog::widgetFocused);
    connect(ui->yesBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->noBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->browseBtn, &QToolButton::clicked, this, &ImportLessonsDialog::selectFolder);
    ui->targetFolderBox->installEventFilter(this);
    setStyleSheet(styleSheet() + buttonsStyleSheet());
    keyboard = new VirtualKeyboard(this);
}

ImportLessonsDialog::~ImportLessonsDialog()
{
    disconnect(qApp, &QApplication::focusChanged, this, &ImportLessonsDialog::widgetFocused);
    delete keyboard;
    keyboard = nullptr;
    delete ui;
}

void ImportLessonsDialog::setFolder(const QString &path)
{
    ui->targetFolderBox->setText(QDir::toNativeSeparators(path));
}

QString ImportLessonsDialog::folder() const
{
    return QDir::fromNativeSeparators(ui->targetFolderBox->text());
}

ImportLessonsDialog::FolderChooser &ImportLessonsDialog::folderChooser()
{
    // Stores the lambda without calling it, so no browser is built until a folder is asked for.
    // The static lasts for the whole run, so assigning through the returned reference changes the
    // chooser for every dialog.
    static FolderChooser chooser = [] {
        FileBrowser browser(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), nullptr);
        browser.setMode(FileBrowser::SelectFolder);
        if (browser.exec() != QDialog::Accepted)
            return QString();
        return browser.selectedPath();
    };
    return chooser;
}

void ImportLessonsDialog::selectFolder()
{
    // Calling an empty std::function throws, so an unset chooser counts as a cancelled choice,
    // which leaves the box as it was.
    const QString chosen = folderChooser() ? folderChooser()() : QString();
    if (!chosen.isEmpty())
        setFolder(chosen);
}

int ImportLessonsDialog::keyboardPlacement(QWidget *widget)
{
    if (widget == ui->targetFolderBox)
        return 0;
    return Dialog::keyboardPlacement(widget);
}

bool ImportLessonsDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Return) {
        // Bound to the dialog so that it is dropped when the dialog goes first.
        QTimer::singleShot(5, this, [this] { hideKeyboard(); });
        // Ends the Return here, so that it does not travel on to the dialog and press a default
        // button.
        return true;
    }
    // The base filter runs on every child of the dialog (dragging by content).
    return Dialog::eventFilter(watched, event);
}
