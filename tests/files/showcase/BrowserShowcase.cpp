// The file browser itself on a real X server: file_browser_showcase <mode>
// <folder> [<typed name> <screenshot.png>]. Shows the browser, optionally
// types a name and presses Save or Load, and saves a screenshot of the screen
// after a short while so the look and the messages can be checked by eye.

#include "app/MetaTypeRegistry.h"
#include "files/FileBrowser.h"
#include "ui/Dialog.h"
#include "ui/IconSet.h"

#include "ui_FileBrowser.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTimer>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    registerSharedPointerTypes();
    initIcons();
    setDialogSlideSuppressed(true);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        qFatal("usage: file_browser_showcase <mode> <folder> [<typed name> <screenshot.png>]");
    auto *browser = new FileBrowser(args.at(2), nullptr);
    browser->setMode(args.at(1).toInt());
    browser->resize(1400, 800);
    browser->move(100, 100);
    const QString typed = args.value(3);
    const QString shot = args.value(4);
    QTimer::singleShot(1500, browser, [browser, typed] {
        if (typed.isEmpty())
            return;
        browser->form()->fileNameBox->setText(typed);
        QPushButton *button = browser->form()->saveBtn->isVisible() ? browser->form()->saveBtn : browser->form()->loadBtn;
        QMetaObject::invokeMethod(button, "click", Qt::QueuedConnection);
    });
    if (!shot.isEmpty()) {
        QTimer::singleShot(3500, &app, [shot] {
            QGuiApplication::primaryScreen()->grabWindow(0).save(shot);
            QCoreApplication::exit(0);
        });
    }
    QPointer<FileBrowser> guard(browser);
    const int result = browser->exec();
    if (guard) {
        qInfo("result %d path %s", result, qPrintable(browser->selectedPath()));
        delete browser;
    }
    return 0;
}
