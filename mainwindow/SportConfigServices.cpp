// The sport settings dialog's shirt picture chooser: the file browser opening
// files, starting in the Documents folder. Installed when the library loads.

#include "files/FileBrowser.h"
#include "sports/SportConfigDialog.h"

#include <QStandardPaths>

namespace {
[[maybe_unused]] const bool sportServicesInstalled = [] {
    SportConfigDialog::setImageBrowser([](const QStringList &nameFilters) {
        const QStringList documents = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation);
        FileBrowser browser(documents.value(0), nullptr);
        browser.setAttribute(Qt::WA_DeleteOnClose, false);
        browser.setUseDefaultExtension(false);
        browser.setNameFilters(nameFilters);
        browser.setMode(2);
        browser.exec();
        return browser.selectedPath();
    });
    return true;
}();
} // namespace
