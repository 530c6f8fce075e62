// The quiz tool bar's picture chooser: the file browser in its picture mode.
// Installed when the library loads.

#include "files/FileBrowser.h"
#include "shapes/structured/QuizToolbar.h"

namespace {
[[maybe_unused]] const bool quizServicesInstalled = [] {
    QuizToolbar::setImageBrowser([](const QStringList &nameFilters) {
        FileBrowser browser(nullptr);
        browser.setAttribute(Qt::WA_DeleteOnClose, false);
        browser.setUseDefaultExtension(false);
        browser.setNameFilters(nameFilters);
        browser.setMode(3);
        browser.exec();
        return browser.selectedPath();
    });
    return true;
}();
} // namespace
