#pragma once

#include "shapes/structured/AttachmentDownloadHandler.h"
#include "ui/CalendarDialog.h"
#include "ui/Dialog.h"

#include <QIcon>
#include <QList>
#include <QModelIndex>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class AttachmentsModel;
class Canvas;
class GroupMembersModel;
class ImageViewDelegate;
class MediaData;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QTextEdit;
class RandomizerViewDelegate;
class Task;
class TextEditEx;
using MediaDataPtr = std::shared_ptr<MediaData>;

/// The modal editor of one task card: summary (the card title), rich-text
/// description with a format bar, priority, due date, assignees (class-group
/// members or typed names) and attachments (local files and online items
/// turned into shapes by the canvas's shape factory). Nothing of the card
/// changes until applyTo(); tapping an attachment places a copy on the page
/// at once.
///
/// What lies in the folders above (the file browser, the format bar, online
/// items) comes in through the installers below, which the lesson window
/// fills; every modal run goes through runModal(), so tests can answer the
/// calendar, the picker and the browser without blocking.
/// GUI thread only.
class TaskDialog : public Dialog
{
    Q_OBJECT

public:
    explicit TaskDialog(QWidget *parent = nullptr);
    ~TaskDialog() override;

    /// Fills the form and the dialog's copies of attachments and assignees.
    void setTask(std::shared_ptr<Task> task);
    /// The buttons read "Edit" and "Close".
    void useEditLabels();
    /// Writes the form back: title, description, priority, assignees, due
    /// date and attachments, in this order.
    void applyTo(std::shared_ptr<Task> task);

    AttachmentsModel *attachmentsModel() const { return m_attachmentsModel; }
    GroupMembersModel *assigneesModel() const { return m_assigneesModel; }
    /// The due-date calendar while it is open.
    CalendarDialog *openCalendar() const { return m_calendar; }

    // Dialog
    QColor backgroundColor() override;
    double backgroundOpacity() override;

    // --- Seams ---------------------------------------------------------------
    /// Runs a dialog modally and returns its result; none installed: the
    /// canvas's modal runner (ModalDialogs::exec).
    using ModalRunner = std::function<int(QDialog *dialog)>;
    static void setModalRunner(ModalRunner runner);
    static int runModal(QDialog *dialog);

    /// Shows the program's file browser for attaching; it reports every
    /// chosen local file to attachLocalFile and every online item to
    /// attachOnlineFile, one call each, in order.
    using AttachmentBrowser = std::function<void(TaskDialog *dialog)>;
    static void setAttachmentBrowser(AttachmentBrowser browser);
    static AttachmentBrowser attachmentBrowser();
    static bool hasAttachmentBrowser();

    /// Makes the rich-text format bar bound to the description box.
    using FormatBarMaker = std::function<QWidget *(QTextEdit *edit, QWidget *parent)>;
    static void setFormatBarMaker(FormatBarMaker maker);

    /// The title and icon of an online item.
    struct MediaDescription {
        QString title;
        QIcon icon;
    };
    using MediaDescriber = std::function<MediaDescription(const MediaDataPtr &item)>;
    static void setMediaDescriber(MediaDescriber describer);

    // --- The form ("TaskDialog") ------------------------------------------
    QLabel *summaryLbl, *descriptionLbl, *priorityLbl, *attachmentsLbl, *assigneesLbl, *dueDateLbl;
    QLineEdit *summaryBox, *assigneeBox;
    QWidget *formatToolbar;
    TextEditEx *descriptionBox;
    QComboBox *priorityCombo;
    QPushButton *attachBtn, *assignBtn, *okBtn, *cancelBtn;
    QListView *attachmentsView, *assigneesView;
    QDateEdit *dateEdit;

public slots:
    void widgetFocused(QWidget *old, QWidget *now) override;
    void addAttachment();
    void attachLocalFile(const QString &path);
    void attachOnlineFile(MediaDataPtr item);
    void dueDatePopup();
    void assignFromGroup();
    void attachmentClicked(const QModelIndex &index);
    void removeAssignee(int row);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildForm();

    std::shared_ptr<Task> m_task;
    Canvas *m_canvas = nullptr;
    AttachmentsModel *m_attachmentsModel = nullptr;
    GroupMembersModel *m_assigneesModel = nullptr;
    ImageViewDelegate *m_imageDelegate = nullptr;
    RandomizerViewDelegate *m_assigneeDelegate = nullptr;
    QPointer<CalendarDialog> m_calendar;
    QList<QPointer<OnlineAttachmentHandler>> m_handlers;
    bool m_styled = false;
    QMetaObject::Connection m_focusConnection;
};
