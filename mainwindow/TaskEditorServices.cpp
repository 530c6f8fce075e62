// What the task editor (shapes/structured/TaskDialog) takes from the lesson
// window's folders: the file browser for attaching, the rich-text format bar
// and the title and icon of online items. Installed when the library loads.

#include "files/FileBrowser.h"
#include "mainwindow/FormatToolbar.h"
#include "online/MediaData.h"
#include "shapes/structured/TaskDialog.h"
#include "ui/Dialog.h"

namespace {

void browseForAttachments(TaskDialog *dialog)
{
    FileBrowser browser;
    browser.setAttribute(Qt::WA_DeleteOnClose, false);
    browser.setAddFilesButtonText(TaskDialog::tr("Attach"));
    QObject::connect(&browser, &FileBrowser::addFile, dialog, &TaskDialog::attachLocalFile);
    QObject::connect(&browser, &FileBrowser::addOnlineMedia, dialog, &TaskDialog::attachOnlineFile);
    centerOnParent(&browser, nullptr);
    TaskDialog::runModal(&browser);
}

[[maybe_unused]] const bool installed = [] {
    TaskDialog::setAttachmentBrowser(&browseForAttachments);
    TaskDialog::setFormatBarMaker([](QTextEdit *edit, QWidget *parent) -> QWidget * {
        return new FormatToolbar(edit, parent);
    });
    TaskDialog::setMediaDescriber([](const MediaDataPtr &item) {
        TaskDialog::MediaDescription description;
        if (item) {
            description.title = item->title();
            description.icon = item->icon();
        }
        return description;
    });
    return true;
}();

} // namespace
