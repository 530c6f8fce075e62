#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class MediaData;
class QDialog;
class QTextEdit;
class QWidget;

/// What the editors opened from a lesson (the task editor, the medical record
/// and equipment forms, the sport settings, the quiz card's tool bar, the
/// group list editor) take from folders above them: the program's file
/// browser, the rich-text format bar, the title and icon of online items, and
/// the way a modal dialog runs. Whoever opens such a dialog hands it its
/// services (shapes take their canvas's, CanvasServices::dialogs()); a dialog
/// given none uses none(): no browser (its "Attach" and picture buttons do
/// nothing), an empty format bar, no media titles, and modal runs through
/// ModalDialogs::exec. The lesson window's implementation is
/// mainwindow/LessonDialogServices. GUI thread only.
class DialogServices
{
public:
    virtual ~DialogServices();

    /// Runs `dialog` modally and returns its result code (ModalDialogs::exec).
    virtual int runModal(QDialog *dialog);

    /// Shows the file browser for attaching to `dialog`, its add button
    /// labelled `buttonText`: every chosen local file goes to `localFile`,
    /// every online item to `onlineItem`, one call each, in order. Nothing
    /// without a browser.
    using LocalFileSink = std::function<void(const QString &path)>;
    using OnlineItemSink = std::function<void(const std::shared_ptr<MediaData> &item)>;
    virtual void browseForAttachments(QWidget *dialog, const QString &buttonText, LocalFileSink localFile,
                                      OnlineItemSink onlineItem);
    /// False when browseForAttachments() shows nothing.
    virtual bool canBrowseForAttachments() const;

    /// The rich-text format bar bound to `edit`, a child of `parent`; null:
    /// none (the dialog shows an empty bar).
    virtual QWidget *formatBar(QTextEdit *edit, QWidget *parent);

    /// The title and icon of an online item (empty for none).
    struct MediaDescription
    {
        QString title;
        QIcon icon;
    };
    virtual MediaDescription describeMedia(const std::shared_ptr<MediaData> &item);

    /// What a picture is chosen for, which decides how the browser opens.
    enum class PictureUse {
        Photo,        ///< a picture file (the equipment photo)
        ShirtPicture, ///< a picture file, starting in the Documents folder
        CardPicture,  ///< a picture file or a web address (the quiz card)
        MemberPhoto,  ///< "Load File" among picture types (the group list editor)
    };
    /// Lets the user choose one picture among files matching `nameFilters`
    /// (MemberPhoto: the picture types); returns its path or web address,
    /// empty when cancelled or without a browser.
    virtual QString browseForPicture(PictureUse use, const QStringList &nameFilters, QWidget *parent);
    /// False when browseForPicture() shows nothing.
    virtual bool canBrowseForPictures() const;

    /// Services without a browser or format bar.
    static DialogServices &none();
};
