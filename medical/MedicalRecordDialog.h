#pragma once

#include "medical/MedicalSchedule.h"
#include "medical/RecordPlace.h"
#include "ui/Dialog.h"
#include "ui/DialogServices.h"

#include "document/Attachment.h"
#include "instruments/GroupMember.h"
#include "medical/EquipmentItem.h"

#include <QIcon>
#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QModelIndex>
#include <QPointer>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>

class AttachmentsModel;
class CalendarDialog;
class Canvas;
class EquipmentModel;
class GroupMembersModel;
class MediaData;
class OnlineAttachmentHandler;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QRadioButton;
class QTextEdit;
class TextEditEx;
using MediaDataPtr = std::shared_ptr<MediaData>;

/// The form of one patient record of the ward schedule: room, bed, name,
/// sex, doctors and assistants, admission date, notes, equipment,
/// attachments and, through "Custom fields", the values of the schedule's
/// custom columns (which may change the column list). The caller hands in a record
/// (setRecord() for a new one, loadRecord() for an existing one), runs the
/// dialog modally and, when accepted, calls saveRecord() (or applies
/// changes() later): only then do the values reach the record and the column
/// changes the schedule. The schedule is not owned.
///
/// An existing record may change while the form is open (a message from the
/// hospital system): the fields the teacher has not touched follow it, and
/// saving writes only the fields the teacher changed, so nothing the
/// hospital sent meanwhile is overwritten with what the form showed before.
/// When the hospital discharges the record's patient or gives its bed's row
/// another record meanwhile, the form says so at its top and its buttons
/// become the teacher's choice (RecordPlace): keep the changes with the
/// patient's record, apply them to the bed's new record, or discard them;
/// writeTarget() gives the record the chosen one goes to.
/// GUI thread.
class MedicalRecordDialog : public Dialog
{
    Q_OBJECT

public:
    /// A dialog without services (DialogServices::none()).
    explicit MedicalRecordDialog(MedicalSchedule *schedule, QWidget *parent = nullptr);
    /// A dialog taking its browsers and format bar from `services` (not
    /// owned; outlives the dialog).
    MedicalRecordDialog(MedicalSchedule *schedule, DialogServices &services, QWidget *parent = nullptr);
    ~MedicalRecordDialog() override;

    /// A new record: keeps it; the form stays empty.
    void setRecord(MedicalRecordPtr record);
    /// An existing record: keeps it and fills the form from it. An unknown
    /// admission date shows as "Unknown" and stays unknown unless a date is
    /// picked; people no longer in the groups are not listed.
    void loadRecord(MedicalRecordPtr record);
    /// What an accepted form writes into a record: every field for a new
    /// record (setRecord()), for an existing one (loadRecord()) the fields
    /// the teacher changed, each value of "Custom fields" by itself; the
    /// plain notes always follow the formatted ones shown, and a sex beyond
    /// the three known becomes unknown. With the column changes made under
    /// "Custom fields". A value: it outlives the form.
    struct Changes {
        std::optional<QString> roomNumber, bedNumber, patientName;
        std::optional<int> patientSex;
        /// Invalid: unknown.
        std::optional<QDate> admissionDate;
        std::optional<QString> notesFormatted;
        /// Always for the record the form was filled from; for another one
        /// (writeTarget()) only with the formatted notes.
        std::optional<QString> notesPlain;
        std::optional<QVector<GroupMember>> personnel;
        std::optional<QList<QUuid>> equipment;
        std::optional<QVector<Attachment>> attachments;
        /// A new record's values, all of them.
        std::optional<QMap<QString, QString>> customValues;
        /// The values the teacher set (a value) or cleared (none), by name.
        QMap<QString, std::optional<QString>> customValueChanges;
        std::optional<QVector<MedicalSchedule::CustomColumn>> columns;
        bool columnRemoved = false;

        /// Writes the changes into `record` and the columns into `schedule`
        /// (when not null).
        void applyTo(MedicalRecord &record, MedicalSchedule *schedule) const;
    };
    Changes changes() const;
    /// Writes changes() into `record` and the schedule.
    void saveRecord(MedicalRecordPtr record);
    MedicalRecordPtr record() const { return m_record; }
    /// Where the loaded record stands in the schedule now (Shown for a new
    /// record and without a schedule).
    RecordPlace place() const;
    /// The record an accepted form writes into: the loaded one while it has
    /// its row or its patient is known to the schedule, the bed's new record
    /// when the hospital gave its row another; null when none is left (the
    /// form then offers only "Discard").
    MedicalRecordPtr writeTarget() const;
    /// The note at the form's top on what the hospital did meanwhile.
    QLabel *placeNotice() const { return m_placeNotice; }
    /// Relabels the buttons "Edit" and "Close".
    void setEditMode();
    /// The canvas attachments are placed on; resets its insertion point so
    /// the first copy placed lands at (20, 20). Null: attaching does nothing.
    void setCanvas(Canvas *canvas);
    Canvas *canvas() const { return m_canvas; }
    void setCustomColumnNames(const QStringList &names) { m_customColumnNames = names; }
    /// Gives the name field the keyboard focus.
    void focusName();
    /// Gives the notes editor the keyboard focus.
    void focusNotes();

    QLineEdit *nameBox() const { return m_nameBox; }
    QRadioButton *femaleButton() const { return m_female; }
    QRadioButton *maleButton() const { return m_male; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }
    QLineEdit *roomBox() const { return m_roomBox; }
    QLineEdit *bedBox() const { return m_bedBox; }
    QDateEdit *admissionDateBox() const { return m_dateBox; }
    TextEditEx *notesBox() const { return m_notesBox; }
    QWidget *formatToolbar() const { return m_formatToolbar; }
    QListView *personnelView() const { return m_personnelView; }
    QListView *equipmentView() const { return m_equipmentView; }
    QListView *attachmentsView() const { return m_attachmentsView; }
    GroupMembersModel *personnelModel() const { return m_personnelModel; }
    EquipmentModel *equipmentModel() const { return m_equipmentModel; }
    AttachmentsModel *attachmentsModel() const { return m_attachmentsModel; }
    /// The handlers of the online attachments made in this form that still
    /// wait for their download (entries of released ones are null).
    QList<QPointer<OnlineAttachmentHandler>> downloadHandlers() const { return m_handlers; }
    /// The admission-date calendar while it is open.
    CalendarDialog *openCalendar() const { return m_calendar; }

    /// The pickers "Add" runs for personnel and equipment (the group list
    /// editor in picker mode and the equipment dialog in assign mode by
    /// default); replaceable so tests can answer them. True when accepted.
    using PersonnelPicker = std::function<bool(GroupMember &member)>;
    void setPersonnelPicker(PersonnelPicker picker) { m_personnelPicker = std::move(picker); }
    using EquipmentPicker = std::function<bool(EquipmentItem &item)>;
    void setEquipmentPicker(EquipmentPicker picker) { m_equipmentPicker = std::move(picker); }
    /// Runs the admission-date calendar modally (exec by default).
    using CalendarRunner = std::function<int(CalendarDialog *calendar)>;
    void setCalendarRunner(CalendarRunner runner) { m_calendarRunner = std::move(runner); }

    /// The file browser for attaching (its local files go to
    /// attachLocalFile, its online items to attachOnlineFile; without one
    /// "Add" under "Attachments" does nothing), the notes' format bar (an
    /// empty bar without one) and online items' titles, from the services
    /// the dialog was made with; its pickers hand them on.
    DialogServices &services() const { return m_services; }

    /// The custom fields editor "Custom fields" runs (a MedicalFieldsDialog
    /// by default); replaceable so tests can answer it. Gets the columns and
    /// the values, returns true when accepted, with `columnsChanged` and
    /// `removed` telling what happened to the columns.
    using FieldsEditor = std::function<bool(QVector<MedicalSchedule::CustomColumn> &columns,
                                            QMap<QString, QString> &customValues,
                                            const QMap<QString, QString> &importedValues, bool &columnsChanged,
                                            bool &removed)>;
    void setFieldsEditor(FieldsEditor editor) { m_fieldsEditor = std::move(editor); }

    int keyboardPlacement(QWidget *widget) override;

public slots:
    void widgetFocused(QWidget *old, QWidget *current) override;
    void addPersonnel();
    void addEquipment();
    void dueDatePopup();
    void addAttachment();
    void attachLocalFile(const QString &filePath);
    void attachOnlineFile(MediaDataPtr mediaData);
    void attachmentClicked(const QModelIndex &index);
    void editCustomFields();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    /// What the form shows of a record's fields (a sex beyond the known
    /// ones as unknown, an unknown date as the lowest one).
    struct Shown {
        QString roomNumber, bedNumber, patientName;
        int patientSex = 2;
        QDate admissionDate;
        QList<QUuid> personnel;
        QList<QUuid> equipment;
        QVector<Attachment> attachments;
        QMap<QString, QString> customValues;
    };
    Shown shownNow() const;
    int formSex() const;
    void showSex(int sex);
    /// The record's personnel as the form lists them.
    static QVector<GroupMember> personnelOf(const MedicalRecord &record);
    /// Takes the record's fields that the teacher has not touched into the
    /// form again, and tells when the record lost its row.
    void followRecord();
    /// The note and the buttons for `place`.
    void showPlace(const RecordPlace &place);

    DialogServices &m_services;
    MedicalSchedule *m_schedule;
    MedicalRecordPtr m_record;
    QList<QPointer<OnlineAttachmentHandler>> m_handlers;
    Canvas *m_canvas = nullptr;
    QStringList m_customColumnNames;
    QVector<MedicalSchedule::CustomColumn> m_columns;
    QMap<QString, QString> m_customValues;
    QMap<QString, QString> m_importedValues;
    bool m_columnsChanged = false;
    bool m_columnRemoved = false;
    FieldsEditor m_fieldsEditor;
    PersonnelPicker m_personnelPicker;
    EquipmentPicker m_equipmentPicker;
    CalendarRunner m_calendarRunner;
    QVector<EquipmentItem> m_equipmentItems;
    GroupMembersModel *m_personnelModel = nullptr;
    EquipmentModel *m_equipmentModel = nullptr;
    AttachmentsModel *m_attachmentsModel = nullptr;
    CalendarDialog *m_calendar = nullptr;
    bool m_listStyleApplied = false;
    QMetaObject::Connection m_focusConnection;
    /// The record was loaded (an existing one): saving writes what changed
    /// since `m_shown`, what the form showed of it.
    bool m_loaded = false;
    Shown m_shown;
    /// The notes as the form showed them first.
    QString m_shownNotes;
    /// Where the record stood when last told (and the bed's record then).
    RecordPlace::Kind m_place = RecordPlace::Shown;
    MedicalRecordPtr m_placeRecord;
    /// The buttons' texts while the record has its row.
    QString m_okText;
    QString m_cancelText;
    QLabel *m_placeNotice = nullptr;

    QLineEdit *m_roomBox = nullptr;
    QLineEdit *m_bedBox = nullptr;
    QLineEdit *m_nameBox = nullptr;
    QListView *m_personnelView = nullptr;
    QPushButton *m_addPersonnel = nullptr;
    QDateEdit *m_dateBox = nullptr;
    QWidget *m_formatToolbar = nullptr;
    TextEditEx *m_notesBox = nullptr;
    QListView *m_equipmentView = nullptr;
    QPushButton *m_addEquipment = nullptr;
    QListView *m_attachmentsView = nullptr;
    QPushButton *m_attach = nullptr;
    QRadioButton *m_female = nullptr;
    QRadioButton *m_male = nullptr;
    QPushButton *m_customFields = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};
