/*
 * Gives editors the file browser, the format bar and the descriptions of online items without
 * their having to know those classes. Attachments are delivered through the caller's sinks while
 * the browser runs, whereas a picture comes back as the path returned once the browser has closed.
 * Each browser is made afresh for its call and goes out of scope with it.
 */
#include "mainwindow/LessonDialogServices.h"

#include "app/FileTypes.h"
#include "files/FileBrowser.h"
#include "mainwindow/FormatToolbar.h"
#include "online/MediaData.h"
#include "ui/Dialog.h"

#include <QStandardPaths>

LessonDialogServices &LessonDialogServices::instance()
{
    static LessonDialogServices services;
    return services;
}

void LessonDialogServices::browseForAttachments(QWidget *dialog, const QString &buttonText, LocalFileSink localFile,
                                                OnlineItemSink onlineItem)
{
    FileBrowser browser;
    // The browser lives on the stack, so closing it must not delete it.
    browser.setAttribute(Qt::WA_DeleteOnClose, false);
    browser.setAddFilesButtonText(buttonText);
    // An empty sink is left unconnected, since calling it would throw. With the dialog as context,
    // the connection ends if the dialog is destroyed.
    if (localFile)
        QObject::connect(&browser, &FileBrowser::addFile, dialog, localFile);
    if (onlineItem)
        QObject::connect(&browser, &FileBrowser::addOnlineMedia, dialog,
                         [onlineItem](MediaDataPtr item) { onlineItem(item); });
    centerOnParent(&browser, nullptr);
    runModal(&browser);
}

QWidget *LessonDialogServices::formatBar(QTextEdit *edit, QWidget *parent)
{
    return new FormatToolbar(edit, parent);
}

DialogServices::MediaDescription LessonDialogServices::describeMedia(const std::shared_ptr<MediaData> &item)
{
    MediaDescription description;
    // A null item yields a description with its title and icon left at their defaults.
    if (item) {
        description.title = item->title();
        description.icon = item->icon();
    }
    return description;
}

QString LessonDialogServices::browseForPicture(PictureUse use, const QStringList &nameFilters, QWidget *)
{
    // The uses differ in start folder, filters and browser mode, so a change to one case does not
    // carry over to the others.
    switch (use) {
    case PictureUse::Photo: {
        FileBrowser browser;
        browser.setAttribute(Qt::WA_DeleteOnClose, false);
        browser.setUseDefaultExtension(false);
        browser.setNameFilters(nameFilters);
        browser.setMode(FileBrowser::LoadFile);
        runModal(&browser);
        return browser.selectedPath();
    }
    case PictureUse::ShirtPicture: {
        // Shirt pictures usually sit among the teacher's own documents.
        const QStringList documents = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation);
        // value(0) gives an empty folder instead of failing when the system reports no documents
        // location.
        FileBrowser browser(documents.value(0), nullptr);
        browser.setAttribute(Qt::WA_DeleteOnClose, false);
        browser.setUseDefaultExtension(false);
        browser.setNameFilters(nameFilters);
        browser.setMode(FileBrowser::LoadFile);
        browser.exec();
        return browser.selectedPath();
    }
    case PictureUse::CardPicture: {
        FileBrowser browser(nullptr);
        browser.setAttribute(Qt::WA_DeleteOnClose, false);
        browser.setUseDefaultExtension(false);
        browser.setNameFilters(nameFilters);
        browser.setMode(FileBrowser::SelectImage);
        browser.exec();
        return browser.selectedPath();
    }
    case PictureUse::MemberPhoto: {
        // "Load File" among the picture types only.
        FileBrowser browser(nullptr);
        browser.setUseDefaultExtension(false);
        QStringList filters;
        // This case builds its filters from the known image suffixes and does not use nameFilters;
        // a suffix "png" would become "*.png".
        for (const QString &suffix : imageSuffixes)
            filters << QStringLiteral("*.") + suffix;
        browser.setNameFilters(filters);
        browser.setMode(FileBrowser::LoadFile);
        browser.exec();
        return browser.selectedPath();
    }
    }
    return {};
}
