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
#include "medical/RecordPlace.h"
#include "medical/WardListeners.h"
#include "shapes/structured/Grid.h"
#include "ui/MessageBox.h"

#include <QJsonObject>
#include <QMessageBox>
#include <QPointer>
#include <QUuid>

#include <algorithm>
#include <optional>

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

// Whether `schedule` holds one kept as stored, which takes no edit; then the
// teacher is told why (and `more`).
bool refusedAsKept(const MedicalSchedule &schedule, const QString &more = QString())
{
    if (!schedule.holdsKeptSchedule())
        return false;
    QString text = MedicalSchedule::keptScheduleReason();
    if (!more.isEmpty())
        text += QLatin1Char(' ') + more;
    prompts().tell(MedicalSchedule::tr("Ward schedule kept as stored"), text);
    return true;
}

// The record a command opened on `record` writes into once its picker has
// closed: the record while it has its row; when the hospital system
// discharged its patient or gave its bed's row another record meanwhile, the
// teacher decides, and null means nowhere.
MedicalRecordPtr targetAfterPicker(const MedicalSchedule &schedule, const MedicalRecordPtr &record)
{
    const RecordPlace place = RecordPlace::of(schedule, record);
    if (place.kind == RecordPlace::Shown)
        return record;
    const QString keep = place.keepChoice();
    if (keep.isEmpty()) {
        prompts().tell(place.title(), place.text(*record, false));
        return nullptr;
    }
    if (!prompts().keepOrDiscard(place.title(), place.text(*record, false), keep))
        return nullptr;
    return place.writeTarget(record);
}

// Every field of a record, as a value (records are objects and do not copy),
// without the counts of what the hospital wrote: those only grow.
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

// `current` becomes `to` where it still is `from`: a field the step changed
// and nothing changed since. A field the hospital wrote since the step's end
// `from` (its count of writes differs) keeps what the hospital sent, whatever
// that is: comparing values cannot tell a resent value from no message.
template <typename T>
void restoreField(T &current, const T &to, const T &from, quint32 writesNow, quint32 writesThen)
{
    if (writesNow == writesThen && !(to == from) && current == from)
        current = to;
}

// What the step took out of a list (by `same`) comes back, what it put in
// goes; the rest of the list stays as it is now, and so does every item that
// `sentSince` names (the hospital wrote it after the step's end).
template <typename T, typename Same, typename Sent>
void restoreList(T &current, const T &to, const T &from, Same same, Sent sentSince)
{
    const auto holds = [&same](const T &list, const typename T::value_type &item) {
        return std::any_of(list.cbegin(), list.cend(), [&](const auto &other) { return same(item, other); });
    };
    const auto anySent = [&sentSince](const T &list) { return std::any_of(list.cbegin(), list.cend(), sentSince); };
    if (!anySent(current) && !anySent(to) && !anySent(from) && current.size() == from.size()
        && std::equal(current.cbegin(), current.cend(), from.cbegin(), same)) {
        current = to;
        return;
    }
    for (const auto &item : from) {
        if (!holds(to, item) && !sentSince(item))
            current.erase(std::remove_if(current.begin(), current.end(),
                                         [&](const auto &other) { return same(item, other); }),
                          current.end());
    }
    for (int i = 0; i < to.size(); ++i) {
        if (!holds(from, to.at(i)) && !holds(current, to.at(i)) && !sentSince(to.at(i)))
            current.insert(current.begin() + std::min(i, int(current.size())), to.at(i));
    }
}

template <typename T, typename Same>
void restoreList(T &current, const T &to, const T &from, Same same)
{
    restoreList(current, to, from, same, [](const auto &) { return false; });
}

// Each value the step set, added or removed, where it is still as the step
// left it.
void restoreMap(QMap<QString, QString> &current, const QMap<QString, QString> &to, const QMap<QString, QString> &from)
{
    QStringList keys = to.keys() + from.keys();
    keys.removeDuplicates();
    for (const QString &key : qAsConst(keys)) {
        const bool inTo = to.contains(key);
        const bool inFrom = from.contains(key);
        if (inTo == inFrom && to.value(key) == from.value(key))
            continue;
        if (current.contains(key) != inFrom || current.value(key) != from.value(key))
            continue;
        if (inTo)
            current.insert(key, to.value(key));
        else
            current.remove(key);
    }
}

// Takes `record` from the step's end `from` to its end `to`, field by field,
// leaving what the hospital wrote since `from` was taken.
void restoreFields(MedicalRecord &record, const MedicalRecord &to, const MedicalRecord &from)
{
    const MedicalRecord::FeedWrites &now = record.feedWrites;
    const MedicalRecord::FeedWrites &then = from.feedWrites;
    restoreField(record.patientIsAdmitted, to.patientIsAdmitted, from.patientIsAdmitted, 0, 0);
    restoreField(record.patientId, to.patientId, from.patientId, 0, 0);
    restoreField(record.patientName, to.patientName, from.patientName, now.name, then.name);
    restoreField(record.patientSex, to.patientSex, from.patientSex, now.sex, then.sex);
    restoreField(record.roomNumber, to.roomNumber, from.roomNumber, now.room, then.room);
    restoreField(record.bedNumber, to.bedNumber, from.bedNumber, now.bed, then.bed);
    restoreField(record.admissionDate, to.admissionDate, from.admissionDate, now.admissionDate, then.admissionDate);
    restoreField(record.notesPlain, to.notesPlain, from.notesPlain, 0, 0);
    restoreField(record.notesFormatted, to.notesFormatted, from.notesFormatted, 0, 0);
    const auto sameId = [](const QUuid &a, const QUuid &b) { return a == b; };
    restoreList(record.doctors, to.doctors, from.doctors, sameId,
                [&now, &then](const QUuid &id) { return now.doctor(id) != then.doctor(id); });
    restoreList(record.assistants, to.assistants, from.assistants, sameId);
    restoreList(record.equipment, to.equipment, from.equipment, sameId);
    restoreList(record.attachments, to.attachments, from.attachments,
                [](const Attachment &a, const Attachment &b) { return a.sameAs(b); });
    restoreMap(record.customFieldValues, to.customFieldValues, from.customFieldValues);
    if (now.importedValues == then.importedValues)
        restoreMap(record.importedFieldValues, to.importedFieldValues, from.importedFieldValues);
}

// An edit by hand as its undo step keeps it: the records the edit may write
// (their content as values, their first rows), the known patients it may
// enter and the custom columns, at the edit's start and at its end. Nothing
// of the other rows is taken: an edit writes only the records its command
// names, so the step costs what the edit changes, not what the ward holds.
class RecordEditStep : public GridScheduleSupport::EditStep
{
public:
    RecordEditStep(MedicalSchedule &schedule, const QVector<MedicalRecordPtr> &records,
                   QStringList patientIds = QStringList())
        : m_schedule(&schedule)
        , m_patientIds(std::move(patientIds))
    {
        for (const MedicalRecordPtr &record : records) {
            if (record && !m_records.contains(record))
                m_records.append(record);
        }
        m_start = take();
    }

    bool finish() override
    {
        if (!m_schedule) {
            m_end = m_start;
            return false;
        }
        m_end = take();
        return !sameSaved(m_start, m_end);
    }

    void apply(bool toEnd) override
    {
        // A schedule kept as stored takes no edit.
        if (m_schedule && !m_schedule->holdsKeptSchedule())
            restore(*m_schedule, toEnd ? m_end : m_start, toEnd ? m_start : m_end);
    }

private:
    struct RecordEnd {
        /// Its content; null while it is neither a row nor a known patient.
        std::shared_ptr<const MedicalRecord> value;
        /// Its first row; -1 for none.
        int row = -1;
    };
    struct End {
        /// One for each of m_records.
        QVector<RecordEnd> records;
        /// The known patient of each of m_patientIds, null for none.
        QVector<MedicalRecordPtr> patients;
        QVector<MedicalSchedule::CustomColumn> columns;
    };

    End take() const
    {
        End end;
        if (!m_schedule)
            return end;
        const MedicalSchedule &schedule = *m_schedule;
        for (const MedicalRecordPtr &record : m_records) {
            RecordEnd taken;
            taken.row = schedule.rowOf(record);
            const bool known = taken.row >= 0
                || (!record->patientId.isEmpty() && schedule.patient(record->patientId) == record);
            if (known) {
                auto value = std::make_shared<MedicalRecord>(QDate());
                copyRecordFields(*record, *value);
                value->feedWrites = record->feedWrites;
                taken.value = std::move(value);
            }
            end.records.append(taken);
        }
        for (const QString &id : m_patientIds)
            end.patients.append(schedule.patient(id));
        end.columns = schedule.customColumns();
        return end;
    }

    static QJsonObject savedForm(const MedicalRecord &record)
    {
        QJsonObject json;
        record.save(json, nullptr);
        return json;
    }

    // Whether the schedule saves the same at both ends.
    static bool sameSaved(const End &a, const End &b)
    {
        if (!(a.columns == b.columns) || a.patients != b.patients)
            return false;
        for (int i = 0; i < a.records.size(); ++i) {
            const RecordEnd &x = a.records.at(i);
            const RecordEnd &y = b.records.at(i);
            if (x.row != y.row || bool(x.value) != bool(y.value))
                return false;
            if (x.value && savedForm(*x.value) != savedForm(*y.value))
                return false;
        }
        return true;
    }

    /// Takes the schedule from end `from` to end `to`, leaving what neither
    /// end knows (rows received since) as it is: of a record only the fields
    /// that differ between the two change, and only where nothing changed
    /// them since (a message received meanwhile).
    void restore(MedicalSchedule &schedule, const End &to, const End &from) const
    {
        for (int i = 0; i < m_records.size(); ++i) {
            const RecordEnd &there = to.records.at(i);
            if (!there.value)
                continue;
            const MedicalRecordPtr &record = m_records.at(i);
            if (const RecordEnd &here = from.records.at(i); here.value)
                restoreFields(*record, *there.value, *here.value);
            else
                copyRecordFields(*there.value, *record);
            schedule.recordChanged(record);
        }
        for (int i = 0; i < m_records.size(); ++i) {
            if (from.records.at(i).row >= 0 && to.records.at(i).row < 0)
                schedule.removeRecord(m_records.at(i));
        }
        // Rows back in the order they had, each where it was (or last).
        QVector<int> back;
        for (int i = 0; i < m_records.size(); ++i) {
            if (to.records.at(i).row >= 0 && from.records.at(i).row < 0 && schedule.rowOf(m_records.at(i)) < 0)
                back.append(i);
        }
        std::sort(back.begin(), back.end(),
                  [&to](int a, int b) { return to.records.at(a).row < to.records.at(b).row; });
        for (int i : qAsConst(back))
            schedule.insertRecord(std::min(to.records.at(i).row, schedule.rowCount()), m_records.at(i));
        for (int k = 0; k < m_patientIds.size(); ++k) {
            const MedicalRecordPtr &there = to.patients.at(k);
            const MedicalRecordPtr &here = from.patients.at(k);
            if (here && !there)
                schedule.setPatient(m_patientIds.at(k), nullptr);
            else if (there && !here)
                schedule.setPatient(m_patientIds.at(k), there);
        }
        if (!(to.columns == from.columns)) {
            // As the edit did: columns appended are announced, any other
            // change resets the table.
            const QVector<MedicalSchedule::CustomColumn> now = schedule.customColumns();
            const bool appended = to.columns.size() >= now.size()
                && std::equal(now.cbegin(), now.cend(), to.columns.cbegin());
            schedule.setCustomColumns(to.columns, !appended);
        }
    }

    QPointer<MedicalSchedule> m_schedule;
    QVector<MedicalRecordPtr> m_records;
    QStringList m_patientIds;
    End m_start;
    End m_end;
};

// The undo step of an edit of `schedule` that writes `records` (and enters
// the known patients of `patientIds`), taken before the edit.
std::shared_ptr<GridScheduleSupport::EditStep> editStep(MedicalSchedule &schedule,
                                                        const QVector<MedicalRecordPtr> &records,
                                                        const QStringList &patientIds = QStringList())
{
    return std::make_shared<RecordEditStep>(schedule, records, patientIds);
}

} // namespace

MedicalGridSupport::Prompts MedicalGridSupport::defaultPrompts()
{
    Prompts p;
    p.newRecord = [](MedicalSchedule &schedule, const MedicalRecordPtr &record, Canvas *canvas, RecordWrite &write) {
        MedicalRecordDialog dialog(&schedule, canvas ? canvas->services().dialogs() : DialogServices::none());
        dialog.setRecord(record);
        dialog.setCustomColumnNames(schedule.customColumnNames());
        dialog.setCanvas(canvas);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        const MedicalRecordDialog::Changes changes = dialog.changes();
        MedicalSchedule *target = &schedule;
        write = [changes, record, target] { changes.applyTo(*record, target); };
        return true;
    };
    p.editRecord = [](MedicalSchedule &schedule, const MedicalRecordPtr &record, Canvas *canvas, RecordWrite &write) {
        MedicalRecordDialog dialog(&schedule, canvas ? canvas->services().dialogs() : DialogServices::none());
        dialog.setEditMode();
        dialog.setCanvas(canvas);
        dialog.loadRecord(record);
        dialog.focusNotes();
        if (dialog.exec() != QDialog::Accepted)
            return false;
        // The form asked where the changes go when the record lost its row.
        const MedicalRecordPtr target = dialog.writeTarget();
        if (!target)
            return false;
        const MedicalRecordDialog::Changes changes = dialog.changes();
        MedicalSchedule *into = &schedule;
        write = [changes, record, target, into] {
            changes.applyTo(*target, into);
            if (target != record)
                into->recordChanged(target);
        };
        return true;
    };
    p.keepOrDiscard = [](const QString &title, const QString &text, const QString &keep) {
        MessageBox box;
        box.setWindowTitle(title);
        box.setText(text);
        box.setButtonTexts(keep, RecordPlace::discardChoice());
        return box.exec() == QDialog::Accepted;
    };
    p.tell = [](const QString &title, const QString &text) {
        MessageBox box;
        box.setWindowTitle(title);
        box.setText(text);
        box.exec();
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
    p.tell = replacement.tell ? replacement.tell : defaults.tell;
    p.keepOrDiscard = replacement.keepOrDiscard ? replacement.keepOrDiscard : defaults.keepOrDiscard;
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
    // A schedule kept as stored has said so itself.
    if (!schedule->load(json, archive) && !schedule->holdsKeptSchedule())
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
    if (!schedule->loadText(text, archive) && !schedule->holdsKeptSchedule())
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

QStringList MedicalGridSupport::keptEntryNames(const QAbstractTableModel *schedule) const
{
    if (auto *s = qobject_cast<const MedicalSchedule *>(schedule))
        return s->keptEntryNames();
    return {};
}

bool MedicalGridSupport::keepsStored(const QAbstractTableModel *schedule) const
{
    auto *s = qobject_cast<const MedicalSchedule *>(schedule);
    return s && s->holdsKeptSchedule();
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

void MedicalGridSupport::newRecord(Grid &grid)
{
    MedicalSchedule *schedule = scheduleOf(grid);
    if (!schedule || refusedAsKept(*schedule))
        return;
    auto record = std::make_shared<MedicalRecord>();
    RecordWrite write;
    if (!prompts().newRecord(*schedule, record, canvasOf(grid), write))
        return;
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    grid.recordEdit(editStep(*schedule, {record}, {id}), [&] {
        if (write)
            write();
        record->patientId = id;
        schedule->addRecord(record);
    });
}

void MedicalGridSupport::connectReceiver(Grid &grid)
{
    MedicalSchedule *schedule = scheduleOf(grid);
    if (schedule && refusedAsKept(*schedule, MedicalConnectDialog::tr("The HL7 listener does not start on it.")))
        return;
    int port = 7711;
    bool stop = false;
    if (!prompts().connection(schedule, port, stop) || !schedule)
        return;
    if (stop) {
        schedule->stopListening();
    } else {
        schedule->startListening(port);
        // A table that leaves the lesson stops listening.
        WardListeners::stopWhenTableLeaves(grid, schedule);
    }
    QObject::connect(schedule, &MedicalSchedule::hl7ClientChanged, &grid, &Grid::refreshControls,
                     Qt::UniqueConnection);
    // What a message changes is no step of the history, yet the lesson holds
    // it: closing asks, and a save keeps it.
    Grid *shown = &grid;
    QObject::disconnect(schedule, &MedicalSchedule::hl7Received, shown, nullptr);
    QObject::connect(schedule, &MedicalSchedule::hl7Received, shown, [shown] {
        if (Canvas *canvas = canvasOf(*shown))
            canvas->setModified(true);
    });
    grid.refreshControls();
}

void MedicalGridSupport::editColumns(Grid &grid)
{
    MedicalSchedule *schedule = scheduleOf(grid);
    if (!schedule || refusedAsKept(*schedule))
        return;
    QVector<MedicalSchedule::CustomColumn> columns = schedule->customColumns();
    bool removed = false;
    // A column added and removed again leaves an equal list, yet the model
    // must still be reset.
    if (!prompts().columns(columns, removed) || (columns == schedule->customColumns() && !removed))
        return;
    grid.recordEdit(editStep(*schedule, {}), [&] { schedule->setCustomColumns(columns, removed); });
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
    const MedicalRecordPtr target = targetAfterPicker(*schedule, record);
    if (!target)
        return;
    grid.recordEdit(editStep(*schedule, {target}), [&] {
        QList<QUuid> &list = MedicalGroups::isDoctor(member.id) ? target->doctors : target->assistants;
        if (!list.contains(member.id))
            list.append(member.id);
        schedule->recordChanged(target);
    });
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
    const MedicalRecordPtr target = targetAfterPicker(*schedule, record);
    if (!target)
        return;
    grid.recordEdit(editStep(*schedule, {target}), [&] {
        if (!target->equipment.contains(id))
            target->equipment.append(id);
        schedule->recordChanged(target);
    });
    grid.refresh();
}

void MedicalGridSupport::editRecord(Grid &grid, int row)
{
    MedicalSchedule *schedule = scheduleOf(grid);
    MedicalRecordPtr record = schedule ? schedule->recordAt(row) : nullptr;
    if (!record)
        return;
    // The form edits copies of its own: a rejected dialog leaves the record
    // as it was, an accepted one writes what the teacher changed.
    RecordWrite write;
    if (!prompts().editRecord(*schedule, record, canvasOf(grid), write))
        return;
    // The form writes into the record it was opened on, or into the one the
    // teacher chose there once that had lost its row.
    const MedicalRecordPtr chosen = RecordPlace::of(*schedule, record).writeTarget(record);
    grid.recordEdit(editStep(*schedule, {record, chosen}), [&] {
        if (write)
            write();
        schedule->recordChanged(record);
    });
    grid.refresh();
}

void MedicalGridSupport::editFields(Grid &grid, int row)
{
    MedicalSchedule *schedule = scheduleOf(grid);
    MedicalRecordPtr record = schedule ? schedule->recordAt(row) : nullptr;
    if (!record)
        return;
    MedicalRecord edited{QDate()};
    edited.customFieldValues = record->customFieldValues;
    edited.importedFieldValues = record->importedFieldValues;
    QVector<MedicalSchedule::CustomColumn> columns = schedule->customColumns();
    bool removed = false;
    if (!prompts().fields(*schedule, edited, columns, removed))
        return;
    const MedicalRecordPtr target = targetAfterPicker(*schedule, record);
    if (!target)
        return;
    // The values the teacher set or cleared, each by itself: another record
    // (the bed's new one) keeps the rest of its own.
    const QMap<QString, QString> &before = record->customFieldValues;
    const QMap<QString, QString> &after = edited.customFieldValues;
    QMap<QString, std::optional<QString>> typed;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (!before.contains(it.key()) || before.value(it.key()) != it.value())
            typed.insert(it.key(), it.value());
    }
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!after.contains(it.key()))
            typed.insert(it.key(), std::nullopt);
    }
    grid.recordEdit(editStep(*schedule, {target}), [&] {
        for (auto it = typed.cbegin(); it != typed.cend(); ++it) {
            if (it.value())
                target->customFieldValues.insert(it.key(), *it.value());
            else
                target->customFieldValues.remove(it.key());
        }
        if (columns != schedule->customColumns() || removed)
            schedule->setCustomColumns(columns, removed);
        schedule->recordChanged(target);
    });
    grid.refresh();
}

std::weak_ptr<const void> MedicalGridSupport::rowSubject(const QAbstractTableModel *model, int row) const
{
    auto *schedule = qobject_cast<const MedicalSchedule *>(model);
    return schedule ? schedule->recordAt(row) : nullptr;
}

int MedicalGridSupport::rowOfSubject(const QAbstractTableModel *model, const std::weak_ptr<const void> &subject) const
{
    auto *schedule = qobject_cast<const MedicalSchedule *>(model);
    const std::shared_ptr<const void> record = subject.lock();
    if (!schedule || !record)
        return -1;
    const int rows = schedule->rowCount();
    for (int row = 0; row < rows; ++row) {
        if (schedule->recordAt(row).get() == record.get())
            return row;
    }
    return -1;
}

void MedicalGridSupport::subjectLeft(Grid &)
{
    prompts().tell(RecordPlace::tr("Patient left the ward schedule"),
                   RecordPlace::tr("The hospital system has discharged this row's patient or given the bed to a new "
                                   "record since the menu opened: the row has left the ward schedule. Nothing was "
                                   "changed."));
}

MedicalGridSupport *MedicalGridSupport::shared()
{
    static MedicalGridSupport support;
    return &support;
}
