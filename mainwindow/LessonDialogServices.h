#pragma once

#include "ui/DialogServices.h"

/// What the lesson window gives the editors opened from its lessons and
/// menus: the program's file browser for attaching and for pictures, the
/// rich-text format bar and the title and icon of online items. Handed to
/// shapes' dialogs through LessonCanvasServices::dialogs() and passed by the
/// lesson window to the editors it opens itself. One instance for the whole
/// process; it holds no state of a window. GUI thread only.
class LessonDialogServices : public DialogServices
{
public:
    static LessonDialogServices &instance();

    void browseForAttachments(QWidget *dialog, const QString &buttonText, LocalFileSink localFile,
                              OnlineItemSink onlineItem) override;
    bool canBrowseForAttachments() const override { return true; }
    QWidget *formatBar(QTextEdit *edit, QWidget *parent) override;
    MediaDescription describeMedia(const std::shared_ptr<MediaData> &item) override;
    QString browseForPicture(PictureUse use, const QStringList &nameFilters, QWidget *parent) override;
    bool canBrowseForPictures() const override { return true; }
};
