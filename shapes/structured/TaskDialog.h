#pragma once

#include "shapes/structured/AttachmentDownloadHandler.h"
#include "ui/CalendarDialog.h"
#include "ui/Dialog.h"
#include "ui/DialogServices.h"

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
/// items) comes in through the DialogServices it is made with, which whoever
/// opens it hands it (Task: its canvas's); every modal run goes through
/// them, so tests can answer the calendar, the picker and the browser
/// without blocking.
/// GUI thread only.
class TaskDialog : public Dialog
{
    Q_OBJECT

public:
    /// A dialog without services (DialogServices::none()).
    explicit TaskDialog(QWidget *parent = nullptr);
    /// A dialog taking the file browser, the format bar, online items' titles
    /// and modal runs from `services` (not owned; outlives the dialog).
    explicit TaskDialog(DialogServices &services, QWidget *parent = nullptr);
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

    /// The browser, format bar, online item titles and modal runner the
    /// dialog was made with.
    DialogServices &services() const { return m_services; }
    /// Runs `dialog` modally through the services (the calendar, the picker
    /// and the task editor itself).
    int runModal(QDialog *dialog) { return m_services.runModal(dialog); }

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
    DialogServices &m_services;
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
