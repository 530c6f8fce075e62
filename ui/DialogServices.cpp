/*
 * Gives the default answers for dialogs without services of their own: a modal run goes to
 * ModalDialogs::exec, while browsing and lookups come back empty, null or false.
 */
#include "ui/DialogServices.h"

#include "ui/ModalDialogs.h"

DialogServices::~DialogServices() = default;

int DialogServices::runModal(QDialog *dialog)
{
    return ModalDialogs::exec(dialog);
}

// Neither sink is called, so the dialog's attachments stay as they are.
void DialogServices::browseForAttachments(QWidget *, const QString &, LocalFileSink, OnlineItemSink) {}

bool DialogServices::canBrowseForAttachments() const
{
    return false;
}

QWidget *DialogServices::formatBar(QTextEdit *, QWidget *)
{
    return nullptr;
}

DialogServices::MediaDescription DialogServices::describeMedia(const std::shared_ptr<MediaData> &)
{
    return {};
}

QString DialogServices::browseForPicture(PictureUse, const QStringList &, QWidget *)
{
    return {};
}

bool DialogServices::canBrowseForPictures() const
{
    return false;
}

DialogServices &DialogServices::none()
{
    // Built on the first call; later calls return this same object.
    static DialogServices services;
    return services;
}
