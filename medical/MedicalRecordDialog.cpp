/*
 * Shows one patient record as a form and turns the user's edits into a set of changes.
 * loadRecord() fills the widgets and then keeps a snapshot of what they show in m_shown; changes()
 * reads the widgets again through shownNow() and reports the differences, which applyTo() writes
 * into a record. While the form is open, the schedule's hl7Received signal runs followRecord(),
 * which moves untouched fields and their snapshot entries together to the record's new values. A
 * record handed to setRecord() alone has no snapshot, so its fields count as changed without
 * comparison. The equipment and attachment models exist only once one of these two methods has
 * run, and the code that uses them checks for that.
 */
#include "medical/MedicalRecordDialog.h"

#include "app/Settings.h"
#include "canvas/Canvas.h"
#include "document/Shape.h"
#include "document/ShapeFactory.h"
#include "instruments/GroupListSetup.h"
#include "instruments/GroupMembersModel.h"
#include "medical/EquipmentConfig.h"
#include "medical/EquipmentDialog.h"
#include "medical/EquipmentModel.h"
#include "medical/MedicalDownloadHandler.h"
#include "medical/MedicalFieldsDialog.h"
#include "medical/MedicalGroups.h"
#include "shapes/ink/TextEditEx.h"
#include "shapes/structured/AttachmentsModel.h"
#include "ui/CalendarDialog.h"
#include "ui/IconSet.h"
#include "ui/ImageViewDelegate.h"
#include "ui/StyleSheets.h"
#include "ui/SystemKeyboard.h"
#include "ui/VirtualKeyboard.h"

#include <QApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

/// Whether `widget` is `container` or lies inside it, across window bounds.
bool isWithin(const QWidget *widget, const QWidget *container)
{
    // parentWidget() also leads from a window to its parent, so the popup list of a combo box
    // counts as inside the bar that holds the box. QWidget::isAncestorOf() would stop at the
    // window's edge. A null widget gives false.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (w == container)
            return true;
    }
    return false;
}

const char *const kNotesStyle = "QTextEdit\n{\n\tbackground: #383838;\n\tcolor: white;\n\tborder: 0px;\n"
                                "\tborder-radius: 11px;\n\theight: 22px;\n}\n";
// The sub-controls get no width because the date is not stepped or typed: widgetFocused() opens a
// calendar when the box gets the focus.
const char *const kDateStyle = "QDateEdit\n{\n\tbackground: #383838;\n\tcolor: white;\n\tborder: 0px;\n"
                               "\tborder-radius: 11px;\n\theight: 22px;\n}\n\nQDateEdit::drop-down,\n"
                               "QDateEdit::down-button,\nQDateEdit::down-arrow,\nQDateEdit::up-button,\n"
                               "QDateEdit::up-arrow\n{\n\twidth: 0;\n}\n";

// A label above an "Add" button, between stretches: the left cell of a list row.
QVBoxLayout *labelledAdd(QWidget *parent, const QString &label, QPushButton *button)
{
    // The layout is made without a parent; the grid it is added to takes it over. The two
    // expanding spacers keep the label and button centred beside a tall list.
    auto *column = new QVBoxLayout;
    column->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    column->addWidget(new QLabel(label, parent));
    column->addWidget(button);
    column->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    return column;
}

QListView *listView(QWidget *parent, const char *name)
{
    auto *view = new QListView(parent);
    view->setObjectName(QLatin1String(name));
    return view;
}

} // namespace

MedicalRecordDialog::MedicalRecordDialog(MedicalSchedule *schedule, QWidget *parent)
    : MedicalRecordDialog(schedule, DialogServices::none(), parent)
{
}

MedicalRecordDialog::MedicalRecordDialog(MedicalSchedule *schedule, DialogServices &services, QWidget *parent)
    : Dialog(parent)
    , m_services(services)
    , m_schedule(schedule)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("MedicalRecordDialog"));
    setWindowTitle(tr("Dialog"));
    resize(741, 787);
    setStyleSheet(QStringLiteral("QLabel { color: white; }\n"));

    auto *layout = new QVBoxLayout(this);
    // What the hospital system did to the record while the form is open
    // (hidden while the record has its row).
    m_placeNotice = new QLabel(this);
    m_placeNotice->setObjectName(QStringLiteral("placeNotice"));
    m_placeNotice->setWordWrap(true);
    m_placeNotice->setTextFormat(Qt::RichText);
    m_placeNotice->setStyleSheet(QStringLiteral("QLabel { background: #7A2E26; color: white; border: 2px solid #FF6B5E; "
                                                "border-radius: 11px; padding: 8px; }"));
    m_placeNotice->hide();
    layout->addWidget(m_placeNotice);
    auto *grid = new QGridLayout;
    // The left cell uses `row` and the right one `row++`, so both land in the same grid row. A
    // field inserted in between has to keep this pattern or the cells below it shift.
    int row = 0;
    grid->addWidget(new QLabel(tr("Room number"), this), row, 0);
    m_roomBox = new QLineEdit(this);
    m_roomBox->setObjectName(QStringLiteral("roomNumberBox"));
    grid->addWidget(m_roomBox, row++, 1);
    grid->addWidget(new QLabel(tr("Bed number"), this), row, 0);
    m_bedBox = new QLineEdit(this);
    m_bedBox->setObjectName(QStringLiteral("bedNumberBox"));
    grid->addWidget(m_bedBox, row++, 1);
    grid->addWidget(new QLabel(tr("Patient name:"), this), row, 0);
    m_nameBox = new QLineEdit(this);
    m_nameBox->setObjectName(QStringLiteral("patientNameBox"));
    grid->addWidget(m_nameBox, row++, 1);
    grid->addWidget(new QLabel(tr("Patient sex:"), this), row, 0);
    auto *sexRow = new QHBoxLayout;
    // Both buttons have the dialog as parent, and that alone makes them exclude each other.
    // Another radio button with the same parent would join their group.
    m_female = new QRadioButton(tr("Female"), this);
    m_female->setObjectName(QStringLiteral("femaleBtn"));
    m_male = new QRadioButton(tr("Male"), this);
    m_male->setObjectName(QStringLiteral("maleBtn"));
    sexRow->addWidget(m_female);
    sexRow->addWidget(m_male);
    sexRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    grid->addLayout(sexRow, row++, 1);

    m_addPersonnel = new QPushButton(tr("Add"), this);
    m_addPersonnel->setObjectName(QStringLiteral("addPersonnelBtn"));
    grid->addLayout(labelledAdd(this, tr("Doctors / assistants:"), m_addPersonnel), row, 0);
    m_personnelView = listView(this, "personnelView");
    grid->addWidget(m_personnelView, row++, 1);

    grid->addWidget(new QLabel(tr("Admission date:"), this), row, 0);
    m_dateBox = new QDateEdit(this);
    m_dateBox->setObjectName(QStringLiteral("admissionDateBox"));
    m_dateBox->setCalendarPopup(false);
    m_dateBox->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_dateBox->setStyleSheet(QLatin1String(kDateStyle));
    // The lowest date stands for a date nobody knows.
    m_dateBox->setSpecialValueText(tr("Unknown"));
    grid->addWidget(m_dateBox, row++, 1);

    m_notesBox = new TextEditEx(this);
    m_notesBox->setObjectName(QStringLiteral("notesBox"));
    m_notesBox->setStyleSheet(QLatin1String(kNotesStyle));
    // The notes editor has to exist by now, as the bar is made for it. When the services give no
    // bar, an empty widget takes its place, so the code below and widgetFocused() can use
    // m_formatToolbar without a null check.
    m_formatToolbar = m_services.formatBar(m_notesBox, this);
    if (!m_formatToolbar)
        m_formatToolbar = new QWidget(this);
    m_formatToolbar->setObjectName(QStringLiteral("formatToolbar"));
    m_formatToolbar->setMinimumSize(0, 34);
    grid->addWidget(m_formatToolbar, row++, 0, 1, 2);
    grid->addWidget(new QLabel(tr("Notes"), this), row, 0);
    grid->addWidget(m_notesBox, row++, 1);

    m_addEquipment = new QPushButton(tr("Add"), this);
    m_addEquipment->setObjectName(QStringLiteral("addEquipmentBtn"));
    grid->addLayout(labelledAdd(this, tr("Equipment"), m_addEquipment), row, 0);
    m_equipmentView = listView(this, "equipmentView");
    grid->addWidget(m_equipmentView, row++, 1);

    m_attach = new QPushButton(tr("Add"), this);
    m_attach->setObjectName(QStringLiteral("attachBtn"));
    grid->addLayout(labelledAdd(this, tr("Attachments"), m_attach), row, 0);
    m_attachmentsView = listView(this, "attachmentsView");
    grid->addWidget(m_attachmentsView, row++, 1);
    layout->addLayout(grid);
    layout->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_customFields = new QPushButton(tr("Custom fields"), this);
    m_customFields->setObjectName(QStringLiteral("customFieldsBtn"));
    // The normal labels are kept apart from the buttons because showPlace() overwrites the button
    // texts with a choice and needs these to restore them.
    m_okText = tr("Add");
    m_cancelText = tr("Cancel");
    m_ok = new QPushButton(m_okText, this);
    m_ok->setObjectName(QStringLiteral("okBtn"));
    m_cancel = new QPushButton(m_cancelText, this);
    m_cancel->setObjectName(QStringLiteral("cancelBtn"));
    buttons->addWidget(m_customFields);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);

    // The order is set by hand because it differs from the order of creation: each list comes
    // before its "Add" button here, though the button is made first.
    setTabOrder(m_roomBox, m_bedBox);
    setTabOrder(m_bedBox, m_nameBox);
    setTabOrder(m_nameBox, m_female);
    setTabOrder(m_female, m_male);
    setTabOrder(m_male, m_personnelView);
    setTabOrder(m_personnelView, m_addPersonnel);
    setTabOrder(m_addPersonnel, m_dateBox);
    setTabOrder(m_dateBox, m_notesBox);
    setTabOrder(m_notesBox, m_equipmentView);
    setTabOrder(m_equipmentView, m_addEquipment);
    setTabOrder(m_addEquipment, m_attachmentsView);
    setTabOrder(m_attachmentsView, m_attach);
    setTabOrder(m_attach, m_customFields);
    setTabOrder(m_customFields, m_ok);
    setTabOrder(m_ok, m_cancel);

    // Hidden until the notes get the focus; widgetFocused() shows it.
    m_formatToolbar->hide();
    setupDialog();
    // A working copy: the custom fields editor changes m_columns, and the schedule sees the result
    // only through Changes::applyTo().
    if (m_schedule)
        m_columns = m_schedule->customColumns();
    TextEditEx::installContextMenu(m_notesBox);
    // Made once for the life of the form, unlike the equipment and attachment models, which
    // setRecord() builds anew. That is why shownNow() uses it without a check.
    m_personnelModel = new GroupMembersModel(this);
    m_personnelView->setModel(m_personnelModel);
    m_personnelModel->setPlaceholderPhoto(
        recoloredSvgIcon(QStringLiteral(":/icons/svg/medical_doctors.svg"), QStringLiteral("white"))
            .pixmap(QSize(64, 64), QIcon::Normal, QIcon::Off));
    // Today is the default for a new record; loadRecord() replaces it.
    m_dateBox->setDate(QDate::currentDate());

    // `member` is written only when the picker was accepted; on false it stays as the caller
    // passed it.
    m_personnelPicker = [this](GroupMember &member) {
        GroupListSetup picker(m_services);
        picker.setPickerMode();
        if (picker.exec() != QDialog::Accepted)
            return false;
        member = picker.selectedMember();
        return true;
    };
    m_equipmentPicker = [this](EquipmentItem &item) {
        EquipmentDialog dialog(m_services);
        dialog.setGroups(equipmentGroups());
        dialog.setAssignMode();
        if (dialog.exec() != QDialog::Accepted)
            return false;
        item = dialog.selectedEquipment();
        return true;
    };
    m_calendarRunner = [](CalendarDialog *calendar) { return calendar->exec(); };

    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_customFields, &QPushButton::clicked, this, &MedicalRecordDialog::editCustomFields);
    connect(m_addPersonnel, &QPushButton::clicked, this, &MedicalRecordDialog::addPersonnel);
    connect(m_addEquipment, &QPushButton::clicked, this, &MedicalRecordDialog::addEquipment);
    // The connection is kept so the destructor can cut it before the members that widgetFocused()
    // uses go away.
    m_focusConnection = connect(qApp, &QApplication::focusChanged, this, &MedicalRecordDialog::widgetFocused);
    connect(m_attach, &QPushButton::clicked, this, &MedicalRecordDialog::addAttachment);
    connect(m_attachmentsView, &QListView::clicked, this, &MedicalRecordDialog::attachmentClicked);
    keyboard = new VirtualKeyboard(this);
    muteDefaultSound();

    // The editor works on its own dialog and copies results out only after it was accepted.
    // `columns` is written only if the columns changed, so the caller must look at
    // `columnsChanged` before taking them over.
    m_fieldsEditor = [schedule](QVector<MedicalSchedule::CustomColumn> &columns, QMap<QString, QString> &values,
                                const QMap<QString, QString> &imported, bool &columnsChanged, bool &removed) {
        MedicalFieldsDialog dialog(schedule);
        dialog.setColumns(columns);
        dialog.setCustomFieldValues(values);
        dialog.setImportedFieldValues(imported);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        values = dialog.customFieldValues();
        columnsChanged = dialog.columnsChanged();
        removed = dialog.columnRemoved();
        if (columnsChanged)
            columns = dialog.columns();
        return true;
    };
}

MedicalRecordDialog::~MedicalRecordDialog()
{
    // Closing a shown dialog moves the focus; this part of it is gone by then.
    disconnect(m_focusConnection);
    delete keyboard;
    keyboard = nullptr;
    // Handlers the shape factory will never call end with the form; one whose
    // download runs keeps the record and waits for its call.
    OnlineAttachmentHandler::releaseUncalled(m_handlers, m_canvas ? m_canvas->shapeFactory() : nullptr);
    restoreDefaultSound();
}

void MedicalRecordDialog::setRecord(MedicalRecordPtr record)
{
    // With m_loaded false, changes() reports fields without comparing, place() gives the default
    // place and followRecord() does nothing. loadRecord() sets it again once the snapshot is
    // taken.
    m_record = record;
    m_loaded = false;
    // The old model may still be set on the view at this point; Qt views fall back to an empty
    // model when theirs is destroyed.
    delete m_attachmentsModel;
    m_attachmentsModel = new AttachmentsModel(record ? record->attachments : QVector<Attachment>(), this);
    m_attachmentsView->setModel(m_attachmentsModel);
    m_equipmentItems.clear();
    if (record) {
        for (const QUuid &id : record->equipment) {
            const EquipmentItem item = findEquipmentItem(id);
            // Ids without a known item are not listed. For a loaded record the snapshot lacks them
            // too: with ids A and B where B is unknown, the form shows A, an untouched list is not
            // written and the record keeps both, while adding C writes A and C.
            if (item.hasId())
                m_equipmentItems.append(item);
        }
    }
    delete m_equipmentModel;
    // The model gets the address of m_equipmentItems, not a list of its own, so the items are
    // collected before it is built.
    m_equipmentModel = new EquipmentModel(&m_equipmentItems, this);
    m_equipmentView->setModel(m_equipmentModel);
}

void MedicalRecordDialog::loadRecord(MedicalRecordPtr record)
{
    // Builds the lists first, since the snapshot below reads their models. With a null record the
    // form keeps empty lists and m_loaded stays false.
    setRecord(record);
    if (!record)
        return;
    if (m_schedule)
        m_customColumnNames = m_schedule->customColumnNames();
    m_roomBox->setText(record->roomNumber);
    m_bedBox->setText(record->bedNumber);
    m_nameBox->setText(record->patientName);
    // An unknown date stays unknown: it shows as such and only a date picked
    // in the calendar replaces it.
    m_dateBox->setDate(record->admissionDate.isValid() ? record->admissionDate : m_dateBox->minimumDate());
    m_notesBox->setHtml(record->notesFormatted);
    // From here on a modified document means that the user typed, which changes() relies on.
    m_notesBox->document()->setModified(false);
    // Read back from the editor because QTextEdit writes HTML in its own form. Compared with the
    // record's own string, untouched notes would look changed.
    m_shownNotes = m_notesBox->toHtml();
    m_personnelModel->setMembers(personnelOf(*record));
    showSex(record->patientSex);
    m_customValues = record->customFieldValues;
    m_importedValues = record->importedFieldValues;
    // Taken from the widgets and not from the record, after the fields, models and m_customValues
    // are filled. Whatever a widget altered on the way in, such as a date outside its range, is
    // then not mistaken for an edit. m_loaded may turn true only after this.
    m_shown = shownNow();
    m_loaded = true;
    m_place = RecordPlace::Shown;
    showPlace(RecordPlace());
    // The unique connection keeps followRecord() from running twice per message when another
    // record is loaded into the same form.
    if (m_schedule)
        connect(m_schedule, &MedicalSchedule::hl7Received, this, &MedicalRecordDialog::followRecord,
                Qt::UniqueConnection);
}

RecordPlace MedicalRecordDialog::place() const
{
    RecordPlace place;
    // Worked out from the schedule on each call, so two calls may differ if a message came in
    // between. m_place holds only what the form last told the user.
    if (m_loaded && m_schedule && m_record)
        place = RecordPlace::of(*m_schedule, m_record);
    return place;
}

MedicalRecordPtr MedicalRecordDialog::writeTarget() const
{
    // Uses the current place, not the one last displayed, and may return null, which saveRecord()
    // accepts as nothing to do.
    return place().writeTarget(m_record);
}

void MedicalRecordDialog::showPlace(const RecordPlace &place)
{
    // The normal state, also used when no record is set: it undoes everything the branch below
    // changes, including a hidden OK button.
    if (place.kind == RecordPlace::Shown || !m_record) {
        m_placeNotice->hide();
        m_ok->setText(m_okText);
        m_ok->show();
        m_cancel->setText(m_cancelText);
        return;
    }
    // The label renders rich text, so both strings are escaped; a "<" in them would otherwise be
    // read as markup. The arg() with two values fills both places in one pass, so a "%2" inside
    // the title is left alone.
    m_placeNotice->setText(QStringLiteral("<b>%1</b><br>%2")
                               .arg(place.title().toHtmlEscaped(), place.text(*m_record, true).toHtmlEscaped()));
    m_placeNotice->show();
    // The buttons name the choice: where the changes go, or that they go.
    const QString keep = place.keepChoice();
    // An empty choice means there is no record left to write to, so the OK button goes and only
    // discarding remains.
    m_ok->setText(keep);
    m_ok->setVisible(!keep.isEmpty());
    m_cancel->setText(RecordPlace::discardChoice());
}

QVector<GroupMember> MedicalRecordDialog::personnelOf(const MedicalRecord &record)
{
    // People deleted from the groups are found as members without an id.
    QVector<GroupMember> personnel = MedicalGroups::personnel(record);
    // The snapshot is filtered in the same way. If the user leaves the personnel alone, nothing is
    // written and the record's own entries stay, deleted people included; a changed list is
    // written without them.
    personnel.erase(std::remove_if(personnel.begin(), personnel.end(),
                                   [](const GroupMember &member) { return !member.hasId(); }),
                    personnel.end());
    return personnel;
}

namespace {

QList<QUuid> idsOf(const QVector<GroupMember> &members)
{
    // Keeps the order of the members, so the same people in another order compare as different.
    QList<QUuid> ids;
    for (const GroupMember &member : members)
        ids << member.id;
    return ids;
}

bool sameAttachments(const QVector<Attachment> &a, const QVector<Attachment> &b)
{
    // With both end iterators given, std::equal() also compares the lengths: two attachments
    // against three gives false instead of reading past the end. The order counts as well.
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(),
                      [](const Attachment &x, const Attachment &y) { return x.sameAs(y); });
}

} // namespace

int MedicalRecordDialog::formSex() const
{
    // The form's code for the sex: 0 for female, 1 for male, 2 when neither is chosen.
    return m_female->isChecked() ? 0 : m_male->isChecked() ? 1 : 2;
}

void MedicalRecordDialog::showSex(int sex)
{
    if (sex == 0) {
        m_female->setChecked(true);
    } else if (sex == 1) {
        m_male->setChecked(true);
    } else {
        // Exclusive buttons cannot both be cleared.
        for (QRadioButton *button : {m_female, m_male}) {
            button->setAutoExclusive(false);
            button->setChecked(false);
            // Back on for each button, so that the next click on one clears the other again.
            button->setAutoExclusive(true);
        }
    }
}

MedicalRecordDialog::Shown MedicalRecordDialog::shownNow() const
{
    // Has to give the same answer for an untouched form each time, as changes() compares it with
    // m_shown field by field. The date is the one in the box, so an unknown date appears as the
    // lowest one and is translated only in changes().
    Shown shown;
    shown.roomNumber = m_roomBox->text();
    shown.bedNumber = m_bedBox->text();
    shown.patientName = m_nameBox->text();
    shown.patientSex = formSex();
    shown.admissionDate = m_dateBox->date();
    shown.personnel = idsOf(m_personnelModel->members());
    // Before setRecord() there is no such model, and the list stays empty.
    if (m_equipmentModel)
        shown.equipment = m_equipmentModel->ids();
    if (m_attachmentsModel)
        shown.attachments = m_attachmentsModel->attachments();
    shown.customValues = m_customValues;
    return shown;
}

void MedicalRecordDialog::followRecord()
{
    if (!m_loaded || !m_record)
        return;
    const RecordPlace now = place();
    // The kind alone is not enough: the bed can get yet another record while the kind stays the
    // same. The notice and buttons are touched only when one of the two differs from what was last
    // told.
    if (now.kind != m_place || now.bedRecord != m_placeRecord) {
        m_place = now.kind;
        m_placeRecord = now.bedRecord;
        showPlace(now);
    }
    // Equipment, attachments and custom values are not refreshed below. Left untouched they do not
    // appear in changes(), so saving keeps what the record holds by then.
    const MedicalRecord &record = *m_record;
    // Each field the teacher has not touched shows what the record holds now.
    const auto follow = [](QLineEdit *box, QString &shown, const QString &now) {
        if (box->text() == shown && now != shown) {
            box->setText(now);
            shown = now;
        }
    };
    follow(m_roomBox, m_shown.roomNumber, record.roomNumber);
    follow(m_bedBox, m_shown.bedNumber, record.bedNumber);
    follow(m_nameBox, m_shown.patientName, record.patientName);
    // Other values are folded to 2 as formSex() reports them. A stored 7 would otherwise differ
    // from the snapshot's 2 at every message.
    const int sex = record.patientSex == 0 || record.patientSex == 1 ? record.patientSex : 2;
    if (formSex() == m_shown.patientSex && sex != m_shown.patientSex) {
        showSex(sex);
        m_shown.patientSex = sex;
    }
    // The same translation as in loadRecord(), so an unknown date compares equal to the lowest
    // date in the snapshot.
    const QDate date = record.admissionDate.isValid() ? record.admissionDate : m_dateBox->minimumDate();
    if (m_dateBox->date() == m_shown.admissionDate && date != m_shown.admissionDate) {
        m_dateBox->setDate(date);
        // Read back from the box, which may hold another date than the one given if that lies
        // outside its range. The snapshot must match the box or the field would count as edited.
        m_shown.admissionDate = m_dateBox->date();
    }
    const QVector<GroupMember> personnel = personnelOf(record);
    // Only ids are compared. A list the user has added to no longer matches the snapshot and is
    // left as it is.
    if (idsOf(m_personnelModel->members()) == m_shown.personnel && idsOf(personnel) != m_shown.personnel) {
        m_personnelModel->setMembers(personnel);
        m_shown.personnel = idsOf(personnel);
    }
    // Shown under "Custom fields", never written back.
    m_importedValues = record.importedFieldValues;
}

MedicalRecordDialog::Changes MedicalRecordDialog::changes() const
{
    Changes changes;
    // Without a loaded record there is no snapshot to compare with, so the fields go in
    // unconditionally, empty ones too.
    const bool all = !m_loaded;
    const Shown now = shownNow();
    if (all || now.roomNumber != m_shown.roomNumber)
        changes.roomNumber = now.roomNumber;
    if (all || now.bedNumber != m_shown.bedNumber)
        changes.bedNumber = now.bedNumber;
    if (all || now.patientName != m_shown.patientName)
        changes.patientName = now.patientName;
    if (all || now.patientSex != m_shown.patientSex)
        changes.patientSex = now.patientSex;
    // Reverses what loadRecord() did: the lowest date becomes an invalid QDate again, which the
    // record holds as unknown.
    if (all || now.admissionDate != m_shown.admissionDate)
        changes.admissionDate = now.admissionDate == m_dateBox->minimumDate() ? QDate() : now.admissionDate;
    // Typing marks the notes modified; a text set as a whole does not.
    const QString notes = m_notesBox->toHtml();
    if (all || m_notesBox->document()->isModified() || notes != m_shownNotes)
        changes.notesFormatted = notes;
    // The plain notes follow the formatted ones shown into the record they
    // were shown from; another record gets them with the formatted ones only.
    if (all || changes.notesFormatted || writeTarget() == m_record)
        changes.notesPlain = m_notesBox->toPlainText();
    if (all || now.personnel != m_shown.personnel)
        changes.personnel = m_personnelModel->members();
    // Without a model the optional stays empty even for a new record, and applyTo() then leaves
    // the record's list alone.
    if (m_equipmentModel && (all || now.equipment != m_shown.equipment))
        changes.equipment = now.equipment;
    if (m_attachmentsModel && (all || !sameAttachments(now.attachments, m_shown.attachments)))
        changes.attachments = now.attachments;
    if (all) {
        changes.customValues = m_customValues;
    } else {
        // Names from both maps are needed to see removals as well as additions. From {A: 1, B: 2}
        // to {A: 1, C: 3}, A gives no entry, B gives an empty optional (remove) and C gives 3.
        // Single entries instead of the whole map keep other values that reached the record
        // meanwhile.
        QStringList names = m_customValues.keys() + m_shown.customValues.keys();
        names.removeDuplicates();
        for (const QString &name : qAsConst(names)) {
            // Looked up by iterator so that a missing name can be told from one with an empty
            // value.
            const auto value = m_customValues.constFind(name);
            const auto before = m_shown.customValues.constFind(name);
            const bool had = before != m_shown.customValues.constEnd();
            if (value == m_customValues.constEnd()) {
                if (had)
                    changes.customValueChanges.insert(name, std::nullopt);
            } else if (!had || before.value() != value.value()) {
                changes.customValueChanges.insert(name, value.value());
            }
        }
    }
    // Independent of m_loaded: the columns belong to the schedule, not to the record, and are
    // handed over only if the editor changed them.
    if (m_columnsChanged) {
        changes.columns = m_columns;
        changes.columnRemoved = m_columnRemoved;
    }
    return changes;
}

void MedicalRecordDialog::Changes::applyTo(MedicalRecord &record, MedicalSchedule *schedule) const
{
    // An empty optional means "leave the record's value", while an optional holding an empty
    // string clears it. The same holds for the fields below.
    if (roomNumber)
        record.roomNumber = *roomNumber;
    if (bedNumber)
        record.bedNumber = *bedNumber;
    if (patientName)
        record.patientName = *patientName;
    // Even when the sex is not among the changes, the record's value is brought into the known
    // range: a stored 5 becomes 2, while 0 and 1 stay.
    if (patientSex)
        record.patientSex = *patientSex;
    else if (record.patientSex != 0 && record.patientSex != 1)
        record.patientSex = 2;
    if (admissionDate)
        record.admissionDate = *admissionDate;
    if (notesFormatted)
        record.notesFormatted = *notesFormatted;
    if (notesPlain)
        record.notesPlain = *notesPlain;
    if (personnel)
        record.setPersonnel(*personnel);
    if (equipment)
        record.equipment = *equipment;
    if (attachments)
        record.attachments = *attachments;
    // changes() fills either this full map or the single entries below, not both. Should both be
    // set, the map is replaced first and the entries are applied on top.
    if (customValues)
        record.customFieldValues = *customValues;
    for (auto it = customValueChanges.cbegin(); it != customValueChanges.cend(); ++it) {
        // An empty optional removes the name; a value is inserted or overwrites the old one.
        if (it.value())
            record.customFieldValues.insert(it.key(), *it.value());
        else
            record.customFieldValues.remove(it.key());
    }
    if (columns && schedule)
        schedule->setCustomColumns(*columns, columnRemoved);
}

void MedicalRecordDialog::saveRecord(MedicalRecordPtr record)
{
    // The record need not be the loaded one; it can be the one from writeTarget(). The snapshot is
    // not renewed, so changes() still reports the same edits afterwards.
    if (record)
        changes().applyTo(*record, m_schedule);
}

void MedicalRecordDialog::setEditMode()
{
    m_okText = tr("Edit");
    m_cancelText = tr("Close");
    // While the notice is up, the buttons name a choice and must keep doing so. The new texts are
    // stored anyway and appear when showPlace() returns to the normal state.
    if (m_place == RecordPlace::Shown) {
        m_ok->setText(m_okText);
        m_cancel->setText(m_cancelText);
    }
}

void MedicalRecordDialog::focusName()
{
    m_nameBox->setFocus();
}

void MedicalRecordDialog::focusNotes()
{
    m_notesBox->setFocus();
}

void MedicalRecordDialog::setCanvas(Canvas *canvas)
{
    m_canvas = canvas;
    if (m_canvas)
        m_canvas->resetInsertPosition();
}

void MedicalRecordDialog::resizeEvent(QResizeEvent *event)
{
    // Setting a style sheet makes Qt polish the views again, so this is done at the first resize
    // only.
    if (!m_listStyleApplied) {
        const QString sheet = scrollbarsStyleSheet() + QStringLiteral("\nQListView { background: #383838; color: white; }");
        m_personnelView->setStyleSheet(sheet);
        m_equipmentView->setStyleSheet(sheet);
        m_attachmentsView->setStyleSheet(sheet);
        m_listStyleApplied = true;
    }
    Dialog::resizeEvent(event);
    // The personnel view's height sets the cell size for the three lists, so their pictures are
    // equally large. A height of 232 gives cells of 200 and icons of 150. The lower bound of 1
    // keeps a very low view, say 20 high, from giving a negative size.
    const int grid = std::max(m_personnelView->height() - 32, 1);
    const int icon = (3 * grid) / 4;
    for (QListView *view : {m_personnelView, m_equipmentView, m_attachmentsView}) {
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        view->setViewMode(QListView::IconMode);
        view->setIconSize(QSize(icon, icon));
        view->setGridSize(QSize(grid, grid));
        // In icon mode the pictures could otherwise be dragged about.
        view->setMovement(QListView::Static);
        // A fresh delegate: no picture scaled for the earlier size is reused.
        QAbstractItemDelegate *old = view->itemDelegate();
        view->setItemDelegate(new ImageViewDelegate(view, Qt::KeepAspectRatio));
        // setItemDelegate() does not delete the delegate it replaces, so without this each resize
        // would leave one more behind. Only a delegate owned by this view is removed, and not
        // before control returns to the event loop.
        if (old && old->parent() == view)
            old->deleteLater();
    }
}

void MedicalRecordDialog::widgetFocused(QWidget *old, QWidget *current)
{
    // Focus coming back from the system keyboard changes nothing here: neither the keyboard nor
    // the format bar is shown, moved or hidden.
    if (isFocusFromSystemKeyboard(old))
        return;
    // Only direct children of the form count. The date box's inner line edit has the date box as
    // its parent, so it brings up no keyboard.
    const bool textField = current && current->parentWidget() == this
                           && (qobject_cast<QLineEdit *>(current) || qobject_cast<QTextEdit *>(current));
    if (textField) {
        keyboardShown = true;
        // For the room, bed and name fields the keyboard goes below the last
        // of them: placed below the room field it covered the other two, and
        // a tap meant for the name field reached the keyboard, so what was
        // typed next still went to the room.
        QWidget *anchor = qobject_cast<QLineEdit *>(current) ? m_nameBox : current;
        if (systemKeyboard()) {
            showSystemKeyboard();
            positionSystemKeyboard(anchor, 0);
        } else if (keyboard) {
            keyboard->placeNear(anchor, 0);
            keyboard->show();
        }
    } else {
        hideKeyboard();
    }
    // The bar stays while the focus is in it, also in the lists its font and
    // size boxes open (windows of their own, parented to the boxes).
    m_formatToolbar->setVisible(current == m_notesBox || isWithin(current, m_formatToolbar));
    // Opening and closing the calendar moves the focus too; while one is open, the date box must
    // not ask for another.
    if (m_calendar)
        return;
    if (current == m_dateBox) {
        // The date is chosen in the calendar, never typed.
        m_dateBox->clearFocus();
        // The short delay lets the current focus change finish before the calendar starts its own
        // event loop. As the box gave up the focus, the next tap on it counts as a new focus and
        // opens the calendar again.
        QTimer::singleShot(1, this, &MedicalRecordDialog::dueDatePopup);
    }
}

void MedicalRecordDialog::addPersonnel()
{
    // Both personnel groups exist before the picker lists the groups.
    MedicalGroups::doctors();
    MedicalGroups::assistants();
    GroupMember member = GroupMember::nullMember();
    if (!m_personnelPicker || !m_personnelPicker(member))
        return;
    // An accepted picker may still return the null member, which has no id and is dropped. A
    // person already listed is not added twice.
    if (member.hasId() && !m_personnelModel->contains(member))
        m_personnelModel->addMember(member);
}

void MedicalRecordDialog::addEquipment()
{
    EquipmentItem item = EquipmentItem::nullItem();
    // The model is checked first, so no picker opens when there is no list to add to.
    if (!m_equipmentModel || !m_equipmentPicker || !m_equipmentPicker(item))
        return;
    // This changes the form's list only; the ids reach the record through changes().
    if (item.hasId() && !m_equipmentModel->contains(item.id))
        m_equipmentModel->addItem(item);
}

void MedicalRecordDialog::dueDatePopup()
{
    if (m_calendar)
        return;
    m_calendar = new CalendarDialog;
    // The runner blocks until the calendar is closed. Only an accepted calendar sets the date, so
    // cancelling leaves an unknown date unknown.
    if (m_calendarRunner(m_calendar) == QDialog::Accepted && m_calendar)
        m_dateBox->setDate(m_calendar->selectedDate());
    if (m_calendar)
        m_calendar->deleteLater();
    // m_calendar also serves as the "calendar is open" flag; null lets widgetFocused() and this
    // method open the next one.
    m_calendar = nullptr;
}

void MedicalRecordDialog::addAttachment()
{
    m_services.browseForAttachments(
        this, tr("Attach"), [this](const QString &path) { attachLocalFile(path); },
        [this](const MediaDataPtr &item) { attachOnlineFile(item); });
}

void MedicalRecordDialog::attachLocalFile(const QString &filePath)
{
    if (m_attachmentsModel)
        m_attachmentsModel->addFile(m_canvas, filePath);
}

void MedicalRecordDialog::attachOnlineFile(MediaDataPtr mediaData)
{
    if (!m_attachmentsModel || !m_canvas || !mediaData)
        return;
    ShapeFactory *factory = m_canvas->shapeFactory();
    if (!factory)
        return;
    auto *handler = new MedicalDownloadHandler(m_record, nullptr);
    // Listed before the factory gets it, and also if no shape results, so that the destructor can
    // release a handler that was never called. The entries are QPointers and become null when a
    // handler is deleted.
    m_handlers.append(handler);
    const ShapePtr shape = factory->createShapeFromMedia(mediaData, handler);
    handler->setShape(shape);
    if (!shape)
        return;
    // Reached only with a shape: the handler is told which list displays the attachment, and the
    // shape is then added to that list.
    handler->setEditorModel(m_attachmentsModel);
    m_attachmentsModel->addOnline(shape, m_services.describeMedia(mediaData));
}

void MedicalRecordDialog::attachmentClicked(const QModelIndex &index)
{
    if (m_attachmentsModel && index.isValid())
        m_attachmentsModel->placeCopy(m_canvas, index.row());
}

void MedicalRecordDialog::editCustomFields()
{
    if (!m_fieldsEditor)
        return;
    // The editor gets copies, so cancelling leaves the form's columns and values as they were. The
    // imported values are passed separately and are not taken back.
    QVector<MedicalSchedule::CustomColumn> columns = m_columns;
    QMap<QString, QString> values = m_customValues;
    bool changed = false;
    bool removed = false;
    if (!m_fieldsEditor(columns, values, m_importedValues, changed, removed))
        return;
    m_customValues = values;
    if (changed) {
        m_columns = columns;
        m_columnsChanged = true;
        // Only set here, not cleared, because changes() reports the column edits of several runs
        // as one. If the first run removes a column and the second only adds one, the flag must
        // still be true.
        if (removed)
            m_columnRemoved = true;
    }
}

int MedicalRecordDialog::keyboardPlacement(QWidget *widget)
{
    // Checks the window and not the parent, so text fields nested deeper in the form are covered
    // as well. Fields in other windows and other kinds of widget are left to the base class.
    if ((qobject_cast<QLineEdit *>(widget) || qobject_cast<QTextEdit *>(widget)) && widget->window() == this)
        return 0;
    return Dialog::keyboardPlacement(widget);
}
