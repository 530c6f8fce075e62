/*
 * Holds the ward table: m_records are the rows, m_patients the known patients by id, and a
 * patient's row and map entry normally share one record object. Messages come from a listener on
 * its own thread; its receiver calls receive() on this object's thread, which refuses the record
 * or passes it to receivePatientEvent() or receiveBedEvent(), and the text it returns is the
 * listener's verdict. load() and save() translate rows and patients to and from JSON, and a
 * schedule beyond the bounds is kept as text while the table stays empty. The listener has to be
 * shut down before the members it uses go away.
 */
#include "medical/MedicalSchedule.h"

#include "app/Settings.h"
#include "document/ArchiveContext.h"
#include "instruments/GroupConfig.h"
#include "medical/EquipmentConfig.h"
#include "medical/MedicalGroups.h"

#include "hl7/HL7Acknowledgement.h"
#include "hl7/MedicalListener.h"
#include "medical/MedicalRecordReceiver.h"
#include "ui/MessageBox.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QApplication>
#include <QThread>
#include <QTimer>

#include <algorithm>

MedicalSchedule::MedicalSchedule(QObject *parent)
    : QAbstractTableModel(parent)
{
}

MedicalSchedule::~MedicalSchedule()
{
    // No signal from here: the views may already be half gone.
    shutDownListener();
    // After the listener has ended, so that doctors brought by its last messages are included.
    saveDoctorsIfImported();
}

int MedicalSchedule::rowCount(const QModelIndex &parent) const
{
    // A table has no children: under a valid parent both counts have to be 0.
    return parent.isValid() ? 0 : m_records.size();
}

int MedicalSchedule::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : fixedColumnCount + m_customColumns.size();
}

QVariant MedicalSchedule::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_records.size())
        return QVariant();
    const MedicalRecord &record = *m_records.at(index.row());
    switch (index.column()) {
    case RoomBedColumn:
        return QStringLiteral("%1 / %2").arg(record.roomNumber, record.bedNumber);
    case NameColumn:
        return record.patientName;
    case SexColumn:
        return record.patientSex;
    case PersonnelColumn:
        return joinNonEmpty(personnelNames(record), QStringLiteral(" / "));
    case AdmissionDateColumn:
        return record.admissionDate;
    case NotesColumn:
        return record.notesPlain;
    case EquipmentColumn:
        return joinNonEmpty(equipmentNames(record), QStringLiteral(", "));
    default:
        break;
    }
    // Custom columns follow the fixed ones, so the first column after them gives index 0 here.
    const int custom = index.column() - fixedColumnCount;
    if (custom < 0 || custom >= m_customColumns.size())
        return QVariant();
    const CustomColumn &column = m_customColumns.at(custom);
    // What was typed wins over what was imported, and an entry that exists wins even if its value
    // is empty.
    const auto typed = record.customFieldValues.constFind(column.name);
    if (typed != record.customFieldValues.constEnd())
        return typed.value();
    // Type 0 ("Custom") has no imported text.
    const auto imported = column.type > 0 ? record.importedFieldValues.constFind(QString::number(column.type))
                                          : record.importedFieldValues.constEnd();
    if (imported != record.importedFieldValues.constEnd())
        return imported.value();
    return QVariant();
}

// Takes the first doctor and the first assistant, looked up by id at each call, so a name changed
// in the groups shows at the next repaint. An id the groups don't know gives no entry, and the
// list may be empty.
QStringList MedicalSchedule::personnelNames(const MedicalRecord &record)
{
    QStringList names;
    if (!record.doctors.isEmpty()) {
        const GroupMember doctor = MedicalGroups::doctor(record.doctors.first());
        if (doctor.hasId())
            names << doctor.name;
    }
    if (!record.assistants.isEmpty()) {
        const GroupMember assistant = MedicalGroups::assistant(record.assistants.first());
        if (assistant.hasId())
            names << assistant.name;
    }
    return names;
}

// Ids without a known item are left out of the text but stay in the record.
QStringList MedicalSchedule::equipmentNames(const MedicalRecord &record)
{
    QStringList names;
    for (const QUuid &id : record.equipment) {
        const EquipmentItem item = findEquipmentItem(id);
        if (item.hasId())
            names << item.name;
    }
    return names;
}

// Empty entries bring no separator with them: "A", "" and "B" with " / " give "A / B".
QString MedicalSchedule::joinNonEmpty(const QStringList &list, const QString &separator)
{
    QString joined;
    for (const QString &entry : list) {
        if (entry.isEmpty())
            continue;
        if (!joined.isEmpty())
            joined += separator;
        joined += entry;
    }
    return joined;
}

QVariant MedicalSchedule::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case RoomBedColumn:
        return tr("Room / bed");
    case NameColumn:
        return tr("Patient name");
    case SexColumn:
        return tr("Sex");
    case PersonnelColumn:
        return tr("Doctor / assistant");
    case AdmissionDateColumn:
        return tr("Admission date");
    case NotesColumn:
        return tr("Notes / files / treatment limitations");
    case EquipmentColumn:
        return tr("Equipment");
    default:
        break;
    }
    const int custom = section - fixedColumnCount;
    // A section beyond the custom columns gets an empty text, not Qt's default section number.
    if (custom < 0 || custom >= m_customColumns.size())
        return QString();
    return m_customColumns.at(custom).name;
}

void MedicalSchedule::save(QJsonObject &json, ArchiveContext *archive) const
{
    // A row that is a known patient is written as that patient's id; the
    // record itself goes with the patients.
    QJsonArray records;
    for (const MedicalRecordPtr &record : m_records) {
        // Compares the objects, not just the ids: a row with a known id but a record of its own is
        // written in full, or its contents would be lost. On loading, a text entry is a reference
        // and an object is a record.
        if (!record->patientId.isEmpty() && m_patients.value(record->patientId) == record) {
            records.append(record->patientId);
            continue;
        }
        QJsonObject object;
        record->save(object, archive);
        records.append(object);
    }
    QJsonArray patients;
    // Includes patients without a row, such as discharged ones, so that a later message still
    // finds their data.
    for (auto it = m_patients.cbegin(); it != m_patients.cend(); ++it) {
        QJsonObject object;
        it.value()->save(object, archive);
        patients.append(QJsonObject{{QStringLiteral("patientId"), it.key()}, {QStringLiteral("record"), object}});
    }
    json.insert(QStringLiteral("patients"), patients);
    QJsonArray columns;
    for (const CustomColumn &column : m_customColumns)
        columns.append(QJsonObject{{QStringLiteral("name"), column.name}, {QStringLiteral("type"), column.type}});
    json.insert(QStringLiteral("records"), records);
    json.insert(QStringLiteral("customColumns"), columns);
}

namespace {

// "type" as a whole number 0..17; lessons of earlier builds kept the type as
// the text "category" ("7", or "" for none). Anything else is 0, "Custom".
int columnTypeOf(const QJsonObject &entry)
{
    const QJsonValue type = entry.value(QStringLiteral("type"));
    // Stays -1, and so ends as type 0, when "type" is present but is not a number.
    double number = -1;
    if (type.isDouble()) {
        number = type.toDouble();
    } else if (type.isUndefined()) {
        bool ok = false;
        const int old = entry.value(QStringLiteral("category")).toString().toInt(&ok);
        number = ok ? old : 0;
    }
    // The range is tested first, so the conversion to int cannot overflow. 7 is kept; 7.5, -1 and
    // a number above lastColumnType give 0.
    const bool known = number >= 0 && number <= MedicalSchedule::lastColumnType && number == double(int(number));
    return known ? int(number) : 0;
}

// The entries of a stored record's lists, as they count against the bounds.
qint64 listEntriesOf(const QJsonObject &record)
{
    // A missing list, or a value that is no array, counts as 0.
    qint64 entries = 0;
    for (const char *list : {"assistants", "attachments", "customFieldValues", "doctors", "equipment",
                             "importedFieldValues"})
        entries += record.value(QLatin1String(list)).toArray().size();
    return entries;
}

} // namespace

// Each limit is itself allowed; one count above its limit is enough to refuse the whole schedule.
bool MedicalSchedule::withinBounds(qint64 rows, qint64 patients, qint64 columns, qint64 entries)
{
    return rows <= maxRows && patients <= maxPatients && columns <= maxCustomColumns && entries <= maxRecordEntries;
}

// Empties the model and keeps the stored text in its place. The result is always false, so load()
// can return it directly. Without an archive the user's note is skipped and the log line remains.
bool MedicalSchedule::refuseBeyondBounds(QByteArray stored, ArchiveContext *archive)
{
    beginResetModel();
    m_records.clear();
    m_patients.clear();
    m_customColumns.clear();
    m_columnsUntyped = false;
    m_keptText = std::move(stored);
    keepNamedEntries(archive);
    endResetModel();
    qWarning("MedicalSchedule: the lesson's schedule holds more than a ward's schedule can; it is kept as stored");
    if (archive)
        archive->noteUnshown(tr("The ward schedule"),
                             tr("It holds more than a ward schedule can (at most %L1 rows, %L2 patients, %L3 "
                                "custom columns and %L4 entries in the lists of its records), so the table "
                                "shows it empty.")
                                 .arg(maxRows)
                                 .arg(maxPatients)
                                 .arg(maxCustomColumns)
                                 .arg(maxRecordEntries));
    return false;
}

bool MedicalSchedule::load(const QJsonObject &json, ArchiveContext *archive)
{
    const QJsonValue records = json.value(QStringLiteral("records"));
    const QJsonValue columns = json.value(QStringLiteral("customColumns"));
    const QJsonArray patients = json.value(QStringLiteral("patients")).toArray();
    // Everything is counted on the JSON before a single record is built, so an oversized schedule
    // costs no more than its parsed text. A row given as a patient id counts as a row but adds no
    // entries, since its lists are counted with the patient.
    qint64 entries = 0;
    for (const QJsonValue &patient : patients)
        entries += listEntriesOf(patient.toObject().value(QStringLiteral("record")).toObject());
    for (const QJsonValue &record : records.toArray())
        entries += listEntriesOf(record.toObject());
    if (!withinBounds(records.toArray().size(), patients.size(), columns.toArray().size(), entries))
        return refuseBeyondBounds(QJsonDocument(json).toJson(QJsonDocument::Compact), archive);

    beginResetModel();
    m_records.clear();
    m_patients.clear();
    m_customColumns.clear();
    // Forgets what an earlier load kept; otherwise the schedule loaded now could still be treated
    // as a kept one.
    forgetKept();
    // A missing key is fine and means an empty list. A key with another kind of value, null
    // included, makes the load fail.
    const bool valid = (records.isUndefined() || records.isArray()) && (columns.isUndefined() || columns.isArray());
    // Today's saves write each custom column's "type"; earlier ones its "category".
    m_columnsUntyped = true;
    for (const QJsonValue &column : columns.toArray()) {
        if (column.toObject().contains(QStringLiteral("type")))
            m_columnsUntyped = false;
    }
    if (valid) {
        for (const QJsonValue &value : columns.toArray()) {
            const QJsonObject entry = value.toObject();
            const QString name = entry.value(QStringLiteral("name")).toString();
            // The name is the key to a record's typed values, so a column without one could not
            // find them.
            if (name.isEmpty())
                continue;
            m_customColumns.append({name, columnTypeOf(entry)});
        }
        // Patients come before the rows, because a row given as an id is looked up among them. If
        // two entries share an id, the later one stays.
        for (const QJsonValue &value : patients) {
            const QJsonObject entry = value.toObject();
            const QString id = entry.value(QStringLiteral("patientId")).toString();
            if (!id.isEmpty())
                m_patients.insert(id, MedicalRecord::fromJson(entry.value(QStringLiteral("record")).toObject(), archive));
        }
        for (const QJsonValue &value : records.toArray()) {
            if (value.isObject()) {
                MedicalRecordPtr record = MedicalRecord::fromJson(value.toObject(), archive);
                // A row stored in full makes its patient known unless the id is already taken; the
                // first one stays, and the row keeps its own record either way.
                if (!record->patientId.isEmpty() && !m_patients.contains(record->patientId))
                    m_patients.insert(record->patientId, record);
                m_records.append(record);
            } else if (const MedicalRecordPtr known = m_patients.value(value.toString())) {
                m_records.append(known);
            }
        }
    }
    endResetModel();
    // On false the model has still been reset and is empty; the former contents are not restored.
    return valid;
}

MedicalRecordPtr MedicalSchedule::recordAt(int row) const
{
    return row >= 0 && row < m_records.size() ? m_records.at(row) : nullptr;
}

// Appends a row and makes its patient known, but leaves an existing entry for that id alone. The
// map is filled before the record is moved into the rows, as the pointer is empty after that.
void MedicalSchedule::addRecord(MedicalRecordPtr record)
{
    if (!record || holdsKeptSchedule())
        return;
    // A record without id (a bed event) is no known patient: keyed by the
    // empty id it would be saved as a reference to nobody and lost.
    if (!record->patientId.isEmpty() && !m_patients.contains(record->patientId))
        m_patients.insert(record->patientId, record);
    beginInsertRows(QModelIndex(), m_records.size(), m_records.size());
    m_records.append(std::move(record));
    endInsertRows();
}

// Places a row without touching the known patients, unlike addRecord().
void MedicalSchedule::insertRecord(int row, MedicalRecordPtr record)
{
    if (!record || holdsKeptSchedule())
        return;
    // With 5 rows, -1 inserts at the top and 99 becomes 5, which appends.
    row = std::clamp(row, 0, int(m_records.size()));
    beginInsertRows(QModelIndex(), row, row);
    m_records.insert(row, std::move(record));
    endInsertRows();
}

// Removes each row that shows this very object; the patient stays known.
void MedicalSchedule::removeRecord(const MedicalRecordPtr &record)
{
    if (!record)
        return;
    // From the bottom up, since a removal shifts the rows below it: going down, the row after a
    // removed one would be skipped.
    for (int row = m_records.size() - 1; row >= 0; --row) {
        if (m_records.at(row) == record)
            removeRecordAt(row);
    }
}

// Changes the known patients alone: the rows stay as they are and no signal is sent. A null record
// removes the entry.
void MedicalSchedule::setPatient(const QString &patientId, const MedicalRecordPtr &record)
{
    if (holdsKeptSchedule())
        return;
    if (record)
        m_patients.insert(patientId, record);
    else
        m_patients.remove(patientId);
}

int MedicalSchedule::rowOfBed(const QString &room, const QString &bed) const
{
    // A message without room or bed names no bed: matching it would pick any
    // hand-entered patient without a place.
    if (room.isEmpty() || bed.isEmpty())
        return -1;
    for (int row = 0; row < m_records.size(); ++row) {
        const MedicalRecord &record = *m_records.at(row);
        // Rows with a patient id are passed over, so a message without one cannot overwrite or
        // remove an identified patient lying in that bed.
        if (record.patientId.isEmpty() && record.roomNumber == room && record.bedNumber == bed)
            return row;
    }
    return -1;
}

// Gives the first matching row, or -1. An empty id would match a row without a patient id.
int MedicalSchedule::rowOfPatient(const QString &patientId) const
{
    for (int row = 0; row < m_records.size(); ++row) {
        if (m_records.at(row)->patientId == patientId)
            return row;
    }
    return -1;
}

// The row must exist; it is not checked here. The known patients are not updated, so a caller that
// puts in another object for a known patient has to see to m_patients itself. Putting the same
// object back serves to repaint the row.
void MedicalSchedule::replaceRecordAt(int row, MedicalRecordPtr record)
{
    m_records[row] = std::move(record);
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

// The row must exist. The record itself lives on if m_patients or someone else holds it.
void MedicalSchedule::removeRecordAt(int row)
{
    beginRemoveRows(QModelIndex(), row, row);
    m_records.remove(row);
    endRemoveRows();
}

namespace {

/// Whether the teacher was told of a failed write since the last success.
bool s_doctorsNotSavedTold = false;

void showDoctorsNotSaved(const QString &title, const QString &text)
{
    // From the event loop: the save may run in a destructor or while a
    // listener's report is handled.
    QTimer::singleShot(0, qApp, [title, text] {
        auto *box = new MessageBox(nullptr);
        // The box has no parent and show() does not block, so it has to delete itself when closed.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowTitle(title);
        box->setText(text);
        box->show();
    });
}

MedicalSchedule::DoctorsNotSavedTeller &doctorsNotSavedTeller()
{
    // Built at first use, so it needs no order among the program's static objects.
    static MedicalSchedule::DoctorsNotSavedTeller teller = showDoctorsNotSaved;
    return teller;
}

} // namespace

// An empty function brings back the message box, so the stored teller can be called without a
// test.
void MedicalSchedule::setDoctorsNotSavedTeller(DoctorsNotSavedTeller teller)
{
    doctorsNotSavedTeller() = teller ? std::move(teller) : DoctorsNotSavedTeller(showDoctorsNotSaved);
}

void MedicalSchedule::saveDoctorsIfImported()
{
    // The flag is taken down before the write, not after it: doctors imported while the file is
    // being written raise it again and are saved by the next call. If it was down, there is
    // nothing to write.
    if (!MedicalGroups::doctorsImported.exchange(false))
        return;
    if (saveGroups()) {
        s_doctorsNotSavedTold = false;
        return;
    }
    // Not written (the old file stays): the doctors are still unsaved, and
    // the records naming them would name nobody after a restart.
    MedicalGroups::doctorsImported = true;
    qWarning("The doctors received from HL7 messages could not be written to groups.config; "
             "they are written again at the next occasion");
    // Told once per run of failures: with three failed writes, a success and another failure, the
    // user sees two messages, while the log gets all four.
    if (s_doctorsNotSavedTold)
        return;
    s_doctorsNotSavedTold = true;
    doctorsNotSavedTeller()(tr("Doctors not saved"),
                            tr("The doctors received from the hospital system could not be saved to "
                               "groups.config, which stays as it was. They are kept, and saving them is tried "
                               "again; until it succeeds, a restart would leave records naming doctors that "
                               "are missing."));
}

// Repaints the first row that shows this object; a record without a row is no error and sends
// nothing.
void MedicalSchedule::recordChanged(const MedicalRecordPtr &record)
{
    const int row = m_records.indexOf(record);
    if (row >= 0)
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

QStringList MedicalSchedule::customColumnNames() const
{
    QStringList names;
    for (const CustomColumn &column : m_customColumns)
        names << column.name;
    return names;
}

// Chooses the mildest signal that is still true for the views. A shorter list, or a caller's
// `reset`, resets the model; a longer one is announced as columns added at the end; one of equal
// length just repaints.
void MedicalSchedule::setCustomColumns(const QVector<CustomColumn> &columns, bool reset)
{
    if (holdsKeptSchedule())
        return;
    if (reset || columns.size() < m_customColumns.size()) {
        beginResetModel();
        m_customColumns = columns;
        endResetModel();
        return;
    }
    // Counted before the list changes, as beginInsertColumns() wants the old numbering: 9 columns
    // and two more give first 9 and last 10.
    const int first = columnCount();
    const int added = columns.size() - m_customColumns.size();
    if (added > 0) {
        beginInsertColumns(QModelIndex(), first, first + added - 1);
        m_customColumns = columns;
        endInsertColumns();
    } else {
        m_customColumns = columns;
    }
    // Columns that were there before may have a new name or type, so headers and cells are
    // refreshed in full, not just the added ones.
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    if (!m_records.isEmpty())
        emit dataChanged(index(0, 0), index(m_records.size() - 1, columnCount() - 1));
}

// Swaps rows, patients and columns in one reset, so the views don't see rows from one state with
// columns from another. The record objects are shared with `contents`, not copied.
void MedicalSchedule::setContents(const Contents &contents)
{
    beginResetModel();
    m_records = contents.records;
    m_patients = contents.patients;
    m_customColumns = contents.customColumns;
    endResetModel();
}

// Does nothing while a listener exists, so changing the port takes a stopListening() first.
// Returns before the port is bound; success or failure shows later through listeningPort() and
// portProblem().
void MedicalSchedule::startListening(int port)
{
    if (m_thread || holdsKeptSchedule())
        return;
    m_requestedPort = port;
    // A new receiver for every start, because a cancelled one stays cancelled and would refuse all
    // messages.
    m_receiver = std::make_shared<MedicalRecordReceiver>();
    // The sender's acknowledgement waits for what the schedule made of it.
    m_receiver->setTaker(this, [this](const MedicalRecordPtr &record) { return receive(record); });
    // Neither the thread nor the listener gets a parent: an object with a parent cannot be moved
    // to another thread. shutDownListener() deletes both.
    m_thread = new QThread;
    m_listener = new MedicalListener;
    m_listener->setReceiver(m_receiver);
    m_listener->setAllowedSenders(hl7AllowedSenders());
    m_listener->moveToThread(m_thread);
    MedicalListener *listener = m_listener;
    // With the listener as context, the call runs on its new thread, so whatever listen() sets up
    // belongs there.
    connect(m_thread, &QThread::started, listener, [listener, port] { listener->listen(port); });
    // Direct, because the QThread object lives on this thread: a queued quit would wait for an
    // event loop that shutDownListener() is blocking in wait(), and the thread would not end.
    connect(listener, &MedicalListener::finished, m_thread, &QThread::quit, Qt::DirectConnection);
    // The listener reports every change, connected and gone in turn; the
    // schedule follows them in the order they arrive, so every connection
    // is seen on this thread even when the sender is gone again already.
    m_clientConnected = false;
    connect(
        listener, &MedicalListener::clientChanged, this,
        [this] {
            m_clientConnected = !m_clientConnected;
            emit hl7ClientChanged();
            // Each connect and disconnect is an occasion to write imported doctors, which also
            // retries a write that failed before.
            saveDoctorsIfImported();
        },
        Qt::QueuedConnection);
    // The state is read from the listener when painted; this repaints it.
    connect(listener, &MedicalListener::bindingChanged, this, &MedicalSchedule::hl7ClientChanged,
            Qt::QueuedConnection);
    m_thread->start();
}

void MedicalSchedule::stopListening(const QString &reason)
{
    if (!m_thread)
        return;
    // Logged before the shutdown, as portInUse() gives 0 once the listener is gone.
    if (!reason.isEmpty())
        qInfo().noquote() << "HL7 listener on port" << portInUse() << "stopped:" << reason;
    shutDownListener(reason);
    emit hl7ClientChanged();
}

// Sends no hl7ClientChanged() itself, so the destructor can use it; stopListening() adds the
// signal. May be called without a listener. Blocks until the listener thread has ended.
void MedicalSchedule::shutDownListener(const QString &reason)
{
    if (!m_thread)
        return;
    // Cuts the listener's connections to the schedule alone; the one from finished to the thread's
    // quit has to stay, as the wait below relies on it.
    disconnect(m_listener, nullptr, this, nullptr);
    // A message waiting for this thread's verdict is refused, or the wait
    // below would wait for it.
    if (m_receiver)
        m_receiver->cancel(reason);
    m_listener->closeSockets();
    m_thread->requestInterruption();
    m_thread->wait();
    // Allowed from this thread only because the listener's own thread has finished.
    delete m_listener;
    delete m_thread;
    m_listener = nullptr;
    m_thread = nullptr;
    // Released after the wait; until then the listener thread may still be inside
    // receiveMessage().
    m_receiver.reset();
    m_clientConnected = false;
}

bool MedicalSchedule::isListening() const
{
    return m_listener != nullptr;
}

bool MedicalSchedule::isClientConnected() const
{
    return m_listener && m_clientConnected;
}

int MedicalSchedule::listeningPort() const
{
    return m_listener ? m_listener->listeningPort() : 0;
}

QString MedicalSchedule::portProblem() const
{
    return m_listener ? m_listener->bindError() : QString();
}

bool MedicalSchedule::awaitsVerdict() const
{
    return m_receiver && m_receiver->awaitsVerdict();
}

int MedicalSchedule::portInUse() const
{
    if (!m_listener)
        return 0;
    const int bound = m_listener->listeningPort();
    // Before the port is bound, or when binding failed, this names the port that was asked for, so
    // that messages can still mention it.
    return bound > 0 ? bound : m_requestedPort;
}

// The taker's decision, run on the schedule's thread while the listener thread waits. An empty
// text means accepted. Refusals are settled before anything is changed, so a refused record leaves
// rows, patients and doctors as they were.
QString MedicalSchedule::receive(MedicalRecordPtr record)
{
    if (!record)
        return QStringLiteral("No record");
    // A schedule kept as the lesson file held it takes nothing.
    if (holdsKeptSchedule())
        return keptScheduleReason();
    if (record->patientId.isEmpty()) {
        const QString refusal = bedEventRefusal(*record);
        if (!refusal.isEmpty())
            return refusal;
    }
    // A record filled on the listener thread leaves its attending doctor to
    // this thread, which owns the group lists.
    record->resolveAttendingDoctor();
    // With a patient id the event goes by that id, otherwise by room and bed. The result decides
    // on the signal alone; the answer to the sender is positive either way.
    const bool changed = record->patientId.isEmpty() ? receiveBedEvent(record) : receivePatientEvent(record);
    if (changed)
        emit hl7Received();
    return QString();
}

namespace {

// The cancelling events are grouped by their effect: A13 takes back a discharge, so the patient is
// in the ward again, just as after A01.
bool isAdmission(const QString &event)
{
    return event == QLatin1String("A01") || event == QLatin1String("A13");
}

bool isTransfer(const QString &event)
{
    return event == QLatin1String("A02") || event == QLatin1String("A12");
}

// A11 takes back an admission, which leaves the patient out of the ward like the discharge A03.
bool isDischarge(const QString &event)
{
    return event == QLatin1String("A03") || event == QLatin1String("A11");
}

} // namespace

bool MedicalSchedule::receivePatientEvent(const MedicalRecordPtr &record)
{
    MedicalRecordPtr patient = m_patients.value(record->patientId);
    // Merges into the existing object instead of replacing it, so the row, the map and other
    // holders of the pointer go on sharing one record.
    if (patient)
        patient->mergeFrom(*record);
    else
        m_patients.insert(record->patientId, patient = record);
    // Read from the incoming message, not from the merged patient. An event in none of the three
    // groups, such as A08, leaves the admitted state as it is.
    const QString &event = record->triggerEvent;
    if (isAdmission(event) || isTransfer(event))
        patient->patientIsAdmitted = true;
    else if (isDischarge(event))
        patient->patientIsAdmitted = false;
    // Searched by object, not by id. It works because the merge kept the object that the row
    // holds.
    const int row = m_records.indexOf(patient);
    if (patient->patientIsAdmitted) {
        if (row < 0)
            addRecord(patient);
        else
            replaceRecordAt(row, patient);
    } else if (row >= 0) {
        // Leaves the table but stays in m_patients, so a new admission under the same id continues
        // the old record.
        removeRecordAt(row);
    }
    // The patient was stored or merged: the known patients are saved too.
    return true;
}

// Decides without changing anything, and receive() has to ask it before receiveBedEvent(). Gives
// the reason for the sender, or an empty text if the event may act; each refusal is also logged.
QString MedicalSchedule::bedEventRefusal(const MedicalRecord &record) const
{
    // A message without patient id acts on its bed's row alone: never on an
    // identified patient, never on some other row without id.
    const QString &event = record.triggerEvent;
    const QString loggedId = HL7::loggableField(record.messageControlId);
    const QString loggedEvent = HL7::loggableField(event);
    if ((isAdmission(event) || isTransfer(event)) && record.patientName.trimmed().isEmpty()) {
        // No patient segment: nobody to put in a bed, and no row to fill.
        qInfo().noquote() << "HL7 message" << loggedId << loggedEvent << "names no patient: ignored";
        return QStringLiteral("No patient is named in the message");
    }
    // An admission needs no existing row, since receiveBedEvent() can add one; this has to come
    // before the bed test below.
    if (isAdmission(event))
        return QString();
    // Besides admissions, transfers, discharges and the update A08 may act on a bed; A05, for
    // instance, is refused here.
    if (!isTransfer(event) && !isDischarge(event) && event != QLatin1String("A08")) {
        qInfo().noquote() << "HL7 message" << loggedId << loggedEvent << "without patient ID: ignored";
        return QStringLiteral("Event %1 without patient ID changes nothing on the ward schedule").arg(loggedEvent);
    }
    // Also catches a message whose room or bed is empty, as rowOfBed() gives -1 for it.
    if (rowOfBed(record.roomNumber, record.bedNumber) < 0) {
        qInfo().noquote() << "HL7 message" << loggedId << loggedEvent
                          << "without patient ID names no bed on the schedule: ignored";
        return QStringLiteral("No patient ID, and no bed of the ward schedule is named");
    }
    return QString();
}

bool MedicalSchedule::receiveBedEvent(const MedicalRecordPtr &record)
{
    // Only what bedEventRefusal() lets through comes here.
    const QString &event = record->triggerEvent;
    const int bedRow = rowOfBed(record->roomNumber, record->bedNumber);
    if (isAdmission(event)) {
        record->patientIsAdmitted = true;
        // A bed that already has a row without patient id gets the new record in its place, so
        // repeating an admission doesn't add a second row for the same bed.
        if (bedRow >= 0)
            replaceRecordAt(bedRow, record);
        else
            addRecord(record);
        return true;
    }
    if (bedRow < 0)
        return false;
    if (isTransfer(event)) {
        record->patientIsAdmitted = true;
        // The bed searched for is the one named in the message, so a transfer fills a row already
        // on the schedule and does not clear the bed the patient came from.
        replaceRecordAt(bedRow, record);
    } else if (isDischarge(event)) {
        record->patientIsAdmitted = false;
        removeRecordAt(bedRow);
    } else {
        // What is left is A08. The row keeps its own record and updatePatientFrom() changes it,
        // whereas an admission or a transfer puts the message's record in its place.
        const MedicalRecordPtr kept = m_records.at(bedRow);
        kept->updatePatientFrom(*record);
        // The same object goes back in; the call is there for its dataChanged signal.
        replaceRecordAt(bedRow, kept);
    }
    return true;
}
