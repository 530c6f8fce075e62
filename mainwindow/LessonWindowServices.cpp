/*
 * Fills the replaceable functions through which the lesson window asks the user, the printer and
 * the screen. The constructor runs reset(), so the shared instance starts with every function set.
 * Callers go through that instance, so a replaced member answers all later calls until reset()
 * puts the defaults back. The defaults capture nothing and take what they need as arguments.
 */
#include "mainwindow/LessonWindowServices.h"

#include "files/FileBrowser.h"
#include "importexport/DocumentModifiedDialog.h"
#include "importexport/SelectPagesDialog.h"
#include "online/EnterUrlDialog.h"
#include "ui/MessageBox.h"
#include "ui/SplashProcess.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QWidget>
#include <QWindow>

LessonWindowServices::LessonWindowServices()
{
    reset();
}

LessonWindowServices &LessonWindowServices::instance()
{
    static LessonWindowServices services;
    return services;
}

void LessonWindowServices::reset()
{
    enterWebAddress = [](QString *address) {
        EnterUrlDialog dialog(nullptr);
        // On cancel the caller's address stays untouched; it is written only after the dialog was
        // accepted.
        if (dialog.exec() != QDialog::Accepted)
            return false;
        *address = dialog.url();
        return true;
    };
    askQuestion = [](const QString &title, const QString &text, QWidget *owner) {
        return MessageBox::question(title, text, owner);
    };
    askToSave = [] {
        DocumentModifiedDialog dialog(nullptr);
        centerOnParent(&dialog, nullptr);
        dialog.exec();
        return dialog.choice();
    };
    choosePath = [](int mode, const QString &folder, const QString &defaultExtension, const QStringList &filters) {
        auto *browser = new FileBrowser(folder, nullptr);
        if (!defaultExtension.isEmpty())
            browser->setDefaultExtension(defaultExtension);
        // Name filters take the place of the default extension: passing both leaves the extension
        // switched off, even though it was set just above.
        if (!filters.isEmpty()) {
            browser->setUseDefaultExtension(false);
            browser->setNameFilters(filters);
        }
        browser->setMode(mode);
        browser->exec();
        const ChosenPath chosen(browser->selectedPath(), browser->cloudDrive());
        browser->deleteLater();
        return chosen;
    };
    choosePages = [](Document *document, Canvas *canvas, QWidget *parent, QList<int> *pages) {
        SelectPagesDialog dialog(document, canvas, parent);
        // As with the web address, the page list is written only on acceptance, so callers must
        // check the result before using it.
        if (dialog.exec() != QDialog::Accepted)
            return false;
        *pages = dialog.selectedPages();
        return true;
    };
    askPrinter = [](QPrinter *printer, QWidget *parent) {
        // The dialog works on the caller's printer, which carries the accepted settings
        // afterwards.
        QPrintDialog dialog(printer, parent);
        dialog.setWindowTitle(QObject::tr("Kelpa"));
        return dialog.exec() == QDialog::Accepted;
    };
    showMessage = [](const QString &title, const QString &text, QWidget *owner) {
        MessageBox box(owner);
        box.setWindowTitle(title);
        box.setText(text);
        centerOnParent(&box, owner);
        box.exec();
    };
    screenSize = [](const QWidget *window) {
        QScreen *screen = nullptr;
        // A widget has no window handle before its native window exists, nor when it is a
        // non-native child; the primary screen then stands in.
        if (window && window->windowHandle())
            screen = window->windowHandle()->screen();
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen)
            return screen->size();
        // Reached only when there is no screen at all; without a window as well, the size is
        // invalid.
        return window ? window->size() : QSize();
    };
    // Looked up at each call, so the splash is used only while its program exists as a file.
    useSplash = [] { return QFileInfo(splashProgramPath()).isFile(); };
}
