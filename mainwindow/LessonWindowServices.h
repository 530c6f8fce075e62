#pragma once

#include <QList>
#include <QPair>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

class Canvas;
class CloudDrive;
class Document;
class QPrinter;
class QWidget;

/// What the lesson window asks of the world outside it: the questions it
/// puts to the user, the printer and the screen it measures. The defaults
/// run the program's own dialogs; tests replace single members with answers
/// of their own (and restore them with reset()). GUI thread only.
class LessonWindowServices
{
public:
    /// A chosen path and the cloud drive it lies on (null for a local path).
    using ChosenPath = QPair<QString, CloudDrive *>;

    /// The unsaved-changes question: 0 save, 1 discard, 2 cancel.
    std::function<int()> askToSave;
    /// The file browser in `mode` (FileBrowser::Mode) starting in `folder`;
    /// an empty path when cancelled.
    std::function<ChosenPath(int mode, const QString &folder, const QString &defaultExtension,
                             const QStringList &nameFilters)>
        choosePath;
    /// The pages to export; false when the user cancelled.
    std::function<bool(Document *document, Canvas *canvas, QWidget *parent, QList<int> *pages)> choosePages;
    /// The print dialog for `printer`; false when cancelled.
    std::function<bool(QPrinter *printer, QWidget *parent)> askPrinter;
    /// A message box with `title` and `text`, modal, centred on `owner`
    /// (null: on the first lesson window).
    std::function<void(const QString &title, const QString &text, QWidget *owner)> showMessage;
    /// A yes/no question with `title` and `text`, modal, centred on `owner`;
    /// true for "Yes".
    std::function<bool(const QString &title, const QString &text, QWidget *owner)> askQuestion;
    /// The web address dialog; false when cancelled, else the typed address
    /// in `address`.
    std::function<bool(QString *address)> enterWebAddress;
    /// The size of the screen `window` is on (else the primary screen's, else
    /// the window's own size).
    std::function<QSize(const QWidget *window)> screenSize;
    /// Whether the splash program runs while a window opens.
    std::function<bool()> useSplash;

    /// The services in use, made with the defaults.
    static LessonWindowServices &instance();
    /// Puts every default back.
    void reset();

private:
    LessonWindowServices();
};
