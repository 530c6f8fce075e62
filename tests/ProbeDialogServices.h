#pragma once

// Dialog services a test answers: each member, when set, stands in for the
// window's browser, format bar, media titles or modal runner; unset ones ask
// `base` (none() unless given, e.g. LessonDialogServices::instance()).
// ProbeCanvasServices hands them to the shapes of a canvas and forwards
// everything else to its own `base`.

#include "canvas/CanvasServices.h"
#include "ui/DialogServices.h"

#include <functional>

struct ProbeDialogServices : DialogServices
{
    explicit ProbeDialogServices(DialogServices &base = DialogServices::none())
        : base(base)
    {
    }
    DialogServices &base;
    std::function<int(QDialog *dialog)> modal;
    std::function<void(QWidget *dialog, const QString &buttonText, LocalFileSink localFile,
                       OnlineItemSink onlineItem)>
        attachments;
    std::function<QWidget *(QTextEdit *edit, QWidget *parent)> formatBarMaker;
    std::function<MediaDescription(const std::shared_ptr<MediaData> &item)> describer;
    std::function<QString(PictureUse use, const QStringList &nameFilters, QWidget *parent)> pictures;

    int runModal(QDialog *dialog) override { return modal ? modal(dialog) : base.runModal(dialog); }
    void browseForAttachments(QWidget *dialog, const QString &buttonText, LocalFileSink localFile,
                              OnlineItemSink onlineItem) override
    {
        if (attachments)
            attachments(dialog, buttonText, std::move(localFile), std::move(onlineItem));
        else
            base.browseForAttachments(dialog, buttonText, std::move(localFile), std::move(onlineItem));
    }
    bool canBrowseForAttachments() const override { return attachments || base.canBrowseForAttachments(); }
    QWidget *formatBar(QTextEdit *edit, QWidget *parent) override
    {
        return formatBarMaker ? formatBarMaker(edit, parent) : base.formatBar(edit, parent);
    }
    MediaDescription describeMedia(const std::shared_ptr<MediaData> &item) override
    {
        return describer ? describer(item) : base.describeMedia(item);
    }
    QString browseForPicture(PictureUse use, const QStringList &nameFilters, QWidget *parent) override
    {
        return pictures ? pictures(use, nameFilters, parent) : base.browseForPicture(use, nameFilters, parent);
    }
    bool canBrowseForPictures() const override { return pictures || base.canBrowseForPictures(); }
};

struct ProbeCanvasServices : CanvasServices
{
    explicit ProbeCanvasServices(CanvasServices &base = CanvasServices::none(),
                                 DialogServices &dialogBase = DialogServices::none())
        : base(base)
        , dialogServices(dialogBase)
    {
    }
    CanvasServices &base;
    ProbeDialogServices dialogServices;

    QWidget *contextMenu(Canvas *canvas, ShapePtr shape, QPoint point) override
    {
        return base.contextMenu(canvas, std::move(shape), point);
    }
    QWidget *textMenu(QWidget *editor, QWidget *parent) override { return base.textMenu(editor, parent); }
    QWidget *cropPopup(Canvas *canvas, const QList<PopupButton> &buttons, QWidget *parent,
                       std::function<void()> closed) override
    {
        return base.cropPopup(canvas, buttons, parent, std::move(closed));
    }
    void logUnloadedVideo(const ShapePtr &shape) override { base.logUnloadedVideo(shape); }
    QWidget *stylePopup(Canvas *canvas) override { return base.stylePopup(canvas); }
    QDialog *lockScreen() override { return base.lockScreen(); }
    DialogServices &dialogs() override { return dialogServices; }
};
