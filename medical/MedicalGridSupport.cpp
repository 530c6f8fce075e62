#include "medical/MedicalGridSupport.h"

#include "canvas/Canvas.h"
#include "canvas/CanvasServices.h"
#include "document/Shape.h"
#include "document/ToolOwner.h"
#include "instruments/GroupListSetup.h"
#include "medical/EquipmentConfig.h"
#include "medical/EquipmentDialog.h"
#include "medical/MedicalColumnDialog.h"
#include "medical/MedicalConnectDialog.h"
#include "medical/MedicalFieldsDialog.h"
#include "medical/MedicalGroups.h"
#include "medical/MedicalRecordDialog.h"
#include "shapes/structured/Grid.h"

#include <QHash>
#include <QJsonObject>
#include <QMessageBox>
#include <QUuid>

#include <algorithm>

namespace {

MedicalGridSupport::Prompts &prompts()
{
    static MedicalGridSupport::Prompts current = MedicalGridSupport::defaultPrompts();
    return current;
}

MedicalSchedule *scheduleOf(Grid &grid)
{
    return qobject_cast<MedicalSchedule *>(grid.tableModel());
}

Canvas *canvasOf(Grid &grid)
{
    return ToolOwner::canvasOf(&grid);
}

// Every field of a record, as a value (records are objects and do not copy).
void copyRecordFields(const MedicalRecord &from, MedicalRecord &to)
{
    to.pendingDoctor = from.pendingDoctor;
    to.patientIsAdmitted = from.patientIsAdmitted;
    to.patientId = from.patientId;
    to.patientName = from.patientName;
    to.patientSex = from.patientSex;
    to.roomNumber = from.roomNumber;
    to.bedNumber = from.bedNumber;
    to.doctors = from.doctors;
    to.assistants = from.assistants;
    to.admissionDate = from.admissionDate;
    to.notesPlain = from.notesPlain;
    to.notesFormatted = from.notesFormatted;
    to.equipment = from.equipment;
    to.attachments = from.attachments;
    to.customFieldValues = from.customFieldValues;
    to.importedFieldValues = from.importedFieldValues;
    to.triggerEvent = from.triggerEvent;
    to.messageControlId = from.messageControlId;
    to.sendingApplication = from.sendingApplication;
}

// The rows and patients of a schedule with the content each record had.
class ScheduleSnapshot : public GridScheduleSupport::Snapshot
{
public:
    explicit ScheduleSnapshot(const MedicalSchedule &schedule)
        : contents(schedule.contents())
    {
        const auto keep = [this](const MedicalRecordPtr &record) {
            if (!record || values.contains(record.get()))
                return;
            auto value = std::make_shared<MedicalRecord>();
            copyRecordFields(*record, *value);
            values.insert(record.get(), {record, value});
        };
        for (const MedicalRecordPtr &record : contents.records)
            keep(record);
        for (const MedicalRecordPtr &record : contents.patients)
            keep(record);
    }

    /// Takes the schedule from the state of `from` to this one, leaving what
    /// neither snapshot knows (rows received since) as it is.
    void restoreFrom(MedicalSchedule &schedule, const ScheduleSnapshot &from) const
    {
        const auto json = [](const MedicalRecord &record) {
            QJsonObject object;
            record.save(object, nullptr);
            return object;
        };
        for (const auto &entry : values) {
            const auto other = from.values.value(entry.first.get());
            if (!other.second || json(*other.second) != json(*entry.second))
                copyRecordFields(*entry.second, *entry.first);
        }
        MedicalSchedule::Contents now = schedule.contents();
        for (const MedicalRecordPtr &record : from.contents.records) {
            if (!contents.records.contains(record))
                now.records.removeAll(record);
        }
        for (int i = 0; i < contents.records.size(); ++i) {
            const MedicalRecordPtr &record = contents.records.at(i);
            if (!from.contents.records.contains(record) && !now.records.contains(record))
                now.records.insert(std::min(i, int(now.records.size())), record);
        }
        for (auto it = from.contents.patients.cbegin(); it != from.contents.patients.cend(); ++it) {
            if (!contents.patients.contains(it.key()))
                now.patients.remove(it.key());
        }
        for (auto it = contents.patients.cbegin(); it != contents.patients.cend(); ++it) {
            if (!from.contents.patients.contains(it.key()))
                now.patients.insert(it.key(), it.value());
        }
        if (!(contents.customColumns == from.contents.customColumns))
            now.customColumns = contents.customColumns;
        schedule.setContents(now);
    }

    MedicalSchedule::Contents contents;
    /// Each record of the rows and patients with a copy of its content.
    QHash<const MedicalRecord *, std::pair<MedicalRecordPtr, std::shared_ptr<MedicalRecord>>> values;
};

} // namespace

MedicalGridSupport::Prompts MedicalGridSupport::defaultPrompts()
{
    Prompts p;
    p.newRecord = [](MedicalSchedule &schedule, const MedicalRecordPtr &record, Canvas *canvas) {
        MedicalRecordDialog dialog(&schedule, canvas ? canvas->services().dialogs() : DialogServices::none());
        dialog.setRecord(record);
        dialog.setCustomColumnNames(schedule.customColumnNames());
        dialog.setCanvas(canvas);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        dialog.saveRecord(record);
        return true;
    };
    p.editRecord = [](MedicalSchedule &schedule, const MedicalRecordPtr &record, Canvas *canvas) {
        MedicalRecordDialog dialog(&schedule, canvas ? canvas->services().dialogs() : DialogServices::none());
        dialog.setEditMode();
        dialog.setCanvas(canvas);
        dialog.loadRecord(record);
        dialog.focusNotes();
        if (dialog.exec() != QDialog::Accepted)
            return false;
        dialog.saveRecord(record);
        return true;
    };
    p.connection = [](MedicalSchedule *schedule, int &port, bool &stop) {
        MedicalConnectDialog dialog;
        // A running listener's port, so that Start keeps it where it is.
        if (schedule && schedule->portInUse() > 0)
            dialog.setPort(schedule->portInUse());
        if (schedule) {
            // Whether the port can be bound, also when that changes meanwhile.
            auto showProblem = [&dialog, schedule] {
                dialog.setPortProblem(schedule->portInUse(), schedule->portProblem());
            };
            showProblem();
            QObject::connect(schedule, &MedicalSchedule::hl7ClientChanged, &dialog, showProblem);
        }
        if (dialog.exec() != QDialog::Accepted)
            return false;
        stop = dialog.stopRequested();
        port = dialog.port();
        // Port 0 would let the system pick one nobody sends to.
        if (!stop && (port < 1 || port > 65535)) {
            QMessageBox::warning(nullptr, MedicalConnectDialog::tr("HL7 connection"),
                                 MedicalConnectDialog::tr("The TCP port must be a number from 1 to 65535."));
            return false;
        }
        return true;
    };
    p.columns = [](QVector<MedicalSchedule::CustomColumn> &columns, bool &removed) {
        MedicalColumnDialog dialog;
        dialog.setColumns(columns);
        if (dialog.exec() != QDialog::Accepted || !dialog.isModified())
            return false;
        columns = dialog.columns();
        removed = dialog.columnRemoved();
        return true;
    };
    p.personnel = [](GroupMember &member) {
        GroupListSetup picker;
        picker.setPickerMode();
        if (picker.exec() != QDialog::Accepted)
            return false;
        member = picker.selectedMember();
        return true;
    };
    p.equipment = [](QUuid &id) {
        EquipmentDialog dialog;
        dialog.setGroups(equipmentGroups());
        dialog.setAssignMode();
        if (dialog.exec() != QDialog::Accepted)
            return false;
        id = dialog.selectedEquipment().id;
        return true;
    };
    p.fields = [](MedicalSchedule &schedule, MedicalRecord &record, QVector<MedicalSchedule::CustomColumn> &columns,
                  bool &removed) {
        MedicalFieldsDialog dialog(&schedule);
        dialog.setCustomFieldValues(record.customFieldValues);
        dialog.setImportedFieldValues(record.importedFieldValues);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        record.customFieldValues = dialog.customFieldValues();
        if (dialog.columnsChanged()) {
            columns = dialog.columns();
            removed = dialog.columnRemoved();
        }
        return true;
    };
    return p;
}

void MedicalGridSupport::setPrompts(const Prompts &replacement)
{
    const Prompts defaults = defaultPrompts();
    Prompts &p = prompts();
    p.newRecord = replacement.newRecord ? replacement.newRecord : defaults.newRecord;
    p.connection = replacement.connection ? replacement.connection : defaults.connection;
    p.columns = replacement.columns ? replacement.columns : defaults.columns;
    p.personnel = replacement.personnel ? replacement.personnel : defaults.personnel;
    p.equipment = replacement.equipment ? replacement.equipment : defaults.equipment;
    p.editRecord = replacement.editRecord ? replacement.editRecord : defaults.editRecord;
    p.fields = replacement.fields ? replacement.fields : defaults.fields;
}

bool MedicalGridSupport::isSchedule(const QAbstractTableModel *model) const
{
    return qobject_cast<const MedicalSchedule *>(model) != nullptr;
}

QJsonObject MedicalGridSupport::save(const QAbstractTableModel *schedule, ArchiveContext *archive) const
{
    QJsonObject json;
    if (auto *s = qobject_cast<const MedicalSchedule *>(schedule))
        s->save(json, archive);
    return json;
}

QAbstractTableModel *MedicalGridSupport::load(const QJsonObject &json, ArchiveContext *archive) const
{
    auto *schedule = new MedicalSchedule;
    if (!schedule->load(json, archive))
        qWarning("MedicalSchedule: the lesson's schedule could not be read; it starts empty");
    return schedule;
}

QByteArray MedicalGridSupport::saveText(const QAbstractTableModel *schedule, ArchiveContext *archive) const
{
    if (auto *s = qobject_cast<const MedicalSchedule *>(schedule))
        return s->saveText(archive);
    return QByteArrayLiteral("{}");
}

QAbstractTableModel *MedicalGridSupport::loadText(const QByteArray &text, ArchiveContext *archive) const
{
    auto *schedule = new MedicalSchedule;
    if (!schedule->loadText(text, archive))
        qWarning("MedicalSchedule: the lesson's schedule could not be read; it starts empty");
    return schedule;
}

QVector<int> MedicalGridSupport::columnsOfEarlierBuild(const QAbstractTableModel *schedule, int savedColumns) const
{
    constexpr int earlierFixedColumns = 3;
    const auto *read = qobject_cast<const MedicalSchedule *>(schedule);
    if (!read || !read->columnsUntyped())
        return {};
    const int custom = schedule->columnCount() - MedicalSchedule::fixedColumnCount;
    if (custom < 0 || savedColumns != earlierFixedColumns + custom)
        return {};
    QVector<int> columns{MedicalSchedule::RoomBedColumn, MedicalSchedule::NameColumn, MedicalSchedule::SexColumn};
    for (int k = 0; k < custom; ++k)
        columns.append(MedicalSchedule::fixedColumnCount + k);
    return columns;
}

QAbstractTableModel *MedicalGridSupport::copy(const QAbstractTableModel *schedule) const
{
    if (auto *source = qobject_cast<const MedicalSchedule *>(schedule))
        return source->storedCopy();
    return new MedicalSchedule;
}

GridScheduleSupport::Connection MedicalGridSupport::connection(const QAbstractTableModel *model) const
{
    auto *schedule = qobject_cast<const MedicalSchedule *>(model);
    if (!schedule)
        return NotListening;
    if (schedule->isClientConnected())
        return ClientConnected;
    if (!schedule->isListening())
        return NotListening;
    return schedule->portProblem().isEmpty() ? Listening : PortUnavailable;
}

std::shared_ptr<const GridScheduleSupport::Snapshot> MedicalGridSupport::snapshot(const QAbstractTableModel *model) const
{
    auto *schedule = qobject_cast<const MedicalSchedule *>(model);
    if (!schedule)
        return nullptr;
    return std::make_shared<ScheduleSnapshot>(*schedule);
}

void MedicalGridSupport::restore(QAbstractTableModel *model, const std::shared_ptr<const Snapshot> &to,
                                 const std::shared_ptr<const Snapshot> &from) const
{
    auto *schedule = qobject_cast<MedicalSchedule *>(model);
    auto *target = dynamic_cast<const ScheduleSnapshot *>(to.get());
    auto *source = dynamic_cast<const ScheduleSnapshot *>(from.get());
    if (schedule && target && source)
        target->restoreFrom(*schedule, *source);
}

void MedicalGridSupport::newRecord(Grid &grid)
{
    MedicalSchedule *schedule = scheduleOf(grid);
    if (!schedule)
        return;
    auto record = std::make_shared<MedicalRecord>();
    if (!prompts().newRecord(*schedule, record, canvasOf(grid)))
        return;
    record->patientId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    schedule->addRecord(record);
}

void MedicalGridSupport::connectReceiver(Grid &grid)
{
    MedicalSchedule *schedule = scheduleOf(grid);
    int port = 7711;
    bool stop = false;
    if (!prompts().connection(schedule, port, stop) || !schedule)
        return;
    if (stop)
        schedule->stopListening();
    else
        schedule->startListening(port);
    QObject::connect(schedule, &MedicalSchedule::hl7ClientChanged, &grid, &Grid::refreshControls,
                     Qt::UniqueConnection);
    grid.refreshControls();
}

void MedicalGridSupport::editColumns(Grid &grid)
{
    MedicalSchedule *schedule = scheduleOf(grid);
    if (!schedule)
        return;
    QVector<MedicalSchedule::CustomColumn> columns = schedule->customColumns();
    bool removed = false;
    // A column added and removed again leaves an equal list, yet the model
    // must still be reset.
    if (!prompts().columns(columns, removed) || (columns == schedule->customColumns() && !removed))
        return;
    schedule->setCustomColumns(columns, removed);
}

void MedicalGridSupport::assignPersonnel(Grid &grid, int row)
{
    MedicalSchedule *schedule = scheduleOf(grid);
    MedicalRecordPtr record = schedule ? schedule->recordAt(row) : nullptr;
    if (!record)
        return;
    MedicalGroups::doctors();
    MedicalGroups::assistants();
    GroupMember member = GroupMember::nullMember();
    if (!prompts().personnel(member) || !member.hasId())
        return;
    QList<QUuid> &list = MedicalGroups::isDoctor(member.id) ? record->doctors : record->assistants;
    if (!list.contains(member.id))
        list.append(member.id);
    schedule->recordChanged(record);
    grid.refresh();
}

void MedicalGridSupport::assignEquipment(Grid &grid, int row)
{
    MedicalSchedule *schedule = scheduleOf(grid);
    MedicalRecordPtr record = schedule ? schedule->recordAt(row) : nullptr;
    if (!record)
        return;
    QUuid id;
    if (!prompts().equipment(id) || id.isNull())
        return;
    if (!record->equipment.contains(id))
        record->equipment.append(id);
    schedule->recordChanged(record);
    grid.refresh();
}

void MedicalGridSupport::editRecord(Grid &grid, int row)
{
    MedicalSchedule *schedule = scheduleOf(grid);
    MedicalRecordPtr record = schedule ? schedule->recordAt(row) : nullptr;
    if (!record)
        return;
    // The form edits copies of its own: a rejected dialog leaves the record
    // as it was.
    if (!prompts().editRecord(*schedule, record, canvasOf(grid)))
        return;
    schedule->recordChanged(record);
    grid.refresh();
}

void MedicalGridSupport::editFields(Grid &grid, int row)
{
    MedicalSchedule *schedule = scheduleOf(grid);
    MedicalRecordPtr record = schedule ? schedule->recordAt(row) : nullptr;
    if (!record)
        return;
    MedicalRecord edited;
    edited.customFieldValues = record->customFieldValues;
    edited.importedFieldValues = record->importedFieldValues;
    QVector<MedicalSchedule::CustomColumn> columns = schedule->customColumns();
    bool removed = false;
    if (!prompts().fields(*schedule, edited, columns, removed))
        return;
    record->customFieldValues = edited.customFieldValues;
    if (columns != schedule->customColumns() || removed)
        schedule->setCustomColumns(columns, removed);
    schedule->recordChanged(record);
    grid.refresh();
}

MedicalGridSupport *MedicalGridSupport::shared()
{
    static MedicalGridSupport support;
    return &support;
}
