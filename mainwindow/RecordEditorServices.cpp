// What the medical forms (medical/MedicalRecordDialog, medical/EquipmentDialog)
// take from the lesson window's folders: the file browser for attaching and
// for a photo, the rich-text format bar and the title and icon of online
// items. Installed when the library loads.

#include "files/FileBrowser.h"
#include "mainwindow/FormatToolbar.h"
#include "medical/EquipmentDialog.h"
#include "medical/MedicalRecordDialog.h"
#include "online/MediaData.h"
#include "ui/Dialog.h"
#include "ui/ModalDialogs.h"

namespace {

void browseForRecordAttachments(MedicalRecordDialog *dialog)
{
    FileBrowser browser;
    browser.setAttribute(Qt::WA_DeleteOnClose, false);
    browser.setAddFilesButtonText(MedicalRecordDialog::tr("Attach"));
    QObject::connect(&browser, &FileBrowser::addFile, dialog, &MedicalRecordDialog::attachLocalFile);
    QObject::connect(&browser, &FileBrowser::addOnlineMedia, dialog, &MedicalRecordDialog::attachOnlineFile);
    centerOnParent(&browser, nullptr);
    ModalDialogs::exec(&browser);
}

QString browseForPhoto(const QStringList &nameFilters)
{
    FileBrowser browser;
    browser.setAttribute(Qt::WA_DeleteOnClose, false);
    browser.setUseDefaultExtension(false);
    browser.setNameFilters(nameFilters);
    browser.setMode(2);
    ModalDialogs::exec(&browser);
    return browser.selectedPath();
}

[[maybe_unused]] const bool recordServicesInstalled = [] {
    MedicalRecordDialog::setAttachmentBrowser(&browseForRecordAttachments);
    MedicalRecordDialog::setFormatBarMaker([](QTextEdit *edit, QWidget *parent) -> QWidget * {
        return new FormatToolbar(edit, parent);
    });
    MedicalRecordDialog::setMediaDescriber([](const MediaDataPtr &item) {
        MedicalRecordDialog::MediaDescription description;
        if (item) {
            description.title = item->title();
            description.icon = item->icon();
        }
        return description;
    });
    EquipmentDialog::setPhotoBrowser(&browseForPhoto);
    return true;
}();

} // namespace
