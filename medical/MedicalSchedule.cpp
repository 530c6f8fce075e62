#include "medical/MedicalSchedule.h"

#include "app/Settings.h"
#include "instruments/GroupConfig.h"
#include "medical/MedicalGroups.h"

#include "hl7/MedicalListener.h"
#include "medical/MedicalRecordReceiver.h"

#include <QJsonArray>
#include <QThread>

MedicalSchedule::MedicalSchedule(QObject *parent)
    : QAbstractTableModel(parent)
{
}

MedicalSchedule::~MedicalSchedule()
{
    // No signal from here: the views may already be half gone.
    shutDownListener();
    saveDoctorsIfImported();
}

int MedicalSchedule::rowCount(const QModelIndex &parent) const
{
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
    case 0:
        return record.patientId;
    case 1:
        return record.patientName;
    case 2:
        return record.patientSex == 0 || record.patientSex == 1 ? QVariant(record.patientSex) : QVariant(QString());
    default:
        break;
    }
    const int custom = index.column() - fixedColumnCount;
    if (custom < 0 || custom >= m_customColumns.size())
        return QVariant();
    return record.customFieldValues.value(m_customColumns.at(custom).name);
}

QVariant MedicalSchedule::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case 0:
        return tr("Patient ID");
    case 1:
        return tr("Name");
    case 2:
        return tr("Sex");
    default:
        break;
    }
    const int custom = section - fixedColumnCount;
    if (custom < 0 || custom >= m_customColumns.size())
        return QVariant();
    return m_customColumns.at(custom).name;
}

void MedicalSchedule::save(QJsonObject &json, ArchiveContext *archive) const
{
    // A row that is a known patient is written as that patient's id; the
    // record itself goes with the patients.
    QJsonArray records;
    for (const MedicalRecordPtr &record : m_records) {
        if (!record->patientId.isEmpty() && m_patients.value(record->patientId) == record) {
            records.append(record->patientId);
            continue;
        }
        QJsonObject object;
        record->save(object, archive);
        records.append(object);
    }
    QJsonArray patients;
    for (auto it = m_patients.cbegin(); it != m_patients.cend(); ++it) {
        QJsonObject object;
        it.value()->save(object, archive);
        patients.append(QJsonObject{{QStringLiteral("patientId"), it.key()}, {QStringLiteral("record"), object}});
    }
    json.insert(QStringLiteral("patients"), patients);
    QJsonArray columns;
    for (const CustomColumn &column : m_customColumns)
        columns.append(QJsonObject{{QStringLiteral("name"), column.name}, {QStringLiteral("category"), column.category}});
    json.insert(QStringLiteral("records"), records);
    json.insert(QStringLiteral("customColumns"), columns);
}

bool MedicalSchedule::load(const QJsonObject &json, ArchiveContext *archive)
{
    beginResetModel();
    m_records.clear();
    m_patients.clear();
    m_customColumns.clear();
    const QJsonValue records = json.value(QStringLiteral("records"));
    const QJsonValue columns = json.value(QStringLiteral("customColumns"));
    const bool valid = (records.isUndefined() || records.isArray()) && (columns.isUndefined() || columns.isArray());
    if (valid) {
        for (const QJsonValue &value : columns.toArray()) {
            const QJsonObject entry = value.toObject();
            const QString name = entry.value(QStringLiteral("name")).toString();
            if (name.isEmpty())
                continue;
            m_customColumns.append({name, entry.value(QStringLiteral("category")).toString()});
        }
        for (const QJsonValue &value : json.value(QStringLiteral("patients")).toArray()) {
            const QJsonObject entry = value.toObject();
            const QString id = entry.value(QStringLiteral("patientId")).toString();
            if (!id.isEmpty())
                m_patients.insert(id, MedicalRecord::fromJson(entry.value(QStringLiteral("record")).toObject(), archive));
        }
        for (const QJsonValue &value : records.toArray()) {
            if (value.isObject()) {
                MedicalRecordPtr record = MedicalRecord::fromJson(value.toObject(), archive);
                if (!record->patientId.isEmpty() && !m_patients.contains(record->patientId))
                    m_patients.insert(record->patientId, record);
                m_records.append(record);
            } else if (const MedicalRecordPtr known = m_patients.value(value.toString())) {
                m_records.append(known);
            }
        }
    }
    endResetModel();
    return valid;
}

MedicalRecordPtr MedicalSchedule::recordAt(int row) const
{
    return row >= 0 && row < m_records.size() ? m_records.at(row) : nullptr;
}

void MedicalSchedule::addRecord(MedicalRecordPtr record)
{
    if (!record)
        return;
    // A record without id (a bed event) is no known patient: keyed by the
    // empty id it would be saved as a reference to nobody and lost.
    if (!record->patientId.isEmpty() && !m_patients.contains(record->patientId))
        m_patients.insert(record->patientId, record);
    beginInsertRows(QModelIndex(), m_records.size(), m_records.size());
    m_records.append(std::move(record));
    endInsertRows();
}

int MedicalSchedule::rowOfBed(const QString &room, const QString &bed) const
{
    for (int row = 0; row < m_records.size(); ++row) {
        if (m_records.at(row)->roomNumber == room && m_records.at(row)->bedNumber == bed)
            return row;
    }
    return -1;
}

int MedicalSchedule::rowOfPatient(const QString &patientId) const
{
    for (int row = 0; row < m_records.size(); ++row) {
        if (m_records.at(row)->patientId == patientId)
            return row;
    }
    return -1;
}

void MedicalSchedule::replaceRecordAt(int row, MedicalRecordPtr record)
{
    m_records[row] = std::move(record);
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void MedicalSchedule::removeRecordAt(int row)
{
    beginRemoveRows(QModelIndex(), row, row);
    m_records.remove(row);
    endRemoveRows();
}

void MedicalSchedule::saveDoctorsIfImported()
{
    if (!MedicalGroups::doctorsImported.exchange(false))
        return;
    saveGroups();
}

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

void MedicalSchedule::setCustomColumns(const QVector<CustomColumn> &columns, bool reset)
{
    if (reset || columns.size() < m_customColumns.size()) {
        beginResetModel();
        m_customColumns = columns;
        endResetModel();
        return;
    }
    const int first = columnCount();
    const int added = columns.size() - m_customColumns.size();
    if (added > 0) {
        beginInsertColumns(QModelIndex(), first, first + added - 1);
        m_customColumns = columns;
        endInsertColumns();
    } else {
        m_customColumns = columns;
    }
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    if (!m_records.isEmpty())
        emit dataChanged(index(0, 0), index(m_records.size() - 1, columnCount() - 1));
}

void MedicalSchedule::startListening(int port)
{
    stopListening();
    m_receiver = std::make_shared<MedicalRecordReceiver>();
    connect(m_receiver.get(), &MedicalRecordReceiver::messageReceived, this, &MedicalSchedule::receive,
            Qt::QueuedConnection);
    m_thread = new QThread;
    m_listener = new MedicalListener;
    m_listener->setReceiver(m_receiver);
    m_listener->setAllowedSenders(hl7AllowedSenders());
    m_listener->moveToThread(m_thread);
    MedicalListener *listener = m_listener;
    connect(m_thread, &QThread::started, listener, [listener, port] { listener->listen(port); });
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
            saveDoctorsIfImported();
        },
        Qt::QueuedConnection);
    m_thread->start();
}

void MedicalSchedule::stopListening()
{
    if (!m_thread)
        return;
    shutDownListener();
    emit hl7ClientChanged();
}

void MedicalSchedule::shutDownListener()
{
    if (!m_thread)
        return;
    disconnect(m_listener, nullptr, this, nullptr);
    m_listener->closeSockets();
    m_thread->requestInterruption();
    m_thread->wait();
    delete m_listener;
    delete m_thread;
    m_listener = nullptr;
    m_thread = nullptr;
    if (m_receiver)
        disconnect(m_receiver.get(), nullptr, this, nullptr);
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

void MedicalSchedule::receive(MedicalRecordPtr record)
{
    if (!record)
        return;
    // A record filled on the listener thread leaves its attending doctor to
    // this thread, which owns the group lists.
    record->resolveAttendingDoctor();
    if (record->patientId.isEmpty())
        receiveBedEvent(record);
    else
        receivePatientEvent(record);
}

namespace {

bool isAdmission(const QString &event)
{
    return event == QLatin1String("A01") || event == QLatin1String("A13");
}

bool isTransfer(const QString &event)
{
    return event == QLatin1String("A02") || event == QLatin1String("A12");
}

bool isDischarge(const QString &event)
{
    return event == QLatin1String("A03") || event == QLatin1String("A11");
}

} // namespace

void MedicalSchedule::receivePatientEvent(const MedicalRecordPtr &record)
{
    MedicalRecordPtr patient = m_patients.value(record->patientId);
    if (patient)
        patient->mergeFrom(*record);
    else
        m_patients.insert(record->patientId, patient = record);
    const QString &event = record->triggerEvent;
    if (isAdmission(event) || isTransfer(event))
        patient->patientIsAdmitted = true;
    else if (isDischarge(event))
        patient->patientIsAdmitted = false;
    const int row = m_records.indexOf(patient);
    if (patient->patientIsAdmitted) {
        if (row < 0)
            addRecord(patient);
        else
            replaceRecordAt(row, patient);
    } else if (row >= 0) {
        removeRecordAt(row);
    }
}

void MedicalSchedule::receiveBedEvent(const MedicalRecordPtr &record)
{
    const QString &event = record->triggerEvent;
    const int bedRow = rowOfBed(record->roomNumber, record->bedNumber);
    const int anonymousRow = rowOfPatient(QString());
    if (isAdmission(event)) {
        record->patientIsAdmitted = true;
        if (bedRow >= 0)
            replaceRecordAt(bedRow, record);
        else
            addRecord(record);
    } else if (isTransfer(event)) {
        record->patientIsAdmitted = true;
        if (anonymousRow >= 0)
            replaceRecordAt(anonymousRow, record);
        else
            addRecord(record);
    } else if (isDischarge(event)) {
        record->patientIsAdmitted = false;
        if (bedRow >= 0)
            removeRecordAt(bedRow);
        else if (anonymousRow >= 0)
            removeRecordAt(anonymousRow);
    } else if (event == QLatin1String("A08") && anonymousRow >= 0) {
        const MedicalRecordPtr kept = m_records.at(anonymousRow);
        kept->updatePatientFrom(*record);
        replaceRecordAt(anonymousRow, kept);
    }
}
