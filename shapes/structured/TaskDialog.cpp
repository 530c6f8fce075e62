/*
 * Builds and runs the form in which a task's title, description, priority, attachments, assignees
 * and due date are edited. The constructor makes the widgets; setTask then fills them and creates
 * the two list models, which stay in use until the editor is done. Edits collect in the widgets
 * and models, and applyTo passes them to a task when the caller asks, since accepting the dialog
 * does not do so here. Application-wide focus changes drive the on-screen keyboard, the format bar
 * and the calendar popup. Online attachments also need the task's canvas, whose shape factory
 * fetches them through handlers that the dialog keeps in a list until it is destroyed.
 */
#include "shapes/structured/TaskDialog.h"

#include "document/ToolOwner.h"
#include "app/Settings.h"
#include "canvas/Canvas.h"
#include "document/ShapeFactory.h"
#include "instruments/GroupConfig.h"
#include "instruments/GroupListSetup.h"
#include "instruments/GroupMembersModel.h"
#include "instruments/RandomizerViewDelegate.h"
#include "shapes/ink/TextEditEx.h"
#include "shapes/structured/AttachmentDownloadHandler.h"
#include "shapes/structured/AttachmentsModel.h"
#include "shapes/structured/Task.h"
#include "ui/CalendarDialog.h"
#include "ui/IconSet.h"
#include "ui/ImageViewDelegate.h"
#include "ui/ModalDialogs.h"
#include "ui/RoundedScrollbar.h"
#include "ui/StyleSheets.h"
#include "ui/SystemKeyboard.h"
#include "ui/VirtualKeyboard.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QResizeEvent>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>

namespace {

/// Whether `widget` is `container` or lies inside it, across window bounds.
bool isWithin(const QWidget *widget, const QWidget *container)
{
    // parentWidget() goes on from a popup window to the widget that owns it, whereas
    // QWidget::isAncestorOf stops at the window's edge. A null widget, as when the application
    // loses the focus, skips the loop and gives false.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (w == container)
            return true;
    }
    return false;
}

const char *const kFieldStyle = "QTextEdit\n{\n\tbackground: #383838;\n\tcolor: white;\n\tborder: 0px;\n"
                                "\tborder-radius: 11px;\n\theight: 22px;\n}\n";
// The zero widths take the arrows and the drop-down button out of sight: the date is picked in the
// calendar that opens when the field gets the focus.
const char *const kDateStyle = "QDateEdit\n{\n\tbackground: #383838;\n\tcolor: white;\n\tborder: 0px;\n"
                               "\tborder-radius: 11px;\n\theight: 22px;\n}\n\nQDateEdit::drop-down,\n"
                               "QDateEdit::down-button,\nQDateEdit::down-arrow,\nQDateEdit::up-button,\n"
                               "QDateEdit::up-arrow\n{\n\twidth: 0;\n}\n";

} // namespace

TaskDialog::TaskDialog(QWidget *parent)
    : TaskDialog(DialogServices::none(), parent)
{
}

TaskDialog::TaskDialog(DialogServices &services, QWidget *parent)
    : Dialog(parent)
    , m_services(services)
{
    // Comes first, because the calls and connections below use the widgets made here.
    buildForm();
    // Hidden until the description gets the focus; widgetFocused shows and hides it from then on.
    formatToolbar->hide();
    setupDialog();
    TextEditEx::installContextMenu(descriptionBox);

    connect(okBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(attachBtn, &QPushButton::clicked, this, &TaskDialog::addAttachment);
    // The signal reports focus changes in the whole application, other windows included, so the
    // slot has to check whose widget it got. The connection is kept so that the destructor can cut
    // it early.
    m_focusConnection = connect(qApp, &QApplication::focusChanged, this, &TaskDialog::widgetFocused);
    connect(assignBtn, &QPushButton::clicked, this, &TaskDialog::assignFromGroup);
    // Return in the name box does the same as the Add button, so an empty box opens the group
    // picker either way.
    connect(assigneeBox, &QLineEdit::returnPressed, this, &TaskDialog::assignFromGroup);
    connect(attachmentsView, &QListView::clicked, this, &TaskDialog::attachmentClicked);

    // The position in this list is the value stored in the task: setTask selects by priority() and
    // applyTo writes currentIndex(). Blocker is 0 and Trivial is 3, so reordering the entries
    // would change the meaning of priorities already stored.
    priorityCombo->addItems({tr("Blocker"), tr("Major"), tr("Minor"), tr("Trivial")});

    attachmentsView->setHorizontalScrollBar(new RoundedScrollbar(Qt::Horizontal, attachmentsView));
    attachmentsView->setViewMode(QListView::IconMode);
    attachmentsView->setFlow(QListView::LeftToRight);
    // Without wrapping, the left-to-right flow stays a single row that scrolls sideways, which is
    // why the vertical bar is turned off below.
    attachmentsView->setWrapping(false);
    attachmentsView->setMovement(QListView::Static);
    attachmentsView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Turns off highlighting only: the view still emits clicked, on which attachmentClicked
    // relies.
    attachmentsView->setSelectionMode(QAbstractItemView::NoSelection);
    attachmentsView->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_imageDelegate = new ImageViewDelegate(attachmentsView, Qt::KeepAspectRatio);
    attachmentsView->setItemDelegate(m_imageDelegate);

    m_assigneeDelegate = new RandomizerViewDelegate(assigneesView);
    m_assigneeDelegate->setDecorationSize(QSize(32, 32));
    connect(m_assigneeDelegate, &RandomizerViewDelegate::itemRemoved, this, &TaskDialog::removeAssignee);
    assigneesView->setVerticalScrollBar(new RoundedScrollbar(Qt::Vertical, assigneesView));
    assigneesView->setItemDelegate(m_assigneeDelegate);
    assigneesView->setViewMode(QListView::ListMode);
    assigneesView->setIconSize(QSize(32, 32));

    keyboard = new VirtualKeyboard(this);
}

TaskDialog::~TaskDialog()
{
    // Closing a shown dialog moves the focus; this part of it is gone by then.
    disconnect(m_focusConnection);
    m_imageDelegate->clearCache();
    delete keyboard;
    keyboard = nullptr;
    // Handlers the shape factory will never call (no shape, or no download
    // needed) end with the editor; one whose download runs waits for it.
    OnlineAttachmentHandler::releaseUncalled(m_handlers, m_canvas ? m_canvas->shapeFactory() : nullptr);
    m_task.reset();
}

void TaskDialog::buildForm()
{
    setObjectName(QStringLiteral("TaskDialog"));
    resize(673, 713);
    setStyleSheet(QStringLiteral("QLabel { color: white; }"));
    setWindowTitle(tr("Dialog"));

    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));

    summaryLbl = new QLabel(tr("Summary"), this);
    summaryBox = new QLineEdit(this);
    grid->addWidget(summaryLbl, 0, 0);
    grid->addWidget(summaryBox, 0, 1);
    grid->addItem(new QSpacerItem(20, 6, QSizePolicy::Minimum, QSizePolicy::Fixed), 1, 0);

    descriptionBox = new TextEditEx(this);
    descriptionBox->setObjectName(QStringLiteral("descriptionBox"));
    descriptionBox->setStyleSheet(QString::fromLatin1(kFieldStyle));
    // The bar is made for the description box, so that box has to exist by now, although it sits
    // one row lower in the grid.
    formatToolbar = m_services.formatBar(descriptionBox, this);
    // The services may supply no bar. An empty widget takes its place, so the layout and the later
    // show and hide calls need no null check.
    if (!formatToolbar)
        formatToolbar = new QWidget(this);
    formatToolbar->setObjectName(QStringLiteral("formatToolbar"));
    formatToolbar->setMinimumHeight(34);
    grid->addWidget(formatToolbar, 2, 0, 1, 2);

    descriptionLbl = new QLabel(tr("Description"), this);
    grid->addWidget(descriptionLbl, 3, 0);
    grid->addWidget(descriptionBox, 3, 1);

    priorityLbl = new QLabel(tr("Priority"), this);
    priorityCombo = new QComboBox(this);
    grid->addWidget(priorityLbl, 4, 0);
    grid->addWidget(priorityCombo, 4, 1);

    auto *attachLabels = new QVBoxLayout;
    attachLabels->setObjectName(QStringLiteral("verticalLayout"));
    attachmentsLbl = new QLabel(tr("Attachments"), this);
    attachBtn = new QPushButton(tr("Add"), this);
    attachLabels->addWidget(attachmentsLbl);
    attachLabels->addWidget(attachBtn);
    attachLabels->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto *attachColumn = new QHBoxLayout;
    attachColumn->setObjectName(QStringLiteral("horizontalLayout_2"));
    attachColumn->addLayout(attachLabels);
    grid->addLayout(attachColumn, 5, 0);
    attachmentsView = new QListView(this);
    attachmentsView->setFrameShape(QFrame::NoFrame);
    attachmentsView->setFrameShadow(QFrame::Plain);
    grid->addWidget(attachmentsView, 5, 1);

    auto *assignLabels = new QVBoxLayout;
    assignLabels->setObjectName(QStringLiteral("verticalLayout_2"));
    assigneesLbl = new QLabel(tr("Assignees"), this);
    assignBtn = new QPushButton(tr("Add"), this);
    assignLabels->addWidget(assigneesLbl);
    assignLabels->addWidget(assignBtn);
    assignLabels->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    grid->addLayout(assignLabels, 7, 0);
    auto *assignColumn = new QVBoxLayout;
    assignColumn->setObjectName(QStringLiteral("verticalLayout_3"));
    auto *boxRow = new QHBoxLayout;
    boxRow->setObjectName(QStringLiteral("horizontalLayout_3"));
    assigneeBox = new QLineEdit(this);
    boxRow->addWidget(assigneeBox);
    assignColumn->addLayout(boxRow);
    assigneesView = new QListView(this);
    assignColumn->addWidget(assigneesView);
    grid->addLayout(assignColumn, 7, 1);

    dueDateLbl = new QLabel(tr("Due date"), this);
    dateEdit = new QDateEdit(this);
    dateEdit->setStyleSheet(QString::fromLatin1(kDateStyle));
    grid->addWidget(dueDateLbl, 9, 0);
    grid->addWidget(dateEdit, 9, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout"));
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    okBtn = new QPushButton(tr("OK"), this);
    cancelBtn = new QPushButton(tr("Cancel"), this);
    buttons->addWidget(okBtn);
    buttons->addWidget(cancelBtn);
    grid->addLayout(buttons, 10, 0, 1, 2);

    setTabOrder(summaryBox, descriptionBox);
    setTabOrder(descriptionBox, priorityCombo);
    setTabOrder(priorityCombo, attachmentsView);
    setTabOrder(attachmentsView, dateEdit);
    setTabOrder(dateEdit, okBtn);
    setTabOrder(okBtn, cancelBtn);
}

void TaskDialog::setTask(std::shared_ptr<Task> task)
{
    // A null task clears the one held but leaves the fields and models as they were.
    m_task = std::move(task);
    if (!m_task)
        return;
    // Null when the task's view is not a Canvas; attachOnlineFile then does nothing, as it takes
    // the shape factory from the canvas.
    m_canvas = qobject_cast<Canvas *>(ToolOwner::viewOf(m_task.get()));
    if (m_canvas)
        m_canvas->resetInsertPosition();

    // The dialog may be given another task, so the models of the former one go first. Deleting a
    // null pointer on the first call does nothing.
    delete m_attachmentsModel;
    m_attachmentsModel = new AttachmentsModel(m_task->attachments(), this);
    attachmentsView->setModel(m_attachmentsModel);
    delete m_assigneesModel;
    m_assigneesModel = new GroupMembersModel(m_task->assignees(), this);
    m_assigneesModel->setPlaceholderPhoto(QPixmap(QStringLiteral(":/icons/icons/default_avatar.png")));
    assigneesView->setModel(m_assigneesModel);

    summaryBox->setText(m_task->title());
    descriptionBox->setHtml(m_task->description());
    priorityCombo->setCurrentIndex(m_task->priority());
    dateEdit->setDate(m_task->dueDate());
}

// Only the captions change: the buttons still accept and reject, so a caller that uses these
// labels must read an accepted result as a wish to edit.
void TaskDialog::useEditLabels()
{
    okBtn->setText(tr("Edit"));
    cancelBtn->setText(tr("Close"));
}

void TaskDialog::applyTo(std::shared_ptr<Task> task)
{
    if (!task)
        return;
    // The target is the caller's choice and need not be the task passed to setTask. The two lists
    // are written only if setTask has made their models; otherwise the target keeps its own.
    task->setTitle(summaryBox->text());
    task->setDescription(descriptionBox->toHtml());
    task->setPriority(priorityCombo->currentIndex());
    if (m_assigneesModel)
        task->setAssignees(m_assigneesModel->members());
    task->setDueDate(dateEdit->date());
    if (m_attachmentsModel)
        task->setAttachments(m_attachmentsModel->attachments());
}

QColor TaskDialog::backgroundColor()
{
    QColor base = Dialog::backgroundColor();
    // Moves each colour channel 15% of the way to white and keeps the alpha: 0.2 becomes 0.85 *
    // 0.2 + 0.15 = 0.32, while 1.0 stays 1.0.
    base.setRgbF(0.85 * base.redF() + 0.15, 0.85 * base.greenF() + 0.15, 0.85 * base.blueF() + 0.15, base.alphaF());
    return base;
}

double TaskDialog::backgroundOpacity()
{
    return 0.98;
}

void TaskDialog::resizeEvent(QResizeEvent *event)
{
    // The cell size is set anew below, so the delegate's cached images are dropped at every
    // resize.
    m_imageDelegate->clearCache();
    // Done at the first resize only. Repeating it would pull the focus back to the summary and
    // select its text each time the user resizes the dialog.
    if (!m_styled) {
        const QString sheet = scrollbarsStyleSheet() + QStringLiteral("\nQListView { background: #383838; color: white; }");
        attachmentsView->setStyleSheet(sheet);
        assigneesView->setStyleSheet(sheet);
        m_styled = true;
        summaryBox->selectAll();
        summaryBox->setFocus();
    }
    Dialog::resizeEvent(event);
    const int h = attachmentsView->height() - 32;
    // Cells follow the height of the view at a ratio of 3 to 4: a view 232 pixels high gives h =
    // 200 and cells of 150 by 200.
    attachmentsView->setGridSize(QSize(h * 3 / 4, h));
}

void TaskDialog::widgetFocused(QWidget *old, QWidget *now)
{
    // Focus coming back from the system keyboard is no change of field, so keyboard, format bar
    // and calendar stay as they are.
    if (isFocusFromSystemKeyboard(old))
        return;
    // Only text fields that are direct children of the dialog count. The date field is neither a
    // QLineEdit nor a QTextEdit, so focus there hides the keyboard, as does focus in a field of
    // another window.
    const bool textField = now && now->parentWidget() == this
                           && (qobject_cast<QLineEdit *>(now) || qobject_cast<QTextEdit *>(now));
    if (textField) {
        keyboardShown = true;
        if (systemKeyboard()) {
            showSystemKeyboard();
        } else if (keyboard) {
            keyboard->placeNear(now, 0);
            keyboard->show();
        }
    } else {
        hideKeyboard();
    }
    // The bar stays while the focus is in it, also in the lists its font and
    // size boxes open (windows of their own, parented to the boxes).
    formatToolbar->setVisible(now == descriptionBox || isWithin(now, formatToolbar));
    // While the calendar is open, focus changes must not start a second one.
    if (m_calendar)
        return;
    if (now == dateEdit) {
        // Giving up the focus lets the next click on the field count as a focus change again,
        // which reopens the calendar. The timer lets this focus change finish before the modal
        // loop starts.
        dateEdit->clearFocus();
        QTimer::singleShot(1, this, &TaskDialog::dueDatePopup);
    }
}

void TaskDialog::dueDatePopup()
{
    // Checked again here, since another popup may have opened between the timer's start and this
    // call.
    if (m_calendar)
        return;
    m_calendar = new CalendarDialog;
    // The modal call runs an event loop, so the pointer is tested again before the date is read
    // and before the calendar is released.
    if (runModal(m_calendar) == QDialog::Accepted && m_calendar)
        dateEdit->setDate(m_calendar->selectedDate());
    if (m_calendar)
        m_calendar->deleteLater();
    // Reset only after the modal call has ended: until then the pointer is what keeps
    // widgetFocused from opening another calendar.
    m_calendar = nullptr;
}

void TaskDialog::assignFromGroup()
{
    if (!m_assigneesModel)
        return;
    // An empty box means choosing from the groups; any text is looked up as a name instead.
    if (assigneeBox->text().isEmpty()) {
        GroupListSetup picker(m_services);
        picker.setPickerMode();
        if (runModal(&picker) != QDialog::Accepted)
            return;
        const GroupMember member = picker.selectedMember();
        // An accepted picker may still have no member selected, hence the id check; contains keeps
        // a person from being listed twice.
        if (member.hasId() && !m_assigneesModel->contains(member))
            m_assigneesModel->addMember(member);
        return;
    }
    const GroupMember member = findGroupMemberByName(assigneeBox->text());
    if (!m_assigneesModel->contains(member))
        m_assigneesModel->addMember(member);
    // The box is emptied even if the member was already listed, so the next press of Add opens the
    // picker.
    assigneeBox->clear();
}

void TaskDialog::removeAssignee(int)
{
    // The delegate has asked and removed the row already.
}

void TaskDialog::addAttachment()
{
    // Browsing ends in one of two callbacks, one for a path on this machine and one for an online
    // item. Both hold this dialog, so they may run only while it exists.
    m_services.browseForAttachments(
        this, tr("Attach"), [this](const QString &path) { attachLocalFile(path); },
        [this](const MediaDataPtr &item) { attachOnlineFile(item); });
}

void TaskDialog::attachLocalFile(const QString &path)
{
    if (m_attachmentsModel)
        m_attachmentsModel->addFile(m_canvas, path);
}

void TaskDialog::attachOnlineFile(MediaDataPtr item)
{
    if (!m_attachmentsModel || !m_canvas || !item)
        return;
    ShapeFactory *factory = m_canvas->shapeFactory();
    if (!factory)
        return;
    auto *handler = new AttachmentDownloadHandler(m_task, nullptr);
    // Listed before the factory is called, so that the destructor can also release a handler for
    // which no shape was made.
    m_handlers.append(handler);
    const ShapePtr shape = factory->createShapeFromMedia(item, handler);
    // The handler gets the shape, even a null one, before the early return; the model and the new
    // row follow only for a real shape.
    handler->setAttachment(shape);
    if (!shape)
        return;
    handler->setEditorModel(m_attachmentsModel);
    m_attachmentsModel->addOnline(shape, m_services.describeMedia(item));
}

void TaskDialog::attachmentClicked(const QModelIndex &index)
{
    // The view's row is the model's row, and the copy goes to the canvas found in setTask.
    if (m_attachmentsModel && index.isValid())
        m_attachmentsModel->placeCopy(m_canvas, index.row());
}
